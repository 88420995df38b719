/*
 * Shows a finished PDF in a dialog whose buttons share it, save it or print it, and asks in a
 * second dialog for the e-mail address and phone number to share it with. The arguments are moved
 * once into a shared, read-only Documento that the button handlers hold, so a task started by a
 * press can outlive the click and even the dialog. Such tasks watch the dialog through a QPointer
 * and must look at it again after a wait. Sharing runs from the prompt through the body builders
 * to enviarAvisando, which reports a failed send over whichever window is still visible. Printing
 * makes a service for the press, connects, prints in order and disconnects in the background.
 */
#include "widgets/modal_ticket_nfce.h"

#include "providers/app_controller.h"
#include "core/app_error.h"
#include "services/email_wpp_services.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/printer_service.h"
#include "widgets/masked_input.h"
#include "widgets/modal_dialog.h"
#include "widgets/save_failure.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// These are result codes for finish(). The two openers below ignore the code: the share prompt's
// answer travels in a shared optional instead, so equal numbers in the two dialogs do not clash.
constexpr int kFechar = 1;
constexpr int kTicketConfirmar = 1;
constexpr int kTicketCancelar = 2;

const QString pdfMime = QStringLiteral("application/pdf");
const QString dataUriPdf = QStringLiteral("data:application/pdf;base64,");

// Returned by reference so that the test setter can assign to the one static held here. It starts
// as an empty function, which means that no replacement is installed.
ModalTicketNFCe::PrinterServiceMaker &printerServiceMaker()
{
    static ModalTicketNFCe::PrinterServiceMaker maker;
    return maker;
}

std::unique_ptr<PrinterService> makePrinterService(std::shared_ptr<const Impressora> impressora)
{
    // An empty std::function tests false and falls through to the factory. The maker is read at
    // each call, so a change takes effect at the next print.
    if (const auto &maker = printerServiceMaker())
        return maker(std::move(impressora));
    return PrinterServiceFactory::create(std::move(impressora));
}

// The dialog's arguments, kept from opening to closing; every press works on them afresh.
struct Documento
{
    QString title;
    std::optional<QString> message;
    QString pdfBase64;
    std::optional<QString> contratoBase64;
    std::optional<QStringList> crediarioList;
    Callback onClose;
    QString emailBody;
    QString wppMessage;
    QString fileName;
    QString shareTitle;
    QString emailSubject;
    std::optional<QString> numCupom;

    // Loyalty data needs both the contract and at least one booklet PDF.
    bool fidelidade() const
    {
        // A true result is what allows the other functions to dereference both optionals without
        // checking them again. A contract with an empty booklet list counts as no loyalty data, so
        // neither is offered or sent.
        return contratoBase64 && !contratoBase64->isEmpty() && crediarioList && !crediarioList->isEmpty();
    }
    // A missing number becomes an empty text, so the captions and file names built from it simply
    // end without one.
    QString cupom() const { return numCupom.value_or(QString()); }
};

// ---- e-mail and WhatsApp ----------------------------------------------------------------

// Each PDF of the booklet travels as a file of its own; several are numbered in order.
QString nomeCrediario(const QString &base, const QString &extensao, qsizetype index, qsizetype total)
{
    // With a total of 1 the name is "crediario.pdf"; with a total of 3, index 0 gives
    // "crediario_1.pdf" and index 2 gives "crediario_3.pdf".
    if (total == 1)
        return base + extensao;
    return base + QStringLiteral("_%1").arg(index + 1) + extensao;
}

// Gathers everything into one e-mail, with the main document first. A loyalty sale with two
// booklet PDFs gives four attachments: the document, crediario_1.pdf, crediario_2.pdf and
// contrato.pdf.
nlohmann::ordered_json corpoEmail(const Documento &doc, const QString &email)
{
    QList<EmailWpp::Anexo> anexos;
    anexos.append({doc.fileName, {}, pdfMime, doc.pdfBase64});
    if (doc.fidelidade()) {
        // The booklet before the contract.
        const auto &crediario = *doc.crediarioList;
        for (qsizetype i = 0; i < crediario.size(); ++i)
            anexos.append({nomeCrediario(QStringLiteral("crediario"), QStringLiteral(".pdf"), i, crediario.size()), {}, pdfMime,
                           crediario.at(i)});
        anexos.append({QStringLiteral("contrato.pdf"), {}, pdfMime, *doc.contratoBase64});
    }
    return EmailWpp::corpoEmailDocumento(email, doc.emailSubject, doc.emailBody, anexos);
}

