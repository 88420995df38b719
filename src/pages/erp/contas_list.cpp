/*
 * Shows one twin's accounts as cards under a filter bar and lets the user pay them in a dialog.
 * The ContaTipo handed in supplies the web path, the JSON reader, the labels and the form opener,
 * so the same code serves payables and receivables. A search turns the filters into one GET, whose
 * answer fills the card list. The cards and the new-account button open the form or the payment
 * dialog, and the search runs again when either finishes. The dialog keeps its own copy of the
 * account and sends one PUT per payment, redrawing itself from its state after each change.
 */
#include "pages/erp/contas_list.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "pages/erp/contas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/date_picker.h"
#include "widgets/filter_bar.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using OJson = nlohmann::ordered_json;

// For display only: searches send yyyy-MM-dd and payments go through ContasCalculo::isoLocal.
const QString kData = QStringLiteral("dd/MM/yyyy");

// The opener set by setAbrirForm, one for the whole process and not per page. While it is empty,
// abrirForm falls back to the opener in the page's ContaTipo.
ContaListPage::AbrirForm &abrirFormAtual()
{
    static ContaListPage::AbrirForm abrir;
    return abrir;
}

// Same scheme for the payment dialog: empty means abrirModalDataPagamento.
ContaListPage::AbrirPagamento &abrirPagamentoAtual()
{
    static ContaListPage::AbrirPagamento abrir;
    return abrir;
}

// An amount with two decimals: "1234,50" on the cards, "1234.50" in the payment dialog.
QString valorTexto(double valor, QChar separador)
{
    // Goes through Centavos to round to whole centavos; a value it cannot hold is printed directly
    // with two decimals instead.
    const auto c = Centavos::fromReais(valor);
    QString t = c ? c->texto() : QString::number(valor, 'f', 2);
    // The text may carry either decimal mark, so both are replaced. With '.' as separator,
    // "1234,50" becomes "1234.50" in the first step and the second changes nothing.
    return t.replace(QLatin1Char(','), separador).replace(QLatin1Char('.'), separador);
}

// A read-only date field that opens its picker (a click, Enter or Space).
QLineEdit *campoData(const QString &nome, QWidget *pai, std::function<void()> escolher)
{
    auto *campo = FormKit::pickerField(nome, pai, std::move(escolher));
    campo->setMinimumHeight(38);
    campo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto cores = ModalDialog::coresCampos();
    // The focused border is 1 px thicker and the padding 1 px smaller (1 + 10 = 2 + 9), so the
    // text does not shift when the field gains focus.
    campo->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 0 10px;"
                                        " font-size: 14px; background: %2; color: %3; }"
                                        " QLineEdit:focus { border: 2px solid %5; padding: 0 9px; }"
                                        " QLineEdit:disabled { background: %4; }")
                             .arg(cores.borda, cores.campo, cores.texto, cores.suave, cores.foco));
    return campo;
}

// --- The payment dialog ------------------------------------------------------------------

class PagamentoConta : public QObject
{
public:
    // A child of the dialog, so it is destroyed with it: once a QPointer to the dialog reads null,
    // this object is gone too. The coroutines below rely on that and test the dialog after a wait
    // before they touch a member.
    PagamentoConta(ModalDialog *dialogo, const ContaTipo &tipo, ContaDados conta)
        : QObject(dialogo), _dialogo(dialogo), _tipo(tipo), _conta(std::move(conta)), _dataConta(QDateTime::currentDateTime())
    {
        const QDateTime agora = _dataConta;
        for (const auto &p : parcelas()) {
            // Every instalment gets an entry here, which is why later look-ups by id need no
            // fallback. One without a payment date starts at the moment the dialog was opened, the
            // same for all of them.
            _datas.insert(p.idContaParcelamento, p.dataPagamento.value_or(agora));
            if (p.parcelaPaga.value_or(false))
                _pagas.insert(p.idContaParcelamento);
        }
        _area = new QScrollArea(dialogo->card());
        // Its content takes the focus, not the area itself: a Tab stop without a name.
        _area->setFocusPolicy(Qt::NoFocus);
        // Lets the content follow the area's width; redesenhar puts in a widget that has no size
        // set by hand.
        _area->setWidgetResizable(true);
        _area->setFrameShape(QFrame::NoFrame);
        _area->setMinimumWidth(360);
        _area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        dialogo->contentLayout()->addWidget(_area);
        dialogo->addAction(QStringLiteral("Fechar"), [dialogo] { dialogo->finish(QDialog::Rejected); });
        _confirmar = dialogo->addAction(QStringLiteral("Confirmar"), [this] { launch(confirmar()); });
        redesenhar();
    }

