#include "pages/erp/nfse_list.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/cancelar_nfse_motivo.h"
#include "pages/erp/nfse_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/save_failure.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

NfseList::AbrirNfseForm &abrirNfseForm()
{
    static NfseList::AbrirNfseForm abrir = &NFSeForm::show;
    return abrir;
}

bool semTexto(const std::optional<QString> &t) { return !t || t->isEmpty(); }

QString numeroTexto(const std::optional<qint64> &n, const QString &ausente) { return n ? QString::number(*n) : ausente; }

} // namespace

void NfseList::setAbrirNfseForm(AbrirNfseForm abrir)
{
    abrirNfseForm() = abrir ? std::move(abrir) : AbrirNfseForm(&NFSeForm::show);
}

bool NfseList::statusRecusado(const std::optional<QString> &statusFinal)
{
    return !statusFinal || *statusFinal == QStringLiteral("Negado") || *statusFinal == QStringLiteral("Erro");
}

QList<NfseList::Acao> NfseList::acoesDaNota(const NFSe &nota)
{
    if (statusRecusado(nota.statusFinal))
        return nota.emitido == true ? QList<Acao>{} : QList<Acao>{Acao::editar};
    if (*nota.statusFinal != QStringLiteral("Autorizado"))
        return {};
    QList<Acao> acoes{Acao::baixarXml, Acao::compartilhar};
    // A cancellation names the note by its branch and uuid: without them none is offered
    // (the request would carry no note).
    if (nota.idFilial && !semTexto(nota.uuid))
        acoes.append(Acao::cancelar);
    return acoes;
}

NfseList::NfseList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NfseList"));
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;
    setStyleSheet(QStringLiteral("QLineEdit, QDateEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }"
                                 " QFrame#cartaoNfse { border: 1px solid #CAC4D0; border-radius: 12px; background: palette(base); }"
                                 " QFrame#cartaoNfse QLabel { font-size: 12px; }"
                                 " QLabel#numero { font-weight: 600; font-size: 13px; }"
                                 " QLabel#statusVermelho, QPushButton#verMensagem { color: #C62828; font-weight: 600; }"
                                 " QLabel#statusVerde { color: #2E7D32; font-weight: 600; }"
                                 " QPushButton#verMensagem { border: none; background: transparent; padding: 0 2px; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _filtros = new FilterBar(this);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    _filtros->addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "dataEmissaoDe", "dataEmissaoAte");
    _numero = _filtros->addTexto(QStringLiteral("Nº NFSe"), nullptr);
    _numero->setObjectName(QStringLiteral("filtroNumero"));
    auto *nova = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), QStringLiteral("Nova NFS-e"), QStringLiteral("novaNfse")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    root->addWidget(_filtros);
    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    // Cells at most 450 px wide (550 in a window narrower than 600 px), 1.4 times as wide as high.
    PagedCardList::Grade grade{450, 550, 1.4, 1.4, 12, 0};
    PagedCards<NFSe>::Buscar buscar = [this](int pagina) { return getNfse(pagina); };
    PagedCards<NFSe>::Criar criar = [this](const NFSe &nota, QWidget *pai) { return criarCartao(nota, pai); };
    _lista = new PagedCards<NFSe>(PagedCardList::Modo::Rolagem, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeNfse"));
    _lista->setTextoVazio(QStringLiteral("Nenhuma NFS-e encontrada"));
    // A failed page keeps the cards shown and tells its fixed text.
    _lista->setAoFalhar([this](std::exception_ptr falha) {
        qDebug().noquote() << QStringLiteral("Erro ao buscar as NFSe: ") + PagedCardList::textoDaFalha(falha);
        launch(mostrarFalhaBusca());
    });
    root->addWidget(_lista, 1);

    connect(_filtros, &FilterBar::buscar, this, &NfseList::_refreshSearch);
    connect(nova, &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });

    _loadMore();
}

QCoro::Task<> NfseList::mostrarFalhaBusca()
{
    Callback nada = [] {};
    co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar buscar as NFSe"), std::move(nada));
}

void NfseList::_refreshSearch() { _lista->recomecar(); }

void NfseList::_loadMore() { _lista->carregarMais(); }

