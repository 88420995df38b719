/*
 * Asks for the coded reason of an NFS-e cancellation in a dialog that opens with a spinner and
 * shows its fields once the list has been fetched. showCancelarNFSeMotivo builds both views,
 * starts fetchMotivos without waiting for it and then waits for the dialog to end. The two
 * coroutines and the confirm button share one Dialogo through a shared_ptr, so the state outlives
 * whichever of them ends first.
 */
#include "pages/erp/cancelar_nfse_motivo.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"
#include "widgets/spinner.h"

#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Finish code of a confirmed choice; with any other code showCancelarNFSeMotivo gives none.
constexpr int kConfirmado = 1;

// One reason as the server lists it. An entry without a code is still shown, but it cannot be
// confirmed.
struct Motivo
{
    std::optional<QString> codCancelamento;
    QString descricao;
};

// State shared by the dialog, the fetch and the confirm button. The raw pointers are widgets under
// the dialog, so they may be used only while dialogo is set; contexto is guarded too, because it
// can be destroyed during the fetch.
struct Dialogo
{
    QPointer<ModalDialog> dialogo;
    QPointer<QWidget> contexto;
    QWidget *espera = nullptr;
    QWidget *conteudo = nullptr;
    QComboBox *motivos = nullptr;
    QPlainTextEdit *descricao = nullptr;
    std::optional<MotivoCancelamento> resultado;
};

// Both parameters are taken by value: the coroutine is launched and not awaited, so it must keep
// its own copies after the caller has returned.
QCoro::Task<> avisar(QPointer<QWidget> contexto, QString texto)
{
    Callback nada = [] {};
    co_await showErrorModal(contexto, std::move(texto), std::move(nada));
}

QCoro::Task<> fetchMotivos(std::shared_ptr<Dialogo> d, qint64 idFilial)
{
    QString falha;
    try {
        const QString caminho = ApiQuery(QStringLiteral("Fiscal/BuscarCodigoCancelamento")).add("idFilial", idFilial).toString();
        const auto ler = [](const JsonRead::Value &lista) {
            return JsonRead::readList<Motivo>(lista, "motivos", [](const auto &o) {
                Motivo m;
                m.codCancelamento = JsonRead::optText(o, "codCancelamento");
                m.descricao = JsonRead::optText(o, "descricao").value_or(QString());
                return m;
            });
        };
        const auto lidos = co_await HttpService().get(caminho, ler);
        // The user may have closed the dialog during the request, and the combo went with it.
        if (!d->dialogo)
            co_return;
        // Filling the combo can change its current index, which is no choice of the user's, so its
        // signals are held back meanwhile.
        const QSignalBlocker bloqueio(d->motivos);
        // A reason without a code carries an invalid QVariant, which is what the confirm button
        // tests for.
        for (const auto &m : lidos)
            d->motivos->addItem(m.descricao, m.codCancelamento ? QVariant(*m.codCancelamento) : QVariant());
        // Nothing is preselected, so the user has to choose a reason before confirming.
        d->motivos->setCurrentIndex(-1);
        d->espera->hide();
        d->conteudo->show();
        co_return;
    } catch (const std::exception &e) {
        falha = errorText(e);
    }
    qDebug().noquote() << QStringLiteral("Erro ao carregar codigos de cancelamento: ") + falha;
    // The failure is told over whatever opened the dialog, which then gives none (and the
    // caller's own message comes over this one).
    if (d->contexto)
        launch(avisar(d->contexto, QStringLiteral("Erro ao carregar codigos de cancelamento: ") + falha));
    // Ends the wait in showCancelarNFSeMotivo, which then returns none; a dialog already gone
    // needs nothing.
    if (d->dialogo)
        d->dialogo->finish(ModalDialog::Dismissed);
}

} // namespace

QCoro::Task<std::optional<MotivoCancelamento>> showCancelarNFSeMotivo(QWidget *context, qint64 idFilial)
{
    auto d = std::make_shared<Dialogo>();
    auto *dialogo = new ModalDialog(context, true, QStringLiteral("Cancelamento da NFSe"));
    dialogo->setObjectName(QStringLiteral("cancelarNfseMotivo"));
    d->dialogo = dialogo;
    d->contexto = context;
    const auto c = ModalDialog::coresCampos();
    dialogo->card()->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                                  " border-radius: 6px; padding: 6px; font-size: 14px; }"
                                                  " QPlainTextEdit:focus { border: 2px solid %4; }")
                                       .arg(c.campo, c.texto, c.borda, c.foco));

    d->espera = new QWidget(dialogo->card());
    d->espera->setFixedHeight(100);
    auto *esperaLayout = new QVBoxLayout(d->espera);
    esperaLayout->addWidget(new Spinner(d->espera), 0, Qt::AlignCenter);
    dialogo->contentLayout()->addWidget(d->espera);

    d->conteudo = new QWidget(dialogo->card());
    auto *l = new QVBoxLayout(d->conteudo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    d->motivos = new QComboBox(d->conteudo);
    d->motivos->setObjectName(QStringLiteral("motivo"));
    d->motivos->setPlaceholderText(QStringLiteral("Selecione um motivo"));
    // The width follows the 24 characters set below and not the longest description, so a long
    // reason does not stretch the card.
    d->motivos->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    d->motivos->setMinimumContentsLength(24);
    FormKit::matchFields(d->motivos, 40, 14);
    l->addWidget(new FormKit::LabelledField(QStringLiteral("Motivo do cancelamento:"), d->motivos, d->conteudo, 4));
    d->descricao = new QPlainTextEdit(d->conteudo);
    d->descricao->setObjectName(QStringLiteral("descricao"));
    d->descricao->setTabChangesFocus(true);
    // Room for four lines of text plus 20 pixels: a font with 17-pixel lines gives 17 * 4 + 20 =
    // 88.
    d->descricao->setFixedHeight(QFontMetrics(d->descricao->font()).lineSpacing() * 4 + 20);
    l->addWidget(new FormKit::LabelledField(QStringLiteral("Descrição adicional (opcional):"), d->descricao, d->conteudo, 4));
    d->conteudo->hide();
    dialogo->contentLayout()->addWidget(d->conteudo);
    dialogo->card()->setMinimumWidth(420);

    dialogo->addAction(QStringLiteral("Cancelar"), [dialogo] { dialogo->finish(ModalDialog::Dismissed); });
    dialogo->addAction(QStringLiteral("Confirmar"), [d] {
        // While the spinner is up the combo is empty and its index is -1, so confirming too early
        // does nothing either.
        const QVariant codigo = d->motivos->currentIndex() >= 0 ? d->motivos->currentData() : QVariant();
        if (!codigo.isValid())
            return; // no reason chosen yet
        d->resultado = MotivoCancelamento{codigo.toString(), d->descricao->toPlainText().trimmed()};
        d->dialogo->finish(kConfirmado);
    });

    // Started before the wait below, which does not return until the dialog has closed.
    launch(fetchMotivos(d, idFilial));
    const int fim = co_await ModalDialog::openAndWait(dialogo);
    if (fim != kConfirmado)
        co_return std::nullopt;
    co_return d->resultado;
}