// Unlike the e-mail, this makes one message per file, each with its own caption and the same
// number. A loyalty sale with three booklet PDFs gives five messages: the document, the contract
// and three booklets.
nlohmann::ordered_json corpoWpp(const Documento &doc, const QString &numero)
{
    QList<EmailWpp::MensagemWpp> mensagens;
    mensagens.append({numero, doc.wppMessage, doc.pdfBase64, pdfMime, doc.fileName});
    if (doc.fidelidade()) {
        // The contract before the booklet, each as a data URI.
        mensagens.append({numero, QStringLiteral("Segue contrato da venda Nº ") + doc.cupom(), dataUriPdf + *doc.contratoBase64,
                          pdfMime, QStringLiteral("Contrato_Fidelidade_Ticket_") + doc.cupom() + QStringLiteral(".pdf")});
        const auto &crediario = *doc.crediarioList;
        for (qsizetype i = 0; i < crediario.size(); ++i)
            mensagens.append({numero, QStringLiteral("Segue crediario da venda Nº ") + doc.cupom(), dataUriPdf + crediario.at(i),
                              pdfMime,
                              nomeCrediario(QStringLiteral("Crediario_Fidelidade_Ticket_") + doc.cupom(), QStringLiteral(".pdf"), i,
                                            crediario.size())});
    }
    return EmailWpp::corpoWpp(mensagens);
}

// The windows a failure may come up over, nearest first: the document dialog, the window it
// stands on, and the windows under that one (a sheet that closes goes back to the page).
using Janelas = QList<QPointer<QWidget>>;

