#include "pages/erp/nfe_list.h"

#include "core/app_error.h"
#include "core/centavos.h"
#include "models/json_read.h"
#include "pages/erp/cancelar_documento_fiscal.h"
#include "pages/erp/nfe_form.h"
#include "providers/app_controller.h"
#include "services/api_query.h"
#include "services/email_wpp_services.h"
#include "services/error_guard.h"
#include "services/file_output.h"
#include "services/http_services.h"
#include "widgets/cartas_correcao_nfe_list.h"
#include "widgets/filter_bar.h"
#include "widgets/plain_controls.h"
#include "widgets/icons.h"
#include "widgets/inutilizar_nfe_modal.h"
#include "widgets/modais.h"
#include "widgets/modal_ticket_nfce.h"
#include "widgets/save_failure.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kFalhaArquivo = QStringLiteral("Erro ao baixar a NFe: ");
const QString kPdfNaoEncontrado = QStringLiteral("Pdf da nota não encontrado!");
const QString kFalhaCompartilhar = QStringLiteral("Ocorreu um erro ao tentar compartilhar a NF-e!");
const QString kFalhaCancelar = QStringLiteral("Erro ao cancelar NFe");
const QString kPdfMime = QStringLiteral("application/pdf");

NfeList::AbrirNfeForm &abrirNfeForm()
{
    static NfeList::AbrirNfeForm abrir = &NfeForm::show;
    return abrir;
}

bool semTexto(const std::optional<QString> &texto) { return !texto || texto->isEmpty(); }

QString mensagemDa(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

// The e-mail and the WhatsApp message go without a waiting dialog; a failure is told over
// the page, when it is still there.
QCoro::Task<> enviarEmail(QPointer<QWidget> pagina, nlohmann::ordered_json corpo)
{
    std::optional<QString> falha;
    try {
        co_await EmailWpp::enviarEmail(std::move(corpo));
        qDebug().noquote() << QStringLiteral("E-mail da NF-e enviado");
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao enviar o e-mail da NF-e: ") + errorText(e);
        falha = mensagemDa(e);
    }
    if (falha && pagina) {
        Callback nada = [] {};
        co_await showErrorModal(pagina, QStringLiteral("Não foi possível enviar o e-mail da NF-e: ") + *falha, std::move(nada));
    }
}

QCoro::Task<> enviarWpp(QPointer<QWidget> pagina, nlohmann::ordered_json corpo)
{
    std::optional<QString> falha;
    try {
        co_await EmailWpp::enviarWpp(std::move(corpo));
        qDebug().noquote() << QStringLiteral("WhatsApp da NF-e enviado");
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao enviar o WhatsApp da NF-e: ") + errorText(e);
        falha = mensagemDa(e);
    }
    if (falha && pagina) {
        Callback nada = [] {};
        co_await showErrorModal(pagina, QStringLiteral("Não foi possível enviar o WhatsApp da NF-e: ") + *falha, std::move(nada));
    }
}

// A line of a card that wraps at a blank where it can and anywhere where it must (a CNPJ has
// no blank to break at, and a card is narrow); the access key, 44 digits, wraps anywhere so
// that it takes two lines rather than three.
class LinhaDoCartao : public QLabel
{
public:
    LinhaDoCartao(const QString &texto, QWidget *pai, bool qualquerPonto) : QLabel(texto, pai), _qualquerPonto(qualquerPonto) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override { return qMax(fontMetrics().height(), int(std::ceil(dispor(largura, nullptr)))); }
    QSize sizeHint() const override { return QSize(80, heightForWidth(width() > 0 ? width() : 240)); }
    QSize minimumSizeHint() const override { return QSize(20, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        dispor(contentsRect().width(), &p);
    }

private:
    // Lays the text out in lines of this width and draws them when given a painter; the height.
    qreal dispor(int largura, QPainter *p) const
    {
        QTextLayout layout(text(), font());
        QTextOption opcao;
        opcao.setWrapMode(_qualquerPonto ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            linha.setLineWidth(qMax(1, largura));
            linha.setPosition(QPointF(0, y));
            y += linha.height();
        }
        layout.endLayout();
        if (p)
            layout.draw(p, contentsRect().topLeft());
        return y;
    }

    bool _qualquerPonto;
};

} // namespace

void NfeList::setAbrirNfeForm(AbrirNfeForm abrir) { abrirNfeForm() = abrir ? std::move(abrir) : AbrirNfeForm(&NfeForm::show); }

NfeList::NfeList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NfeList"));
    if (const auto &funcionario = AppController::instance().funcionario)
        _filiais = funcionario->filiais;
    setStyleSheet(QStringLiteral("QLineEdit, QDateEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                 " min-height: 38px; font-size: 14px; }"
                                 " QFrame#cartaoNfe { border: 1px solid #CAC4D0; border-radius: 12px; background: palette(base); }"
                                 " QFrame#cartaoNfe QLabel { font-size: 12px; }"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _filtros = new FilterBar(this);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    _filtros->addPeriodo(QStringLiteral("Data Emissão de"), QStringLiteral("Data Emissão ate"), "dataEmissaoDe", "dataEmissaoAte");
    _filtros->novaLinha();
    // The number and the key go into the query by hand: after the dates, the key first.
    _numero = _filtros->addTexto(QStringLiteral("Nº NFe"), nullptr);
    _numero->setObjectName(QStringLiteral("filtroNumero"));
    _chave = _filtros->addTexto(QStringLiteral("Chave"), nullptr);
    _chave->setObjectName(QStringLiteral("filtroChave"));
    auto *nova = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), QStringLiteral("Nova NF-e"), QStringLiteral("novaNfe")));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    auto *inutilizarBotao = _filtros->addAcao(
        FilterBar::botaoIcone(Icons::cancelar(), QStringLiteral("Inutilizar bloco de NFe"), QStringLiteral("inutilizar")));
    root->addWidget(_filtros);
    auto *traco = new QFrame(this);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    root->addWidget(traco);

    // Cells at most 300 px wide (400 in a window narrower than 600 px), 1.2 times as wide as high.
    PagedCardList::Grade grade{300, 400, 1.2, 1.2, 12, 0};
    PagedCards<NFe>::Buscar buscar = [this](int pagina) { return getNfe(pagina); };
    PagedCards<NFe>::Criar criar = [this](const NFe &nota, QWidget *pai) { return criarCartao(nota, pai); };
    _lista = new PagedCards<NFe>(PagedCardList::Modo::Rolagem, grade, std::move(buscar), std::move(criar), this);
    _lista->area()->setObjectName(QStringLiteral("gradeNfe"));
    _lista->setTextoVazio(QStringLiteral("Nenhuma NF-e encontrada"));
    root->addWidget(_lista, 1);

    connect(_filtros, &FilterBar::buscar, this, &NfeList::_refreshSearch);
    connect(nova, &QAbstractButton::clicked, this, [this] { launch(abrirForm(std::nullopt)); });
    connect(inutilizarBotao, &QAbstractButton::clicked, this, [this] { launch(inutilizar()); });

    _loadMore();
}