    // A missing list and an empty one mean the same: the account is paid as a whole, with a single
    // date.
    bool temParcelas() const { return _conta.parcelas && !_conta.parcelas->isEmpty(); }
    QList<ParcelasContas> parcelas() const { return _conta.parcelas.value_or(QList<ParcelasContas>()); }

private:
    // Changes the date of one instalment, or of the whole account when there is no id. The chosen
    // day is stored at midnight, whereas an untouched default keeps its time of day. Cancelling
    // the picker leaves the date as it was.
    QCoro::Task<> escolherData(std::optional<int> idParcela)
    {
        QPointer<ModalDialog> dialogo(_dialogo);
        const QDateTime atual = idParcela ? _datas.value(*idParcela) : _dataConta;
        DatePickerOptions opcoes;
        opcoes.objectName = QStringLiteral("seletorDataPagamento");
        const auto dia = co_await showDatePicker(_dialogo, QStringLiteral("Data pagamento"), atual.date(), QDate(2000, 1, 1),
                                                 QDate(2100, 1, 1), opcoes);
        // The dialog may have closed while the picker was open, and this object with it; nothing
        // below may run then.
        if (!dialogo || !dia)
            co_return;
        const QDateTime escolhida(*dia, QTime(0, 0));
        if (idParcela)
            _datas.insert(*idParcela, escolhida);
        else
            _dataConta = escolhida;
        redesenhar();
    }

    // The body of one payment. "idParcela" is left out when the account is paid whole, and the
    // employee id is 0 when nobody is loaded in AppController.
    OJson corpo(std::optional<int> idParcela, const QDateTime &data) const
    {
        const auto &funcionario = AppController::instance().funcionario;
        OJson o = OJson::object();
        o[_tipo.chaveIdPagamento] = _conta.id;
        if (idParcela)
            o["idParcela"] = *idParcela;
        o["idFuncionario"] = funcionario ? funcionario->idFuncionario : 0;
        o["dataPagamento"] = ContasCalculo::isoLocal(data).toStdString();
        return o;
    }

