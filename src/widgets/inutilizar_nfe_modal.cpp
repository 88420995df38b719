/*
 * Lets the user void a block of NF-e numbers ("inutilizar") through a modal that asks for branch,
 * first and last number and justification. "OK" starts a coroutine that reads the fields, has them
 * checked and converted, posts the request and reports the outcome. The dialog can be closed while
 * the request is still running, so the state lives in a shared struct whose guarded pointers are
 * tested again after the wait.
 */
#include "widgets/inutilizar_nfe_modal.h"

#include "core/app_error.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace InutilizarNfe {

namespace {

// A whole number (blanks around it allowed), none for any other text.
std::optional<qint64> inteiro(const QString &texto)
{
    // toLongLong returns 0 for "0" as well as for unreadable text, so only ok tells them apart.
    // Empty and overflowing texts give none; "-5" is read as a number.
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

// Works on plain values, without widgets. The numbers and the justification are filled in only
// together with pronto, so read them only when it is true. For example, "10" and "5" pass, with
// numDe 10 and numAte 5.
Verificacao verificar(const Entradas &e)
{
    // The two numbers are not compared, nor held to any range: the web API judges the range.
    Verificacao v;
    const auto de = inteiro(e.numeroDe);
    const auto ate = inteiro(e.numeroAte);
    // A justification made only of blanks counts as empty, and the request carries the trimmed
    // text.
    const QString justificativa = e.justificativa.trimmed();
    if (!e.idFilial || !de || !ate || justificativa.isEmpty())
        return v; // incomplete or unreadable: "OK" does nothing
    v.pronto = true;
    v.numDe = *de;
    v.numAte = *ate;
    v.justificativa = justificativa;
    return v;
}

} // namespace InutilizarNfe

namespace {

using InutilizarNfe::Verificacao;

// Values handed to finish to tell the two ways of closing apart; showInutilizarNfeModal reads no
// result after its wait.
constexpr int kCancelado = 2;
constexpr int kInutilizado = 1;

QString estiloCampos()
{
    // The drop-down keeps the application's own look.
    const auto c = ModalDialog::coresCampos();
    // %3, the border colour, also colours the captions.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 0 10px; min-height: 38px; font-size: 14px; }"
                          " QLineEdit:focus { border: 2px solid %4; }"
                          " QLabel#caption { font-size: 12px; color: %3; }")
        .arg(c.campo, c.texto, c.borda, c.foco);
}

// Shared by the "OK" action and each running confirmar, so it outlives the dialog if need be. It
// does not own the dialog, so the two do not keep each other alive.
struct Dialogo
{
    // Becomes null when the dialog is destroyed. The plain widget pointers below belong to the
    // dialog's card and may be used only while this one is set.
    QPointer<ModalDialog> dialogo;
    QPointer<QWidget> contexto;
    QComboBox *filial = nullptr;
    QLineEdit *de = nullptr;
    QLineEdit *ate = nullptr;
    QLineEdit *justificativa = nullptr;
    QPushButton *ok = nullptr;
    bool enviando = false;
};

// The shared pointer is taken by value so that the coroutine's frame keeps the state alive across
// its waits.
QCoro::Task<> confirmar(std::shared_ptr<Dialogo> d)
{
    if (!d->dialogo || d->enviando)
        co_return;
    InutilizarNfe::Entradas entradas;
    // All fields are read before the first wait, while the check above still guarantees that the
    // widgets exist.
    entradas.idFilial = FormKit::valueAt<qint64>(d->filial, d->filial->currentIndex());
    entradas.numeroDe = d->de->text();
    entradas.numeroAte = d->ate->text();
    entradas.justificativa = d->justificativa->text();
    const Verificacao v = InutilizarNfe::verificar(entradas);
    if (!v.pronto)
        co_return;

    // One request at a time: "OK" waits for the answer.
    d->enviando = true;
    d->ok->setEnabled(false);
    // The outcome is kept in a flag because C++ forbids co_await inside a catch handler, and the
    // error message has to be awaited.
    bool inutilizado = false;
    try {
        HttpService::Body corpo;
        // Dereferencing is valid here: pronto is true only if a branch was chosen.
        corpo["idFilial"] = *entradas.idFilial;
        corpo["numDe"] = v.numDe;
        corpo["numAte"] = v.numAte;
        corpo["justificativa"] = v.justificativa.toStdString();
        co_await HttpService().post(QStringLiteral("Fiscal/InutilizarBlocoNotas"), std::move(corpo));
        inutilizado = true;
    } catch (const std::exception &e) {
        // The cause goes to the log only; the user sees a fixed message.
        qDebug().noquote() << QStringLiteral("Erro ao inutilizar notas: ") + errorText(e);
    }
    if (inutilizado) {
        // The answer is told over the list, also when the dialog was left meanwhile.
        if (d->dialogo)
            d->dialogo->finish(kInutilizado);
        if (d->contexto)
            showSuccessModal(d->contexto, QStringLiteral("Notas inutilizadas com sucesso!"));
        co_return;
    }
    if (d->dialogo) {
        // The dialog stays open with what was typed, and "OK" is released before the message
        // appears, so the user can correct the data and try again.
        d->enviando = false;
        d->ok->setEnabled(true);
        Callback nada = [] {};
        co_await showErrorModal(d->dialogo, QStringLiteral("Erro ao inutilizar notas"), std::move(nada));
    } else if (d->contexto) {
        Callback nada = [] {};
        co_await showErrorModal(d->contexto, QStringLiteral("Erro ao inutilizar notas"), std::move(nada));
    }
}

} // namespace

