#include "pages/erp/mdfe_list.h"

#include "core/app_error.h"
#include "core/money.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/encerrar_mdfe_modal.h"
#include "pages/erp/mdfe_form.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/save_failure.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFalhaArquivo = QStringLiteral("Erro ao baixar a MdFe: ");

MdfeList::AbrirMdfeForm &abrirMdfeForm()
{
    static MdfeList::AbrirMdfeForm abrir = &MdfeForm::show;
    return abrir;
}

MdfeList::AbrirEncerrar &abrirEncerrar()
{
    static MdfeList::AbrirEncerrar abrir = &showEncerrarMDFeModal;
    return abrir;
}

QString numeroDe(const Mdfe &m) { return m.numeroMdFe ? QString::number(*m.numeroMdFe) : QString(); }

} // namespace

void MdfeList::setAbrirMdfeForm(AbrirMdfeForm abrir)
{
    abrirMdfeForm() = abrir ? std::move(abrir) : AbrirMdfeForm(&MdfeForm::show);
}

void MdfeList::setAbrirEncerrar(AbrirEncerrar abrir)
{
    abrirEncerrar() = abrir ? std::move(abrir) : AbrirEncerrar(&showEncerrarMDFeModal);
}

MdfeList::MdfeList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MdfeList"));
    setStyleSheet(QStringLiteral("QLineEdit, QDateEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }"
                                 " QFrame#cartaoMdfe { border: 1px solid #CAC4D0; border-radius: 12px; background: palette(base); }"
                                 " QFrame#cartaoMdfe QLabel { font-size: 12px; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _filtros = new FilterBar(this);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    // Bare days: the server takes the whole of each day.
    _filtros->addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "dataEmissaoDe", "dataEmissaoAte",
                         QStringLiteral("yyyy-MM-dd"));
    _filtros->novaLinha();
    // The number and the key go into the query by hand: after the dates, the key first.
    _numero = _filtros->addTexto(QStringLiteral("Nº Mdfe"), nullptr);
    _numero->setObjectName(QStringLiteral("filtroNumero"));
    _chave = _filtros->addTexto(QStringLiteral("Chave"), nullptr);
    _chave->setObjectName(QStringLiteral("filtroChave"));
    auto *nova = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), QStringLiteral("Nova MDF-e"), QStringLiteral("novaMdfe")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    root->addWidget(_filtros);
    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.2 times as wide as high.
    PagedCardList::Grade grade{300, 400, 1.2, 1.2, 12, 0};
    PagedCards<Mdfe>::Buscar buscar = [this](int pagina) { return getMdfe(pagina); };
    PagedCards<Mdfe>::Criar criar = [this](const Mdfe &m, QWidget *pai) { return criarCartao(m, pai); };
    _lista = new PagedCards<Mdfe>(PagedCardList::Modo::Rolagem, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeMdfe"));
    // The server marks no last page: every scroll to the end asks for the next one.
    _lista->setPararNaPaginaVazia(false);
    _lista->setTextoVazio(QStringLiteral("Nenhuma MDF-e encontrada"));
    root->addWidget(_lista, 1);

    connect(_filtros, &FilterBar::buscar, this, &MdfeList::_refreshSearch);
    connect(nova, &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });

    _loadMore();
}

QList<MdfeList::Acao> MdfeList::acoesDoStatus(const std::optional<QString> &statusFinal)
{
    if (!statusFinal)
        return {Acao::editar};
    if (*statusFinal == QStringLiteral("Autorizado"))
        return {Acao::baixarPdf, Acao::encerrar, Acao::cancelar};
    if (*statusFinal == QStringLiteral("Encerrado"))
        return {Acao::baixarPdfEncerramento};
    if (*statusFinal == QStringLiteral("Cancelado"))
        return {Acao::baixarPdfCancelamento};
    return {};
}

void MdfeList::_refreshSearch() { _lista->recomecar(); }

void MdfeList::_loadMore() { _lista->carregarMais(); }

QString MdfeList::caminhoDaPagina(int pagina) const
{
    ApiQuery consulta(QStringLiteral("Fiscal/MDFe"));
    consulta.add("pagina", pagina).add("unico", false);
    _filtros->preencher(consulta); // "idFiliaisIN" when a branch is ticked, then both days
    const QString chave = _chave->text();
    if (!chave.isEmpty())
        consulta.add("chaveNFCe", chave); // the key filter's name on the server
    const QString numero = _numero->text();
    if (!numero.isEmpty())
        consulta.add("numero", numero);
    return consulta.toString();
}

QCoro::Task<QList<Mdfe>> MdfeList::getMdfe(int pagina)
{
    const QString path = caminhoDaPagina(pagina);
    // Manifests carry their PDFs in base64: a page is read into records off the interface thread.
    const auto ler = [](const JsonRead::Value &reply) {
        if (reply.isNull())
            return QList<Mdfe>();
        return JsonRead::readList<Mdfe>(reply, "mdfes", &Mdfe::fromJson);
    };
    auto lista = co_await HttpService().get(path, ler);
    co_return lista;
}