    // Pays the whole account, or the ticked instalments that are still unpaid. Every path that
    // sends sets _enviando before its first wait, so a second click during a request returns at
    // once.
    QCoro::Task<> confirmar()
    {
        QPointer<ModalDialog> dialogo(_dialogo);
        if (_enviando || _contaPaga)
            co_return;
        if (!temParcelas()) {
            _enviando = true;
            redesenhar();
            // The outcome is carried out of the try in a flag because C++ does not allow co_await
            // inside a catch handler, and the error message below is awaited.
            bool pago = false;
            try {
                auto c = corpo(std::nullopt, _dataConta);
                co_await HttpService().put(_tipo.caminho, std::move(c));
                pago = true;
            } catch (const std::exception &e) {
                qDebug().noquote() << _tipo.caminho << errorText(e);
            }
            if (!dialogo)
                co_return;
            _enviando = false;
            // Paid: the dialog, still open when its success message is closed otherwise than
            // by "Fechar", does not send the payment again.
            _contaPaga = pago;
            redesenhar();
            if (pago) {
                // Holds the QPointer and not the raw pointer: the message may be closed after the
                // payment dialog is already gone.
                Callback fechar = [dialogo] {
                    if (dialogo)
                        dialogo->finish(QDialog::Accepted);
                };
                showSuccessModal(_dialogo, QStringLiteral("Conta paga com sucesso"), std::move(fechar));
            } else {
                co_await showErrorModal(_dialogo, QStringLiteral("Ocorreu um erro ao tentar pagar a conta"));
            }
            co_return;
        }
        // Gathered in the account's own order, not in the order of the ticks. Being a separate
        // list, it stays the same while _pagas grows during the loop.
        QList<ParcelasContas> aPagar;
        for (const auto &p : parcelas())
            if (!_pagas.contains(p.idContaParcelamento) && _escolhidas.contains(p.idContaParcelamento))
                aPagar.append(p);
        if (aPagar.isEmpty()) {
            co_await showErrorModal(_dialogo, QStringLiteral("Selecione as parcelas a pagar!"));
            co_return;
        }
        // One after another; an instalment paid here is not sent again by a later "Confirmar".
        _enviando = true;
        redesenhar();
        bool falhou = false;
        // A failure does not stop the loop. With 1, 2 and 3 ticked and 2 refused, 1 and 3 enter
        // _pagas, the dialog stays open, and the next "Confirmar" sends only 2, which is still
        // ticked.
        for (const auto &p : aPagar) {
            bool pago = false;
            try {
                auto c = corpo(p.idContaParcelamento, _datas.value(p.idContaParcelamento));
                co_await HttpService().put(_tipo.caminho, std::move(c));
                pago = true;
            } catch (const std::exception &e) {
                qDebug().noquote() << _tipo.caminho << errorText(e);
            }
            // Closing the dialog in the middle ends the loop here: the instalments not yet reached
            // are not sent.
            if (!dialogo)
                co_return;
            if (pago) {
                _pagas.insert(p.idContaParcelamento);
            } else {
                falhou = true;
                const QString numero = p.numeroParcela ? QString::number(*p.numeroParcela) : QString();
                // Launched and not awaited, so the next instalment is sent without waiting for the
                // user to close the message.
                launch(showErrorModal(_dialogo, QStringLiteral("Ocorreu um erro ao tentar pagar a parcela ") + numero));
            }
        }
        // Released only after the last request; the redraw then strikes out the newly paid rows
        // and enables the others again.
        _enviando = false;
        redesenhar();
        if (falhou)
            co_return;
        Callback fechar = [dialogo] {
            if (dialogo)
                dialogo->finish(QDialog::Accepted);
        };
        showSuccessModal(_dialogo, QStringLiteral("Parcelas pagas com sucesso"), std::move(fechar));
    }

