#include "pages/erp/nfe_form.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "core/money.h"
#include "pages/form_save.h"
#include "pages/erp/nfe_textos.h"
#include "pages/erp/pessoas_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/endereco_services.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "models/json_read.h"
#include "widgets/bottom_sheet.h"
#include "widgets/buscar_produto_modal.h"
#include "widgets/date_picker.h"
#include "widgets/form_kit.h"
#include "widgets/labelled_field.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_dialog.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace T = NfeTextos;
using FormKit::Choices;

namespace {

QString folhaDeEstilo()
{
    const auto c = ModalDialog::coresCampos();
    const QString &text = c.texto, &field = c.campo, &border = c.borda, &focus = c.foco, &muted = c.suave;
    return QStringLiteral(
               "QLabel { color: %1; background: transparent; }"
               " QLabel#caption { font-size: 12px; color: %3; }"
               " QLabel#contador { font-size: 11px; color: %3; }"
               " QLineEdit, QPlainTextEdit { background: %2; color: %1; border: 1px solid %3;"
               " border-radius: 6px; padding: 0 10px; min-height: 34px; }"
               " QLineEdit, QComboBox, QPlainTextEdit { font-size: 14px; }"
               " QLineEdit[readOnly=\"true\"] { background: %5; }"
               " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %4; padding: 0 9px; }"
               " QPushButton#verde { background: #2E7D32; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; }"
               " QPushButton#verde:disabled { background: #A5C8A7; }"
               " QPushButton#vermelho { background: #C62828; color: white; border: none; border-radius: 19px;"
               " min-height: 40px; font-weight: 600; }"
               " QPushButton#totalizar { background: #1565C0; color: white; border: none; border-radius: 17px;"
               " min-height: 34px; padding: 0 20px; font-weight: 600; }"
               " QFrame#pagamento { background: %5; border-radius: 12px; }"
               " QLabel#total { font-size: 14px; }"
               " QLabel#totalNota { font-size: 16px; font-weight: 600; }")
        .arg(text, field, border, focus, muted);
}

QWidget *campo(const QString &rotulo, QWidget *input) { return new FormKit::LabelledField(rotulo, input); }

QLineEdit *texto(const QString &objectName, int maxLength = 0)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

QLineEdit *somenteLeitura(const QString &objectName)
{
    auto *field = texto(objectName);
    field->setReadOnly(true);
    return field;
}

QComboBox *lista(const QString &objectName)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setMinimumContentsLength(10);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setPlaceholderText(QStringLiteral(" "));
    return combo;
}

QFrame *divisor()
{
    auto *linha = new QFrame;
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
    return linha;
}

QLabel *titulo(const QString &text, int pixelSize)
{
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QHBoxLayout *linha(QWidget *parent = nullptr)
{
    auto *h = new QHBoxLayout(parent);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    return h;
}

QWidget *lado(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *h = linha(row);
    for (auto *w : widgets)
        h->addWidget(w, 1);
    return row;
}

// A box of fixed height whose content scrolls; the content's layout is returned.
QScrollArea *caixaRolavel(QVBoxLayout *&conteudo, const QString &objectName)
{
    auto *area = new QScrollArea;
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedHeight(200);
    auto *inner = new QWidget;
    conteudo = new QVBoxLayout(inner);
    conteudo->setContentsMargins(0, 0, 8, 0);
    conteudo->setSpacing(8);
    conteudo->addStretch(1);
    area->setWidget(inner);
    // The box shows the sheet's own background.
    area->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return area;
}

void limpar(QVBoxLayout *layout)
{
    // The stretch at the end stays; rows are deleted later, as one of them may be running
    // the handler that asked for this.
    while (layout->count() > 1) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

const Choices<int> &opcoesFinalidade()
{
    static const Choices<int> c = {{T::nfeNormal(), 1}, {T::devolucaoRetorno(), 4}};
    return c;
}

const Choices<int> &opcoesConsumidor()
{
    static const Choices<int> c = {{T::nao(), 0}, {T::consumidorFinalSim(), 1}};
    return c;
}

const Choices<int> &opcoesPresenca()
{
    static const Choices<int> c = {
        {QStringLiteral("N\u00e3o se aplica"), 0},
        {QStringLiteral("Opera\u00e7\u00e3o presencial"), 1},
        {QStringLiteral("N\u00e3o presencial, internet"), 2},
        {QStringLiteral("N\u00e3o presencial, teleatendimento"), 3},
        {QStringLiteral("NFC-e entrega em domic\u00edlio"), 4},
        {QStringLiteral("Presencial, fora do estabelecimento"), 5},
        {QStringLiteral("N\u00e3o presencial, outros"), 9},
    };
    return c;
}

const Choices<int> &opcoesFrete()
{
    static const Choices<int> c = {
        {QStringLiteral("Contrata\u00e7\u00e3o do Frete por conta do Remetente (CIF)"), 0},
        {QStringLiteral("Contrata\u00e7\u00e3o do Frete por conta do destinat\u00e1rio/remetente (FOB)"), 1},
        {QStringLiteral("Contrata\u00e7\u00e3o do Frete por conta de terceiros"), 2},
        {QStringLiteral("Transporte pr\u00f3prio por conta do remetente"), 3},
        {QStringLiteral("Transporte pr\u00f3prio por conta do destinat\u00e1rio"), 4},
        {QStringLiteral("Sem Ocorr\u00eancia de transporte"), 9},
    };
    return c;
}

// A drop-down of numbered codes whose first entry, "Nenhum", stands for none.
void preencherComNenhum(QComboBox *combo, const Choices<int> &entradas, const std::optional<int> &atual)
{
    FormKit::fill(combo, entradas, atual);
    const QSignalBlocker block(combo);
    combo->insertItem(0, T::nenhum(), QVariant());
    if (!atual || combo->currentIndex() < 0)
        combo->setCurrentIndex(atual ? -1 : 0);
}

QString taxa(const std::optional<double> &valor) { return valor ? Money::formatRate(*valor) : QString(); }

} // namespace

// ---------------------------------------------------------------------------------------

NfeForm::NfeForm(std::optional<NFe> nfe_, QWidget *parent) : QWidget(parent), nfe(std::move(nfe_))
{
    setObjectName(QStringLiteral("nfeForm"));
    if (const auto &f = AppController::instance().funcionario)
        _estado.filiais = f->filiais;
    _estado.abaAtual = T::abaDadosBasicos();
    const QDateTime agora = QDateTime::currentDateTime();
    _estado.dhEmi = agora;
    _estado.dhSaiEnt = agora;
    montar();
    redesenhar();
}

QCoro::Task<> NfeForm::show(QWidget *context, std::optional<NFe> nfe)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("nfeSheet"));
    sheet->setAccessibleName(QStringLiteral("NF-e"));
    auto *form = new NfeForm(std::move(nfe));
    sheet->setBody(form);
    sheet->setActions(form->acoes());
    connect(form, &NfeForm::fecharSolicitado, sheet, [sheet] { sheet->finish(QDialog::Accepted); });
    form->initState();
    co_await ModalDialog::openAndWait(sheet);
}

void NfeForm::initState()
{
    launch(getUfs());
    launch(getImpostos());
    launch(getUndVendas());
    if (nfe)
        setNfe(*nfe);
}

// --- Loads -------------------------------------------------------------------------------

QCoro::Task<> NfeForm::getUfs()
{
    QPointer<NfeForm> self(this);
    try {
        const auto tabela = co_await EnderecoServices::listaUfs();
        if (!self)
            co_return;
        // A repeated id keeps its first place and its later abbreviation.
        QList<QPair<int, QString>> ufs;
        for (const auto &[id, sigla] : tabela) {
            auto it = std::find_if(ufs.begin(), ufs.end(), [id = id](const auto &p) { return p.first == id; });
            if (it != ufs.end())
                it->second = sigla;
            else
                ufs.append({id, sigla});
        }
        _estado.ufs = std::move(ufs);
        redesenhar();
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getUfs:" << e.what();
    }
    if (self)
        co_await showErrorModal(this, T::erroUfs());
}

