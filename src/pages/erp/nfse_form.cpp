/*
 * Runs the sheet on which an NFS-e is written: branch, client, service codes, price, date and two
 * long texts, posted either to be emitted at once or to be continued later. _estado holds the
 * choices and the code lists, and redesenhar() copies them to the controls, while the price and
 * the long texts stay in their widgets until lerCampos() fetches them. Choosing a branch raises
 * _geracaoFilial and starts four loads, whose replies count if that number has not moved on.
 * Continuing a note goes through setNFSe(), which keeps the fields disabled until the lists have
 * been asked for in turn. The form can be destroyed during a co_await, so coroutines that use it
 * afterwards check a QPointer first.
 */
#include "pages/erp/nfse_form.h"

#include "core/app_error.h"
#include "pages/erp/pessoas_form.h"
#include "pages/form_save.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/spinner.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using CodigosServico::Tipo;

namespace {

// Measured with QString::size(), which counts UTF-16 units: an accented letter in its composed
// form counts as one, an emoji usually as two or more.
constexpr int kMaxTexto = 2000;

QString folhaDeEstilo()
{
    const auto c = ModalDialog::coresCampos();
    // The placeholders are %1 text, %2 field, %3 border, %4 focus and %5 soft background, in the
    // order of the arg() call below. A focused field gets a 2px border but 9px of side padding,
    // and 2 + 9 equals the usual 1 + 10, so the text does not shift sideways. The buttons' radius
    // of 19px stays under half of their 40px minimum height; Qt style sheets stop rounding a
    // corner when the radius is too large for the box.
    return QStringLiteral("QLabel { color: %1; background: transparent; }"
                          " QLabel#caption { font-size: 12px; color: %3; }"
                          " QLabel#contador { font-size: 11px; color: %3; }"
                          " QLineEdit, QPlainTextEdit { background: %2; color: %1; border: 1px solid %3;"
                          " border-radius: 6px; padding: 0 10px; min-height: 34px; }"
                          " QLineEdit, QComboBox, QPlainTextEdit { font-size: 14px; }"
                          " QLineEdit[readOnly=\"true\"] { background: %5; }"
                          " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %4; padding: 0 9px; }"
                          " QLineEdit:disabled, QPlainTextEdit:disabled { background: %5; color: %3; }"
                          " QPushButton#verde { background: #2E7D32; color: white; border: none; border-radius: 19px;"
                          " min-height: 40px; font-weight: 600; }"
                          " QPushButton#verde:disabled { background: #A5C8A7; }"
                          " QPushButton#vermelho { background: #C62828; color: white; border: none; border-radius: 19px;"
                          " min-height: 40px; font-weight: 600; }")
        .arg(c.texto, c.campo, c.borda, c.foco, c.suave);
}

// Read-only instead of disabled, so the field still receives the tap that opens its picker. It has
// no parent until the caller places it.
QLineEdit *somenteLeitura(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setReadOnly(true);
    return field;
}

// A text of three to five lines that takes at most kMaxTexto characters, with its counter.
QWidget *textoLongo(const QString &rotulo, const QString &nome, QPlainTextEdit **campo)
{
    // The function returns the box with caption, editor and counter, and hands the editor itself
    // back through campo, because the form needs it later to read and fill the text.
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(nome);
    // Tab moves on to the next field instead of typing a tab into the text.
    edit->setTabChangesFocus(true);
    // The heights follow the font: with a line spacing of 17 the editor is between 3 * 17 + 16 =
    // 67 and 5 * 17 + 16 = 101 pixels high.
    const int linha = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(linha * 3 + 16);
    edit->setMaximumHeight(linha * 5 + 16);
    auto *contador = new QLabel(QStringLiteral("0/%1").arg(kMaxTexto));
    contador->setObjectName(QStringLiteral("contador"));
    contador->setAlignment(Qt::AlignRight);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, contador] {
        const QString t = edit->toPlainText();
        if (t.size() > kMaxTexto) {
            // setPlainText() would emit textChanged and enter this handler again, so the signals
            // are held back while the text is cut. Pasting 2100 characters into an empty field
            // keeps the first 2000. The call also puts the cursor at the start, which is why it is
            // moved to the end afterwards.
            const QSignalBlocker bloqueio(edit);
            edit->setPlainText(t.left(kMaxTexto));
            edit->moveCursor(QTextCursor::End);
        }
        // The text is read again because it may just have been cut; t would still give the longer
        // size.
        contador->setText(QStringLiteral("%1/%2").arg(edit->toPlainText().size()).arg(kMaxTexto));
    });
    auto *caixa = new QWidget;
    auto *l = new QVBoxLayout(caixa);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new FormKit::LabelledField(rotulo, edit));
    l->addWidget(contador);
    *campo = edit;
    return caixa;
}

