/*
 * Edits one account and its instalments in a bottom sheet, payable or receivable according to its
 * ContaTipo. ContasCalculo does the date and amount arithmetic, ContaFormDados holds the values
 * and the checks, and ContaFormState draws the widgets. Typing writes straight into _dados;
 * buttons and pickers change _dados and then call redesenhar, which copies it back and rebuilds
 * the instalment rows. Questions and pickers are coroutines that test afterwards whether the form
 * still exists and, for a single instalment, whether the rows are still the same. Saving runs the
 * checks, posts the body and then asks the sheet to close.
 */
#include "pages/erp/contas_form.h"

#include "core/money.h"
#include "pages/erp/pessoas_form.h"
#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/error_guard.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/form_checks.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using OJson = nlohmann::ordered_json;

// For the screen only; dates in the request body go through ContasCalculo::isoLocal.
const QString kData = QStringLiteral("dd/MM/yyyy");
// Range offered by both date pickers. It does not bound the instalments themselves: dividir can
// place one after 2050.
const QDate kPrimeiroDia(2000, 1, 1);
const QDate kUltimoDia(2050, 1, 1);

// A picked date has no time of day, while the due dates are QDateTime, so midnight local time is
// used.
QDateTime meiaNoite(QDate dia) { return QDateTime(dia, QTime(0, 0)); }

// One person picker shared by the account forms of the whole process. It stays empty until
// setEscolherPessoa gives one, and while it is empty ContaFormState::escolherPessoa falls back to
// pessoasForm.
ContaFormState::EscolherPessoa &escolherPessoaAtual()
{
    static ContaFormState::EscolherPessoa escolher;
    return escolher;
}

// The default person picker: it fits PessoasForm::show to the EscolherPessoa signature, with a
// callback that does nothing.
QCoro::Task<std::optional<Pessoas>> pessoasForm(QWidget *context, std::optional<Pessoas> atual)
{
    auto resultado = co_await PessoasForm::show(context, std::move(atual), [] {}, true);
    co_return resultado;
}

QPushButton *botao(const QString &texto, const QIcon &icone, const QString &nome, QWidget *pai, const QString &cor = QString())
{
    auto *b = new QPushButton(icone, texto, pai);
    b->setObjectName(nome);
    // Push buttons in a dialog are auto-default, so Enter in a field would press one of them; here
    // Enter in the count field has to split the amount instead.
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    if (!cor.isEmpty())
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                        " padding: 0 20px; font-weight: bold; } QPushButton:disabled { background: #BDBDBD; }")
                             .arg(cor));
    return b;
}

QFrame *divisor(QWidget *pai)
{
    auto *d = new QFrame(pai);
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return d;
}

} // namespace

// --- Amounts and dates --------------------------------------------------------------------

