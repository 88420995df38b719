/*
 * Builds the parts that fiscal list pages have in common from one Documento table. The constructor
 * lays out the filter bar and a rule, colocarGrade puts the card grid below them, and from then on
 * a search makes the grid start over. Whoever fetches a page gets its request path from
 * caminhoDaPagina, which reads the filter widgets at that moment. montarCartao turns the lines and
 * buttons of one record into a card, and starts a button's task when it is clicked.
 */
#include "pages/erp/lista_fiscal.h"

#include "services/api_query.h"
#include "services/error_guard.h"
#include "widgets/filter_bar.h"
#include "widgets/icons.h"
#include "widgets/plain_controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ListaFiscal {

Base::Base(QWidget *pagina, Documento documento) : _pagina(pagina), _doc(std::move(documento))
{
    pagina->setObjectName(_doc.objeto);
    // The document's extra rules come last, so at equal specificity they override the field and
    // card rules before them.
    pagina->setStyleSheet(QStringLiteral("QLineEdit, QDateEdit { border: 1px solid #79747E; border-radius: 6px; padding: 0 10px;"
                                         " min-height: 38px; font-size: 14px; }") +
                          FormKit::cardStyle(_doc.cartao, 12) + _doc.estiloExtra);
    _raiz = new QVBoxLayout(pagina);
    _raiz->setContentsMargins(0, 0, 0, 0);
    _raiz->setSpacing(0);

    _filtros = new FilterBar(pagina);
    _filtros->addFiliais(FilterBar::Filiais::Varias, "idFiliaisIN");
    const QString de = QStringLiteral("Data Emissão de");
    const QString ate = QStringLiteral("Data Emissão ate");
    if (_doc.formatoDatas.isEmpty())
        _filtros->addPeriodo(de, ate, "dataEmissaoDe", "dataEmissaoAte");
    else
        _filtros->addPeriodo(de, ate, "dataEmissaoDe", "dataEmissaoAte", _doc.formatoDatas);
    if (_doc.numeroNaSegundaLinha)
        _filtros->novaLinha();
    // The number and the key go into the query by hand: after the dates, the key first.
    _numero = _filtros->addTexto(_doc.rotuloNumero, nullptr);
    _numero->setObjectName(QStringLiteral("filtroNumero"));
    if (_doc.filtroChave) {
        _chave = _filtros->addTexto(QStringLiteral("Chave"), nullptr);
        _chave->setObjectName(QStringLiteral("filtroChave"));
    }
    _novo = _filtros->addAcao(FilterBar::botaoIcone(Icons::mais(), _doc.nomeNovo, _doc.objetoNovo));
    _filtros->addBuscar(FilterBar::botaoIcone(Icons::busca(), QStringLiteral("Buscar"), QStringLiteral("buscar")));
    _raiz->addWidget(_filtros);
    auto *traco = new QFrame(pagina);
    traco->setFrameShape(QFrame::HLine);
    traco->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    _raiz->addWidget(traco);
}

void Base::colocarGrade(PagedCardList *lista)
{
    lista->area()->setObjectName(_doc.grade);
    lista->setTextoVazio(_doc.textoVazio);
    // The stretch of 1 gives the grid all the height that the filter bar and the rule leave.
    _raiz->addWidget(lista, 1);
    QObject::connect(_filtros, &FilterBar::buscar, lista, &PagedCardList::recomecar);
}

// Optional parts are left out rather than sent empty. With page 2, 20 per page and "15" typed as
// the number, the query holds pagina=2, unico=false, numeroPorPagina=20, the bar's own filters and
// then numero=15.
QString Base::caminhoDaPagina(int pagina) const
{
    ApiQuery consulta(_doc.caminho);
    consulta.add("pagina", pagina).add("unico", false);
    if (_doc.porPagina)
        consulta.add("numeroPorPagina", *_doc.porPagina);
    _filtros->preencher(consulta); // "idFiliaisIN" when a branch is ticked, then both date bounds
    // Null when the document has no key filter, as the constructor then never creates the field.
    if (_chave) {
        const QString chave = _chave->text();
        if (!chave.isEmpty())
            consulta.add("chaveNFCe", chave); // the key filter's name on the server
    }
    const QString numero = _numero->text();
    if (!numero.isEmpty())
        consulta.add("numero", numero);
    return consulta.toString();
}

QWidget *Base::montarCartao(QWidget *pai, const QList<Linha> &linhas, const QList<Botao> &botoes) const
{
    auto *cartao = new QFrame(pai);
    cartao->setObjectName(_doc.cartao);
    auto *l = new QVBoxLayout(cartao);
    l->setContentsMargins(_doc.margens);
    l->setSpacing(_doc.espacoLinhas);

    // Shared by both placements, so a card has the same buttons beside its first line or at its
    // foot.
    const auto adicionarBotoes = [&](QHBoxLayout *fila) {
        for (const auto &botao : botoes) {
            auto *b = FormKit::cardButton(botao.icone, botao.nome, botao.objeto, cartao);
            fila->addWidget(b);
            // The task is copied into the handler because the button list is only borrowed for
            // this call. With the page as context, the connection ends when the page is destroyed.
            QObject::connect(b, &QToolButton::clicked, _pagina, [tarefa = botao.tarefa] { launch(tarefa()); });
        }
    };

    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const Linha &linha = linhas.at(i);
        // A row built by the page skips the label code below, including the top buttons, so
        // botoesNoTopo needs a text as the first line.
        if (linha.montar) {
            l->addLayout(linha.montar(cartao));
            continue;
        }
        FormKit::LabelOptions opcoes{.objectName = linha.nome, .bold = linha.negrito, .wordWrap = true};
        // At most one of the two flags is set; Palavra leaves both off and breaks at blanks only.
        opcoes.wrapAnywhere = linha.quebra == Linha::Quebra::PalavraOuQualquer;
        opcoes.wrapEveryCharacter = linha.quebra == Linha::Quebra::QualquerPonto;
        QLabel *label = FormKit::plainLabel(linha.texto, cartao, opcoes);
        if (!linha.dica.isEmpty())
            label->setToolTip(linha.dica);
        if (i == 0 && _doc.botoesNoTopo) {
            auto *topo = new QHBoxLayout();
            topo->addWidget(label, 1);
            adicionarBotoes(topo);
            l->addLayout(topo);
        } else {
            l->addWidget(label);
        }
    }
    // Takes up spare height, so the lines stay at the top and a bottom button row stays at the
    // foot.
    l->addStretch(1);

    if (!_doc.botoesNoTopo) {
        auto *fila = new QHBoxLayout();
        fila->setSpacing(2);
        fila->addStretch(1);
        adicionarBotoes(fila);
        l->addLayout(fila);
    }
    return cartao;
}

} // namespace ListaFiscal
