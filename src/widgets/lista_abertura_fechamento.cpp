/*
 * Shows a sheet where the user picks a day, searches the register's openings and closings for it,
 * and shares the receipt of any one found. The day goes from the picker into _dia, buscar turns it
 * into a request and reads the whole reply into _linhas, and redesenhar rebuilds one card per row.
 * Each card's share button carries its index into _linhas, so the rows and the cards must change
 * together. The picker and the search are coroutines that can outlive the widget, so they check a
 * QPointer after waiting before they touch a member.
 */
#include "widgets/lista_abertura_fechamento.h"

#include "core/app_error.h"
#include "core/money.h"
#include "models/json_read.h"
#include "providers/balco_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kTinta(0x3a, 0x3a, 0x3a);

// A value shown as received: text as it is, a number as written, null as "null".
QString comoRecebido(const nlohmann::json &o, const char *key)
{
    // A missing key reads the same as a null one. Numbers go through dump(), so an integer 12
    // becomes "12".
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return QStringLiteral("null");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QLabel *texto(const QString &t, QWidget *parent, bool negrito = false)
{
    return FormKit::plainLabel(t, parent, {.bold = negrito, .wordWrap = true});
}

} // namespace

QString ListaAberturaFechamento::textoFalhaBusca()
{
    return QStringLiteral("Ocorreu um erro ao buscar a abertura/fechamento");
}

QString ListaAberturaFechamento::textoSemComprovante()
{
    // The accents are combining marks (U+0303, U+0301) after plain letters, so a plain comparison
    // with the same words in precomposed letters fails.
    return QStringLiteral(u"Na\u0303o foi possi\u0301vel gerar o comprovante");
}

// Reads one element of the reply: the receipt sits beside "content", the other values inside it. A
// throw here makes buscar drop the whole reply, not just this row.
ListaAberturaFechamento::Linha ListaAberturaFechamento::lerLinha(const nlohmann::json &elemento)
{
    const auto &o = JsonRead::object(elemento, "abertura/fechamento");
    const auto &c = JsonRead::reqObject(o, "content");
    Linha l;
    l.nomeOperador = JsonRead::optText(c, "nomeOperador").value_or(QString());
    // Missing, null, text and whole numbers pass; a value such as 1.5 or true throws.
    const auto idPdv = c.find("idPdv");
    if (idPdv != c.end() && !idPdv->is_null() && !idPdv->is_string() && !idPdv->is_number_integer())
        throw AppError(QStringLiteral("idPdv: esperado inteiro ou texto"));
    l.idPdv = comoRecebido(c, "idPdv");
    // The amount may come as a number or as text. Missing, null or of another type, it leaves
    // valor empty and throws, so a card never shows 0 for an amount that was not sent.
    const auto suprimento = c.find("suprimento");
    std::optional<double> valor;
    if (suprimento != c.end() && suprimento->is_number())
        valor = suprimento->get<double>();
    else if (suprimento != c.end() && suprimento->is_string())
        valor = Money::parseDecimal(QString::fromStdString(suprimento->get<std::string>()));
    if (!valor)
        throw AppError(QStringLiteral("suprimento: esperado um número"));
    l.suprimento = *valor;
    // The results are dropped on purpose: these calls only let optText object to a value, while
    // the text shown comes from comoRecebido, which would turn a number into text without
    // complaint.
    JsonRead::optText(c, "dataHoraAbertura");
    JsonRead::optText(c, "dataHoraFechamento");
    l.abertura = comoRecebido(c, "dataHoraAbertura");
    l.fechamento = comoRecebido(c, "dataHoraFechamento");
    l.base64Pdf = JsonRead::optText(o, "base64Pdf");
    return l;
}