// Must run while the dialog still exists, because it walks the parent chain. The QPointers in the
// result turn null as windows are destroyed, so the list can be kept across a long send.
Janelas janelasDe(ModalDialog *dialog)
{
    Janelas janelas{dialog};
    // Each step goes to the window of the parent, which jumps over the widgets in between. A
    // parent that is not itself a window makes its window appear twice in the list; that does no
    // harm, as the reader stops at the first visible entry.
    for (QWidget *w = dialog->parentWidget(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        janelas.append(w->window());
    return janelas;
}

// The parameters are taken by value so that they live in the coroutine's own frame; the click
// handler that started it has returned long before the prompt is answered.
QCoro::Task<> compartilhar(QPointer<ModalDialog> dialog, std::shared_ptr<const Documento> doc)
{
    if (!dialog)
        co_return;
    // Collected before the prompt opens, since the document dialog may be gone by the time it is
    // answered.
    const Janelas janelas = janelasDe(dialog);
    const auto destino = co_await showEmailWppNfce(dialog, doc->shareTitle);
    // No value means that the prompt closed without "Confirmar". A confirmed prompt with both
    // texts empty gets past this test but sends nothing, because each channel is checked on its
    // own below.
    if (!destino)
        co_return;
    // Both sends are launched rather than awaited, so one failing or being slow does not hold up
    // the other, and each reports its own failure.
    if (!destino->email.isEmpty())
        launch(enviarAvisando(EmailWpp::enviarEmail(corpoEmail(*doc, destino->email)), QStringLiteral("E-mail enviado"),
                              QStringLiteral("o e-mail"), janelas));
    if (!destino->wpp.isEmpty())
        launch(enviarAvisando(EmailWpp::enviarWpp(corpoWpp(*doc, destino->wpp)), QStringLiteral("WhatsApp enviado"),
                              QStringLiteral("o WhatsApp"), janelas));
}

// ---- saving -------------------------------------------------------------------------------

QCoro::Task<> baixar(QPointer<ModalDialog> dialog, std::shared_ptr<const Documento> doc)
{
    try {
        // ".pdf" goes on whatever the name already ends with; the path is used as chosen.
        co_await FileOutput::saveBase64As(dialog, doc->fileName, QStringLiteral(".pdf"), doc->pdfBase64);
    } catch (const std::exception &e) {
        showSaveFailure(dialog, QStringLiteral("Erro ao baixar a NFCe: "), e);
    }
}

// ---- printing -----------------------------------------------------------------------------

QCoro::Task<> desconectar(std::shared_ptr<PrinterService> service)
{
    try {
        co_await service->disconnect();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao desconectar a impressora: ") + errorText(e);
    }
}

// An AppError supplies its own message; another exception has its what() text read as UTF-8.
QString mensagemDa(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

// One fresh service per press: connect once, print each document in turn, then release the
// channel without waiting. A print that did not happen is always told to the user.
QCoro::Task<> imprimir(QPointer<ModalDialog> dialog, QStringList documentos)
{
    if (!dialog)
        co_return;
    auto espera = showLoadingModal(dialog);
    // Holding a shared pointer keeps this printer's settings alive through the waits below, even
    // if the default printer is changed meanwhile.
    const std::shared_ptr<const Impressora> impressora = AppController::instance().impressoraTermicaPadrao;
    if (!impressora) {
        espera.close();
        Callback nada = [] {};
        co_await showErrorModal(dialog, QStringLiteral("Nenhuma impressora padrão definida"), std::move(nada));
        co_return;
    }

    std::shared_ptr<PrinterService> service;
    bool conectada = false;
    // The failure is stored and shown further down because C++ does not allow co_await inside a
    // catch handler.
    std::optional<QString> falha;
    try {
        service = makePrinterService(impressora);
        conectada = co_await service->connect();
        if (conectada) {
            // The documents are printed strictly one after another over the same connection. A
            // print that throws leaves the loop, so the ones after it are not attempted.
            for (const QString &documento : documentos)
                co_await service->printBase64Pdf(documento);
        }
    } catch (const std::exception &e) {
        falha = mensagemDa(e);
    }
    // conectada stays true when a print throws, so the channel is released after a failed print
    // too. It is false when connecting failed or threw, and then there is nothing to release.
    if (conectada)
        launch(desconectar(service));
    // Closed before the test of the dialog, so the waiting window goes away on either path and
    // does not lie under an error message.
    espera.close();
    if (!dialog)
        co_return;
    // An exception takes precedence: if connect() throws, conectada is also false, and the user
    // sees the actual reason rather than the general connection message.
    if (falha) {
        Callback nada = [] {};
        co_await showErrorModal(dialog, QStringLiteral("Não foi possível imprimir: ") + *falha, std::move(nada));
    } else if (!conectada) {
        Callback nada = [] {};
        co_await showErrorModal(dialog, QStringLiteral("Não foi possível conectar à impressora."), std::move(nada));
    }
}

// ---- layout -------------------------------------------------------------------------------

// The dialog's buttons: one row at the right while they fit, else stacked, the first on top,
// each at the right.
class StackingActionsLayout : public QLayout
{
public:
    // `room`: the widest the row may ever get; beyond it the layout asks only for a column.
    explicit StackingActionsLayout(int room, int spacing = 8) : _room(room), _gap(spacing) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its items, so they are deleted here. Deleting an item does not delete the
    // button it stands for, which belongs to its parent widget.
    ~StackingActionsLayout() override
    {
        while (auto *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    // QList::value gives null for an index out of range, which is how Qt's layout code recognises
    // the end of the items.
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    // Decided against the fixed room and not the current width, since no width is known yet. When
    // the row cannot fit, only the widest button's minimum width is asked for, together with the
    // full height of the column.
    QSize sizeHint() const override
    {
        if (fitsRow(_room))
            return QSize(rowWidth(), rowHeight());
        return QSize(minimumSize().width(), columnHeight());
    }
    // The height is that of one row even if the buttons may stack; the height really needed
    // depends on the width and comes from heightForWidth.
    QSize minimumSize() const override
    {
        int width = 0;
        for (auto *item : visible())
            width = qMax(width, item->minimumSize().width());
        return QSize(width, rowHeight());
    }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same test as setGeometry, so the height reserved matches the arrangement then made.
    // Four buttons 40 high with a gap of 8 take 40 in a row and 4 * 40 + 3 * 8 = 184 in a column.
    int heightForWidth(int width) const override { return fitsRow(width) ? rowHeight() : columnHeight(); }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const auto items = visible();
        if (fitsRow(rect.width())) {
            // QRect::right() is the last column inside the rectangle, so 1 is added to get the
            // edge. With a rectangle from 0 that is 600 wide and a row of 494, the first button
            // starts at 106 and the last ends at 600.
            int x = rect.right() + 1 - rowWidth();
            for (auto *item : items) {
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, rect.top()), QSize(size.width(), rowHeight())));
                x += size.width() + _gap;
            }
            return;
        }
        int y = rect.top();
        for (auto *item : items) {
            const QSize size = item->sizeHint();
            // A button wider than the space is narrowed to it; otherwise its left part would fall
            // outside the dialog.
            const int width = qMin(size.width(), rect.width());
            item->setGeometry(QRect(QPoint(rect.right() + 1 - width, y), QSize(width, size.height())));
            y += size.height() + _gap;
        }
    }

    // Whether the buttons stand side by side at this width (for tests and the look).
    bool fitsRow(int width) const { return rowWidth() <= width; }

private:
    // Items whose widget is hidden report themselves empty. Leaving them out here keeps them from
    // taking up width, height or a gap in the measurements and the placement alike.
    QList<QLayoutItem *> visible() const
    {
        QList<QLayoutItem *> out;
        for (auto *item : _items)
            if (!item->isEmpty())
                out.append(item);
        return out;
    }
    int rowWidth() const
    {
        const auto items = visible();
        int width = 0;
        for (auto *item : items)
            width += item->sizeHint().width();
        // There is one gap fewer than there are items. The qMax keeps an empty layout at width 0
        // instead of minus one gap.
        return width + _gap * int(qMax<qsizetype>(0, items.size() - 1));
    }
    int rowHeight() const
    {
        int height = 0;
        for (auto *item : visible())
            height = qMax(height, item->sizeHint().height());
        return height;
    }
    int columnHeight() const
    {
        const auto items = visible();
        int height = 0;
        for (auto *item : items)
            height += item->sizeHint().height();
        return height + _gap * int(qMax<qsizetype>(0, items.size() - 1));
    }

    QList<QLayoutItem *> _items;
    int _room;
    int _gap;
};

// Searches depth first for the layout that holds the widget directly, as indexOf does not look
// into nested layouts. An item that is not a layout passes null to the recursion, which ends that
// branch; null at the end means the widget was not found.
QLayout *layoutHolding(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *found = layoutHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

// A button with the look of every dialog's actions, placed in the stacking row.
QPushButton *addStackedAction(ModalDialog *dialog, StackingActionsLayout *row, const QString &text,
                              std::function<void()> onClick)
{
    // addAction creates the button and places it in the dialog's own layout. It is taken out of
    // there before joining the row, so that a single layout decides its position.
    auto *button = dialog->addAction(text, std::move(onClick));
    if (auto *holder = layoutHolding(dialog->card()->layout(), button))
        holder->removeWidget(button);
    row->addWidget(button);
    return button;
}

// Builds the dialog without opening it. The title, the message and the loyalty test are read from
// the document right here, so it has to be filled in beforehand.
ModalDialog *ticketDialog(QWidget *context, std::shared_ptr<const Documento> doc)
{
    auto *dialog = new ModalDialog(context, true, doc->title);
    dialog->setObjectName(QStringLiteral("ticketNfceModal"));
    // Room for the four usual buttons side by side; with the loyalty ones they stack.
    constexpr int cardWidth = 720;
    dialog->card()->setMaximumWidth(cardWidth);

    auto *message = new QLabel(doc->message.value_or(QString()), dialog->card());
    message->setObjectName(QStringLiteral("modalMessage"));
    // Plain text shows characters such as < and & literally instead of reading them as markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = message->font();
    font.setPixelSize(15);
    message->setFont(font);
    message->setVisible(!message->text().isEmpty());
    dialog->contentLayout()->addWidget(message);

    const auto margins = dialog->card()->layout()->contentsMargins();
    // The room for the row is the card's greatest width less its side margins. With margins of 24
    // on each side, for example, it would be 720 - 48 = 672.
    auto *row = new StackingActionsLayout(cardWidth - margins.left() - margins.right());
    row->setObjectName(QStringLiteral("ticketActions"));
    dialog->contentLayout()->addLayout(row);

    // The launched tasks may still be running when the dialog is destroyed, so they get this
    // guarded pointer. "Fechar" acts at once on a dialog that must still exist for its button to
    // be pressed, so a plain pointer serves there.
    QPointer<ModalDialog> self(dialog);
    addStackedAction(dialog, row, QStringLiteral("Compartilhar Email/Whatsapp"), [self, doc] { launch(compartilhar(self, doc)); });
    addStackedAction(dialog, row, QStringLiteral("Baixar"), [self, doc] { launch(baixar(self, doc)); });
    addStackedAction(dialog, row, QStringLiteral("Imprimir"), [self, doc] { launch(imprimir(self, QStringList{doc->pdfBase64})); });
    if (doc->fidelidade()) {
        addStackedAction(dialog, row, QStringLiteral("Imprimir Contrato Fidelidade"),
                         [self, doc] { launch(imprimir(self, QStringList{*doc->contratoBase64})); });
        // The whole list goes into one call, so the booklet is printed over a single connection
        // and one failure gives a single message.
        addStackedAction(dialog, row, QStringLiteral("Imprimir Crediario Fidelidade"),
                         [self, doc] { launch(imprimir(self, *doc->crediarioList)); });
    }
    addStackedAction(dialog, row, QStringLiteral("Fechar"), [dialog, doc] { dialog->finish(kFechar, doc->onClose); });
    return dialog;
}

// ---- share prompt -------------------------------------------------------------------------

QString promptStyle()
{
    const auto c = ModalDialog::coresCampos();
    return QStringLiteral("QLabel { color: %2; background: transparent; }"
                          " QLabel#emailWppIntro { font-size: 15px; }"
                          " QLabel#caption { font-size: 13px; font-weight: 600; }"
                          " QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          " padding: 0 12px; min-height: 44px; font-size: 15px; }"
                          " QLineEdit:focus { border: 2px solid %4; padding: 0 11px; }"
                          " QPushButton { color: white; border: none; border-radius: 20px; min-height: 40px;"
                          " padding: 0 20px; font-size: 15px; font-weight: 600; }"
                          " QPushButton#cancelarButton { background: #D32F2F; }"
                          " QPushButton#cancelarButton:hover, QPushButton#cancelarButton:focus { background: #B71C1C; }"
                          " QPushButton#confirmarButton { background: #388E3C; }"
                          " QPushButton#confirmarButton:hover, QPushButton#confirmarButton:focus { background: #1B5E20; }")
        .arg(c.campo, c.texto, c.borda, c.foco);
}

// A scroll area that asks for its content's whole size (as styled now), so it scrolls
// only when the window is too small.
class FittingScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        auto *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        // The frame is added on both sides, and the content's minimum size wins where it is larger
        // than its hint, such as the fixed minimum width set by the prompt.
        return content->sizeHint().expandedTo(content->minimumSize()) + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override
    {
        const QSize hint = sizeHint();
        // The width is not allowed to shrink because the prompt turns the horizontal scroll bar
        // off. The height may: content 300 high accepts 120, while content 90 high keeps its 90.
        return QSize(hint.width(), qMin(hint.height(), 120));
    }
};