QString NfseList::caminhoDaPagina(int pagina) const
{
    ApiQuery consulta(QStringLiteral("Fiscal/NFSe"));
    consulta.add("pagina", pagina).add("unico", false).add("numeroPorPagina", 99999);
    _filtros->preencher(consulta); // "idFiliaisIN" when a branch is ticked, then both date bounds
    const QString numero = _numero->text();
    if (!numero.isEmpty())
        consulta.add("numero", numero);
    return consulta.toString();
}

QCoro::Task<QList<NFSe>> NfseList::getNfse(int pagina)
{
    const QString path = caminhoDaPagina(pagina);
    // Notes carry their PDFs and XMLs: a page is read into records off the interface thread.
    const auto ler = [](const JsonRead::Value &reply) { return JsonRead::readList<NFSe>(reply, "nfses", &NFSe::fromJson); };
    auto notas = co_await HttpService().get(path, ler);
    co_return notas;
}

QWidget *NfseList::criarCartao(const NFSe &nota, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoNfse"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 8, 8, 4);
    l->setSpacing(2);
    auto linha = [&](const QString &nome, const QString &texto) {
        auto *label = FormKit::plainLabel(texto, cartao, {nome, false, true});
        l->addWidget(label);
        return label;
    };
    linha(QStringLiteral("numero"), QStringLiteral("Nº NFS-e: ") + numeroTexto(nota.numNota, QStringLiteral("Numero não encontrado")));
    if (nota.numeroOs)
        linha(QStringLiteral("numeroOs"), QStringLiteral("Nº OS: ") + QString::number(*nota.numeroOs));

    const bool recusado = statusRecusado(nota.statusFinal);
    auto *status = new QHBoxLayout();
    status->setSpacing(6);
    status->addWidget(FormKit::plainLabel(nota.statusFinal.value_or(QStringLiteral("Status não encontrado")), cartao,
                                          {recusado ? QStringLiteral("statusVermelho") : QStringLiteral("statusVerde"), true}));
    if (recusado) {
        auto *ver = new QPushButton(Icons::informacao(QColor(0xC6, 0x28, 0x28)), QStringLiteral("Ver menssagem"), cartao);
        ver->setObjectName(QStringLiteral("verMensagem"));
        ver->setAutoDefault(false);
        ver->setCursor(Qt::PointingHandCursor);
        connect(ver, &QPushButton::clicked, this, [this, nota] { launch(verMensagem(nota)); });
        status->addWidget(ver);
    }
    status->addStretch(1);
    l->addLayout(status);

    linha(QStringLiteral("dataEmissao"),
          QStringLiteral("Data Emissão: ") +
              (nota.dataEmissao ? nota.dataEmissao->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada")));
    const auto total = nota.valorTotal ? Centavos::fromReais(*nota.valorTotal) : std::optional<Centavos>(Centavos());
    linha(QStringLiteral("total"), QStringLiteral("Total: R$ ") + (total ? total->texto() : QStringLiteral("0,00")));
    linha(QStringLiteral("docCliente"), QStringLiteral("Doc client: ") + nota.documentoClienteTomador.value_or(QStringLiteral("Doc nao encontrado")));
    linha(QStringLiteral("nomeCliente"), QStringLiteral("Nome cliente: ") + nota.nomeClienteTomador.value_or(QStringLiteral("Nome nao encontrado")));
    l->addStretch(1);

    auto *botoes = new QHBoxLayout();
    botoes->setSpacing(2);
    botoes->addStretch(1);
    for (const Acao acao : acoesDaNota(nota)) {
        QToolButton *b = nullptr;
        std::function<QCoro::Task<>()> tarefa;
        switch (acao) {
        case Acao::editar:
            b = FormKit::cardButton(Icons::editar(), QStringLiteral("Editar NFS-e"), QStringLiteral("editar"), cartao);
            tarefa = [this, nota] { return abrirForm(nota); };
            break;
        case Acao::baixarXml:
            b = FormKit::cardButton(Icons::codigo(), QStringLiteral("Baixar XML"), QStringLiteral("baixarXml"), cartao);
            tarefa = [this, nota] { return baixarXml(nota); };
            break;
        case Acao::compartilhar:
            b = FormKit::cardButton(Icons::compartilhar(), QStringLiteral("Compartilhar NFS-e"), QStringLiteral("compartilhar"), cartao);
            tarefa = [this, nota] { return compartilhar(nota); };
            break;
        case Acao::cancelar:
            b = FormKit::cardButton(Icons::cancelar(), QStringLiteral("Cancelar NFS-e"), QStringLiteral("cancelar"), cartao);
            tarefa = [this, nota] { return cancelar(nota); };
            break;
        }
        botoes->addWidget(b);
        connect(b, &QToolButton::clicked, this, [tarefa] { launch(tarefa()); });
    }
    l->addLayout(botoes);
    return cartao;
}

QCoro::Task<> NfseList::verMensagem(NFSe nota)
{
    Callback nada = [] {};
    co_await showErrorModal(this, nota.motivoRejeicao.value_or(QStringLiteral("Motivo nao encontrado")), std::move(nada));
}

QCoro::Task<> NfseList::baixarXml(NFSe nota)
{
    if (semTexto(nota.xmlProc)) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("XML da NFS-e não encontrado!"), std::move(nada));
        co_return;
    }
    QPointer<NfseList> self(this);
    try {
        co_await FileOutput::saveAs(this, QStringLiteral("NFSe_xml_") + numeroTexto(nota.numNota, QString()), QStringLiteral(".xml"),
                                    nota.xmlProc->toUtf8());
    } catch (const std::exception &e) {
        // Written to the debug console, and told: a file the user asked for is not lost in silence.
        showSaveFailure(self, QStringLiteral("Erro ao baixar a NFS-e: "), e);
    }
}