QWidget *MdfeList::criarCartao(const Mdfe &m, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoMdfe"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 8, 8, 4);
    l->setSpacing(2);
    auto linha = [&](const QString &nome, const QString &texto, bool negrito) {
        l->addWidget(FormKit::plainLabel(texto, cartao,
                                         {.objectName = nome, .bold = negrito, .wordWrap = true, .wrapAnywhere = true}));
    };
    const QString naoEncontrado = QStringLiteral("Não encontrado");
    linha(QStringLiteral("numero"), QStringLiteral("Nº: ") + (m.numeroMdFe ? numeroDe(m) : naoEncontrado), true);
    linha(QStringLiteral("numeroLocal"),
          QStringLiteral("Nº Local: ") + (m.idMdfeNuvemFiscal ? QString::number(*m.idMdfeNuvemFiscal) : naoEncontrado), true);
    linha(QStringLiteral("status"), QStringLiteral("Status: ") + m.statusFinal.value_or(QStringLiteral("Não Emitida")), false);
    linha(QStringLiteral("chave"), QStringLiteral("Chave: ") + m.chave.value_or(QStringLiteral("Chave não encontrado")), false);
    linha(QStringLiteral("dataEmissao"),
          QStringLiteral("Data Emissão: ") +
              (m.dataEmissao ? m.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada")),
          false);
    linha(QStringLiteral("total"),
          QStringLiteral("Total: R$ ") + (m.totVCarga ? Money::formatDecimal(*m.totVCarga) : QStringLiteral("Valor não encontrado")),
          false);
    l->addStretch(1);

    auto *botoes = new QHBoxLayout();
    botoes->setSpacing(2);
    botoes->addStretch(1);
    for (const Acao acao : acoesDoStatus(m.statusFinal)) {
        QToolButton *b = nullptr;
        std::function<QCoro::Task<>()> tarefa;
        switch (acao) {
        case Acao::baixarPdf:
            b = FormKit::cardButton(Icons::baixar(), QStringLiteral("Baixar PDF da MDF-e"), QStringLiteral("baixarPdf"), cartao);
            break;
        case Acao::baixarPdfEncerramento:
            b = FormKit::cardButton(Icons::baixar(), QStringLiteral("Baixar PDF do encerramento"), QStringLiteral("baixarPdf"), cartao);
            break;
        case Acao::baixarPdfCancelamento:
            b = FormKit::cardButton(Icons::baixar(), QStringLiteral("Baixar PDF do cancelamento"), QStringLiteral("baixarPdf"), cartao);
            break;
        case Acao::encerrar:
            b = FormKit::cardButton(Icons::icon(Icons::logout, QColor(0x49, 0x45, 0x4f)), QStringLiteral("Encerrar MDF-e"),
                                    QStringLiteral("encerrar"), cartao);
            tarefa = [this, m] { return encerrar(m); };
            break;
        case Acao::cancelar:
            b = FormKit::cardButton(Icons::cancelar(), QStringLiteral("Cancelar MDF-e"), QStringLiteral("cancelar"), cartao);
            tarefa = [this, m] { return cancelar(m); };
            break;
        case Acao::editar:
            b = FormKit::cardButton(Icons::editar(), QStringLiteral("Continuar MDF-e"), QStringLiteral("editar"), cartao);
            tarefa = [this, m] { return abrirForm(m); };
            break;
        }
        if (!tarefa)
            tarefa = [this, m, acao] { return baixarPdf(m, acao); };
        botoes->addWidget(b);
        connect(b, &QToolButton::clicked, this, [tarefa] { launch(tarefa()); });
    }
    l->addLayout(botoes);
    return cartao;
}

QCoro::Task<> MdfeList::baixarPdf(Mdfe m, Acao acao)
{
    QPointer<MdfeList> self(this);
    std::optional<QString> pdf;
    QString nome;
    switch (acao) {
    case Acao::baixarPdfEncerramento:
        pdf = m.base64pdfEnceramento;
        nome = QStringLiteral("MdFe_enceramento_");
        break;
    case Acao::baixarPdfCancelamento:
        pdf = m.base64pdfCancelamento;
        nome = QStringLiteral("MdFe_cancelamento_");
        break;
    default:
        pdf = m.base64PdfDanfe;
        nome = QStringLiteral("MdFe_");
        break;
    }
    if (!pdf || pdf->isEmpty()) {
        co_await showErrorModal(this, QStringLiteral("Pdf da nota não encontrado!"));
        co_return;
    }
    try {
        co_await FileOutput::saveBase64As(this, nome + numeroDe(m), QStringLiteral(".pdf"), *pdf);
    } catch (const std::exception &e) {
        showSaveFailure(self, kFalhaArquivo, e);
    }
}

QCoro::Task<> MdfeList::cancelar(Mdfe m)
{
    QPointer<MdfeList> self(this);
    CancelamentoFiscal passos{
        QStringLiteral("Deseja realmente cancelar a MdFe ?"), QStringLiteral("Motivo do cancelamento da MDFe:"),
        QStringLiteral("Erro ao cancelar MDFe"), QStringLiteral("MDFe cancelada com sucesso!"),
        QStringLiteral("Erro ao cancelar MDFe: "), [m](const QString &motivo) {
            return ApiQuery(QStringLiteral("Fiscal/MDFe"))
                .add("idFilial", m.idFilial)
                .add("uuid", m.uuidMdfe)
                .add("justificativa", motivo)
                .toString();
        }};
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos));
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> MdfeList::encerrar(Mdfe m)
{
    QPointer<MdfeList> self(this);
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente encerar a MdFe ?"));
    if (!self || !confirmado)
        co_return;
    const AbrirEncerrar abrir = abrirEncerrar();
    co_await abrir(this, m.idFilial, m.uuidMdfe.value_or(QString()));
    if (self)
        _refreshSearch();
}

QCoro::Task<> MdfeList::abrirForm(std::optional<Mdfe> m)
{
    QPointer<MdfeList> self(this);
    const AbrirMdfeForm abrir = abrirMdfeForm(); // a copy: the call outlives nothing it needs
    co_await abrir(this, std::move(m));
    if (self)
        _refreshSearch();
}