QFrame *divisor()
{
    auto *linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return linha;
}

// One code list of the form's branch: the rows as read, or none when the branch changed
// meanwhile, the form went away, or the load failed (its text was shown).
template<class R>
QCoro::Task<std::optional<QList<R>>> buscarCodigos(NFSeForm *form, QString recurso, QString falha)
{
    QPointer<NFSeForm> self(form);
    // A copy, so the id used for the request cannot change under it.
    const auto filial = form->estado().filialSelecionada;
    if (!filial)
        co_return std::nullopt;
    // Taken before the request and compared after it. If branch A was chosen as number 1 and B as
    // number 2, A's late reply finds 2 and is dropped. Comparing branch ids would not be enough
    // when the user goes from A to B and back to A.
    const quint64 geracao = form->geracaoFilial();
    const QString path = ApiQuery(recurso).add("idFilial", filial->idFilial).toString();
    const auto ler = [](const JsonRead::Value &lista) { return JsonRead::readList<R>(lista, "codigos", &R::fromJson); };
    // C++ does not allow co_await inside a catch block, so the text is carried out of it and the
    // dialog is shown below.
    QString erro;
    try {
        auto lidos = co_await HttpService().get(path, ler);
        if (!self || geracao != self->geracaoFilial())
            co_return std::nullopt;
        co_return lidos;
    } catch (const std::exception &e) {
        erro = errorText(e);
    }
    // The log line is written even when the reply no longer matters; the dialog is kept for a form
    // that still exists and still has the same branch.
    qDebug().noquote() << falha + QStringLiteral(": ") + erro;
    if (self && geracao == self->geracaoFilial()) {
        Callback nada = [] {};
        co_await showErrorModal(self, falha, std::move(nada));
    }
    co_return std::nullopt;
}

// A drop-down of codes, each shown by its description; the chosen one selected.
template<class R>
void encher(QComboBox *combo, const QList<R> &linhas, const std::optional<R> &escolhido, qint64 R::*id)
{
    // The value behind each option is its position in linhas, not the code's id. The onChosen
    // handlers in montar() use that position on the same list of _estado, so a list that is
    // replaced must be followed by a refill.
    FormKit::Choices<int> opcoes;
    std::optional<int> atual;
    for (int i = 0; i < linhas.size(); ++i) {
        // A code without a description still gets its row, with empty text, so that positions keep
        // matching the list.
        opcoes.append({linhas[i].descricao.value_or(QString()), i});
        // Matches by id through the member pointer, which lets one template serve four types with
        // differently named ids. With duplicate ids the first row wins, and a chosen code missing
        // from the list leaves atual empty.
        if (escolhido && !atual && linhas[i].*id == (*escolhido).*id)
            atual = i;
    }
    FormKit::fill<int>(combo, opcoes, atual, {true});
}

} // namespace

// _carregando looks at the member nfse, because nfse_ has already been moved from. Members are
// initialised in the order of their declaration, so nfse has to be declared before _carregando.
NFSeForm::NFSeForm(std::optional<NFSe> nfse_, QWidget *parent)
    : QWidget(parent), nfse(std::move(nfse_)), _carregando(nfse.has_value())
{
    setObjectName(QStringLiteral("nfseForm"));
    // Without a logged employee the branch list stays as _estado was created. This must come
    // before montar(), which fills the branch drop-down once; redesenhar() merely selects in it.
    if (const auto &f = AppController::instance().funcionario)
        _estado.filiais = f->filiais;
    montar();
    redesenhar();
}

QCoro::Task<> NFSeForm::show(QWidget *context, std::optional<NFSe> nfse)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("nfseSheet"));
    sheet->setAccessibleName(QStringLiteral("NFS-e"));
    auto *form = new NFSeForm(nfse);
    sheet->setBody(form);
    sheet->setActions(form->acoes());
    connect(form, &NFSeForm::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    // Started, not awaited: the sheet opens straight away with its loading notice while the lists
    // arrive. Awaiting it here would delay the sheet until the last list was in.
    if (nfse)
        launch(form->setNFSe(*nfse));
    co_await ModalDialog::openAndWait(sheet);
}