QCoro::Task<> NfeForm::getImpostos()
{
    QPointer<NfeForm> self(this);
    try {
        auto impostos = co_await Impostos::load();
        if (!self)
            co_return;
        _estado.impostos = std::move(impostos);
        redesenharItens();
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getImpostos:" << e.what();
    }
    if (self)
        co_await showErrorModal(this, T::erroImpostos());
}

QCoro::Task<> NfeForm::getUndVendas()
{
    QPointer<NfeForm> self(this);
    try {
        const auto reply = co_await HttpService().get(QStringLiteral("produtos/UndVendas"));
        if (!reply.is_array())
            throw AppError(QStringLiteral("Campo \"undVendas\": esperado lista"));
        if (!self)
            co_return;
        _estado.undVendas = QList<nlohmann::json>(reply.begin(), reply.end());
        co_return;
    } catch (const std::exception &e) {
        qDebug() << "getUndVendas:" << e.what();
    }
    if (self)
        co_await showErrorModal(this, T::erroUndVendas());
}

QCoro::Task<> NfeForm::getFormasPagamentos()
{
    QPointer<NfeForm> self(this);
    if (!_estado.filialSelecionada)
        co_return;
    const QString path =
        ApiQuery(QStringLiteral("FormasPagamentos/FormasPagamentos")).add("idFilial", _estado.filialSelecionada->idFilial);
    const auto reply = co_await HttpService().get(path);
    auto formas = JsonRead::readList<FormasPagamentos>(reply, "formasPagamentos", &FormasPagamentos::fromJson);
    if (!self)
        co_return;
    _estado.formasPagamentosFilial = std::move(formas);
    redesenhar();
}

// --- Layout ------------------------------------------------------------------------------

void NfeForm::montar()
{
    setStyleSheet(folhaDeEstilo());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 24);
    root->setSpacing(12);

    _filial = lista(QStringLiteral("filial"));
    Choices<int> filiais;
    for (const auto &f : _estado.filiais)
        filiais.append({f.nomeFantasia.value_or(QString()), f.idFilial});
    FormKit::fill(_filial, filiais, std::optional<int>());
    FormKit::onChosen<int>(_filial, this, [this](int id) { escolherFilial(id); });
    root->addWidget(campo(T::filial(), _filial));

    _abas = new QStackedWidget(this);
    _abas->setObjectName(QStringLiteral("abas"));
    _abas->addWidget(_buildDadosBasicos());
    _abas->addWidget(_buildDestinatario());
    _abas->addWidget(_buildFrete());
    _abas->addWidget(_buildItens());
    _abas->addWidget(_buildPagamentos());
    _abas->addWidget(_buildTotais());
    root->addWidget(_abas);

    root->addStretch(1);

    // The three buttons end the sheet: the sheet keeps them in view under the scrolling tabs.
    _acoes = new QWidget(this);
    _acoes->setObjectName(QStringLiteral("acoesNfe"));
    _acoes->setStyleSheet(folhaDeEstilo());
    auto *acoes = new QVBoxLayout(_acoes);
    acoes->setContentsMargins(0, 0, 0, 0);
    acoes->setSpacing(12);
    acoes->addWidget(divisor());
    _transmitir = new QPushButton(T::salvarTransmitir(), _acoes);
    _transmitir->setObjectName(QStringLiteral("verde"));
    connect(_transmitir, &QPushButton::clicked, this, [this] { launch(registrarNFe(true)); });
    _continuar = new QPushButton(T::salvarContinuar(), _acoes);
    _continuar->setObjectName(QStringLiteral("verde"));
    connect(_continuar, &QPushButton::clicked, this, [this] { launch(registrarNFe(false)); });
    auto *fechar = new QPushButton(T::fechar(), _acoes);
    fechar->setObjectName(QStringLiteral("vermelho"));
    connect(fechar, &QPushButton::clicked, this, &NfeForm::fecharSolicitado);
    for (auto *b : {_transmitir, _continuar, fechar}) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        acoes->addWidget(b);
    }
    root->addWidget(_acoes);
}

QWidget *NfeForm::_buildBotoesControle(const QString &aba)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto *h = linha();
    h->setSpacing(16);
    auto *t = titulo(aba, 20);
    t->setObjectName(QStringLiteral("tituloAba"));
    h->addWidget(t, 1);
    auto *anterior = new QToolButton(box);
    anterior->setObjectName(QStringLiteral("abaAnterior"));
    anterior->setArrowType(Qt::LeftArrow);
    anterior->setAccessibleName(T::abaAnterior());
    anterior->setToolTip(T::abaAnterior());
    anterior->setAutoRaise(true);
    auto *proxima = new QToolButton(box);
    proxima->setObjectName(QStringLiteral("proximaAba"));
    proxima->setArrowType(Qt::RightArrow);
    proxima->setAccessibleName(T::proximaAba());
    proxima->setToolTip(T::proximaAba());
    proxima->setAutoRaise(true);
    connect(anterior, &QToolButton::clicked, this, [this, aba] { _alterarForms(aba, false); });
    connect(proxima, &QToolButton::clicked, this, [this, aba] { _alterarForms(aba, true); });
    h->addWidget(anterior);
    h->addWidget(proxima);
    v->addLayout(h);
    v->addWidget(divisor());
    return box;
}