    // Rebuilds the whole content from _datas, _escolhidas, _pagas and the two flags. No widget
    // holds state of its own, so any change to these members must be followed by a call here to be
    // seen.
    void redesenhar()
    {
        _confirmar->setEnabled(!_enviando && !_contaPaga);
        auto *conteudo = new QWidget();
        auto *l = new QVBoxLayout(conteudo);
        l->setContentsMargins(0, 0, 8, 0);
        l->setSpacing(8);
        // Adds one labelled date field. It captures the id by value because the click comes long
        // after this call has returned; the field is locked while a payment is being sent.
        auto campo = [&](std::optional<int> idParcela, const QDateTime &data, bool editavel) {
            auto *b = campoData(QStringLiteral("dataPagamento"), conteudo, [this, idParcela] { launch(escolherData(idParcela)); });
            b->setText(data.toString(kData));
            b->setEnabled(editavel && !_enviando);
            l->addWidget(new FormKit::LabelledField(QStringLiteral("Data pagamento"), b, conteudo));
        };
        if (!temParcelas()) {
            campo(std::nullopt, _dataConta, true);
            const QString valor = _conta.valor ? valorTexto(*_conta.valor, QLatin1Char('.')) : QStringLiteral("0.00");
            l->addWidget(FormKit::plainLabel(QStringLiteral("R$ ") + valor, conteudo,
                                             {.objectName = QStringLiteral("valorConta"), .bold = true}));
        } else {
            l->addWidget(FormKit::plainLabel(QStringLiteral("Selecione as parcelas"), conteudo));
            for (const auto &p : parcelas()) {
                const int id = p.idContaParcelamento;
                const bool paga = _pagas.contains(id);
                const QString numero = p.numeroParcela ? QString::number(*p.numeroParcela) : QString();
                const QString valor = p.valorParcela ? valorTexto(*p.valorParcela, QLatin1Char('.')) : QStringLiteral("0.00");
                auto *caixa = new QCheckBox(QStringLiteral("Parcela ") + numero + QStringLiteral(" - R$ ") + valor, conteudo);
                caixa->setObjectName(QStringLiteral("parcela"));
                // Set before the toggled signal is connected. Connected first, each ticked box
                // would queue a redraw while being built, and that redraw would build it again,
                // without end.
                caixa->setChecked(paga || _escolhidas.contains(id));
                caixa->setEnabled(!paga && !_enviando);
                if (paga) {
                    QFont riscada = caixa->font();
                    riscada.setStrikeOut(true);
                    caixa->setFont(riscada);
                    caixa->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
                }
                QObject::connect(caixa, &QCheckBox::toggled, this, [this, id](bool marcada) {
                    if (marcada)
                        _escolhidas.insert(id);
                    else
                        _escolhidas.remove(id);
                    // Redrawn once the click is over: the box is still in its handler here.
                    QMetaObject::invokeMethod(this, [this] { redesenhar(); }, Qt::QueuedConnection);
                });
                l->addWidget(caixa);
                // A date is shown only for ticked or paid rows, and on a paid row it cannot be
                // changed.
                if (paga || _escolhidas.contains(id))
                    campo(id, _datas.value(id), !paga);
            }
        }
        l->addStretch(1);
        // setWidget deletes the widget it replaces on the spot. Taking the old content out first
        // leaves its deletion to the event loop, after any handler of its fields has returned.
        if (auto *antigo = _area->takeWidget())
            antigo->deleteLater();
        _area->setWidget(conteudo);
        // The area grows with its content up to 420 px and scrolls beyond that: content 200 px
        // high asks for 204, content 600 px high for 420.
        _area->setMinimumHeight(std::min(conteudo->sizeHint().height() + 4, 420));
    }

    // The parent of this object, hence valid as long as the object itself is.
    ModalDialog *_dialogo;
    ContaTipo _tipo;
    ContaDados _conta;
    QDateTime _dataConta;
    // Ids ticked by the user. An id stays here after its payment, so _pagas has to be tested as
    // well to know what is still due.
    QSet<int> _escolhidas;
    // Ids that arrived as paid plus those paid in this dialog. Nothing removes an id, which keeps
    // a payment from being sent twice.
    QSet<int> _pagas;
    // Payment date by instalment id, filled for all of them in the constructor.
    QHash<int, QDateTime> _datas;
    // True while requests are running; disables "Confirmar", the boxes and the date fields.
    bool _enviando = false;
    // Set only when an account without instalments has been paid; instalments are tracked in
    // _pagas.
    bool _contaPaga = false;
    QScrollArea *_area = nullptr;
    QPushButton *_confirmar = nullptr;
};

} // namespace

// Finishes when the dialog has closed, without telling whether anything was paid. `tipo` is a
// reference and is read only before the wait; PagamentoConta keeps its own copy for the time the
// dialog is open.
QCoro::Task<> abrirModalDataPagamento(QWidget *context, const ContaTipo &tipo, ContaDados conta)
{
    auto *dialogo = new ModalDialog(context, true, QStringLiteral("Pagamento"));
    dialogo->setObjectName(tipo.prefixo + QStringLiteral("Pagamento"));
    // Not leaked: the dialog is its parent and deletes it.
    new PagamentoConta(dialogo, tipo, std::move(conta));
    co_await ModalDialog::openAndWait(dialogo);
}

// --- The page ----------------------------------------------------------------------------