QList<NfeList::Acao> NfeList::acoesDoStatus(const std::optional<QString> &statusFinal)
{
    if (statusFinal && *statusFinal == QStringLiteral("Autorizado"))
        return {Acao::baixarPdf, Acao::baixarXml, Acao::compartilhar, Acao::cartasCorrecao, Acao::cancelar};
    if (!statusFinal)
        return {Acao::continuar};
    for (const char *s : {"Rejeitado", "Encerrado", "Erro"})
        if (statusFinal->compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return {Acao::continuar};
    return {};
}

QString NfeList::numero(const NFe &nota) { return nota.numeroNfe ? QString::number(*nota.numeroNfe) : QString(); }

void NfeList::_refreshSearch() { _lista->recomecar(); }

void NfeList::_loadMore() { _lista->carregarMais(); }

QString NfeList::caminhoDaPagina(int pagina) const
{
    ApiQuery consulta(QStringLiteral("Fiscal/NFe"));
    consulta.add("pagina", pagina).add("unico", false);
    _filtros->preencher(consulta); // "idFiliaisIN" when a branch is ticked, then both date bounds
    const QString chave = _chave->text();
    if (!chave.isEmpty())
        consulta.add("chaveNFCe", chave); // the key filter's name on the server
    const QString numeroNfe = _numero->text();
    if (!numeroNfe.isEmpty())
        consulta.add("numero", numeroNfe);
    return consulta.toString();
}

QCoro::Task<QList<NFe>> NfeList::getNfe(int pagina)
{
    const QString path = caminhoDaPagina(pagina);
    // Notes carry their PDFs and XMLs in base64: a page is read into records off the interface
    // thread.
    const auto ler = [](const JsonRead::Value &reply) {
        if (reply.isNull())
            return QList<NFe>();
        return JsonRead::readList<NFe>(reply, "nfes", &NFe::fromJson);
    };
    auto notas = co_await HttpService().get(path, ler);
    co_return notas;
}

const Filiais *NfeList::filialDaNota(const NFe &nota) const
{
    for (const auto &f : _filiais)
        if (f.idFilial == nota.idFilial)
            return &f;
    return nullptr;
}

QWidget *NfeList::criarCartao(const NFe &nota, QWidget *pai)
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(QStringLiteral("cartaoNfe"));
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(12, 8, 8, 4);
    l->setSpacing(1);
    auto linha = [&](const QString &nome, const QString &texto, bool negrito, bool qualquerPonto = false) {
        QLabel *label = new LinhaDoCartao(texto, cartao, qualquerPonto);
        label->setObjectName(nome);
        label->setTextFormat(Qt::PlainText);
        if (negrito) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        l->addWidget(label);
        return label;
    };
    const auto &destinatario = nota.destinatario;
    const QString doc = destinatario && destinatario->documento ? *destinatario->documento : QStringLiteral("Doc nao encontrado");
    const QString nome = destinatario && destinatario->nome ? *destinatario->nome : QStringLiteral("Nome nao encontrado");
    const auto total = Centavos::fromReais(nota.valorTotal);
    linha(QStringLiteral("numero"), QStringLiteral("Nº: ") + (nota.numeroNfe ? numero(nota) : QStringLiteral("Não encontrado")), true);
    linha(QStringLiteral("status"), QStringLiteral("Status: ") + nota.statusFinal.value_or(QStringLiteral("Não Emitida")), true);
    auto *chave = linha(QStringLiteral("chave"), QStringLiteral("Chave: ") + nota.chave.value_or(QStringLiteral("Chave não encontrado")),
                        false, true);
    if (nota.chave)
        chave->setToolTip(*nota.chave);
    linha(QStringLiteral("dataEmissao"),
          QStringLiteral("Data Emissão: ") +
              (nota.dhEmi ? nota.dhEmi->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data nao encontrada")),
          false);
    linha(QStringLiteral("total"), QStringLiteral("Total: R$ ") + (total ? total->texto() : QString::number(nota.valorTotal, 'f', 2)),
          false);
    linha(QStringLiteral("docDestinatario"), QStringLiteral("Doc destinatario: ") + doc, false);
    linha(QStringLiteral("nomeDestinatario"), QStringLiteral("Nome destinatario: ") + nome, false);
    l->addStretch(1);

    auto *botoes = new QHBoxLayout();
    botoes->setSpacing(2);
    botoes->addStretch(1);
    for (const Acao acao : acoesDoStatus(nota.statusFinal)) {
        QToolButton *b = nullptr;
        std::function<QCoro::Task<>()> tarefa;
        switch (acao) {
        case Acao::baixarPdf:
            b = FormKit::cardButton(Icons::baixar(), QStringLiteral("Baixar PDF"), QStringLiteral("baixarPdf"), cartao);
            tarefa = [this, nota] { return baixarPdf(nota); };
            break;
        case Acao::baixarXml:
            b = FormKit::cardButton(Icons::codigo(), QStringLiteral("Baixar XML"), QStringLiteral("baixarXml"), cartao);
            tarefa = [this, nota] { return baixarXml(nota); };
            break;
        case Acao::compartilhar:
            b = FormKit::cardButton(Icons::compartilhar(), QStringLiteral("Compartilhar por e-mail ou WhatsApp"),
                              QStringLiteral("compartilhar"), cartao);
            tarefa = [this, nota] { return compartilhar(nota); };
            break;
        case Acao::cartasCorrecao:
            b = FormKit::cardButton(Icons::cartaCorrecao(), QStringLiteral("Cartas de correção"), QStringLiteral("cartasCorrecao"),
                              cartao);
            tarefa = [this, nota] { return cartasCorrecao(nota); };
            break;
        case Acao::cancelar:
            b = FormKit::cardButton(Icons::cancelar(), QStringLiteral("Cancelar NF-e"), QStringLiteral("cancelar"), cartao);
            tarefa = [this, nota] { return cancelar(nota); };
            break;
        case Acao::continuar:
            b = FormKit::cardButton(Icons::editar(), QStringLiteral("Continuar NF-e"), QStringLiteral("continuar"), cartao);
            tarefa = [this, nota] { return abrirForm(nota); };
            break;
        }
        botoes->addWidget(b);
        connect(b, &QToolButton::clicked, this, [tarefa] { launch(tarefa()); });
    }
    l->addLayout(botoes);
    return cartao;
}

QCoro::Task<> NfeList::baixarPdf(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.base64PdfDanfe)) {
        Callback nada = [] {};
        co_await showErrorModal(this, kPdfNaoEncontrado, std::move(nada));
        co_return;
    }
    try {
        co_await FileOutput::saveBase64As(this, QStringLiteral("NFe_") + numero(nota), QStringLiteral(".pdf"), *nota.base64PdfDanfe);
    } catch (const std::exception &e) {
        showSaveFailure(self, kFalhaArquivo, e);
    }
}