QWidget *NfeForm::_buildVazia(const QString &aba)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("aba"));
    page->setProperty("titulo", aba);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_buildBotoesControle(aba));
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildDadosBasicos()
{
    auto *page = _buildVazia(T::abaDadosBasicos());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    delete v->takeAt(v->count() - 1);
    v->setSpacing(12);

    natOpController = texto(QStringLiteral("natOp"), 60);
    _natOpContador = new QLabel;
    _natOpContador->setObjectName(QStringLiteral("contador"));
    _natOpContador->setAlignment(Qt::AlignRight);
    auto contarNatOp = [this] { _natOpContador->setText(QStringLiteral("%1/60").arg(natOpController->text().size())); };
    connect(natOpController, &QLineEdit::textChanged, this, contarNatOp);
    contarNatOp();
    v->addWidget(campo(T::natOp(), natOpController));
    v->addWidget(_natOpContador);

    _tpNF = lista(QStringLiteral("tpNF"));
    FormKit::onChosen<int>(_tpNF, this, [this](int tipo) {
        if (!_estado.itens.isEmpty()) {
            mostrarErro(T::tipoTravado());
            preencherTipo();
            return;
        }
        _estado.tpNF = tipo;
        redesenharItens();
    });
    _finNFe = lista(QStringLiteral("finNFe"));
    FormKit::fill(_finNFe, opcoesFinalidade(), _estado.finNFe);
    FormKit::onChosen<int>(_finNFe, this, [this](int v) { _estado.finNFe = v; });
    v->addWidget(lado({campo(T::tipoOperacao(), _tpNF), campo(T::finalidade(), _finNFe)}));

    _indFinal = lista(QStringLiteral("indFinal"));
    FormKit::fill(_indFinal, opcoesConsumidor(), _estado.indFinal);
    FormKit::onChosen<int>(_indFinal, this, [this](int v) { _estado.indFinal = v; });
    _indPres = lista(QStringLiteral("indPres"));
    FormKit::fill(_indPres, opcoesPresenca(), _estado.indPres);
    FormKit::onChosen<int>(_indPres, this, [this](int v) { _estado.indPres = v; });
    v->addWidget(lado({campo(T::consumidorFinal(), _indFinal), campo(T::vendaPresencial(), _indPres)}));

    dhEmiController = somenteLeitura(QStringLiteral("dhEmi"));
    FormKit::onTap(dhEmiController, [this] { launch(escolherDhEmi()); });
    dhSaiEntController = somenteLeitura(QStringLiteral("dhSaiEnt"));
    FormKit::onTap(dhSaiEntController, [this] { launch(escolherDhSaiEnt()); });
    v->addWidget(lado({campo(T::dataEmissao(), dhEmiController), campo(T::dataEmissaoSaida(), dhSaiEntController)}));

    infCplController = new QPlainTextEdit;
    infCplController->setObjectName(QStringLiteral("infCpl"));
    infCplController->setTabChangesFocus(true);
    const int alturaLinha = infCplController->fontMetrics().lineSpacing();
    infCplController->setMinimumHeight(alturaLinha * 3 + 16);
    infCplController->setMaximumHeight(alturaLinha * 5 + 16);
    _infCplContador = new QLabel;
    _infCplContador->setObjectName(QStringLiteral("contador"));
    _infCplContador->setAlignment(Qt::AlignRight);
    connect(infCplController, &QPlainTextEdit::textChanged, this, [this] {
        QString text = infCplController->toPlainText();
        if (text.size() > 5000) {
            // Pasting past the limit keeps the first 5000 characters.
            text.truncate(5000);
            const QSignalBlocker block(infCplController);
            infCplController->setPlainText(text);
            infCplController->moveCursor(QTextCursor::End);
        }
        _infCplContador->setText(QStringLiteral("%1/5000").arg(text.size()));
    });
    _infCplContador->setText(QStringLiteral("0/5000"));
    v->addWidget(campo(T::infCpl(), infCplController));
    v->addWidget(_infCplContador);
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildDestinatario()
{
    auto *page = _buildVazia(T::abaDestinatario());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    delete v->takeAt(v->count() - 1);
    destinatarioField = somenteLeitura(QStringLiteral("destinatario"));
    FormKit::onTap(destinatarioField, [this] { launch(escolherDestinatario()); });
    v->addWidget(campo(T::destinatario(), destinatarioField));
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildFrete()
{
    auto *page = _buildVazia(T::abaFrete());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    delete v->takeAt(v->count() - 1);
    v->setSpacing(12);

    _modFrete = lista(QStringLiteral("modFrete"));
    _modFrete->setMinimumContentsLength(40);
    FormKit::fill(_modFrete, opcoesFrete(), _estado.modFrete);
    FormKit::onChosen<int>(_modFrete, this, [this](int v) { _estado.modFrete = v; });
    v->addWidget(campo(T::modalidadeFrete(), _modFrete));

    freteController = texto(QStringLiteral("frete"));
    connect(freteController, &QLineEdit::returnPressed, this, &NfeForm::submeterFrete);
    transportadoraField = somenteLeitura(QStringLiteral("transportadora"));
    FormKit::onTap(transportadoraField, [this] { launch(escolherTransportadora()); });
    v->addWidget(lado({campo(T::totalFrete(), freteController), campo(T::transportadora(), transportadoraField)}));

    v->addWidget(titulo(T::volumesOpcional(), 16));
    qVolController = texto(QStringLiteral("qVol"));
    espController = texto(QStringLiteral("esp"), 60);
    v->addWidget(lado({campo(T::quantidadeVolumes(), qVolController), campo(T::especie(), espController)}));
    marcaController = texto(QStringLiteral("marca"), 60);
    nVolController = texto(QStringLiteral("nVol"), 60);
    v->addWidget(lado({campo(T::marca(), marcaController), campo(T::numeracao(), nVolController)}));
    pesoLController = texto(QStringLiteral("pesoL"));
    pesoBController = texto(QStringLiteral("pesoB"));
    auto *pesos = new QWidget;
    auto *ph = linha(pesos);
    ph->addWidget(campo(T::pesoLiquido(), pesoLController), 1);
    ph->addWidget(campo(T::pesoBruto(), pesoBController), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), T::adicionarVolume(), QStringLiteral("adicionarVolume"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarVolume()); });
    ph->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(pesos);

    _volumesBox = caixaRolavel(_volumesLista, QStringLiteral("volumes"));
    v->addWidget(_volumesBox);

    _blocoVeiculo = new QWidget;
    auto *bv = new QVBoxLayout(_blocoVeiculo);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(12);
    bv->addWidget(titulo(T::dadosVeiculo(), 16));
    placaController = texto(QStringLiteral("placa"), 7);
    _ufVeiculo = lista(QStringLiteral("ufVeiculo"));
    _ufVeiculo->setMinimumContentsLength(4);
    FormKit::onChosen<int>(_ufVeiculo, this, [this](int id) {
        _estado.idUfVeiculo = id;
        redesenharTransporte();
    });
    bv->addWidget(lado({campo(T::placa(), placaController), campo(T::uf(), _ufVeiculo)}));
    anttController = texto(QStringLiteral("antt"), 20);
    bv->addWidget(campo(T::antt(), anttController));
    v->addWidget(_blocoVeiculo);

    vagaoController = texto(QStringLiteral("vagao"), 20);
    _campoVagao = campo(T::vagao(), vagaoController);
    v->addWidget(_campoVagao);
    balsaController = texto(QStringLiteral("balsa"), 20);
    _campoBalsa = campo(T::balsa(), balsaController);
    v->addWidget(_campoBalsa);
    for (auto *f : {placaController, anttController, vagaoController, balsaController})
        connect(f, &QLineEdit::textChanged, this, &NfeForm::redesenharTransporte);
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildItens()
{
    auto *page = _buildVazia(T::abaItens());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    delete v->takeAt(v->count() - 1);
    v->setSpacing(12);

    auto *produtoLinha = new QWidget;
    auto *h = linha(produtoLinha);
    produtoController = somenteLeitura(QStringLiteral("produto"));
    h->addWidget(campo(T::produto(), produtoController), 1);
    auto *buscar = FormKit::iconButton(Icons::lista(), T::buscarProduto(), QStringLiteral("buscarProduto"), nullptr);
    connect(buscar, &QToolButton::clicked, this, [this] { launch(selecionarProduto()); });
    h->addWidget(buscar, 0, Qt::AlignBottom);
    v->addWidget(produtoLinha);

    _entradaProduto = new QWidget;
    auto *e = linha(_entradaProduto);
    quantidadeController = texto(QStringLiteral("quantidade"));
    precoController = texto(QStringLiteral("preco"));
    e->addWidget(campo(T::quantidade(), quantidadeController), 1);
    e->addWidget(campo(T::valor(), precoController), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), T::adicionarProduto(), QStringLiteral("adicionarProduto"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarProduto()); });
    e->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(_entradaProduto);

    v->addWidget(caixaRolavel(_itensLista, QStringLiteral("itens")));
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildPagamentos()
{
    auto *page = _buildVazia(T::abaPagamentos());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    delete v->takeAt(v->count() - 1);
    v->setSpacing(12);

    _formaPagamento = lista(QStringLiteral("formaPagamento"));
    _formaPagamento->setMinimumContentsLength(24);
    // Entries carry their place in the branch's list; "SEM PAGAMENTO" carries -1.
    FormKit::onChosen<int>(_formaPagamento, this, [this](int indice) {
        if (indice >= 0 && indice < _estado.formasPagamentosFilial.size())
            escolherFormaPagamento(_estado.formasPagamentosFilial.at(indice));
        else
            escolherFormaPagamento(std::nullopt);
    });
    v->addWidget(campo(T::formaPagamento(), _formaPagamento));

    _entradaPagamento = new QWidget;
    auto *e = linha(_entradaPagamento);
    valorPagamentoController = texto(QStringLiteral("valorPagamento"));
    valorPagamentoController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    dataPagamentoController = somenteLeitura(QStringLiteral("dataPagamento"));
    FormKit::onTap(dataPagamentoController, [this] { launch(escolherDataPagamento()); });
    e->addWidget(campo(T::valor(), valorPagamentoController), 1);
    e->addWidget(campo(T::dataPagamento(), dataPagamentoController), 1);
    auto *adicionar = FormKit::iconButton(Icons::mais(), T::adicionarPagamento(), QStringLiteral("adicionarPagamento"), nullptr);
    connect(adicionar, &QToolButton::clicked, this, [this] { launch(adicionarPagamento()); });
    e->addWidget(adicionar, 0, Qt::AlignBottom);
    v->addWidget(_entradaPagamento);

    _linhaSemPagamento = new QWidget;
    auto *sp = linha(_linhaSemPagamento);
    auto *adicionarSem = FormKit::iconButton(Icons::mais(), T::adicionarPagamento(), QStringLiteral("adicionarSemPagamento"), nullptr);
    connect(adicionarSem, &QToolButton::clicked, this, &NfeForm::adicionarSemPagamento);
    sp->addWidget(adicionarSem);
    sp->addStretch(1);
    v->addWidget(_linhaSemPagamento);

    _restante = new QLabel;
    _restante->setObjectName(QStringLiteral("restante"));
    _restante->setAlignment(Qt::AlignRight);
    v->addWidget(_restante);
    v->addWidget(divisor());

    // The cards grow with the sheet, which scrolls them with everything else.
    auto *cards = new QWidget;
    _pagamentosLista = new QVBoxLayout(cards);
    _pagamentosLista->setContentsMargins(0, 0, 0, 0);
    _pagamentosLista->setSpacing(8);
    _pagamentosLista->addStretch(1);
    v->addWidget(cards);
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildTotais()
{
    auto *page = _buildVazia(T::abaTotais());
    auto *v = static_cast<QVBoxLayout *>(page->layout());
    delete v->takeAt(v->count() - 1);
    v->setSpacing(12);

    auto valor = [this, v](const QString &rotulo, const char *nome, double NfeFormState::*campoEstado) {
        auto *f = texto(QString::fromLatin1(nome));
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Only digits, then one comma and two decimals, can be typed or pasted.
        connect(f, &QLineEdit::textChanged, this, [f](const QString &t) {
            const QString filtrado = NfeRegras::filtrarValor(t);
            if (filtrado != t) {
                const QSignalBlocker block(f);
                f->setText(filtrado);
            }
        });
        connect(f, &QLineEdit::returnPressed, this, [this, f, campoEstado] { submeterTotal(f, campoEstado); });
        v->addWidget(campo(rotulo, f));
        return f;
    };
    descontoController = valor(T::totalDesconto(), "desconto", &NfeFormState::valorDesconto);
    seguroController = valor(T::totalSeguro(), "seguro", &NfeFormState::valorSeguro);
    outrosController = valor(T::totalOutros(), "outros", &NfeFormState::valorOutros);

    _totalProdutos = new QLabel;
    _totalProdutos->setObjectName(QStringLiteral("total"));
    _totalFrete = new QLabel;
    _totalFrete->setObjectName(QStringLiteral("total"));
    v->addWidget(_totalProdutos);
    v->addWidget(_totalFrete);
    v->addWidget(divisor());

    auto *rodape = new QWidget;
    auto *h = linha(rodape);
    _totalNota = new QLabel;
    _totalNota->setObjectName(QStringLiteral("totalNota"));
    h->addWidget(_totalNota, 1);
    auto *totalizarBotao = new QPushButton(T::totalizar());
    totalizarBotao->setObjectName(QStringLiteral("totalizar"));
    totalizarBotao->setAutoDefault(false);
    totalizarBotao->setCursor(Qt::PointingHandCursor);
    connect(totalizarBotao, &QPushButton::clicked, this, &NfeForm::totalizar);
    h->addWidget(totalizarBotao);
    v->addWidget(rodape);
    v->addStretch(1);
    return page;
}

QWidget *NfeForm::_buildProdutoItem(int index)
{
    const ProdutosNfeForm &item = _estado.itens.at(index);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("item"));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    auto *nome = texto(QStringLiteral("nomeProduto"));
    nome->setText(item.nomeProduto);
    connect(nome, &QLineEdit::returnPressed, this, [this, index, nome] {
        if (index < _estado.itens.size())
            _estado.itens[index].nomeProduto = nome->text();
    });
    connect(nome, &QLineEdit::editingFinished, this, [this, index, nome] {
        if (index < _estado.itens.size())
            nome->setText(_estado.itens[index].nomeProduto);
    });
    v->addWidget(campo(T::nomeProduto(), nome));

    if (const auto cfops = NfeRegras::listaCfop(_estado)) {
        auto *cfop = lista(QStringLiteral("cfopProduto"));
        Choices<QString> opcoes;
        for (const auto &o : *cfops)
            opcoes.append({o.descricao, o.codigo});
        FormKit::fill(cfop, opcoes, item.cfop);
        FormKit::onChosen<QString>(cfop, this, [this, index](const QString &codigo) {
            if (index < _estado.itens.size())
                _estado.itens[index].cfop = codigo;
        });
        v->addWidget(campo(T::cfopProduto(), cfop));
    }

    auto *numeros = new QWidget;
    auto *h = linha(numeros);
    auto *quantidade = texto(QStringLiteral("quantidadeItem"));
    quantidade->setText(NfeRegras::numero(item.quantidade));
    auto *preco = texto(QStringLiteral("precoItem"));
    preco->setText(NfeRegras::numero(item.preco));
    auto *subtotal = titulo(T::subtotal() + NfeRegras::numero(item.quantidade * item.preco), 14);
    subtotal->setObjectName(QStringLiteral("subtotal"));
    auto mostrarSubtotal = [this, index, subtotal] {
        const auto &i = _estado.itens.at(index);
        subtotal->setText(T::subtotal() + NfeRegras::numero(i.quantidade * i.preco));
    };
    // Enter stores a readable number; leaving the field shows the stored value again, so
    // text typed without Enter is dropped. The same bounds as a new item hold.
    connect(quantidade, &QLineEdit::returnPressed, this, [this, index, quantidade, mostrarSubtotal] {
        const auto n = NfeRegras::lerNumero(quantidade->text());
        if (!n || *n <= 0.0 || index >= _estado.itens.size())
            return;
        _estado.itens[index].quantidade = *n;
        mostrarSubtotal();
        recalcularTotais();
    });
    connect(quantidade, &QLineEdit::editingFinished, this, [this, index, quantidade] {
        if (index < _estado.itens.size())
            quantidade->setText(NfeRegras::numero(_estado.itens[index].quantidade));
    });
    connect(preco, &QLineEdit::returnPressed, this, [this, index, preco, mostrarSubtotal] {
        const auto n = NfeRegras::lerNumero(preco->text());
        if (!n || *n < 0.0 || index >= _estado.itens.size())
            return;
        _estado.itens[index].preco = *n;
        mostrarSubtotal();
        recalcularTotais();
    });
    connect(preco, &QLineEdit::editingFinished, this, [this, index, preco] {
        if (index < _estado.itens.size())
            preco->setText(NfeRegras::numero(_estado.itens[index].preco));
    });
    h->addWidget(campo(T::quantidade(), quantidade), 1);
    h->addWidget(campo(T::preco(), preco), 1);
    h->addWidget(subtotal, 1, Qt::AlignBottom);
    auto *fiscal = FormKit::iconButton(Icons::editar(), T::dadosFiscais(), QStringLiteral("dadosFiscais"), nullptr);
    connect(fiscal, &QToolButton::clicked, this, [this, index] { launch(showFiscalModal(this, index)); });
    auto *excluir = FormKit::iconButton(Icons::deletar(), T::excluirProduto(), QStringLiteral("excluirProduto"), nullptr);
    connect(excluir, &QToolButton::clicked, this, [this, index] { launch(excluirProduto(index)); });
    h->addWidget(fiscal, 0, Qt::AlignBottom);
    h->addWidget(excluir, 0, Qt::AlignBottom);
    v->addWidget(numeros);
    v->addSpacing(4);
    v->addWidget(divisor());
    return row;
}