// Finishes when the dialog closes, not when the request does: "Cancelar" during a request closes
// the dialog, while confirmar runs on and still reports over the context.
QCoro::Task<> showInutilizarNfeModal(QWidget *context)
{
    auto d = std::make_shared<Dialogo>();
    auto *dialogo = new ModalDialog(context, false, QStringLiteral("Inutilizar bloco de NFe"));
    dialogo->setObjectName(QStringLiteral("inutilizarNfeModal"));
    dialogo->card()->setStyleSheet(estiloCampos());
    d->dialogo = dialogo;
    d->contexto = context;

    d->filial = new QComboBox(dialogo->card());
    d->filial->setObjectName(QStringLiteral("filial"));
    FormKit::matchFields(d->filial, 40, 14);
    const auto &funcionario = AppController::instance().funcionario;
    // Without a logged employee the list is empty, so no branch can be chosen and "OK" sends
    // nothing.
    FormKit::fill<qint64>(d->filial, funcionario ? escolhasDeFiliais<qint64>(funcionario->filiais) : FormKit::Choices<qint64>(),
        std::nullopt);
    dialogo->contentLayout()->addWidget(new FormKit::LabelledField(QStringLiteral("Filial"), d->filial, dialogo->card()));

    // At most nine digits, so the largest entry, 999999999, fits easily in a qint64. Zero digits
    // are allowed so that the field can be cleared. Both number fields share this validator, which
    // the dialog owns.
    auto *numeros = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), dialogo);
    // Appends each field to the layout at once, so the order of the calls is the order on screen.
    auto campo = [&](const QString &rotulo, const QString &nome, bool numerico) {
        auto *edit = new QLineEdit(dialogo->card());
        edit->setObjectName(nome);
        if (numerico) {
            edit->setValidator(numeros);
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        dialogo->contentLayout()->addWidget(new FormKit::LabelledField(rotulo, edit, dialogo->card()));
        return edit;
    };
    d->de = campo(QStringLiteral("Numero de"), QStringLiteral("numeroDe"), true);
    d->ate = campo(QStringLiteral("Numero até"), QStringLiteral("numeroAte"), true);
    d->justificativa = campo(QStringLiteral("Justificativa"), QStringLiteral("justificativa"), false);

    dialogo->addAction(QStringLiteral("Cancelar"), [dialogo] { dialogo->finish(kCancelado); });
    // launch starts the coroutine without waiting for it, so the dialog stays responsive during
    // the request.
    d->ok = dialogo->addAction(QStringLiteral("OK"), [d] { launch(confirmar(d)); });

    co_await ModalDialog::openAndWait(dialogo);
}
