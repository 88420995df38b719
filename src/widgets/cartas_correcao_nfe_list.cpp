/*
 * Shows the correction letters of one NF-e in a bottom sheet, saves a letter's PDF or XML and
 * sends new corrections. The constructor builds one card per letter from the list it is given, and
 * the buttons start coroutines: adicionarCarta for a new letter, shareFile for a file. The list is
 * not read again after a send; a success closes the sheet and a failure leaves it open. The sheet
 * can go away while a coroutine waits, so both coroutines hold a QPointer to their widget.
 */
#include "widgets/cartas_correcao_nfe_list.h"

#include "core/app_error.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/save_failure.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kFalhaArquivo = QStringLiteral("Erro ao baixar a NFe: ");

// An AppError brings its own message; for other exceptions the text of what() is read as UTF-8.
QString mensagemDa(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

QPushButton *botaoLargo(const QString &texto, const QIcon &icone, const QString &objectName, QWidget *pai)
{
    auto *b = new QPushButton(icone, texto, pai);
    // The style sheet set in the constructor finds the button by this name.
    b->setObjectName(objectName);
    // Push buttons inside a dialog are auto-default, so without this the Enter key could press one
    // of them.
    b->setAutoDefault(false);
    b->setIconSize(QSize(20, 20));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// The sheet's content asks for a height of its own (85 % of the window), whatever its
// list holds: the list scrolls inside it.
class CorpoDaFolha : public QWidget
{
public:
    // Holds only until the sheet's first resizeEvent replaces it with a share of the real height.
    int altura = 480;
    QSize sizeHint() const override { return QSize(QWidget::sizeHint().width(), altura); }
};

} // namespace

CartaCorrecaoModal::CartaCorrecaoModal(QWidget *context, QList<NFeCartaDeCorrecao> cartas_, qint64 idFilial_,
                                       std::optional<qint64> numeroNfe_, QString uuidNfe_)
    : BottomSheet(context, 16, true), cartas(std::move(cartas_)), idFilial(idFilial_), numeroNfe(numeroNfe_),
      uuidNfe(std::move(uuidNfe_))
{
    setObjectName(QStringLiteral("cartasCorrecaoSheet"));
    setAccessibleName(QStringLiteral("Cartas de Correção"));
    // A dismissable sheet: a tap outside, Esc or a drag down closes the letters.

    auto *corpo = new CorpoDaFolha();
    corpo->setObjectName(QStringLiteral("cartasCorrecao"));
    // The rules select by object name: "cartaCorrecao" is set on each card in criarCartao, the two
    // buttons get theirs through botaoLargo. Renaming one without the other drops its style.
    corpo->setStyleSheet(FormKit::cardStyle(QStringLiteral("cartaCorrecao")) + QStringLiteral(
        " QPushButton#adicionarCarta { border: 1px solid #79747E; border-radius: 22px; font-size: 14px; font-weight: 600;"
        " color: #6750A4; background: transparent; }"
        " QPushButton#adicionarCarta:hover { background: rgba(103,80,164,0.10); }"
        " QPushButton#sair { border: none; border-radius: 22px; font-size: 14px; font-weight: 600; color: white;"
        " background: #C62828; }"
        " QPushButton#sair:hover { background: #B71C1C; }"));
    auto *l = new QVBoxLayout(corpo);
    l->setContentsMargins(20, 8, 20, 20);
    l->setSpacing(12);

    auto *titulo = new QLabel(QStringLiteral("Cartas de Correção"), corpo);
    titulo->setObjectName(QStringLiteral("tituloCartas"));
    QFont fonte = titulo->font();
    fonte.setPointSize(20);
    fonte.setBold(true);
    titulo->setFont(fonte);
    l->addWidget(titulo);

    auto *rolagem = new QScrollArea(corpo);
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setObjectName(QStringLiteral("listaCartas"));
    // The list takes the width of the area, so with the horizontal bar switched off long texts
    // wrap instead of running out of view.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below takes ownership of it.
    auto *lista = new QWidget();
    lista->setObjectName(QStringLiteral("cartas"));
    auto *ll = new QVBoxLayout(lista);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(8);
    for (const auto &carta : cartas)
        ll->addWidget(criarCartao(carta, lista));
    // Takes the spare height, so that a few cards stay at the top instead of being spread over the
    // area.
    ll->addStretch(1);
    rolagem->setWidget(lista);
    // These two calls must come after setWidget, which switches the list's background filling on.
    // With both off, the sheet's own background shows through.
    rolagem->viewport()->setAutoFillBackground(false);
    lista->setAutoFillBackground(false);
    // The stretch factor gives the list all spare height, which keeps the two buttons in view
    // below it however many letters there are.
    l->addWidget(rolagem, 1);

    auto *adicionar = botaoLargo(QStringLiteral("Adicionar Carta de Correção"), Icons::mais(QColor(0x67, 0x50, 0xa4)),
                                 QStringLiteral("adicionarCarta"), corpo);
    l->addWidget(adicionar);
    auto *sair = botaoLargo(QStringLiteral("Sair"), Icons::cancelar(Qt::white), QStringLiteral("sair"), corpo);
    l->addWidget(sair);

    connect(adicionar, &QPushButton::clicked, this, [this] { launch(adicionarCarta()); });
    connect(sair, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });

    setBody(corpo);
}