// The branch and the operator are read anew for each search. buscar calls this inside its try, so
// a missing login ends in the same error dialog as a failed request.
QString ListaAberturaFechamento::caminhoBusca(const QDate &dia)
{
    const auto &balco = BalcoController::instance();
    if (!balco.filialSelecionada || !balco.operador)
        throw AppError(QStringLiteral("nenhum operador logado no caixa"));
    // Midnight is written out: a day whose midnight a clock change skipped still starts at 00:00.
    return ApiQuery(QStringLiteral("Cupom/AberturaFechamentoCaixa"))
        .add("idFilial", balco.filialSelecionada->idFilial)
        .add("idOperador", balco.operador->idOperador)
        .add("dataBuscar", dia.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"))
        .add("buscarUltimoCupom", false);
}

QString ListaAberturaFechamento::nomeArquivo(const QString &abertura, const QString &fechamento)
{
    QString nome = QStringLiteral("Comprovante de fechamento de caixa ") + abertura + QLatin1Char(' ') + fechamento;
    // An opening "2024-05-01T08:00:00" with a closing "null" ends the name in
    // "2024-05-01T08_00_00_null".
    nome.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    // The dates are server text: whatever else a file name must not carry goes too.
    return FileOutput::safeFileName(nome, QString());
}

ListaAberturaFechamento::ListaAberturaFechamento(QWidget *parent)
    : QWidget(parent), _data(new QLineEdit), _lista(new QVBoxLayout)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 8, 24, 24);
    root->setSpacing(12);

    auto *cabecalho = new QHBoxLayout();
    cabecalho->addWidget(texto(QStringLiteral("Lista de Aberturas e Fechamentos"), this, true), 1);
    auto *fechar = FormKit::iconButton(Icons::fechar(kTinta), QStringLiteral("Fechar"), this, 22);
    fechar->setObjectName(QStringLiteral("fechar"));
    // The window is looked up at the click, not now: the widget may be built before it is put into
    // its sheet. Outside a ModalDialog the button does nothing.
    connect(fechar, &QToolButton::clicked, this, [this] {
        if (auto *sheet = qobject_cast<ModalDialog *>(window()))
            sheet->finish(ModalDialog::Dismissed);
    });
    cabecalho->addWidget(fechar);
    root->addLayout(cabecalho);

    auto *linhaData = new QHBoxLayout();
    _data->setParent(this);
    _data->setObjectName(QStringLiteral("data"));
    // Typing is shut out so that the text shown and _dia come only from escolherDia and cannot
    // disagree.
    _data->setReadOnly(true);
    _data->setPlaceholderText(QStringLiteral("Data"));
    _data->setAccessibleName(QStringLiteral("Data"));
    _data->setCursor(Qt::PointingHandCursor);
    _data->installEventFilter(this);
    linhaData->addWidget(_data, 1);
    auto *busca = FormKit::iconButton(Icons::busca(kTinta), QStringLiteral("Buscar"), this, 22);
    busca->setObjectName(QStringLiteral("buscar"));
    connect(busca, &QToolButton::clicked, this, [this] { launch(buscar()); });
    linhaData->addWidget(busca);
    root->addLayout(linhaData);

    _lista->setSpacing(8);
    root->addLayout(_lista);
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    root->addStretch(1);
    redesenhar();
}

QSize ListaAberturaFechamento::sizeHint() const
{
    // The sheet opens at 70 % of the window's height (more when the cards need it).
    QSize s = QWidget::sizeHint();
    // Without a parent, window() is this widget itself, and its own height must not feed its hint.
    // In a window 1000 high the hint is at least 700.
    if (const QWidget *w = window(); w && w != this)
        s.setHeight(qMax(s.height(), int(w->height() * 0.7)));
    return s;
}