QLineEdit *labelledField(QWidget *parent, QVBoxLayout *layout, const QString &label, const QString &name,
                         const std::optional<QString> &initial)
{
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QStringLiteral("caption"));
    layout->addWidget(caption);
    auto *field = new QLineEdit(initial.value_or(QString()), parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    layout->addWidget(field);
    return field;
}

// Builds the prompt without opening it. `result` is shared with the caller and is written only
// when "Confirmar" is pressed, so it stays without a value if the prompt closes in another way.
ModalDialog *sharePrompt(QWidget *context, const QString &title, const std::optional<QString> &initialEmail,
                         const std::optional<QString> &initialWpp, std::shared_ptr<std::optional<EmailWppNfce>> result)
{
    auto *dialog = new ModalDialog(context, false, title);
    dialog->setObjectName(QStringLiteral("emailWppModal"));
    dialog->card()->setStyleSheet(promptStyle());

    // The content scrolls when the window is too low for it.
    auto *scroll = new FittingScrollArea(dialog->card());
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(QStringLiteral("emailWppScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget(scroll);
    content->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *intro = new QLabel(QStringLiteral("Você pode informar e-mail e/ou whatsapp:"), content);
    intro->setObjectName(QStringLiteral("emailWppIntro"));
    layout->addWidget(intro);
    layout->addSpacing(4);
    auto *email = labelledField(content, layout, QStringLiteral("Email do cliente"), QStringLiteral("emailField"), initialEmail);
    layout->addSpacing(4);
    auto *wpp = labelledField(content, layout, QStringLiteral("Whatsapp do cliente"), QStringLiteral("wppField"), initialWpp);
    new MaskFormatter(wpp, QString::fromUtf16(ModalTicketNFCe::mascaraWhatsapp));
    // Replacing each # of the mask by 0 shows "(00) 00000-0000", so the hint follows the mask if
    // that is changed.
    wpp->setPlaceholderText(QString::fromUtf16(ModalTicketNFCe::mascaraWhatsapp).replace(QLatin1Char('#'), QLatin1Char('0')));
    scroll->setWidget(content);
    dialog->contentLayout()->addWidget(scroll);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), dialog->card());
    cancelar->setObjectName(QStringLiteral("cancelarButton"));
    // With this off, a button that gains the focus does not become the one that Enter presses.
    cancelar->setAutoDefault(false);
    auto *confirmar = new QPushButton(QStringLiteral("Confirmar"), dialog->card());
    confirmar->setObjectName(QStringLiteral("confirmarButton"));
    confirmar->setAutoDefault(false);
    // Equal stretch factors let the two buttons share the row's width evenly.
    buttons->addWidget(cancelar, 1);
    buttons->addWidget(confirmar, 1);
    dialog->contentLayout()->addLayout(buttons);

    QObject::connect(cancelar, &QPushButton::clicked, dialog, [dialog] { dialog->finish(kTicketCancelar); });
    QObject::connect(confirmar, &QPushButton::clicked, dialog, [dialog, email, wpp, result] {
        *result = EmailWppNfce{email->text().trimmed(), wpp->text().trimmed()};
        dialog->finish(kTicketConfirmar);
    });
    email->setFocus();
    return dialog;
}

} // namespace