void ContaListPage::setAbrirForm(AbrirForm abrir) { abrirFormAtual() = std::move(abrir); }
// Takes effect at the next payment opened, on every page; an empty function brings the standard
// dialog back.
void ContaListPage::setAbrirPagamento(AbrirPagamento abrir) { abrirPagamentoAtual() = std::move(abrir); }

// Builds the filters first and the list after them, then asks for the first load, because a search
// reads the filters and dates. Launch dates start as today to today and due dates start empty.
ContaListPage::ContaListPage(ContaTipo tipo, QWidget *parent) : QWidget(parent), _tipo(std::move(tipo))
{
    setObjectName(_tipo.prefixo + QStringLiteral("List"));
    setStyleSheet(FormKit::cardStyle(QStringLiteral("cartaoConta"), 13));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _lancamentoDe = _lancamentoAte = QDate::currentDate();
    _filtros = new FilterBar(this);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    _filtros->novaLinha();
    // A field opens the picker under its own label.
    const auto data = [this](const QString &nome) {
        // Created without a callback, since the handler needs the field itself. The picker's title
        // is read at the click, by which time addCampo has received the field with its label.
        auto *campo = campoData(nome, nullptr, {});
        FormKit::onTap(campo, [this, campo] { launch(escolherData(campo, campo->accessibleName())); });
        return campo;
    };
    _campoLancamentoDe = data(QStringLiteral("lancamentoDe"));
    _campoLancamentoAte = data(QStringLiteral("lancamentoAte"));
    _filtros->addCampo(QStringLiteral("Data Lançamento de"), _campoLancamentoDe);
    _filtros->addCampo(QStringLiteral("Data Lançamento até"), _campoLancamentoAte);
    _filtros->novaLinha();
    _campoVencimentoDe = data(QStringLiteral("vencimentoDe"));
    _campoVencimentoAte = data(QStringLiteral("vencimentoAte"));
    _filtros->addCampo(QStringLiteral("Data Vencimento de"), _campoVencimentoDe);
    _filtros->addCampo(QStringLiteral("Data Vencimento até"), _campoVencimentoAte);
    auto *nova = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), QStringLiteral("Nova conta"), QStringLiteral("novaConta")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    root->addWidget(_filtros);
    // Writes to all four date fields, so it has to come after the last of them is created.
    mostrarDatas();

    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.2 times as wide as high.
    PagedCardList::Grade grade{300, 400, 1.2, 1.2, 12, 0};
    // The page number is ignored, as buscar brings the whole result in one answer.
    PagedCards<ContaDados>::Buscar buscarPagina = [this](int) { return buscar(); };
    PagedCards<ContaDados>::Criar criar = [this](const ContaDados &c, QWidget *pai) { return criarCartao(c, pai); };
    _lista = new PagedCards<ContaDados>(PagedCardList::Modo::Rolagem, grade, std::move(buscarPagina), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeContas"));
    // One answer holds every account: nothing is asked on scrolling, and a new search waits
    // for the one running.
    _lista->setPedirAoRolar(false);
    _lista->setUmPedidoPorVez(true);
    _lista->setTextoVazio(QStringLiteral("Nenhuma conta encontrada"));
    root->addWidget(_lista, 1);

    connect(_filtros, &FilterBar::buscar, this, &ContaListPage::_refreshSearch);
    connect(nova, &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });

    // Last on purpose: it starts buscar, which needs the filter bar and the dates in place.
    _lista->carregarMais();
}

void ContaListPage::mostrarDatas()
{
    auto texto = [](const std::optional<QDate> &d) { return d ? d->toString(kData) : QString(); };
    _campoLancamentoDe->setText(texto(_lancamentoDe));
    _campoLancamentoAte->setText(texto(_lancamentoAte));
    _campoVencimentoDe->setText(texto(_vencimentoDe));
    _campoVencimentoAte->setText(texto(_vencimentoAte));
}