bool ListaAberturaFechamento::eventFilter(QObject *watched, QEvent *event)
{
    // A tap opens the picker, and so do Enter and Space while the field has the focus: the
    // point of sale is worked from the keyboard.
    bool abrir = event->type() == QEvent::MouseButtonRelease;
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        abrir = tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Space;
    }
    // Only the date field's events are taken, and returning true keeps them from the line edit.
    // Other keys, such as Tab, pass on as usual.
    if (watched == _data && abrir) {
        launch(escolherData());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Sets the day and its text together. It does not search: the rows of an earlier day stay until
// buscar replaces them.
void ListaAberturaFechamento::escolherDia(const QDate &dia)
{
    _dia = dia;
    _data->setText(dia.toString(QStringLiteral("dd/MM/yyyy")));
}

QCoro::Task<> ListaAberturaFechamento::escolherData()
{
    QPointer<ListaAberturaFechamento> self(this);
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("dataPicker");
    opcoes.accessibleName = QStringLiteral("Data");
    // No day is taken until the user picks one.
    opcoes.okAfterChoice = true;
    // The picker starts with no day and offers 1 January 2000 up to today.
    const auto escolhida = co_await showDatePicker(this, QStringLiteral("Selecione a data"), QDate(), QDate(2000, 1, 1),
                                                   QDate::currentDate(), opcoes);
    // Closing the picker without a choice keeps the day chosen before.
    if (!self || !escolhida)
        co_return;
    escolherDia(*escolhida);
}

// Replaces the rows with those of the chosen day, or does nothing when no day is chosen. A failure
// leaves the old rows and cards in place.
QCoro::Task<> ListaAberturaFechamento::buscar()
{
    if (!_dia)
        co_return;
    QPointer<ListaAberturaFechamento> self(this);
    auto espera = showLoadingModal(this);
    std::optional<QList<Linha>> novas;
    bool falhou = false;
    try {
        const QString caminho = caminhoBusca(*_dia);
        const auto content = co_await HttpService().get(caminho);
        // A null reply is no error but leaves novas unset, so the old rows stay; an empty list
        // does replace them, with none.
        if (!content.is_null()) {
            if (!content.is_array())
                throw AppError(QStringLiteral("a resposta não é uma lista"));
            // Rows gather in a local list first: if the third element is malformed, the two
            // already read are dropped and _linhas is untouched.
            QList<Linha> lidas;
            for (const auto &elemento : content)
                lidas.append(lerLinha(elemento));
            novas = std::move(lidas);
        }
    } catch (const std::exception &e) {
        // C++ allows no co_await inside a catch handler, so the failure is only noted here and the
        // dialog is shown further down.
        qDebug().noquote() << textoFalhaBusca() + QStringLiteral(": ") + errorText(e);
        falhou = true;
    }
    // Closed before the check of self, so the wait ends even when the widget is gone, and before
    // the error dialog opens.
    espera.close();
    if (!self)
        co_return;
    if (falhou) {
        co_await showErrorModal(this, textoFalhaBusca());
        co_return;
    }
    if (novas) {
        _linhas = std::move(*novas);
        redesenhar();
    }
}

QCoro::Task<> ListaAberturaFechamento::compartilhar(int indice)
{
    if (indice < 0 || indice >= _linhas.size())
        co_return;
    // A copy, not a reference: a search finishing while a dialog is awaited would replace _linhas
    // and leave a reference dangling.
    const Linha linha = _linhas.at(indice);
    if (!linha.base64Pdf || linha.base64Pdf->isEmpty()) {
        co_await showErrorModal(this, textoSemComprovante());
        co_return;
    }
    // For a register still open the period reads like "2024-05-01T08:00:00 - null", and so do the
    // title and messages built from it.
    const QString periodo = linha.abertura + QStringLiteral(" - ") + linha.fechamento;
    const QString titulo = QStringLiteral("Fechamento de caixa ") + periodo;
    Callback nada = [] {};
    co_await showModalTicketNFCe(this, titulo, QStringLiteral("Comprovante do fechamento de caixa gerado com sucesso"),
                                 *linha.base64Pdf, std::nullopt, std::nullopt, std::move(nada),
                                 QStringLiteral("Segue o comprovante de fechamento de caixa ") + periodo,
                                 QStringLiteral("Comprovante de fechamento de caixa ") + periodo,
                                 nomeArquivo(linha.abertura, linha.fechamento), titulo, titulo, std::nullopt);
}

void ListaAberturaFechamento::redesenhar()
{
    // Deleting a layout item does not delete its widget, so each card is removed separately. It is
    // hidden at once because deleteLater waits for the event loop, and until then the old card
    // would still show among the new ones.
    while (auto *item = _lista->takeAt(0)) {
        if (auto *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < _linhas.size(); ++i) {
        const Linha &l = _linhas.at(i);
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("aberturaFechamento"));
        card->setFrameShape(QFrame::StyledPanel);
        // The selector names the card: a bare QFrame rule would also put the border on the divider
        // and the labels, since QLabel is a QFrame.
        card->setStyleSheet(QStringLiteral("QFrame#aberturaFechamento { border: 1px solid #d0d0d0; border-radius: 12px; }"));
        auto *col = new QVBoxLayout(card);
        col->setContentsMargins(16, 8, 8, 12);
        auto *cab = new QHBoxLayout();
        auto *nome = texto(l.nomeOperador, card, true);
        nome->setObjectName(QStringLiteral("nomeOperador"));
        cab->addWidget(nome, 1);
        auto *share = FormKit::iconButton(Icons::compartilhar(kTinta), QStringLiteral("Compartilhar"), card, 22);
        share->setObjectName(QStringLiteral("compartilhar"));
        // The index is captured by value; capturing l would leave a reference to a row that the
        // next search replaces. compartilhar checks the range again.
        connect(share, &QToolButton::clicked, this, [this, i] { launch(compartilhar(i)); });
        cab->addWidget(share);
        col->addLayout(cab);
        col->addWidget(texto(QStringLiteral("Caixa: ") + l.idPdv, card));
        col->addWidget(texto(QStringLiteral("Suprimento: ") + Money::formatDecimal(l.suprimento), card));
        auto *divisor = new QFrame(card);
        divisor->setFrameShape(QFrame::HLine);
        divisor->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
        col->addWidget(divisor);
        col->addWidget(texto(QStringLiteral("Abertura: ") + l.abertura, card));
        col->addWidget(texto(QStringLiteral("Fechamento: ") + l.fechamento, card));
        _lista->addWidget(card);
    }
    // The number of cards changes the height needed. During the constructor's call the widget is
    // not yet in a sheet, so the cast gives null and this is skipped.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

QCoro::Task<> showModalListaAberturaFechamento(QWidget *context)
{
    auto *sheet = new BottomSheet(context);
    sheet->setAccessibleName(QStringLiteral("Lista de Aberturas e Fechamentos"));
    // Built without a parent, so the body's window becomes the sheet only once it is set here; the
    // close button and redesenhar rely on that.
    sheet->setBody(new ListaAberturaFechamento());
    // Dragged by its top edge between 40 % and 95 % of the window; it opens at 70 %.
    sheet->setResizable(0.40, 0.95, 0.70);
    co_await ModalDialog::openAndWait(sheet);
}