QCoro::Task<> NfseList::compartilhar(NFSe nota)
{
    if (nota.statusAutorizacao != 2) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("NFSe nao autorizada!"), std::move(nada));
        co_return;
    }
    if (semTexto(nota.base64Pdf)) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Pdf da nota não encontrado!"), std::move(nada));
        co_return;
    }
    const QString dps = nota.idDps.value_or(QString());
    QString razaoSocial;
    for (const auto &f : _filiais)
        if (nota.idFilial && f.idFilial == *nota.idFilial) {
            razaoSocial = f.razaoSocial.value_or(QString());
            break;
        }
    Callback nada = [] {};
    co_await showModalTicketNFCe(this, QStringLiteral("Nota de serviço Nº ") + dps, QString(), *nota.base64Pdf, std::nullopt,
                                 std::nullopt, std::move(nada), QStringLiteral("Segue NFS-e ") + dps,
                                 QStringLiteral("Segue NFS-e ") + dps + QStringLiteral(" - ") + razaoSocial,
                                 QStringLiteral("NFSe_") + dps + QStringLiteral(".pdf"), QStringLiteral("Nota de serviço Nº ") + dps,
                                 QStringLiteral("NFS-e Nº ") + dps + QStringLiteral("\""), dps);
}

QCoro::Task<> NfseList::cancelar(NFSe nota)
{
    QPointer<NfseList> self(this);
    const qint64 idFilial = nota.idFilial.value_or(0);
    CancelamentoFiscal passos;
    passos.pergunta = QStringLiteral("Deseja realmente cancelar a NFSe?");
    passos.textoFalha = QStringLiteral("Ocorreu um erro ao tentar cancelar a NFSe");
    passos.textoSucesso = QStringLiteral("Solicitação de cancelamento enviada com sucesso");
    passos.prefixoConsole = QStringLiteral("Erro ao cancelar NFSe: ");
    MotivoCodificado motivo;
    motivo.perguntar = [idFilial](QWidget *pagina) { return showCancelarNFSeMotivo(pagina, idFilial); };
    motivo.textoSemMotivo = QStringLiteral("Motivo de cancelamento nao selecionado");
    motivo.caminho = [nota](const MotivoCancelamento &m) {
        return ApiQuery(QStringLiteral("Fiscal/NFSe"))
            .add("idFilial", nota.idFilial)
            .add("uuid", nota.uuid)
            .add("motivoCancelamento", m.descricao)
            .add("codigoMotivoCancelamento", m.codigo)
            .toString();
    };
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos), std::move(motivo));
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> NfseList::abrirForm(std::optional<NFSe> nota)
{
    QPointer<NfseList> self(this);
    const AbrirNfseForm abrir = abrirNfseForm();
    co_await abrir(this, std::move(nota));
    if (self)
        _refreshSearch();
}
