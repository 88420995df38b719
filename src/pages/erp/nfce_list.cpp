#include "pages/erp/nfce_list.h"

#include "core/app_error.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/nfce_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kFalhaCancelar = QStringLiteral("Erro ao cancelar NFCe");

NfceList::AbrirNfceForm &abrirNfceForm()
{
    static NfceList::AbrirNfceForm abrir = &NFCeForm::show;
    return abrir;
}

QString numeroDe(const NFCe &nfce) { return nfce.numeroNfce ? QString::number(*nfce.numeroNfce) : QString(); }

QString valorTexto(std::optional<double> valor)
{
    const auto c = valor ? Centavos::fromReais(*valor) : std::optional<Centavos>(Centavos());
    return c ? c->texto() : QString::number(*valor, 'f', 2);
}

} // namespace

void NfceList::setAbrirNfceForm(AbrirNfceForm abrir) { abrirNfceForm() = abrir ? std::move(abrir) : AbrirNfceForm(&NFCeForm::show); }

NfceList::NfceList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NfceList"));
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;
    setStyleSheet(QStringLiteral("QLineEdit, QDateEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }"
                                 " QFrame#cartaoNfce { border: 1px solid #CAC4D0; border-radius: 12px; background: palette(base); }"
                                 " QFrame#cartaoNfce QLabel { font-size: 12px; }"));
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
    _numero = _filtros->addTexto(QStringLiteral("Nº NFCe"), nullptr);
    _numero->setObjectName(QStringLiteral("filtroNumero"));
    _chave = _filtros->addTexto(QStringLiteral("Chave"), nullptr);
    _chave->setObjectName(QStringLiteral("filtroChave"));
    auto *nova = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), QStringLiteral("Nova NFC-e"), QStringLiteral("novaNfce")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    root->addWidget(_filtros);

    _total = new QLabel(this);
    _total->setObjectName(QStringLiteral("totalNfce"));
    _total->setTextFormat(Qt::PlainText);
    QFont negrito = _total->font();
    negrito.setBold(true);
    _total->setFont(negrito);
    _total->setContentsMargins(16, 4, 16, 4);
    _total->hide();
    root->addWidget(_total);

    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    // Cells at most 400 px wide (500 in a window narrower than 600 px), 1.2 times as wide as high.
    PagedCardList::Grade grade{400, 500, 1.2, 1.2, 12, 0};
    PagedCards<NFCe>::Buscar buscar = [this](int pagina) { return getNfce(pagina); };
    PagedCards<NFCe>::Criar criar = [this](const NFCe &nfce, QWidget *pai) { return criarCartao(nfce, pai); };
    _lista = new PagedCards<NFCe>(PagedCardList::Modo::Rolagem, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeNfce"));
    _lista->setPedirAoRolar(false);
    _lista->setTextoVazio(QStringLiteral("Nenhuma NFC-e encontrada"));
    root->addWidget(_lista, 1);

    connect(_lista, &PagedCardList::mudou, this, &NfceList::atualizarTotal);
    connect(_filtros, &FilterBar::buscar, this, &NfceList::_refreshSearch);
    connect(nova, &QAbstractButton::clicked, this, [this] { launch(abrirForm()); });

    _loadMore();
}

void NfceList::_refreshSearch() { _lista->recomecar(); }

void NfceList::_loadMore() { _lista->carregarMais(); }

QString NfceList::caminhoDaPagina(int pagina) const
{
    ApiQuery consulta(QStringLiteral("Fiscal/NFCe"));
    consulta.add("pagina", pagina).add("unico", false).add("numeroPorPagina", qint64(999999999));
    _filtros->preencher(consulta); // "idFiliaisIN" when a branch is ticked, then both days
    const QString chave = _chave->text();
    if (!chave.isEmpty())
        consulta.add("chaveNFCe", chave);
    const QString numero = _numero->text();
    if (!numero.isEmpty())
        consulta.add("numero", numero);
    return consulta.toString();
}

QCoro::Task<QList<NFCe>> NfceList::getNfce(int pagina)
{
    const QString path = caminhoDaPagina(pagina);
    // The whole search comes as one page, PDFs included: it is read off the interface thread.
    const auto ler = [](const JsonRead::Value &reply) {
        if (!reply.isArray())
            throw AppError(QStringLiteral("A lista de NFC-e recebida não é uma lista"));
        QList<NFCe> lista;
        for (const JsonRead::Value item : reply)
            lista.append(NFCe::fromJson(item));
        return lista;
    };
    auto lista = co_await HttpService().get(path, ler);
    co_return lista;
}

Centavos NfceList::totalDe(const QList<NFCe> &nfces)
{
    Centavos total;
    for (const auto &n : nfces)
        if (n.valorTotalNota)
            total += Centavos::fromReaisOr(*n.valorTotalNota);
    return total;
}

void NfceList::atualizarTotal()
{
    const auto &lista = nfces();
    _total->setVisible(!lista.isEmpty());
    _total->setText(QStringLiteral("Total: ") + totalDe(lista).texto());
}