// Without a number the result is empty, and the texts built with it end in a bare "Nº ".
QString CartaCorrecaoModal::numero() const { return numeroNfe ? QString::number(*numeroNfe) : QString(); }

QWidget *CartaCorrecaoModal::criarCartao(const NFeCartaDeCorrecao &carta, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaCorrecao"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(4);
    // Adds one label under the previous one, so the order of the calls below is the order on the
    // card. Capturing by reference is fine because the lambda is used only inside this method.
    auto linha = [&](const QString &nome, const QString &texto, bool negrito) {
        l->addWidget(FormKit::plainLabel(texto, cartao, {.objectName = nome, .bold = negrito, .wordWrap = true}));
    };
    linha(QStringLiteral("correcao"), carta.correcao.value_or(QString()), true);
    linha(QStringLiteral("status"), QStringLiteral("Status: ") + carta.statusFinal.value_or(QStringLiteral("-")), false);
    linha(QStringLiteral("id"), QStringLiteral("ID: ") + carta.uuidCartaCorrecaoNfeAssinador.value_or(QStringLiteral("-")), false);

    auto *botoes = new QHBoxLayout();
    botoes->setSpacing(8);
    auto *pdf = new QPushButton(Icons::pdf(), QStringLiteral("PDF"), cartao);
    pdf->setObjectName(QStringLiteral("pdfCarta"));
    auto *xml = new QPushButton(Icons::codigo(), QStringLiteral("XML"), cartao);
    xml->setObjectName(QStringLiteral("xmlCarta"));
    for (auto *b : {pdf, xml}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(18, 18));
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    l->addLayout(botoes);

    // The name goes without its extension, which shareFile takes separately. Letters without an
    // identifier all get the bare prefix as their name.
    const QString nome = QStringLiteral("carta_correcao_") + carta.uuidCartaCorrecaoNfeAssinador.value_or(QString());
    // The click handlers run long after this method has returned, so they capture copies and not
    // the reference carta.
    const std::optional<QString> pdfBase64 = carta.base64PdfCartaCorrecao;
    // The XML travels as text; saved, it is its UTF-8 bytes. No XML saves no file.
    std::optional<QString> xmlBase64;
    // shareFile takes Base64 for both kinds of file, so the text is encoded first: "é" is the two
    // bytes C3 A9 and becomes "w6k=".
    if (carta.xmlCartaCorrecao && !carta.xmlCartaCorrecao->isEmpty())
        xmlBase64 = QString::fromLatin1(carta.xmlCartaCorrecao->toUtf8().toBase64());
    // The button is there even when the letter has no PDF; shareFile then returns without doing
    // anything.
    connect(pdf, &QPushButton::clicked, this,
            [this, pdfBase64, nome] { launch(shareFile(this, pdfBase64, nome, QStringLiteral(".pdf"))); });
    connect(xml, &QPushButton::clicked, this,
            [this, xmlBase64, nome] { launch(shareFile(this, xmlBase64, nome, QStringLiteral(".xml"))); });
    return cartao;
}