QCoro::Task<> NfeList::baixarXml(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.xmlNfeProcessada)) {
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("XML da nota não encontrado!"), std::move(nada));
        co_return;
    }
    try {
        co_await FileOutput::saveAs(this, QStringLiteral("NFe_xml_") + numero(nota), QStringLiteral(".xml"),
                                    nota.xmlNfeProcessada->toUtf8());
    } catch (const std::exception &e) {
        showSaveFailure(self, kFalhaArquivo, e);
    }
}

QCoro::Task<> NfeList::compartilhar(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.base64PdfDanfe)) {
        Callback nada = [] {};
        co_await showErrorModal(this, kPdfNaoEncontrado, std::move(nada));
        co_return;
    }
    const QString n = numero(nota);
    std::optional<EmailWppNfce> destino;
    bool falhou = false;
    try {
        destino = co_await showEmailWppNfce(this, QStringLiteral("Compartilhar NF-e Nº ") + n);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Erro ao compartilhar a NF-e: ") + errorText(e);
        falhou = true;
    }
    if (!self)
        co_return;
    if (!falhou && !destino)
        co_return;
    const Filiais *filial = filialDaNota(nota);
    const bool querEmail = destino && !destino->email.isEmpty();
    // Nothing is sent unless everything that is asked for can be sent.
    if (falhou || !filial || (querEmail && semTexto(nota.xmlNfeProcessada))) {
        Callback nada = [] {};
        co_await showErrorModal(this, kFalhaCompartilhar, std::move(nada));
        co_return;
    }
    const QString razaoSocial = filial->razaoSocial.value_or(QString());
    const QString assunto = QStringLiteral("Nota Fiscal Nº ") + n + QStringLiteral(" - ") + razaoSocial;
    const QString nomePdf = QStringLiteral("NFe_") + n + QStringLiteral(".pdf");
    QPointer<QWidget> pagina(this);
    if (querEmail) {
        QList<EmailWpp::Anexo> anexos;
        anexos.append({nomePdf, {}, kPdfMime, *nota.base64PdfDanfe});
        anexos.append({QStringLiteral("NFe_xml_") + n + QStringLiteral(".xml"), nota.xmlNfeProcessada->toUtf8(),
                       QStringLiteral("application/xml")});
        auto corpo = EmailWpp::corpoEmailDocumento(destino->email, assunto, QStringLiteral("Segue Nota Fiscal Nº ") + n, anexos);
        launch(enviarEmail(pagina, std::move(corpo)));
    }
    if (!destino->wpp.isEmpty()) {
        QList<EmailWpp::MensagemWpp> mensagens;
        mensagens.append({destino->wpp, assunto, *nota.base64PdfDanfe, kPdfMime, nomePdf});
        launch(enviarWpp(pagina, EmailWpp::corpoWpp(mensagens)));
    }
}