// --- Drawing the state -------------------------------------------------------------------

void NfeForm::redesenhar()
{
    {
        const QSignalBlocker block(_filial);
        FormKit::selectValue(_filial, _estado.filialSelecionada ? QVariant::fromValue(_estado.filialSelecionada->idFilial)
                                                               : QVariant());
    }
    _abas->setVisible(_estado.filialSelecionada.has_value());
    _abas->setCurrentIndex(int(NfeRegras::abas().indexOf(_estado.abaAtual)));
    // The sheet is as tall as the tab on show, not as the tallest tab.
    for (int i = 0; i < _abas->count(); ++i) {
        QWidget *aba = _abas->widget(i);
        const bool atual = i == _abas->currentIndex();
        aba->setSizePolicy(QSizePolicy::Preferred, atual ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    _abas->updateGeometry();

    preencherTipo();
    for (const auto &[combo, valor] : {std::pair{_finNFe, _estado.finNFe}, std::pair{_indFinal, _estado.indFinal},
                                       std::pair{_indPres, _estado.indPres}, std::pair{_modFrete, _estado.modFrete}})
        FormKit::selectValue(combo, FormKit::asVariant(valor));
    dhEmiController->setText(_estado.dhEmi ? NfeRegras::data(*_estado.dhEmi) : QString());
    dhSaiEntController->setText(_estado.dhSaiEnt ? NfeRegras::dataHora(*_estado.dhSaiEnt) : QString());
    destinatarioField->setText(NfeRegras::nomePessoa(_estado.destinatario));
    transportadoraField->setText(NfeRegras::nomePessoa(_estado.transportadora));

    Choices<int> ufs;
    for (const auto &[id, sigla] : _estado.ufs)
        ufs.append({sigla, id});
    FormKit::fill(_ufVeiculo, ufs, _estado.idUfVeiculo);
    redesenharTransporte();
    redesenharVolumes();

    _entradaProduto->setVisible(_estado.produtoSelecionado.has_value());
    redesenharPagamentos();
    redesenharTotais();
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

void NfeForm::preencherTipo()
{
    Choices<int> tipos;
    if (_estado.itens.isEmpty())
        tipos = {{T::entrada(), 0}, {T::saida(), 1}};
    else
        tipos = {{_estado.tpNF == 0 ? T::entrada() : T::saida(), _estado.tpNF.value_or(1)}};
    FormKit::fill(_tpNF, tipos, _estado.tpNF);
}

void NfeForm::redesenharItens()
{
    limpar(_itensLista);
    for (int i = 0; i < _estado.itens.size(); ++i)
        _itensLista->insertWidget(i, _buildProdutoItem(i));
}

void NfeForm::redesenharVolumes()
{
    limpar(_volumesLista);
    _volumesBox->setVisible(!_estado.volumesFrete.isEmpty());
    for (int i = 0; i < _estado.volumesFrete.size(); ++i) {
        const auto &vol = _estado.volumesFrete.at(i);
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("volume"));
        auto *outer = new QVBoxLayout(row);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(divisor());
        auto *h = linha();
        auto *linhas = new QVBoxLayout;
        linhas->setSpacing(2);
        linhas->addWidget(titulo(T::volume() + QString::number(i + 1), 14));
        QStringList textos;
        if (vol.qVol)
            textos << T::linhaQuantidade() + QString::number(*vol.qVol);
        if (vol.esp)
            textos << T::linhaEspecie() + *vol.esp;
        if (vol.marca)
            textos << T::linhaMarca() + *vol.marca;
        if (vol.nVol)
            textos << T::linhaNumeracao() + *vol.nVol;
        if (vol.pesoL)
            textos << T::linhaPesoLiquido() + Money::formatShortest(*vol.pesoL) + T::kg();
        if (vol.pesoB)
            textos << T::linhaPesoBruto() + Money::formatShortest(*vol.pesoB) + T::kg();
        for (const auto &t : textos) {
            auto *l = new QLabel(t);
            l->setObjectName(QStringLiteral("linhaVolume"));
            linhas->addWidget(l);
        }
        h->addLayout(linhas, 1);
        auto *excluir = FormKit::iconButton(Icons::deletar(), T::excluirVolume(), QStringLiteral("excluirVolume"), nullptr);
        connect(excluir, &QToolButton::clicked, this, [this, i] { excluirVolume(i); });
        h->addWidget(excluir, 0, Qt::AlignTop);
        outer->addLayout(h);
        outer->addSpacing(8);
        _volumesLista->insertWidget(i, row);
    }
}

void NfeForm::redesenharTransporte()
{
    const bool semVagao = vagaoController->text().isEmpty();
    const bool semBalsa = balsaController->text().isEmpty();
    const bool semVeiculo =
        placaController->text().isEmpty() && anttController->text().isEmpty() && !_estado.idUfVeiculo;
    _blocoVeiculo->setVisible(semVagao && semBalsa);
    _campoVagao->setVisible(semBalsa && semVeiculo);
    _campoBalsa->setVisible(semVagao && semVeiculo);
}

void NfeForm::mostrarErro(const QString &mensagem) { launch(showErrorModal(this, mensagem)); }

// --- Branch and navigation ---------------------------------------------------------------

void NfeForm::escolherFilial(int idFilial)
{
    if (_estado.filialSelecionada) {
        mostrarErro(T::filialTravada());
        redesenhar();
        return;
    }
    for (const auto &f : _estado.filiais)
        if (f.idFilial == idFilial) {
            _estado.filialSelecionada = f;
            break;
        }
    if (_estado.filialSelecionada)
        launch(getFormasPagamentos());
    redesenhar();
}

void NfeForm::_alterarForms(const QString &aba, bool proxima)
{
    _estado.abaAtual = NfeRegras::abaVizinha(aba, proxima);
    redesenhar();
}

// --- Header tabs -------------------------------------------------------------------------

namespace {

// A day between 1 January 2000 and 1 January 3000; none when cancelled. OK waits for the
// user to pick a day.
QCoro::Task<std::optional<QDate>> escolherDia(QWidget *context, QString tituloDialogo)
{
    DatePickerOptions opcoes;
    opcoes.objectName = QStringLiteral("seletorData");
    opcoes.okAfterChoice = true;
    const auto dia = co_await showDatePicker(context, tituloDialogo, QDate(), QDate(2000, 1, 1), QDate(3000, 1, 1), opcoes);
    co_return dia;
}

QCoro::Task<std::optional<QTime>> escolherHora(QWidget *context, QString tituloDialogo)
{
    auto *dialog = new ModalDialog(context, true, tituloDialogo);
    dialog->setObjectName(QStringLiteral("seletorHora"));
    auto *relogio = new QTimeEdit(QTime::currentTime(), dialog->card());
    relogio->setObjectName(QStringLiteral("hora"));
    relogio->setDisplayFormat(QStringLiteral("HH:mm"));
    relogio->setAccessibleName(T::hora());
    dialog->contentLayout()->addWidget(relogio);
    auto escolhida = std::make_shared<std::optional<QTime>>();
    dialog->addAction(T::cancelar(), [dialog] { dialog->finish(ModalDialog::Dismissed); });
    dialog->addAction(T::ok(), [dialog, relogio, escolhida] {
        *escolhida = relogio->time();
        dialog->finish(QDialog::Accepted);
    });
    co_await ModalDialog::openAndWait(dialog);
    co_return *escolhida;
}

} // namespace

QCoro::Task<> NfeForm::escolherDhEmi()
{
    QPointer<NfeForm> self(this);
    const auto dia = co_await escolherDia(this, T::dataEmissao());
    if (!self || !dia)
        co_return;
    _estado.dhEmi = QDateTime(*dia, QTime(0, 0));
    redesenhar();
}

QCoro::Task<> NfeForm::escolherDhSaiEnt()
{
    QPointer<NfeForm> self(this);
    const auto dia = co_await escolherDia(this, T::dataEmissaoSaida());
    if (!self || !dia)
        co_return;
    const auto hora = co_await escolherHora(this, T::dataEmissaoSaida());
    if (!self || !hora)
        co_return;
    _estado.dhSaiEnt = QDateTime(*dia, QTime(hora->hour(), hora->minute()));
    redesenhar();
}

QCoro::Task<> NfeForm::escolherDestinatario()
{
    if (!_estado.itens.isEmpty()) {
        co_await showErrorModal(this, T::destinoTravado());
        co_return;
    }
    QPointer<NfeForm> self(this);
    std::function<void()> nada = [] {};
    const auto pessoa = co_await PessoasForm::show(this, _estado.destinatario, std::move(nada), true);
    // Closing the person form without a choice keeps the recipient already chosen.
    if (!self || !pessoa)
        co_return;
    definirDestinatario(*pessoa);
}

bool NfeForm::definirDestinatario(const Pessoas &pessoa)
{
    if (!_estado.itens.isEmpty())
        return false;
    _estado.destinatario = pessoa;
    redesenhar();
    return true;
}

void NfeForm::definirTransportadora(const Pessoas &pessoa)
{
    _estado.transportadora = pessoa;
    redesenhar();
}

QCoro::Task<> NfeForm::escolherTransportadora()
{
    QPointer<NfeForm> self(this);
    std::function<void()> nada = [] {};
    const auto pessoa = co_await PessoasForm::show(this, _estado.transportadora, std::move(nada), true);
    if (!self || !pessoa)
        co_return;
    definirTransportadora(*pessoa);
}

QCoro::Task<> NfeForm::adicionarVolume()
{
    const NfeRegras::EntradaVolume entrada{qVolController->text(), espController->text(),   marcaController->text(),
                                           nVolController->text(), pesoLController->text(), pesoBController->text()};
    auto resultado = NfeRegras::novoVolume(entrada);
    if (const auto *erro = std::get_if<QString>(&resultado)) {
        const QString mensagem = *erro;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    _estado.volumesFrete.append(std::get<VolumesNfeForm>(resultado));
    for (auto *f : {qVolController, espController, marcaController, nVolController, pesoLController, pesoBController})
        f->clear();
    redesenhar();
}

void NfeForm::excluirVolume(int index)
{
    if (index < 0 || index >= _estado.volumesFrete.size())
        return;
    _estado.volumesFrete.removeAt(index);
    redesenhar();
}

void NfeForm::submeterFrete()
{
    recalcularTotais();
    _estado.valorFrete = NfeRegras::lerFrete(freteController->text()).value_or(0.0);
    freteController->setText(_estado.valorFrete == 0.0 ? QString() : NfeRegras::numero(_estado.valorFrete));
    recalcularTotais();
}

void NfeForm::recalcularTotais()
{
    NfeRegras::recalcularTotais(_estado);
    redesenharPagamentos();
    redesenharTotais();
}

// --- Items -------------------------------------------------------------------------------

QCoro::Task<> NfeForm::selecionarProduto()
{
    QPointer<NfeForm> self(this);
    const auto produto = co_await showBuscarProdutoByEan(this);
    if (!self || !produto)
        co_return;
    definirProduto(*produto);
}

void NfeForm::definirProduto(const Produto &produto)
{
    _estado.produtoSelecionado = produto;
    produtoController->setText(produto.nomeProduto.value_or(T::nomeNaoEncontrado()));
    precoController->setText(NfeRegras::numero(NfeRegras::precoSugerido(produto, _estado.filialSelecionada)));
    quantidadeController->setText(QStringLiteral("1"));
    redesenhar();
}

QCoro::Task<> NfeForm::adicionarProduto()
{
    auto resultado = NfeRegras::novoItem(_estado, quantidadeController->text(), precoController->text());
    if (const auto *erro = std::get_if<QString>(&resultado)) {
        const QString mensagem = *erro;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    _estado.itens.append(std::get<ProdutosNfeForm>(resultado));
    _estado.produtoSelecionado.reset();
    produtoController->clear();
    quantidadeController->setText(QStringLiteral("1"));
    precoController->setText(NfeRegras::numero(0.0));
    recalcularTotais();
    redesenharItens();
    redesenhar();
}

QCoro::Task<> NfeForm::excluirProduto(int index)
{
    if (index < 0 || index >= _estado.itens.size())
        co_return;
    QPointer<NfeForm> self(this);
    const QString pergunta = T::perguntaExcluir(_estado.itens.at(index).nomeProduto);
    const bool confirmado = co_await askConfirm(this, pergunta);
    if (!self || !confirmado || index >= _estado.itens.size())
        co_return;
    _estado.itens.removeAt(index);
    recalcularTotais();
    redesenharItens();
    redesenhar();
}

QCoro::Task<> NfeForm::showFiscalModal(QWidget *context, int index)
{
    if (index < 0 || index >= _estado.itens.size())
        co_return;
    QPointer<NfeForm> self(this);
    // The dialog edits a copy: "Salvar" keeps it, "Cancelar" (or a click outside) drops it.
    auto copia = std::make_shared<ProdutosNfeForm>(_estado.itens.at(index));
    const Impostos &imp = _estado.impostos;

    auto *dialog = new ModalDialog(context, true, T::dadosFiscais());
    dialog->setObjectName(QStringLiteral("dadosFiscaisDialog"));
    auto *area = new QScrollArea(dialog->card());
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMinimumSize(520, 420);
    auto *corpo = new QWidget;
    corpo->setStyleSheet(folhaDeEstilo());
    auto *v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(10);
    area->setWidget(corpo);
    area->viewport()->setAutoFillBackground(false);
    corpo->setAutoFillBackground(false);
    dialog->contentLayout()->addWidget(area);

    auto taxaCampo = [&](const QString &rotulo, const char *nome, std::optional<double> ProdutosNfeForm::*campoItem) {
        auto *f = texto(QString::fromLatin1(nome));
        f->setText(taxa((*copia).*campoItem));
        QObject::connect(f, &QLineEdit::textChanged, dialog,
                         [copia, campoItem](const QString &t) { (*copia).*campoItem = Money::parseDecimal(t); });
        return campo(rotulo, f);
    };
    auto textoCampo = [&](const QString &rotulo, const char *nome, std::optional<QString> ProdutosNfeForm::*campoItem) {
        auto *f = texto(QString::fromLatin1(nome));
        f->setText(((*copia).*campoItem).value_or(QString()));
        QObject::connect(f, &QLineEdit::textChanged, dialog,
                         [copia, campoItem](const QString &t) { (*copia).*campoItem = t; });
        return campo(rotulo, f);
    };
    auto listaTexto = [&](const QString &rotulo, const char *nome, const Choices<QString> &opcoes,
                          std::optional<QString> ProdutosNfeForm::*campoItem) {
        auto *c = lista(QString::fromLatin1(nome));
        FormKit::fill(c, opcoes, (*copia).*campoItem);
        FormKit::onChosen<QString>(c, dialog, [copia, campoItem](const QString &valor) { (*copia).*campoItem = valor; });
        return campo(rotulo, c);
    };
    auto listaNumero = [&](const QString &rotulo, const char *nome, const Choices<int> &opcoes,
                           std::optional<int> ProdutosNfeForm::*campoItem, bool comNenhum) {
        auto *c = lista(QString::fromLatin1(nome));
        if (comNenhum)
            preencherComNenhum(c, opcoes, (*copia).*campoItem);
        else
            FormKit::fill(c, opcoes, (*copia).*campoItem);
        QObject::connect(c, &QComboBox::activated, dialog, [c, copia, campoItem, comNenhum](int i) {
            const auto valor = FormKit::valueAt<int>(c, i);
            if (valor || comNenhum)
                (*copia).*campoItem = valor;
        });
        return campo(rotulo, c);
    };

    Choices<QString> csts;
    for (const auto &r : imp.cbsCts)
        if (r.codigoCst)
            csts.append({r.descricaoCst.value_or(T::semDescricao()), *r.codigoCst});
    Choices<QString> classificacoes;
    for (const auto &r : imp.cbsClassTrib)
        if (r.codigoClassificacao)
            classificacoes.append({r.descricaoClassificacao.value_or(T::semDescricao()), *r.codigoClassificacao});
    Choices<QString> csosns;
    for (const auto &r : imp.csons)
        csosns.append({r.csosn, r.csosn});
    Choices<QString> unidades;
    for (const auto &u : _estado.undVendas)
        if (u.is_object() && u.contains("unidade") && u["unidade"].is_string()) {
            const QString und = QString::fromStdString(u["unidade"].get<std::string>());
            unidades.append({und, und});
        }

    v->addWidget(listaTexto(T::cstCbs(), "cbsCst", csts, &ProdutosNfeForm::cbsCst));
    v->addWidget(listaTexto(T::cbsClassificacao(), "cbsClassificacao", classificacoes, &ProdutosNfeForm::cbsClassificacao));
    v->addWidget(taxaCampo(T::aliquotaCbs(), "cbsAliquota", &ProdutosNfeForm::cbsAliquota));
    v->addWidget(taxaCampo(T::aliquotaIbsEstadual(), "ibsEstadualAliquota", &ProdutosNfeForm::ibsEstadualAliquota));
    v->addWidget(taxaCampo(T::aliquotaIbsMunicipal(), "ibsMunicipalAliquota", &ProdutosNfeForm::ibsMunicipalAliquota));
    v->addWidget(textoCampo(T::ncm(), "ncm", &ProdutosNfeForm::ncm));
    v->addWidget(lado({taxaCampo(T::icms(), "aliquotaIcms", &ProdutosNfeForm::aliquotaIcms),
                       taxaCampo(T::iva(), "aliquotaIva", &ProdutosNfeForm::aliquotaIva)}));
    v->addWidget(listaTexto(T::csosn(), "csosn", csosns, &ProdutosNfeForm::csosn));
    v->addWidget(listaNumero(T::origem(), "idOrigemIcms",
                             FormKit::choicesFrom(imp.impostosOrigemIcms, &ImpostoOrigemIcms::origem,
                                                  &ImpostoOrigemIcms::idOrigemIcms),
                             &ProdutosNfeForm::idOrigemIcms, false));
    v->addWidget(listaTexto(T::und(), "unidadeVenda", unidades, &ProdutosNfeForm::unidadeVenda));
    v->addWidget(lado({listaNumero(T::ipi(), "idIPI", FormKit::choicesFrom(imp.ipi, &Ipi::ipi, &Ipi::idIpi),
                                   &ProdutosNfeForm::idIPI, true),
                       taxaCampo(T::ipiPercentual(), "aliquotaIpi", &ProdutosNfeForm::aliquotaIpi)}));
    v->addWidget(textoCampo(T::enquadramentoIpi(), "cEnqIpi", &ProdutosNfeForm::cEnqIpi));
    v->addWidget(lado({listaNumero(T::pis(), "idPis", FormKit::choicesFrom(imp.pis, &Pis::pis, &Pis::idPis),
                                   &ProdutosNfeForm::idPis, true),
                       taxaCampo(T::pisPercentual(), "aliquotaPis", &ProdutosNfeForm::aliquotaPis)}));
    v->addWidget(lado({listaNumero(T::cofins(), "idCofins",
                                   FormKit::choicesFrom(imp.cofins, &Cofins::cofins, &Cofins::idCofins),
                                   &ProdutosNfeForm::idCofins, true),
                       taxaCampo(T::cofinsPercentual(), "aliquotaCofins", &ProdutosNfeForm::aliquotaCofins)}));
    v->addWidget(lado({taxaCampo(T::devolucaoPercentual(), "pDevol", &ProdutosNfeForm::pDevol),
                       taxaCampo(T::ipiDevolucao(), "vIPIDevol", &ProdutosNfeForm::vIPIDevol)}));
    v->addStretch(1);

    dialog->addAction(T::cancelar(), [dialog] { dialog->finish(ModalDialog::Dismissed); });
    dialog->addAction(T::salvar(), [dialog] { dialog->finish(QDialog::Accepted); });
    const int resultado = co_await ModalDialog::openAndWait(dialog);
    if (!self || resultado != QDialog::Accepted || index >= _estado.itens.size())
        co_return;
    _estado.itens[index] = *copia;
}

// --- Payments and totals -----------------------------------------------------------------

void NfeForm::redesenharPagamentos()
{
    Choices<int> formas;
    std::optional<int> atual = -1;
    for (int i = 0; i < _estado.formasPagamentosFilial.size(); ++i) {
        const auto &f = _estado.formasPagamentosFilial.at(i);
        formas.append({f.formaPagamento.value_or(QString()), i});
        if (_estado.formaPagamentoSelecionada
            && _estado.formaPagamentoSelecionada->idFormaPagamentoFilal == f.idFormaPagamentoFilal)
            atual = i;
    }
    formas.append({T::semPagamento(), -1});
    FormKit::fill(_formaPagamento, formas, atual);

    const bool comForma = _estado.formaPagamentoSelecionada.has_value();
    _entradaPagamento->setVisible(comForma);
    _linhaSemPagamento->setVisible(!comForma && _estado.pagamentos.isEmpty());
    const Centavos restante = Centavos::fromReaisOr(_estado.valorRestante);
    _restante->setVisible(restante > Centavos());
    _restante->setText(T::restanteAPagar() + restante.texto());

    limpar(_pagamentosLista);
    for (int i = 0; i < _estado.pagamentos.size(); ++i) {
        const auto &p = _estado.pagamentos.at(i);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("pagamento"));
        auto *h = linha(card);
        h->setContentsMargins(16, 10, 8, 10);
        auto *linhas = new QVBoxLayout;
        linhas->setSpacing(2);
        auto *nome = titulo(p.formaPagamento.value_or(T::semPagamento()), 14);
        nome->setObjectName(QStringLiteral("nomePagamento"));
        linhas->addWidget(nome);
        if (p.formaPagamento) {
            auto *valor = new QLabel(T::reais() + NfeRegras::dinheiro(p.valor));
            valor->setObjectName(QStringLiteral("valorPagamento"));
            linhas->addWidget(valor);
            if (p.dataPagamento) {
                auto *data = new QLabel(T::linhaDataPagamento() + NfeRegras::data(*p.dataPagamento));
                data->setObjectName(QStringLiteral("dataPagamento"));
                linhas->addWidget(data);
            }
        }
        h->addLayout(linhas, 1);
        auto *excluir = FormKit::iconButton(Icons::deletar(), T::excluirPagamento(), QStringLiteral("excluirPagamento"), nullptr);
        connect(excluir, &QToolButton::clicked, this, [this, i] { excluirPagamento(i); });
        h->addWidget(excluir, 0, Qt::AlignVCenter);
        _pagamentosLista->insertWidget(i, card);
        card->show(); // counted in the sheet's height at once
    }
    if (auto *sheet = qobject_cast<BottomSheet *>(window()))
        sheet->fitContent();
}

void NfeForm::redesenharTotais()
{
    _totalProdutos->setText(T::totalProdutos() + NfeRegras::dinheiro(_estado.totalProdutos));
    _totalFrete->setText(T::totalDoFrete() + NfeRegras::dinheiro(_estado.valorFrete));
    _totalNota->setText(T::totalNota() + NfeRegras::dinheiro(_estado.totalNota));
}

void NfeForm::escolherFormaPagamento(const std::optional<FormasPagamentos> &forma)
{
    _estado.formaPagamentoSelecionada = forma;
    if (forma) {
        // What the note still lacks is offered; the add accepts it as it stands.
        valorPagamentoController->setText(NfeRegras::dinheiro(_estado.valorRestante));
        _estado.dataPagamentoSelecionada = QDateTime::currentDateTime();
        dataPagamentoController->setText(NfeRegras::data(*_estado.dataPagamentoSelecionada));
    }
    redesenharPagamentos();
}

QCoro::Task<> NfeForm::escolherDataPagamento()
{
    QPointer<NfeForm> self(this);
    const auto dia = co_await escolherDia(this, T::dataPagamento());
    if (!self || !dia)
        co_return;
    _estado.dataPagamentoSelecionada = QDateTime(*dia, QTime(0, 0));
    dataPagamentoController->setText(NfeRegras::data(*_estado.dataPagamentoSelecionada));
}

namespace {
void limparEntradaPagamento(NfeFormState &estado, QLineEdit *valor, QLineEdit *data)
{
    estado.formaPagamentoSelecionada.reset();
    estado.dataPagamentoSelecionada.reset();
    valor->clear();
    data->clear();
}
} // namespace

QCoro::Task<> NfeForm::adicionarPagamento()
{
    QString erro;
    try {
        auto resultado = NfeRegras::novoPagamento(_estado, valorPagamentoController->text());
        if (const auto *recusa = std::get_if<QString>(&resultado)) {
            erro = *recusa;
        } else {
            _estado.pagamentos.append(std::get<FormaPagamentoNfeForm>(resultado));
            limparEntradaPagamento(_estado, valorPagamentoController, dataPagamentoController);
            recalcularTotais();
        }
    } catch (const std::exception &e) {
        erro = T::erroAdicionarPagamento() + errorText(e);
    }
    if (!erro.isEmpty())
        co_await showErrorModal(this, erro);
}

void NfeForm::adicionarSemPagamento()
{
    if (!_estado.pagamentos.isEmpty())
        return;
    _estado.pagamentos.append(NfeRegras::semPagamento(_estado));
    limparEntradaPagamento(_estado, valorPagamentoController, dataPagamentoController);
    recalcularTotais();
}

void NfeForm::excluirPagamento(int index)
{
    if (index < 0 || index >= _estado.pagamentos.size())
        return;
    _estado.pagamentos.removeAt(index);
    recalcularTotais();
}

void NfeForm::submeterTotal(QLineEdit *campoTotal, double NfeFormState::*valor)
{
    _estado.*valor = NfeRegras::lerValor(campoTotal->text());
    recalcularTotais();
}

void NfeForm::totalizar()
{
    _estado.valorDesconto = NfeRegras::lerValor(descontoController->text());
    _estado.valorFrete = NfeRegras::lerFrete(freteController->text()).value_or(0.0);
    _estado.valorSeguro = NfeRegras::lerValor(seguroController->text());
    _estado.valorOutros = NfeRegras::lerValor(outrosController->text());
    recalcularTotais();
}

// --- Registration ------------------------------------------------------------------------

NfeRegras::TextosNota NfeForm::textosNota() const
{
    return {natOpController->text(),   infCplController->toPlainText(), placaController->text(),
            anttController->text(),    vagaoController->text(),         balsaController->text()};
}

QCoro::Task<> NfeForm::registrarNFe(bool emiteNFe)
{
    if (_registrando || _registrada)
        co_return;
    QPointer<NfeForm> self(this);
    const auto textos = textosNota();
    if (const auto falha = NfeRegras::primeiraFalha(_estado, textos)) {
        const QString mensagem = *falha;
        co_await showErrorModal(this, mensagem);
        co_return;
    }
    NfeRegras::limparPartes(_estado);
    // A freight that cannot be read is refused here rather than sent as some other amount.
    const auto frete = NfeRegras::lerFrete(freteController->text());
    if (!frete) {
        co_await showErrorModal(this, T::freteInvalido());
        co_return;
    }
    _estado.valorFrete = *frete;
    NfeRegras::distribuirValores(_estado);
    recalcularTotais();
    if (!NfeRegras::pagamentosConferem(_estado)) {
        co_await showErrorModal(this, T::pagamentosDiferentes());
        co_return;
    }

    _registrando = true;
    FormSave::Request pedido(FormSave::Method::post, NfeRegras::caminhoRegistro(_estado),
                             NfeRegras::corpoNFe(_estado, textos, emiteNFe), T::erroRegistrar());
    pedido.appendFailure = true;
    const auto salvo = co_await FormSave::save(this, std::move(pedido));
    if (!self)
        co_return;
    _registrando = false;
    if (!salvo)
        co_return; // the failure was shown; everything typed stays for another try
    // Registered: the note is not posted again from this sheet, which closes with the dialog.
    _registrada = true;
    _transmitir->setEnabled(false);
    _continuar->setEnabled(false);
    Callback fechar = [self] {
        if (self)
            Q_EMIT self->fecharSolicitado();
    };
    showSuccessModal(this, T::registrada(), std::move(fechar));
}

void NfeForm::setNfe(const NFe &nota)
{
    NfeRegras::carregarNota(_estado, nota);
    if (_estado.filialSelecionada)
        launch(getFormasPagamentos());
    natOpController->setText(nota.natOp);
    infCplController->setPlainText(nota.infCpl.value_or(QString()));
    anttController->setText(nota.codAnttveiculoFrete.value_or(QString()));
    placaController->setText(nota.placaVeiculoFrete.value_or(QString()));
    vagaoController->setText(nota.vagaoFrete.value_or(QString()));
    balsaController->setText(nota.balsaFrete.value_or(QString()));
    descontoController->setText(NfeRegras::dinheiro(_estado.valorDesconto));
    outrosController->setText(NfeRegras::dinheiro(_estado.valorOutros));
    freteController->setText(NfeRegras::dinheiro(_estado.valorFrete));
    seguroController->setText(NfeRegras::dinheiro(_estado.valorSeguro));
    _estado.idUfVeiculo = NfeRegras::idUf(_estado, nota.siglaUfVeiculoFrete);
    launch(ufDaNota(nota.siglaUfVeiculoFrete));
    redesenharItens();
    redesenhar();
}

QCoro::Task<> NfeForm::ufDaNota(std::optional<QString> sigla)
{
    QPointer<NfeForm> self(this);
    bool falhou = false;
    try {
        co_await getUfs(); // shows its own failure; the UFs loaded before then stay
        if (!self)
            co_return;
        _estado.idUfVeiculo = NfeRegras::idUf(_estado, sigla);
        redesenhar();
    } catch (const std::exception &e) {
        qDebug() << "ufDaNota:" << e.what();
        falhou = true;
    }
    if (falhou && self)
        co_await showErrorModal(this, T::erroUfsNota());
}