// Changes the filter and its fields without searching; the new range counts from the next search
// on.
void ContaListPage::setLancamento(QDate de, QDate ate)
{
    _lancamentoDe = de;
    _lancamentoAte = ate;
    mostrarDatas();
}

// An absent bound clears its field and leaves that side of the range open. The picker can only set
// a due date, so this is the way to empty one.
void ContaListPage::setVencimento(std::optional<QDate> de, std::optional<QDate> ate)
{
    _vencimentoDe = de;
    _vencimentoAte = ate;
    mostrarDatas();
}

// `campo` must be one of the page's four date fields. It selects which member is written: the
// launch dates always hold a value, the due dates may be empty, hence the two pointers, of which
// exactly one is set.
QCoro::Task<> ContaListPage::escolherData(QLineEdit *campo, QString titulo)
{
    QPointer<ContaListPage> self(this);
    QDate *fixa = campo == _campoLancamentoDe ? &_lancamentoDe : campo == _campoLancamentoAte ? &_lancamentoAte : nullptr;
    std::optional<QDate> *opcional = campo == _campoVencimentoDe ? &_vencimentoDe : campo == _campoVencimentoAte ? &_vencimentoAte : nullptr;
    // An empty due date opens the picker on today without being filled in; it stays empty if the
    // user cancels.
    const QDate atual = fixa ? *fixa : opcional->value_or(QDate::currentDate());
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorData");
    const auto dia = co_await showDatePicker(this, std::move(titulo), atual, QDate(2000, 1, 1), QDate(3000, 1, 1), opcoes);
    // Both pointers lead into this page, so they may be followed only if it still exists after the
    // wait.
    if (!self || !dia)
        co_return;
    // Picking a date does not search.
    if (fixa)
        *fixa = *dia;
    else
        *opcional = *dia;
    mostrarDatas();
}

// Every reload comes through here: the search button, a closed form and a closed payment dialog.
void ContaListPage::_refreshSearch() { _lista->recomecar(); }

// Builds the query from the filters as they stand now. Both ends of a range cover their whole day:
// 03/03/2026 to 03/03/2026 becomes 2026-03-03T00:00:00 to 2026-03-03T23:59:59. The due bounds are
// independent, so one can be sent without the other.
QString ContaListPage::caminhoDaBusca() const
{
    QList<qint64> ids;
    for (int id : _filtros->filiaisSelecionadas())
        ids << id;
    ApiQuery consulta(_tipo.caminho);
    // Always sent, empty when no branch is chosen.
    consulta.addList("idFiliaisIN", ids);
    const QString inicio = QStringLiteral("T00:00:00");
    const QString fim = QStringLiteral("T23:59:59");
    const QString formato = QStringLiteral("yyyy-MM-dd");
    consulta.add("dataLancamentoDe", _lancamentoDe.toString(formato) + inicio);
    consulta.add("dataLancamentoAte", _lancamentoAte.toString(formato) + fim);
    if (_vencimentoDe)
        consulta.add("dataVencimentoDe", _vencimentoDe->toString(formato) + inicio);
    if (_vencimentoAte)
        consulta.add("dataVencimentoAte", _vencimentoAte->toString(formato) + fim);
    return consulta.toString();
}

QCoro::Task<QList<ContaDados>> ContaListPage::buscar()
{
    const QString path = caminhoDaBusca();
    // Holds a copy of the reader instead of `this`, and nothing after the wait uses a member, so
    // an answer that arrives late does not need the page. A null reply counts as no accounts; any
    // other non-array throws.
    const auto ler = [ler = _tipo.ler](const JsonRead::Value &reply) {
        QList<ContaDados> lista;
        if (reply.isNull())
            return lista;
        if (!reply.isArray())
            throw AppError(QStringLiteral("A lista de contas recebida não é uma lista"));
        for (const JsonRead::Value item : reply)
            lista.append(ler(item));
        return lista;
    };
    auto lista = co_await HttpService().get(path, ler);
    co_return lista;
}