QCoro::Task<> NfeList::cartasCorrecao(NFe nota)
{
    QPointer<NfeList> self(this);
    if (semTexto(nota.uuidNfe)) {
        // A letter is attached to the authorised note's id: without it there is nothing to open.
        Callback nada = [] {};
        co_await showErrorModal(this, QStringLiteral("Ocorreu um erro ao tentar listar as cartas de correção!"), std::move(nada));
        co_return;
    }
    co_await showCartaCorrecaoModal(this, nota.cartasDeCorrecao.value_or(QList<NFeCartaDeCorrecao>()), nota.idFilial,
                                    nota.numeroNfe, *nota.uuidNfe);
    if (self)
        _refreshSearch();
}

QCoro::Task<> NfeList::cancelar(NFe nota)
{
    QPointer<NfeList> self(this);
    CancelamentoFiscal passos{
        QStringLiteral("Deseja realmente cancelar a NFe ?"), QStringLiteral("Motivo do cancelamento da NFe:"),
        kFalhaCancelar, QStringLiteral("NFe cancelada com sucesso!"), QStringLiteral("Erro ao cancelar NFe: "),
        [nota](const QString &motivo) {
            return ApiQuery(QStringLiteral("Fiscal/NFe"))
                .add("idFilial", nota.idFilial)
                .add("uuid", nota.uuidNfe)
                .add("justificativa", motivo)
                .toString();
        }};
    const bool cancelada = co_await cancelarDocumentoFiscal(this, std::move(passos));
    if (self && cancelada)
        _refreshSearch();
}

QCoro::Task<> NfeList::abrirForm(std::optional<NFe> nota)
{
    QPointer<NfeList> self(this);
    const AbrirNfeForm abrir = abrirNfeForm(); // a copy: the call outlives nothing it needs
    co_await abrir(this, std::move(nota));
    if (self)
        _refreshSearch();
}

QCoro::Task<> NfeList::inutilizar()
{
    QPointer<NfeList> self(this);
    co_await showInutilizarNfeModal(this);
    if (self)
        _refreshSearch();
}