QWidget *NfceList::criarCartao(const NFCe &nfce, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoNfce"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 8, 8, 8);
    l->setSpacing(2);
    auto linha = [&](const QString &nome, const QString &texto, bool negrito) {
        return FormKit::plainLabel(texto, cartao, {.objectName = nome, .bold = negrito, .wordWrap = true});
    };

    auto *topo = new QHBoxLayout();
    topo->addWidget(linha(QStringLiteral("numero"), QStringLiteral("Nº: ") + numeroDe(nfce), true), 1);
    if (nfce.statusFinal && *nfce.statusFinal == QStringLiteral("Autorizado")) {
        auto *compartilharBotao = FormKit::cardButton(Icons::compartilhar(), QStringLiteral("Compartilhar NFC-e"),
                                                QStringLiteral("compartilhar"), cartao);
        auto *cancelarBotao =
            FormKit::cardButton(Icons::cancelar(), QStringLiteral("Cancelar NFC-e"), QStringLiteral("cancelar"), cartao);
        topo->addWidget(compartilharBotao);
        topo->addWidget(cancelarBotao);
        connect(compartilharBotao, &QToolButton::clicked, this, [this, nfce] { launch(compartilhar(nfce)); });
        connect(cancelarBotao, &QToolButton::clicked, this, [this, nfce] { launch(cancelar(nfce)); });
    }
    l->addLayout(topo);
    l->addWidget(linha(QStringLiteral("status"), QStringLiteral("Status: ") + nfce.statusFinal.value_or(QString()), false));
    l->addWidget(linha(QStringLiteral("chave"), QStringLiteral("Chave: ") + nfce.chave.value_or(QStringLiteral("Chave não encontrado")),
                       false));
    l->addWidget(linha(QStringLiteral("dataEmissao"),
                       QStringLiteral("Data Emissão: ") + (nfce.dataEmissao ? nfce.dataEmissao->toString(QStringLiteral("dd/MM/yyyy"))
                                                                            : QStringLiteral("Data nao encontrada")),
                       false));
    l->addWidget(linha(QStringLiteral("total"), QStringLiteral("Total: R$ ") + valorTexto(nfce.valorTotalNota), false));
    l->addStretch(1);
    return cartao;
}

QCoro::Task<> NfceList::compartilhar(NFCe nfce)
{
    if (!nfce.pdfbase64 || nfce.pdfbase64->isEmpty()) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Pdf da nota não encontrado!"), std::move(nada));
        co_return;
    }
    const QString n = numeroDe(nfce);
    const QString k = nfce.numeroCupom ? QStringLiteral(" - Cupom Nº ") + QString::number(*nfce.numeroCupom) : QString();
    // A receipt of a branch the employee no longer has ends its message without a legal name.
    QString razaoSocial;
    for (const auto &f : _filiais)
        if (f.idFilial == nfce.idFilial) {
            razaoSocial = f.razaoSocial.value_or(QString());
            break;
        }
    // Every argument a named local: g++ 12 mishandles temporaries inside a co_await call.
    QString titulo = QStringLiteral("Cupom Fiscal Nº ") + n;
    QString corpoEmail = QStringLiteral("Segue Cupom Fiscal ") + n + QStringLiteral(" ") + k;
    QString mensagemWpp = corpoEmail + QStringLiteral(" - ") + razaoSocial;
    QString arquivo = QStringLiteral("NFCe_") + n + QStringLiteral(".pdf");
    QString tituloCompartilhar = titulo + QStringLiteral(" ") + k;
    QString assunto = tituloCompartilhar;
    std::optional<QString> numCupom = nfce.numeroNfce ? n : QStringLiteral("0");
    std::optional<QString> mensagem = QString();
    QString pdf = *nfce.pdfbase64;
    Callback nada = [] {};
    co_await showModalTicketNFCe(this, std::move(titulo), std::move(mensagem), std::move(pdf), std::nullopt, std::nullopt,
                                 std::move(nada), std::move(corpoEmail), std::move(mensagemWpp), std::move(arquivo),
                                 std::move(tituloCompartilhar), std::move(assunto), std::move(numCupom));
}

QCoro::Task<> NfceList::cancelar(NFCe nfce)
{
    QPointer<NfceList> self(this);
    CancelamentoFiscal passos{
        QStringLiteral("Deseja realmente cancelar a NFCe ?"), QStringLiteral("Motivo do cancelamento da NFCe:"),
        kFalhaCancelar, QStringLiteral("NFCe cancelada com sucesso!"), QStringLiteral("Erro ao cancelar NFCe: "),
        [nfce](const QString &motivo) {
            return ApiQuery(QStringLiteral("Fiscal/NFCe"))
                .add("idFilial", nfce.idFilial)
                .add("uuid", nfce.uuidNfce)
                .add("motivoCancelamento", motivo)
                .toString();
        }};
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos));
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> NfceList::abrirForm()
{
    QPointer<NfceList> self(this);
    const AbrirNfceForm abrir = abrirNfceForm();
    co_await abrir(this);
    if (self)
        _refreshSearch();
}