// Builds a drop-down with its "+" button and returns the pointers, so redesenhar() can hide the
// row as a whole. The button's object name derives from the combo's: "cnae" gives "cnaeMais".
NFSeForm::LinhaCodigo NFSeForm::linhaCodigo(const QString &rotulo, const QString &nome, Tipo tipo)
{
    LinhaCodigo l;
    l.linha = new QWidget(this);
    auto *h = new QHBoxLayout(l.linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    l.combo = new QComboBox(l.linha);
    l.combo->setObjectName(nome);
    // Sizes the combo by the ten characters set below instead of its longest entry, so a long
    // description does not widen the sheet.
    l.combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    l.combo->setMinimumContentsLength(10);
    l.combo->setPlaceholderText(QStringLiteral(" "));
    FormKit::matchFields(l.combo, 36, 14);
    h->addWidget(new FormKit::LabelledField(rotulo, l.combo, l.linha), 1);
    l.mais = FormKit::iconButton(Icons::mais(), QStringLiteral("Cadastrar ") + rotulo, l.linha, 26);
    l.mais->setObjectName(nome + QStringLiteral("Mais"));
    h->addWidget(l.mais, 0, Qt::AlignBottom);
    connect(l.mais, &QToolButton::clicked, this, [this, tipo] { launch(cadastrarCodigos(tipo)); });
    return l;
}

void NFSeForm::montar()
{
    setStyleSheet(folhaDeEstilo());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);

    _aviso = new QWidget(this);
    _aviso->setObjectName(QStringLiteral("carregandoNota"));
    auto *aviso = new QHBoxLayout(_aviso);
    aviso->setContentsMargins(0, 0, 0, 0);
    aviso->setSpacing(12);
    aviso->addWidget(new Spinner(_aviso, 24));
    auto *avisoTexto = FormKit::plainLabel(QStringLiteral("Carregando a nota..."), _aviso);
    avisoTexto->setObjectName(QStringLiteral("aviso"));
    aviso->addWidget(avisoTexto, 1);
    col->addWidget(_aviso);

    _filial = new QComboBox(this);
    _filial->setObjectName(QStringLiteral("filial"));
    _filial->setPlaceholderText(QStringLiteral(" "));
    FormKit::matchFields(_filial, 36, 14);
    FormKit::fill<qint64>(_filial, escolhasDeFiliais<qint64>(_estado.filiais), std::nullopt);
    FormKit::onChosen<qint64>(_filial, this, [this](qint64 id) { escolherFilial(id); });
    col->addWidget(new FormKit::LabelledField(QStringLiteral("Filial"), _filial, this));

    _cliente = somenteLeitura(QStringLiteral("cliente"));
    FormKit::onTap(_cliente, [this] { launch(escolherPessoa()); });
    col->addWidget(new FormKit::LabelledField(QStringLiteral("Cliente"), _cliente, this));

    _issqn = linhaCodigo(QStringLiteral("ISSQN"), QStringLiteral("issqn"), Tipo::issqn);
    _cnae = linhaCodigo(QStringLiteral("CNAE"), QStringLiteral("cnae"), Tipo::cnae);
    _nbs = linhaCodigo(QStringLiteral("NBS"), QStringLiteral("nbs"), Tipo::nbs);
    _codTribNac = linhaCodigo(QStringLiteral("Codigo Tributario Nacional"), QStringLiteral("codTribNac"), Tipo::codTribNac);
    for (auto *l : {_issqn.linha, _cnae.linha, _nbs.linha, _codTribNac.linha})
        col->addWidget(l);
    // QList::value() gives a default-constructed row for a position outside the list, where
    // operator[] would be invalid.
    FormKit::onChosen<int>(_issqn.combo, this, [this](int i) { _estado.issqn = _estado.issqns.value(i); });
    FormKit::onChosen<int>(_cnae.combo, this, [this](int i) { _estado.cnae = _estado.cnaes.value(i); });
    FormKit::onChosen<int>(_nbs.combo, this, [this](int i) { _estado.nbs = _estado.nbss.value(i); });
    FormKit::onChosen<int>(_codTribNac.combo, this, [this](int i) { _estado.codTribNac = _estado.codTribNacs.value(i); });

    auto *linha = new QHBoxLayout();
    linha->setSpacing(10);
    _preco = new QLineEdit(this);
    _preco->setObjectName(QStringLiteral("preco"));
    _preco->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _preco->setText(_estado.preco);
    linha->addWidget(new FormKit::LabelledField(QStringLiteral("Preço"), _preco, this), 1);
    _data = somenteLeitura(QStringLiteral("dataInicioServico"));
    FormKit::onTap(_data, [this] { launch(escolherData()); });
    linha->addWidget(new FormKit::LabelledField(QStringLiteral("Data Inicio do Servico"), _data, this), 1);
    col->addLayout(linha);

    col->addWidget(textoLongo(QStringLiteral("Descrição dos Serviços"), QStringLiteral("descricaoServicos"), &_descricao));
    col->addWidget(textoLongo(QStringLiteral("Informações Complementares"), QStringLiteral("informacoesComplementares"), &_infComp));
    col->addWidget(divisor());

    // Kept out of the form's layout, because show() passes it to the sheet as its actions. It is
    // therefore not covered by the form's style sheet and gets its own copy.
    _acoes = new QWidget;
    _acoes->setStyleSheet(folhaDeEstilo());
    auto *botoes = new QVBoxLayout(_acoes);
    botoes->setContentsMargins(0, 6, 0, 6);
    botoes->setSpacing(8);
    _transmitir = new QPushButton(QStringLiteral("Salvar e Transmitir Agora"), _acoes);
    _transmitir->setObjectName(QStringLiteral("verde"));
    _continuar = new QPushButton(QStringLiteral("Salvar e Continuar Depois"), _acoes);
    _continuar->setObjectName(QStringLiteral("verde"));
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), _acoes);
    cancelar->setObjectName(QStringLiteral("vermelho"));
    for (auto *b : {_transmitir, _continuar, cancelar}) {
        // Inside a dialog an auto-default button can be pressed by Enter; turning this off keeps
        // Enter in a field from posting the note.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    connect(_transmitir, &QPushButton::clicked, this, [this] { launch(cadastrar(true)); });
    connect(_continuar, &QPushButton::clicked, this, [this] { launch(cadastrar(false)); });
    // This button is not among the widgets redesenhar() disables, so the sheet can be closed while
    // a note is still loading.
    connect(cancelar, &QPushButton::clicked, this, [this] { Q_EMIT fecharSolicitado(); });
}