// Builds one card. Amount, dates, instalments and person each get a line only when the account has
// them; the number is always shown.
QWidget *ContaListPage::criarCartao(const ContaDados &conta, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoConta"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 10, 8, 8);
    l->setSpacing(3);
    auto linha = [&](const QString &nome, const QString &texto, bool negrito = false) {
        l->addWidget(FormKit::plainLabel(texto, cartao, {.objectName = nome, .bold = negrito, .wordWrap = true}));
    };
    if (conta.valor)
        linha(QStringLiteral("valor"), QStringLiteral("Valor: ") + valorTexto(*conta.valor, QLatin1Char(',')), true);
    if (conta.dataLancamento)
        linha(QStringLiteral("dataLancamento"), QStringLiteral("Data Lançamento: ") + conta.dataLancamento->toString(kData));
    if (conta.dataVencimento)
        linha(QStringLiteral("dataVencimento"), QStringLiteral("Data Vencimento: ") + conta.dataVencimento->toString(kData));
    if (conta.qtdParcelamento.value_or(0) > 0)
        linha(QStringLiteral("parcelas"), QStringLiteral("Parcelas: ") + QString::number(*conta.qtdParcelamento));
    if (const auto &p = conta.pessoa) {
        linha(QStringLiteral("documento"), _tipo.rotuloDoc + p->documento.value_or(QStringLiteral("Doc nao encontrado")));
        // Only "PJ" uses the company name; any other type falls back to the personal name, with a
        // placeholder text when the chosen one is missing.
        const QString nome = p->tipoPessoa == QStringLiteral("PJ")
                                 ? p->razaoSocial.value_or(QStringLiteral("Razão social nao encontrada"))
                                 : p->nome.value_or(QStringLiteral("Nome nao encontrado"));
        linha(QStringLiteral("nome"), _tipo.rotuloNome + nome);
    }
    linha(QStringLiteral("numero"), QStringLiteral("Nº ") + QString::number(conta.id));
    l->addStretch(1);

    auto *botoes = new QHBoxLayout();
    botoes->addStretch(1);
    auto *editar = FormKit::cardButton(Icons::editar(), QStringLiteral("Editar conta"), QStringLiteral("editar"), cartao);
    botoes->addWidget(editar);
    // The handlers keep their own copy of the account, since the reference passed in need not
    // outlive this call.
    connect(editar, &QToolButton::clicked, this, [this, conta] { launch(abrirForm(conta)); });
    // An account without the paid flag counts as unpaid and gets the button.
    if (!conta.contaPaga.value_or(false)) {
        auto *pagarBotao = FormKit::cardButton(Icons::pagamentos(), QStringLiteral("Pagamentos"), QStringLiteral("pagar"), cartao);
        botoes->addWidget(pagarBotao);
        connect(pagarBotao, &QToolButton::clicked, this, [this, conta] { launch(pagar(conta)); });
    }
    l->addLayout(botoes);
    return cartao;
}

// Opens the form for a new account when `conta` is empty, otherwise to edit it. The search runs
// again even if the form was closed without saving, as its opener reports no result.
QCoro::Task<> ContaListPage::abrirForm(std::optional<ContaDados> conta)
{
    QPointer<ContaListPage> self(this);
    // Copied into the coroutine, so the function and whatever it captured live until the wait is
    // over, even if setAbrirForm replaces it meanwhile.
    const AbrirForm abrir = abrirFormAtual() ? abrirFormAtual() : _tipo.abrirForm;
    co_await abrir(this, std::move(conta));
    if (self)
        _refreshSearch();
}

QCoro::Task<> ContaListPage::pagar(ContaDados conta)
{
    QPointer<ContaListPage> self(this);
    const AbrirPagamento abrir = abrirPagamentoAtual() ? abrirPagamentoAtual() : AbrirPagamento(&abrirModalDataPagamento);
    co_await abrir(this, _tipo, std::move(conta));
    // The page may have been closed along with the dialog, in which case there is no list left to
    // reload.
    if (self)
        _refreshSearch();
}