QCoro::Task<std::optional<EmailWppNfce>> showEmailWppNfce(QWidget *context, QString title, std::optional<QString> initialEmail,
                                                          std::optional<QString> initialWpp)
{
    // Shared between this coroutine and the handler inside the dialog, so the answer does not
    // depend on the dialog still existing after the wait.
    auto result = std::make_shared<std::optional<EmailWppNfce>>();
    auto *dialog = sharePrompt(context, title, initialEmail, initialWpp, result);
    co_await ModalDialog::openAndWait(dialog);
    co_return *result;
}

QCoro::Task<> showModalTicketNFCe(QWidget *context, QString title, std::optional<QString> message, QString pdfBase64,
                                  std::optional<QString> contratoBase64, std::optional<QStringList> crediarioList,
                                  Callback onClose, QString emailBody, QString wppMessage, QString fileName,
                                  QString shareTitle, QString emailSubject, std::optional<QString> numCupom)
{
    auto doc = std::make_shared<Documento>();
    doc->title = std::move(title);
    doc->message = std::move(message);
    doc->pdfBase64 = std::move(pdfBase64);
    doc->contratoBase64 = std::move(contratoBase64);
    doc->crediarioList = std::move(crediarioList);
    doc->onClose = std::move(onClose);
    doc->emailBody = std::move(emailBody);
    doc->wppMessage = std::move(wppMessage);
    doc->fileName = std::move(fileName);
    doc->shareTitle = std::move(shareTitle);
    doc->emailSubject = std::move(emailSubject);
    doc->numCupom = std::move(numCupom);
    // The document becomes read-only from here on: the dialog receives it as a pointer to const
    // and its handlers keep their own shares of it.
    auto *dialog = ticketDialog(context, doc);
    co_await ModalDialog::openAndWait(dialog);
}