// Brings the controls in line with _estado and may be called at any moment after montar(). It
// leaves the price and the two long texts alone, so a redraw caused by a late list does not erase
// what is being typed.
void NFSeForm::redesenhar()
{
    _aviso->setVisible(_carregando);
    for (QWidget *w : std::initializer_list<QWidget *>{_filial, _cliente, _issqn.linha, _cnae.linha, _nbs.linha,
                                                      _codTribNac.linha, _preco, _data, _descricao, _infComp})
        w->setEnabled(!_carregando);
    // A saved note is not posted again from this sheet, whatever is redrawn after it.
    for (QWidget *w : {_transmitir, _continuar})
        w->setEnabled(!_carregando && !_salvo);
    FormKit::selectValue(_filial, _estado.filialSelecionada ? QVariant::fromValue(qint64(_estado.filialSelecionada->idFilial))
                                                            : QVariant());
    _cliente->setText(_estado.pessoa ? _estado.pessoa->documento.value_or(QString()) : QString());
    // The state decides which pair of codes applies: ISSQN with CNAE, or NBS with the national
    // code. Any other answer hides both pairs. Hidden drop-downs are refilled too, so they are
    // current when they appear.
    const auto codigos = _estado.codigos();
    _issqn.linha->setVisible(codigos == _NFSeFormState::Codigos::issqnCnae);
    _cnae.linha->setVisible(codigos == _NFSeFormState::Codigos::issqnCnae);
    _nbs.linha->setVisible(codigos == _NFSeFormState::Codigos::nbsCodTrib);
    _codTribNac.linha->setVisible(codigos == _NFSeFormState::Codigos::nbsCodTrib);
    encher(_issqn.combo, _estado.issqns, _estado.issqn, &Issqn::idRetaImpostoIssqnNfse);
    encher(_cnae.combo, _estado.cnaes, _estado.cnae, &Cnae::idCnae);
    encher(_nbs.combo, _estado.nbss, _estado.nbs, &Nbs::idNbs);
    encher(_codTribNac.combo, _estado.codTribNacs, _estado.codTribNac, &CodTribNac::idNfseCodigoTributacaoNacional);
    _data->setText(_estado.dataInicioServico.toString(QStringLiteral("dd/MM/yyyy")));
    // Hiding or showing rows changes the height the form needs. When the form is not inside a
    // BottomSheet, as during its construction, the cast gives null and nothing is resized.
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

void NFSeForm::lerCampos()
{
    // cadastrar() calls this before checking and posting; until then these three values in _estado
    // may be older than the screen.
    _estado.preco = _preco->text();
    _estado.descricaoServicos = _descricao->toPlainText();
    _estado.informacoesComplementares = _infComp->toPlainText();
}

void NFSeForm::escolherFilial(qint64 idFilial)
{
    // The order matters: the loads take the branch and the generation as they start, so both must
    // be set first. Raising the number after them would make them discard their own replies.
    _estado.escolherFilial(idFilial);
    ++_geracaoFilial; // replies for the branch chosen before are dropped
    redesenhar();
    launch(getIssqn());
    launch(getCnae());
    launch(getNbs());
    launch(getCodTribNac());
}

void NFSeForm::definirPessoa(std::optional<Pessoas> pessoa)
{
    _estado.pessoa = std::move(pessoa);
    redesenhar();
}

QCoro::Task<> NFSeForm::getIssqn()
{
    QPointer<NFSeForm> self(this);
    auto lidos = co_await buscarCodigos<Issqn>(this, QStringLiteral("Impostos/Issqn"),
                                               QStringLiteral("Ocorreu um erro ao tentar buscar os ISSQNs"));
    // An empty optional means there is nothing to apply, and the list in place stays. A list with
    // no rows is a valid reply and does replace it. The other three loads follow the same rule.
    if (!self || !lidos)
        co_return;
    _estado.issqns = std::move(*lidos);
    redesenhar();
}

QCoro::Task<> NFSeForm::getCnae()
{
    QPointer<NFSeForm> self(this);
    auto lidos = co_await buscarCodigos<Cnae>(this, QStringLiteral("Impostos/Cnae"),
                                              QStringLiteral("Ocorreu um erro ao tentar buscar os CNAEs"));
    if (!self || !lidos)
        co_return;
    _estado.cnaes = std::move(*lidos);
    redesenhar();
}

QCoro::Task<> NFSeForm::getNbs()
{
    QPointer<NFSeForm> self(this);
    auto lidos = co_await buscarCodigos<Nbs>(this, QStringLiteral("Impostos/Nbs"),
                                             QStringLiteral("Ocorreu um erro ao tentar buscar os NBSs"));
    if (!self || !lidos)
        co_return;
    _estado.nbss = std::move(*lidos);
    redesenhar();
}

QCoro::Task<> NFSeForm::getCodTribNac()
{
    QPointer<NFSeForm> self(this);
    auto lidos = co_await buscarCodigos<CodTribNac>(
        this, QStringLiteral("Impostos/CodTribNac"),
        QStringLiteral("Ocorreu um erro ao tentar buscar os Codigos de tributação nacional"));
    if (!self || !lidos)
        co_return;
    _estado.codTribNacs = std::move(*lidos);
    redesenhar();
}

// Not a coroutine itself: it hands back the task of the matching load for the caller to await. The
// last kind leaves the switch by break, so there is a return on every path.
QCoro::Task<> NFSeForm::getCodigos(Tipo tipo)
{
    switch (tipo) {
    case Tipo::issqn:
        return getIssqn();
    case Tipo::cnae:
        return getCnae();
    case Tipo::nbs:
        return getNbs();
    case Tipo::codTribNac:
        break;
    }
    return getCodTribNac();
}

QCoro::Task<> NFSeForm::setNFSe(NFSe nota)
{
    QPointer<NFSeForm> self(this);
    // Changes the state directly instead of calling the form's own escolherFilial(), which would
    // also launch the four loads and fetch each list twice.
    _estado.escolherFilial(nota.idFilial);
    ++_geracaoFilial;
    redesenhar();
    // One list at a time: a load that fails waits for its error dialog before the next begins, so
    // the dialogs do not pile up. A failure does not stop the rest.
    co_await getIssqn();
    if (!self)
        co_return;
    co_await getCnae();
    if (!self)
        co_return;
    co_await getNbs();
    if (!self)
        co_return;
    co_await getCodTribNac();
    if (!self)
        co_return;
    _carregando = false;
    // The note's values are applied after the lists have been requested, so its codes are chosen
    // with whatever lists arrived. The three text widgets are then written by hand, because
    // redesenhar() does not touch them.
    _estado.preencher(nota);
    _estado.escolherCodigosDaNota(nota);
    _preco->setText(_estado.preco);
    _descricao->setPlainText(_estado.descricaoServicos);
    _infComp->setPlainText(_estado.informacoesComplementares);
    redesenhar();
}

QCoro::Task<> NFSeForm::cadastrarCodigos(Tipo tipo)
{
    if (!_estado.filialSelecionada || _carregando)
        co_return;
    QPointer<NFSeForm> self(this);
    co_await CodigosServico::show(this, tipo, _estado.filialSelecionada->idFilial);
    if (!self)
        co_return;
    // Whatever was done on the codes' screen, the choice of that kind is dropped, and the user
    // picks again once getCodigos() has reloaded the list. The other three choices stay.
    switch (tipo) {
    case Tipo::issqn:
        _estado.issqn.reset();
        break;
    case Tipo::cnae:
        _estado.cnae.reset();
        break;
    case Tipo::nbs:
        _estado.nbs.reset();
        break;
    case Tipo::codTribNac:
        _estado.codTribNac.reset();
        break;
    }
    redesenhar();
    co_await getCodigos(tipo);
}

QCoro::Task<> NFSeForm::escolherPessoa()
{
    if (_carregando)
        co_return;
    QPointer<NFSeForm> self(this);
    std::function<void()> nada = [] {};
    std::optional<Pessoas> pessoa;
    // Carries the failure out of the catch block, where co_await is not allowed. On failure the
    // client chosen before is kept.
    bool falhou = false;
    try {
        pessoa = co_await PessoasForm::show(this, _estado.pessoa, std::move(nada), true);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar a pessoa: ") + errorText(e);
        falhou = true;
    }
    if (!self)
        co_return;
    if (falhou) {
        Callback fim = [] {};
        co_await showErrorModal(this, QStringLiteral("Ocorreu um errro ao tentar buscar a pessoa!"), std::move(fim));
        co_return;
    }
    // The result replaces the client even when it is empty, which clears the field.
    definirPessoa(std::move(pessoa));
}

QCoro::Task<> NFSeForm::escolherData()
{
    if (_carregando)
        co_return;
    QPointer<NFSeForm> self(this);
    const auto dia = co_await showDatePicker(this, QStringLiteral("Data Inicio do Servico"), _estado.dataInicioServico.date(),
                                             QDate(2000, 1, 1), QDate(2050, 1, 1));
    if (!self || !dia)
        co_return;
    // The picker gives a day, so the time is carried over: 05/03 at 14:30 with the 10th chosen
    // becomes 10/03 at 14:30. Without a chosen day the date is left as it was.
    _estado.dataInicioServico = QDateTime(*dia, _estado.dataInicioServico.time());
    redesenhar();
}

QCoro::Task<> NFSeForm::cadastrar(bool emitir)
{
    // Once saved, a second post would be a second note: the sheet stays open only when the
    // success message is closed otherwise than by "Fechar".
    if (_enviando || _carregando || _salvo)
        co_return;
    QPointer<NFSeForm> self(this);
    // Must come before primeiraFalha() and corpo(), which would otherwise work on old price and
    // texts.
    lerCampos();
    if (const auto falha = _estado.primeiraFalha()) {
        const QString mensagem = *falha;
        Callback nada = [] {};
        co_await showErrorModal(this, mensagem, std::move(nada));
        co_return;
    }
    // Set before the question, so that a second click while it is open returns at the guard above.
    // Each way out with the form still alive has to clear it, or the buttons would do nothing from
    // then on.
    _enviando = true;
    if (emitir) {
        const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente emitir a nota de serviço ?"));
        if (!self)
            co_return;
        if (!confirmado) {
            _enviando = false;
            co_return;
        }
    }
    // Both buttons send the same body; emitir changes the path and the success text.
    FormSave::Request pedido(FormSave::Method::post, _NFSeFormState::caminho(emitir), _estado.corpo(),
                             QStringLiteral("Ocorreu um erro ao tentar emitir a NFSe"));
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self)
        co_return;
    _enviando = false;
    if (!salvo)
        co_return; // the failure was shown; everything typed stays
    // Saved: this sheet does not post the note again, and closes with the success dialog.
    _salvo = true;
    // With _salvo set, this redraw turns both save buttons off.
    redesenhar();
    // The form may be gone by the time the dialog is closed, so the callback holds a QPointer
    // instead of this.
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado();
    };
    showSuccessModal(this, emitir ? QStringLiteral("NFSe emitida com sucesso!") : QStringLiteral("NFSe cadastrada com sucesso!"),
                     std::move(fechar));
}