// Asks for the text, sends it and reports the outcome, with the waiting dialog up only during the
// request.
QCoro::Task<> CartaCorrecaoModal::adicionarCarta()
{
    // Each co_await returns to the event loop, where the sheet may be destroyed. self is then
    // null, so it must be tested after a wait before any member is used.
    QPointer<CartaCorrecaoModal> self(this);
    const QString titulo = QStringLiteral("Digite a correção da Nfe Nº ") + numero();
    const std::optional<QString> correcao = co_await showInputModal(this, titulo, 15);
    // No text means that the question was left without an answer; nothing is sent.
    if (!self || !correcao)
        co_return;

    auto espera = showLoadingModal(this);
    // Carries the error text out of the catch block, because C++ does not allow co_await inside a
    // handler and the error dialog below is awaited.
    std::optional<QString> falha;
    try {
        // The body is filled from the members before the wait begins, so the request does not
        // depend on the sheet afterwards.
        HttpService::Body corpo;
        corpo["idFilial"] = idFilial;
        corpo["uuidNfe"] = uuidNfe.toStdString();
        corpo["correcao"] = correcao->toStdString();
        co_await HttpService().post(QStringLiteral("Fiscal/NFe/CartaCorrecao"), std::move(corpo));
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao enviar a carta de correção: ") + errorText(e);
        falha = mensagemDa(e);
    }
    // Called before the test of self and on both outcomes, so the waiting dialog is closed even
    // when the sheet has gone.
    espera.close();
    if (!self)
        co_return;
    if (falha) {
        // The sheet stays open so that the user can try again.
        const QString mensagem = QStringLiteral("Ocorreu um erro ao tentar corrigir a Nfe Nº ") + numero() +
                                 QStringLiteral(": ") + *falha;
        Callback nada = [] {};
        co_await showErrorModal(this, mensagem, std::move(nada));
        co_return;
    }
    // Captures the QPointer and not this, since the callback may run when the sheet no longer
    // exists.
    Callback fecharFolha = [self] {
        if (self)
            self->finish(QDialog::Accepted);
    };
    // Not awaited: the coroutine ends here and the sheet closes when the callback runs.
    showSuccessModal(this, QStringLiteral("Carta de correção enviada com sucesso!"), std::move(fecharFolha));
}

void CartaCorrecaoModal::resizeEvent(QResizeEvent *event)
{
    // The sheet takes 85 % of the window's height, whatever its list holds.
    if (auto *corpo = dynamic_cast<CorpoDaFolha *>(body())) {
        // A height of 1000 gives 850; a height of 200 would give 170 and is raised to 240.
        corpo->altura = qMax(240, int(height() * 0.85));
        // Tells the layout that sizeHint has changed; without it the old height could stay in use.
        corpo->updateGeometry();
    }
    // Runs last so that the base class already finds the new height.
    BottomSheet::resizeEvent(event);
}

// The list and the identifier are taken by value and moved into the sheet, so the caller's own
// copies need not outlive the call.
QCoro::Task<> showCartaCorrecaoModal(QWidget *context, QList<NFeCartaDeCorrecao> cartas, qint64 idFilial,
                                     std::optional<qint64> numeroNfe, QString uuidNfe)
{
    auto *sheet = new CartaCorrecaoModal(context, std::move(cartas), idFilial, numeroNfe, std::move(uuidNfe));
    co_await ModalDialog::openAndWait(sheet);
}

// Saves Base64 content under a name and extension. The texts are taken by value because the
// coroutine may still be waiting when the caller's variables are gone.
QCoro::Task<> shareFile(QWidget *context, std::optional<QString> content, QString nome, QString extensao)
{
    // Missing and empty content are treated alike: no file, no message.
    if (!content || content->isEmpty())
        co_return;
    // Saving may outlast the widget, so the failure report gets a pointer that turns null by
    // itself and not the raw context.
    QPointer<QWidget> alvo(context);
    try {
        co_await FileOutput::saveBase64As(context, std::move(nome), std::move(extensao), std::move(*content));
    } catch (const std::exception &e) {
        // A plain call without co_await, which is why it can stand inside the handler, unlike the
        // error dialog in adicionarCarta.
        showSaveFailure(alvo, kFalhaArquivo, e);
    }
}