namespace ModalTicketNFCe {

// The setting holds for the whole process, so a test that installs a maker has to clear it again
// afterwards.
void setPrinterServiceMakerForTesting(PrinterServiceMaker maker) { printerServiceMaker() = std::move(maker); }

} // namespace ModalTicketNFCe

// Everything is taken by value, since the caller launches this and moves on; references to its
// temporaries would not outlast the first wait.
QCoro::Task<> enviarAvisando(QCoro::Task<> envio, QString enviado, QString oQue, QList<QPointer<QWidget>> janelas)
{
    std::optional<QString> falha;
    try {
        co_await std::move(envio);
        qDebug().noquote() << enviado;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao enviar ") + oQue + QStringLiteral(": ") + errorText(e);
        falha = QString::fromUtf8(e.what()); // an AppError's own message, without "Exception: "
    }
    if (!falha)
        co_return;
    QWidget *sobre = nullptr;
    // An entry is skipped if its window has been destroyed, which makes the pointer null, or is
    // merely hidden. When none is left, the failure stays in the debug console only.
    for (const auto &janela : janelas)
        if (janela && janela->isVisible()) {
            sobre = janela;
            break;
        }
    if (!sobre)
        co_return;
    QString texto = QStringLiteral("Não foi possível enviar ") + oQue + QStringLiteral(": ") + *falha;
    Callback nada = [] {};
    co_await showErrorModal(sobre, std::move(texto), std::move(nada));
}