namespace ContasCalculo {

// Moves a date by whole months, with months counted from zero so that the year carry is a plain
// division. For 31 January 2024 and 1 month, total = 0 + 1 = 1, ano = 2024 and mes = 2; 1 February
// plus 30 days is then 2 March 2024.
QDate mesesAdiante(QDate dia, int meses)
{
    const int total = dia.month() - 1 + meses;
    // Integer division cuts toward zero, so a negative total is shifted by 11 to round down.
    // January minus 1 month gives total = -1 and (-1 - 11) / 12 = -1, the year before, and mes =
    // -1 + 12 + 1 = 12.
    const int ano = dia.year() + (total >= 0 ? total / 12 : (total - 11) / 12);
    const int mes = total - (ano - dia.year()) * 12 + 1;
    // The day counted from the first of that month, so the 31st of a short month is in the next.
    return QDate(ano, mes, 1).addDays(dia.day() - 1);
}

// Local clock time with milliseconds and no zone suffix, such as 2024-03-05T00:00:00.000.
QString isoLocal(const QDateTime &quando) { return quando.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")); }

// Accepts a text only when it reads as a number that Centavos can take, so a caller may
// dereference Centavos::fromReais on the result. The number is returned as typed, not rounded to
// cents, and primeiraFalha relies on that to notice a third decimal.
std::optional<double> valorDigitado(const QString &texto)
{
    const auto valor = Money::parseDecimal(texto);
    if (!valor || !Centavos::fromReais(*valor))
        return std::nullopt;
    return valor;
}

// Splits the total into equal monthly instalments, the first due one month after hoje: a count of
// 3 from 10 January gives 10 February, 10 March and 10 April. A count or total that does not read,
// or is zero or less, gives an empty list.
QList<ParcelaContaForm> dividir(const QString &valorTexto, const QString &quantidadeTexto, QDate hoje)
{
    bool leu = false;
    const int n = quantidadeTexto.trimmed().toInt(&leu);
    const auto total = valorDigitado(valorTexto);
    if (!leu || n <= 0 || !total || *total <= 0)
        return {};
    const auto partes = Centavos::fromReais(*total)->dividir(n, Centavos::Resto::primeira);
    QList<ParcelaContaForm> parcelas;
    // Each date is counted from hoje and not from the row before, so a short month does not shift
    // the later ones: from 31 January 2024 the first two fall on 2 March and 31 March.
    for (int i = 0; i < partes.size(); ++i)
        parcelas.append({i + 1, partes.at(i), meiaNoite(mesesAdiante(hoje, i + 1))});
    return parcelas;
}

} // namespace ContasCalculo

// --- State, checks and body ---------------------------------------------------------------

void ContaFormDados::preencher(const ContaDados &conta, const QDateTime &agora)
{
    // The branch is looked up among those of the employee. If the account's branch is not there,
    // none stays chosen and primeiraFalha will ask for one.
    filial.reset();
    for (const auto &f : filiais)
        if (f.idFilial == conta.idFilial) {
            filial = f;
            break;
        }
    idConta = conta.id;
    pessoa = conta.pessoa;
    descricao = conta.descricao.value_or(QString());
    valorTexto.clear();
    if (conta.valor) {
        const auto c = Centavos::fromReais(*conta.valor);
        // An amount that Centavos cannot take is still shown, with two decimals and a comma.
        valorTexto = c ? c->texto() : QString::number(*conta.valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    vencimento = conta.dataVencimento;
    quantidadeTexto = conta.qtdParcelamento ? QString::number(*conta.qtdParcelamento) : QString();
    parcelas.clear();
    // An instalment without a number gets 0, one without an amount gets 0 and one without a date
    // gets agora. The zero amount is refused by primeiraFalha until the user types another.
    for (const auto &p : conta.parcelas.value_or(QList<ParcelasContas>()))
        parcelas.append({p.numeroParcela.value_or(0), Centavos::fromReaisOr(p.valorParcela.value_or(0)),
                         p.dataVencimento.value_or(agora)});
}

// Replaces the whole list, amounts and dates edited by hand included. Input that dividir refuses
// therefore leaves no instalments.
void ContaFormDados::regenerarParcelas(QDate hoje) { parcelas = ContasCalculo::dividir(valorTexto, quantidadeTexto, hoje); }

void ContaFormDados::adicionarParcela(const QDateTime &agora)
{
    // The first row is due at agora, time of day included; a later one at midnight, one month
    // after the last row. Counting from the last row keeps a shifted day: after 2 March comes 2
    // April.
    const QDateTime vence =
        parcelas.isEmpty() ? agora : meiaNoite(ContasCalculo::mesesAdiante(parcelas.last().vencimento.date(), 1));
    // The amount starts at zero, so the form cannot be saved until the user fills it in.
    parcelas.append({int(parcelas.size()) + 1, Centavos(), vence});
}

// Takes out one row and numbers the rest from 1 again, so removing the second of three leaves 1
// and 2. The amounts are not shared out again, so the user may have to correct them before the sum
// check passes. A position out of range changes nothing.
void ContaFormDados::removerParcela(int posicao)
{
    if (posicao < 0 || posicao >= parcelas.size())
        return;
    parcelas.removeAt(posicao);
    for (int i = 0; i < parcelas.size(); ++i)
        parcelas[i].numero = i + 1;
}

// Gives the message of the first check that fails, or none when the form can be sent. The order
// matters beyond the messages: the sum check dereferences valor, so the check that valor reads has
// to stay before it.
std::optional<QString> ContaFormDados::primeiraFalha() const
{
    const auto valor = ContasCalculo::valorDigitado(valorTexto);
    return FormKit::Checks()
        .require([this] { return filial.has_value(); }, QStringLiteral("Selecione uma filial!"))
        .require([this] { return vencimento.has_value() || !parcelas.isEmpty(); }, QStringLiteral("Informe uma data de vencimento!"))
        // Only a text that does not read is refused: 0 or less is the user's to send.
        .require([&] { return valor.has_value(); }, QStringLiteral("Informe um valor valido para a conta!"))
        .add([this]() -> std::optional<QString> {
            for (const auto &p : parcelas)
                if (p.valor <= Centavos())
                    return QStringLiteral("Informe um valor valido para a parcela ") + QString::number(p.numero) + QStringLiteral("!");
            return std::nullopt;
        })
        .require(
            [&] {
                // Without instalments the account has its own due date and there is nothing to add
                // up.
                if (parcelas.isEmpty())
                    return true;
                Centavos soma;
                for (const auto &p : parcelas)
                    soma += p.valor;
                // An amount with a third decimal is never a sum of instalments.
                const Centavos conta = *Centavos::fromReais(*valor);
                // For 10,00 with rows of 3,34, 3,33 and 3,33 both halves hold. For 10,005 conta
                // holds whole cents, so its reais() differs from the typed value and no set of
                // rows can pass.
                return conta.reais() == *valor && soma == conta;
            },
            QStringLiteral("O valor total das parcelas deve ser igual ao valor da conta!"))
        .require([this] { return !descricao.isEmpty(); }, QStringLiteral("Informe uma descrição para a conta!"))
        .firstFailure();
}

// Builds the request body; the ordered JSON type keeps the keys in the order written here. The
// keys of the account id and the person come from tipo, which is how payable and receivable
// accounts share this method. An account without an id sends null.
OJson ContaFormDados::corpo(const ContaTipo &tipo, int idFuncionario) const
{
    OJson o = OJson::object();
    o[tipo.chaveIdConta] = idConta ? OJson(*idConta) : OJson(nullptr);
    o[tipo.chavePessoa] = pessoa ? OJson(pessoa->idPessoa) : OJson(nullptr);
    // The zero fallbacks here and for the amount apply only to data that has not passed
    // primeiraFalha, which cadastrar calls first.
    o["idFilial"] = filial ? filial->idFilial : 0;
    o["valor"] = ContasCalculo::valorDigitado(valorTexto).value_or(0.0);
    o["descricao"] = descricao.toStdString();
    // The account's own date is sent whenever it is set, even if instalments were added later and
    // its field is now hidden.
    o["dataVencimento"] = vencimento ? OJson(ContasCalculo::isoLocal(*vencimento).toStdString()) : OJson(nullptr);
    o["idFuncionarioLancamento"] = idFuncionario;
    OJson lista = OJson::array();
    for (const auto &p : parcelas) {
        OJson item = OJson::object();
        item["valor"] = p.valor.reais();
        item["dataVencimento"] = ContasCalculo::isoLocal(p.vencimento).toStdString();
        item["numeroParcela"] = p.numero;
        lista.push_back(std::move(item));
    }
    o["parcelas"] = std::move(lista);
    return o;
}

// --- The sheet ----------------------------------------------------------------------------

void ContaFormState::setEscolherPessoa(EscolherPessoa escolher) { escolherPessoaAtual() = std::move(escolher); }

// Puts the form and its action row in a new sheet and finishes when the sheet has closed.
// Cancelling and a completed save both reach the sheet through fecharSolicitado, so the result is
// Accepted either way and is not passed on to the caller.
QCoro::Task<> ContaFormState::abrir(QWidget *context, ContaFormState *form)
{
    auto *sheet = new BottomSheet(context, 16);
    sheet->setObjectName(form->tipo().prefixo + QStringLiteral("Sheet"));
    sheet->setBody(form);
    sheet->setActions(form->acoes());
    QObject::connect(form, &ContaFormState::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    co_await ModalDialog::openAndWait(sheet);
}

ContaFormState::ContaFormState(ContaTipo tipo, QWidget *parent) : QWidget(parent), _tipo(std::move(tipo))
{
    setObjectName(_tipo.prefixo + QStringLiteral("Form"));
    // Has to come before montar, which fills the branch combo from this list once. With no
    // employee the list stays empty and no branch can be chosen.
    if (const auto &f = AppController::instance().funcionario)
        _dados.filiais = f->filiais;
    montar();
    redesenhar();
}

// Builds the widgets and their connections once; redesenhar supplies the values. The line edits
// are connected by textEdited, which setText does not emit, so a redraw does not feed back into
// _dados.
void ContaFormState::montar()
{
    const auto cores = ModalDialog::coresCampos();
    setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { border: 1px solid %1; border-radius: 6px;"
                                 " padding: 0 10px; min-height: 38px; font-size: 14px; background: %2; color: %3; }"
                                 " QPlainTextEdit { padding: 6px 10px; }")
                      .arg(cores.borda, cores.campo, cores.texto));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 16, 16, 8);
    raiz->setSpacing(10);

    _filial = new QComboBox(this);
    _filial->setObjectName(QStringLiteral("filial"));
    FormKit::matchFields(_filial, 38, 14);
    FormKit::Choices<int> escolhas;
    for (const auto &f : _dados.filiais)
        escolhas.append({f.nomeFantasia.value_or(QString()), f.idFilial});
    FormKit::fill<int>(_filial, escolhas, std::nullopt);
    // The combo gives only the id, so the full branch is looked up again in the list it was filled
    // from.
    FormKit::onChosen<int>(_filial, this, [this](int id) {
        for (const auto &f : _dados.filiais)
            if (f.idFilial == id) {
                _dados.filial = f;
                break;
            }
        redesenhar();
    });
    raiz->addWidget(new FormKit::LabelledField(QStringLiteral("Filial"), _filial, this));

    // A click handler cannot wait for a coroutine, so the picker is launched and redraws the form
    // itself when it is done.
    _pessoa = FormKit::pickerField(QStringLiteral("pessoa"), this, [this] { launch(escolherPessoa()); });
    raiz->addWidget(new FormKit::LabelledField(_tipo.rotuloPessoa, _pessoa, this));

    auto *linhaValor = new QHBoxLayout();
    _valor = new QLineEdit(this);
    _valor->setObjectName(QStringLiteral("valor"));
    _valor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _valor->setText(_dados.valorTexto);
    connect(_valor, &QLineEdit::textEdited, this, [this](const QString &t) { _dados.valorTexto = t; });
    linhaValor->addWidget(new FormKit::LabelledField(QStringLiteral("Valor Total"), _valor, this), 1);
    _vencimento = FormKit::pickerField(QStringLiteral("vencimento"), this, [this] { launch(escolherVencimento()); });
    _caixaVencimento = new FormKit::LabelledField(QStringLiteral("Data vencimento"), _vencimento, this);
    linhaValor->addWidget(_caixaVencimento, 1);
    raiz->addLayout(linhaValor);

    _descricao = new QPlainTextEdit(this);
    _descricao->setObjectName(QStringLiteral("descricao"));
    _descricao->setTabChangesFocus(true);
    _descricao->setFixedHeight(QFontMetrics(_descricao->font()).lineSpacing() * 3 + 20);
    // QPlainTextEdit has no signal for typing alone, so this also runs when redesenhar sets the
    // text; it then stores back what was just shown.
    connect(_descricao, &QPlainTextEdit::textChanged, this, [this] { _dados.descricao = _descricao->toPlainText(); });
    raiz->addWidget(new FormKit::LabelledField(QStringLiteral("Descrição"), _descricao, this));

    auto *linhaQuantidade = new QHBoxLayout();
    _quantidade = new QLineEdit(this);
    _quantidade->setObjectName(QStringLiteral("quantidade"));
    _quantidade->setInputMethodHints(Qt::ImhDigitsOnly);
    // Three characters keep the typed count at 999 or less.
    _quantidade->setMaxLength(3);
    connect(_quantidade, &QLineEdit::textEdited, this, [this](const QString &t) { _dados.quantidadeTexto = t; });
    connect(_quantidade, &QLineEdit::returnPressed, this, &ContaFormState::regenerarParcelas);
    linhaQuantidade->addWidget(new FormKit::LabelledField(QStringLiteral("Nº de parcelas"), _quantidade, this), 1);
    auto *parcelar = botao(QStringLiteral("Parcelar"), Icons::atualizar(), QStringLiteral("parcelar"), this);
    connect(parcelar, &QPushButton::clicked, this, &ContaFormState::regenerarParcelas);
    linhaQuantidade->addWidget(parcelar, 0, Qt::AlignBottom);
    raiz->addLayout(linhaQuantidade);

    auto *linhaBotoes = new QHBoxLayout();
    auto *adicionar = botao(QStringLiteral("Adicionar parcela"), Icons::mais(), QStringLiteral("adicionarParcela"), this);
    connect(adicionar, &QPushButton::clicked, this, &ContaFormState::adicionarParcela);
    linhaBotoes->addWidget(adicionar);
    _excluirTodas = botao(QStringLiteral("Excluir todas"), Icons::deletar(Qt::white), QStringLiteral("excluirTodas"), this,
                          QStringLiteral("#C62828"));
    connect(_excluirTodas, &QPushButton::clicked, this, [this] { launch(excluirTodas()); });
    linhaBotoes->addWidget(_excluirTodas);
    linhaBotoes->addStretch(1);
    raiz->addLayout(linhaBotoes);

    raiz->addWidget(divisor(this));
    _parcelas = new QVBoxLayout();
    _parcelas->setSpacing(8);
    raiz->addLayout(_parcelas);
    raiz->addStretch(1);

    // Created without a parent, because abrir hands the action row to the sheet and it is not laid
    // out with the fields.
    _acoes = new QWidget();
    auto *acoes = new QHBoxLayout(_acoes);
    acoes->setContentsMargins(0, 8, 0, 8);
    _salvar = botao(QStringLiteral("Salvar"), QIcon(), QStringLiteral("salvar"), _acoes, QStringLiteral("#2E7D32"));
    auto *cancelar = botao(QStringLiteral("Cancelar"), QIcon(), QStringLiteral("cancelar"), _acoes, QStringLiteral("#C62828"));
    connect(_salvar, &QPushButton::clicked, this, [this] { launch(cadastrar()); });
    connect(cancelar, &QPushButton::clicked, this, &ContaFormState::fecharSolicitado);
    acoes->addWidget(_salvar, 1);
    acoes->addWidget(cancelar, 1);
}

// Brings the widgets in line with _dados. Code that changes _dados other than by typing has to
// call it afterwards, or the screen keeps the old values.
void ContaFormState::redesenhar()
{
    FormKit::selectValue(_filial, _dados.filial ? QVariant(_dados.filial->idFilial) : QVariant());
    _pessoa->setText(_dados.pessoa ? _dados.pessoa->documento.value_or(QString()) : QString());
    // setText moves the cursor to the end, so a field that already shows the right text is left
    // alone; the same goes for the description and the count below.
    if (_valor->text() != _dados.valorTexto)
        _valor->setText(_dados.valorTexto);
    // Once there are instalments each has its own due date, so the account's date field is hidden.
    _caixaVencimento->setVisible(_dados.parcelas.isEmpty());
    _vencimento->setText(_dados.vencimento ? _dados.vencimento->toString(kData) : QString());
    if (_descricao->toPlainText() != _dados.descricao)
        _descricao->setPlainText(_dados.descricao);
    if (_quantidade->text() != _dados.quantidadeTexto)
        _quantidade->setText(_dados.quantidadeTexto);
    _excluirTodas->setEnabled(!_dados.parcelas.isEmpty());
    redesenharParcelas();
    // Once the new rows are laid out, the sheet grows to hold them.
    QTimer::singleShot(0, this, [this] {
        // The constructor redraws before any sheet exists, so the window may not be a BottomSheet;
        // the cast then gives null and nothing is resized.
        if (auto *sheet = qobject_cast<BottomSheet *>(window()))
            sheet->fitContent();
    });
}

// Discards the instalment blocks and builds new ones from _dados.parcelas. The handlers of a block
// keep its index in the list, which is right only for this drawing.
void ContaFormState::redesenharParcelas()
{
    // Marks handlers and dialogs of the earlier blocks as outdated. If a removal is asked about at
    // count 4 and the rows are redrawn before the answer, the count is 5 and the answer is
    // dropped, because the same index may now be another instalment.
    ++_geracaoParcelas;
    while (auto *item = _parcelas->takeAt(0)) {
        // Deleted later and not at once, because the redraw may have been started from a widget
        // inside this very block.
        if (auto *w = item->widget())
            w->deleteLater();
        // takeAt hands the layout item over to the caller, and the item does not own its widget,
        // so the two are released separately.
        delete item;
    }
    for (int i = 0; i < _dados.parcelas.size(); ++i) {
        const auto &p = _dados.parcelas.at(i);
        auto *bloco = new QWidget(this);
        bloco->setObjectName(QStringLiteral("parcela"));
        auto *coluna = new QVBoxLayout(bloco);
        coluna->setContentsMargins(0, 0, 0, 0);
        auto *linha = new QHBoxLayout();
        const QString titulo = QStringLiteral("Parcela ") + QString::number(p.numero);
        linha->addWidget(FormKit::plainLabel(titulo, bloco, {.objectName = QStringLiteral("tituloParcela"), .bold = true}));
        auto *remover = FormKit::iconButton(Icons::deletar(), QStringLiteral("Remover ") + titulo.toLower(), bloco);
        remover->setObjectName(QStringLiteral("removerParcela"));
        // The index is captured, not p.numero: numbers loaded with an account need not match the
        // positions in the list.
        connect(remover, &QToolButton::clicked, this, [this, i] { launch(removerParcela(i)); });
        linha->addWidget(remover);
        auto *valor = new QLineEdit(p.valor.texto(), bloco);
        valor->setObjectName(QStringLiteral("valorParcela"));
        valor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // An unreadable text leaves the row's value as it was; the next redraw shows it again.
        connect(valor, &QLineEdit::textEdited, this, [this, i, g = _geracaoParcelas](const QString &t) {
            if (g != _geracaoParcelas || i >= _dados.parcelas.size())
                return;
            if (const auto lido = Money::parseDecimal(t))
                if (const auto c = Centavos::fromReais(*lido))
                    _dados.parcelas[i].valor = *c;
        });
        linha->addWidget(new FormKit::LabelledField(QStringLiteral("Valor Total"), valor, bloco), 1);
        auto *vence = FormKit::pickerField(QStringLiteral("vencimentoParcela"), bloco,
                                           [this, i] { launch(escolherVencimentoParcela(i)); });
        vence->setText(p.vencimento.toString(kData));
        linha->addWidget(new FormKit::LabelledField(QStringLiteral("Data vencimento"), vence, bloco), 1);
        coluna->addLayout(linha);
        coluna->addWidget(divisor(bloco));
        _parcelas->addWidget(bloco);
    }
}

// Replaces the form's contents with the given account. Receivable accounts come through here too,
// whatever the name says.
void ContaFormState::setContaPagar(const ContaDados &conta)
{
    _dados.preencher(conta, QDateTime::currentDateTime());
    redesenhar();
}

void ContaFormState::regenerarParcelas()
{
    // The clock is read here and passed in, so the result of the split depends only on its
    // arguments.
    _dados.regenerarParcelas(QDate::currentDate());
    redesenhar();
}

void ContaFormState::adicionarParcela()
{
    _dados.adicionarParcela(QDateTime::currentDateTime());
    redesenhar();
}

// Asks first, then removes the row and redraws.
QCoro::Task<> ContaFormState::removerParcela(int posicao)
{
    QPointer<ContaFormState> self(this);
    // Has to be read before the question is shown; read after it, it would always match.
    const int geracao = _geracaoParcelas;
    // value() gives a default instalment for a position outside the list, so wording the question
    // cannot read past its end.
    QString pergunta = QStringLiteral("Deseja realmente remover a parcela ") + QString::number(_dados.parcelas.value(posicao).numero) +
                       QStringLiteral(" ?");
    const bool confirmado = co_await askConfirm(this, std::move(pergunta));
    // The position is that of the blocks drawn when the question was asked.
    if (!self || !confirmado || geracao != _geracaoParcelas)
        co_return;
    _dados.removerParcela(posicao);
    redesenhar();
}

QCoro::Task<> ContaFormState::excluirTodas()
{
    QPointer<ContaFormState> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Tem certeza que deseja excluir todas as parcelas?"));
    if (!self || !confirmado)
        co_return;
    // Whatever rows exist by now are cleared, so no drawing count has to be compared here.
    _dados.parcelas.clear();
    redesenhar();
}

QCoro::Task<> ContaFormState::escolherPessoa()
{
    QPointer<ContaFormState> self(this);
    bool falhou = false;
    try {
        // Copied into the coroutine, so a call to setEscolherPessoa during the wait cannot replace
        // the function while it runs.
        const EscolherPessoa escolher = escolherPessoaAtual() ? escolherPessoaAtual() : EscolherPessoa(&pessoasForm);
        auto escolhida = co_await escolher(this, _dados.pessoa);
        if (!self)
            co_return;
        // Closing the person form without a person leaves none chosen.
        _dados.pessoa = std::move(escolhida);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug().noquote() << "pessoa:" << errorText(e);
        // Only noted here, since a handler cannot co_await; the message is shown after the try.
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, QStringLiteral("Ocorreu um errro ao tentar buscar a pessoa!"));
}

QCoro::Task<> ContaFormState::escolherVencimento()
{
    QPointer<ContaFormState> self(this);
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorVencimento");
    opcoes.okAfterChoice = !_dados.vencimento;
    // A named local, not a conditional inside the awaited call (g++ 12 miscompiles that).
    const QDate inicial = _dados.vencimento ? _dados.vencimento->date() : QDate();
    const auto dia = co_await showDatePicker(this, QStringLiteral("Data vencimento"), inicial, kPrimeiroDia, kUltimoDia, opcoes);
    if (!self || !dia)
        co_return;
    _dados.vencimento = meiaNoite(*dia);
    redesenhar();
}

QCoro::Task<> ContaFormState::escolherVencimentoParcela(int posicao)
{
    QPointer<ContaFormState> self(this);
    if (posicao < 0 || posicao >= _dados.parcelas.size())
        co_return;
    // Remembered for the test after the picker, which refuses a date meant for a row that has been
    // redrawn since.
    const int geracao = _geracaoParcelas;
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorVencimentoParcela");
    // A date out of the picker's range (far ahead, or from the server) starts at the nearest bound.
    const QDate atual = std::clamp(_dados.parcelas.at(posicao).vencimento.date(), kPrimeiroDia, kUltimoDia);
    const auto dia = co_await showDatePicker(this, QStringLiteral("Data vencimento"), atual, kPrimeiroDia, kUltimoDia, opcoes);
    if (!self || !dia || geracao != _geracaoParcelas || posicao >= _dados.parcelas.size())
        co_return;
    // Sets the time to midnight as well, replacing any time of day the instalment was loaded with.
    _dados.parcelas[posicao].vencimento = meiaNoite(*dia);
    redesenhar();
}

// Saves the account and closes the sheet after the success message. New and existing accounts are
// posted to the same path, and only the id in the body tells them apart. A failed check or request
// leaves _salvo false, so the user can correct the form and try again.
QCoro::Task<> ContaFormState::cadastrar()
{
    // A new account has no id yet: posted again, it would be a second account on the server.
    if (_salvo)
        co_return;
    if (const auto falha = _dados.primeiraFalha()) {
        co_await showErrorModal(this, *falha);
        co_return;
    }
    QPointer<ContaFormState> self(this);
    // Read at the moment of saving; with no employee, 0 is sent as the id.
    const auto &funcionario = AppController::instance().funcionario;
    auto corpo = _dados.corpo(_tipo, funcionario ? funcionario->idFuncionario : 0);
    FormSave::Request pedido{FormSave::Method::post, _tipo.caminho, std::move(corpo), _tipo.textoFalha};
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!salvo || !self)
        co_return; // the failure was shown; everything typed stays for another try
    // Set before the success message, because the sheet stays open until that message calls fechar
    // and another click on the button must not post the account again.
    _salvo = true;
    _salvar->setEnabled(false);
    // Holds the guarded pointer and not this, since the form may be gone when the message is
    // closed.
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado();
    };
    showSuccessModal(this, _tipo.textoSucesso, std::move(fechar));
}
