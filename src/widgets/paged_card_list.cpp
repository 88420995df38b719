/*
 * Runs a grid or column of cards whose records arrive page by page through a coroutine, and keeps
 * spinner, error cell, empty text, pager and keyboard focus in step with the paging state. Public
 * calls change that state and start carregar, which fetches one page, stores its records, builds
 * the cards still lacking and ends in redesenhar. redesenhar sets what is visible, then
 * reposicionar computes the geometry by hand. The generation number ties a reply to the search
 * that asked for it, so a reply changes the list only while its number is still current.
 */
#include "widgets/paged_card_list.h"

#include "core/app_error.h"
#include "services/error_guard.h"
#include "widgets/focus_rows.h"
#include "widgets/spinner.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

PagedCardList::PagedCardList(Modo modo, Grade grade, QWidget *parent) : QWidget(parent), _modo(modo), _grade(grade)
{
    setObjectName(QStringLiteral("pagedCardList"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(4);

    _scroll = new QScrollArea(this);
    // Its content takes the focus, not the area itself: a Tab stop without a name.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setObjectName(QStringLiteral("gradeCartoes"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _conteudo = new QWidget();
    _conteudo->setObjectName(QStringLiteral("conteudo"));
    _scroll->setWidget(_conteudo);
    // The cards sit on whatever the list is placed on (a page, a dialog's card).
    _conteudo->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    coluna->addWidget(_scroll, 1);
    // A scroll bar that comes or goes changes the width the cards share.
    _scroll->viewport()->installEventFilter(this);

    // Spinner, error cell and empty text are children of the content widget without a layout, like
    // the cards: reposicionar gives each its geometry.
    _spinner = new Spinner(_conteudo, 32);
    _spinner->setObjectName(QStringLiteral("carregandoPagina"));
    _spinner->hide();

    _celulaErro = new QFrame(_conteudo);
    _celulaErro->setObjectName(QStringLiteral("erroPagina"));
    auto *erro = new QVBoxLayout(_celulaErro);
    erro->setContentsMargins(8, 8, 8, 8);
    _mensagemErro = new QLabel(_celulaErro);
    _mensagemErro->setObjectName(QStringLiteral("mensagemErro"));
    _mensagemErro->setTextFormat(Qt::PlainText);
    _mensagemErro->setWordWrap(true);
    _mensagemErro->setAlignment(Qt::AlignCenter);
    erro->addWidget(_mensagemErro);
    auto *retry = new QPushButton(QStringLiteral("Tentar novamente"), _celulaErro);
    retry->setObjectName(QStringLiteral("tentarNovamente"));
    retry->setCursor(Qt::PointingHandCursor);
    erro->addWidget(retry, 0, Qt::AlignHCenter);
    _celulaErro->hide();
    connect(retry, &QPushButton::clicked, this, &PagedCardList::tentarDeNovo);

    _vazio = new QLabel(_conteudo);
    _vazio->setObjectName(QStringLiteral("textoVazio"));
    _vazio->setTextFormat(Qt::PlainText);
    _vazio->setAlignment(Qt::AlignCenter);
    _vazio->setWordWrap(true);
    _vazio->hide();

    _paginador = new QWidget(this);
    _paginador->setObjectName(QStringLiteral("paginador"));
    auto *nav = new QHBoxLayout(_paginador);
    nav->setContentsMargins(0, 0, 0, 0);
    _anterior = new QToolButton(_paginador);
    _anterior->setText(QStringLiteral("<"));
    _anterior->setAccessibleName(QStringLiteral("Página anterior"));
    _rotuloPagina = new QLabel(_paginador);
    _rotuloPagina->setAlignment(Qt::AlignCenter);
    _proxima = new QToolButton(_paginador);
    _proxima->setText(QStringLiteral(">"));
    _proxima->setAccessibleName(QStringLiteral("Próxima página"));
    nav->addWidget(_anterior);
    nav->addWidget(_rotuloPagina, 1);
    nav->addWidget(_proxima);
    coluna->addWidget(_paginador);
    // The pager buttons only emit the wish; the page changes when the owner answers with irPara.
    connect(_anterior, &QToolButton::clicked, this, [this] { Q_EMIT paginaPedida(_paginaAtual - 1); });
    connect(_proxima, &QToolButton::clicked, this, [this] { Q_EMIT paginaPedida(_paginaAtual + 1); });

    if (_modo == Modo::PorPagina) {
        // The list takes the full height of its rows in this case (see the end of reposicionar),
        // so there is nothing to scroll.
        if (_grade.alturaLinha > 0)
            _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        _paginador->hide();
        connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PagedCardList::aoRolar);
    }
    // redesenhar and what it calls reach none of the pure virtual methods, which have no
    // implementation yet while this constructor runs. Keep it so.
    redesenhar();
}

PagedCardList::~PagedCardList() = default;

// Rethrows the stored exception to sort it by type, so `falha` must not be null. AppError is tried
// ahead of the general std::exception handler to use its own message.
QString PagedCardList::textoDaFalha(const std::exception_ptr &falha)
{
    try {
        std::rethrow_exception(falha);
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

void PagedCardList::carregarMais()
{
    if (_modo != Modo::Rolagem || carregando() || _fim || _pendente)
        return;
    // The gate comes after the other checks, so it is asked, and can show its message, only when a
    // request would otherwise go out.
    if (_antesDeCarregar && !_antesDeCarregar())
        return;
    // `_recebidas` moves only when a page arrives: with 3 received and page 4 failed, this asks
    // for page 4 again.
    launch(carregar(_recebidas + 1));
}

void PagedCardList::recomecar()
{
    novaGeracao();
    // novaGeracao leaves `_emVoo` alone, so requests of earlier searches still count here. The
    // flags below must be set after it, since it clears them.
    if (_umPedidoPorVez && _emVoo > 0) {
        // Sent when the running page ends; until then the list shows it is busy.
        _pendente = true;
        _carregando = true;
        redesenhar();
        return;
    }
    launch(carregar(1));
}

void PagedCardList::irPara(int pagina)
{
    // Unlike novaGeracao, this keeps records, cards and `_paginaAtual`: if the new page fails or
    // is not accepted, the old one shows again.
    ++_geracao;
    _pendente = false;
    launch(carregar(pagina));
}

void PagedCardList::limpar()
{
    novaGeracao();
    redesenhar();
}

void PagedCardList::tentarDeNovo()
{
    if (_paginaComFalha == 0 || carregando())
        return;
    // When scrolling, the failed page is the one after `_recebidas`, so carregarMais asks for it
    // and the owner's gate applies here too.
    if (_modo == Modo::Rolagem)
        carregarMais();
    else
        launch(carregar(_paginaComFalha));
}

void PagedCardList::setTotalPaginas(int total)
{
    _totalPaginas = total;
    redesenhar();
}

void PagedCardList::setMostrarPaginador(bool mostrar)
{
    _mostrarPaginador = mostrar;
    redesenhar();
}

// Feeds carregando(), so it also hides the cards in PorPagina and blocks carregarMais and
// tentarDeNovo. recomecar and irPara do not look at it, and a new search does not clear it.
void PagedCardList::setOcupado(bool ocupado)
{
    _ocupado = ocupado;
    redesenhar();
}

void PagedCardList::setTextoVazio(const QString &texto)
{
    _textoVazio = texto;
    _vazio->setText(texto);
    redesenhar();
}

// Resets the state of one search without redrawing, which is left to the caller. `_emVoo` is not
// reset, because each running request still lowers it when it ends.
void PagedCardList::novaGeracao()
{
    ++_geracao;
    removerCartoes();
    esvaziarItens();
    _carregando = false;
    _pendente = false;
    _fim = false;
    _buscou = false;
    _recebidas = 0;
    _paginaAtual = 1;
    _totalPaginas = 1;
    _paginaComFalha = 0;
    _erro.clear();
}

QCoro::Task<> PagedCardList::carregar(int pagina)
{
    // The list can be destroyed while the page is awaited; the guard is tested before any member
    // is touched again.
    QPointer<PagedCardList> self(this);
    const quint64 geracao = _geracao;
    ++_emVoo;
    _carregando = true;
    _erro.clear();
    _paginaComFalha = 0;
    redesenhar();

    std::any recebida;
    std::exception_ptr falha;
    try {
        // Inside the try together with the await, so an exception thrown while the request is
        // being made is handled like one from the reply.
        auto pedido = buscarPagina(pagina);
        recebida = co_await std::move(pedido);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self)
        co_return;
    --_emVoo;
    // `_carregando` is left as it is, for it now belongs to the newer search. Example: a request
    // starts at generation 5 and recomecar raises it to 6 and waits; when the reply comes, 5
    // differs from 6, `_emVoo` drops to 0 and page 1 is asked under generation 6.
    if (geracao != _geracao) {
        // The reply of an earlier search: it counts for nothing.
        if (_pendente && _emVoo == 0) {
            _pendente = false;
            launch(carregar(1));
        }
        co_return;
    }
    _carregando = false;

    if (falha) {
        // With a handler, `_erro` and `_paginaComFalha` stay empty, so tentarDeNovo has nothing to
        // repeat. The list is redrawn out of its loading state before the handler runs, and no
        // member is touched after it.
        if (_aoFalhar) {
            redesenhar();
            _aoFalhar(falha);
            co_return;
        }
        _erro = textoDaFalha(falha);
        _paginaComFalha = pagina;
        redesenhar();
        ErrorGuard::reportUncaught(falha);
        co_return;
    }

    if (_modo == Modo::PorPagina) {
        // Asked before the old cards go, so a refusal leaves records, cards and page number
        // untouched. On acceptance the records must be replaced before the cards are built from
        // them.
        if (aceitar(pagina, recebida)) {
            removerCartoes();
            guardar(std::move(recebida), true);
            _paginaAtual = pagina;
            criarCartoesQueFaltam();
        }
        _buscou = true;
        redesenhar();
        co_return;
    }
    const qsizetype novos = guardar(std::move(recebida), false);
    // An empty page counts too, otherwise the next request would ask for the same number again.
    _recebidas = pagina;
    _buscou = true;
    if (novos == 0 && _pararNaPaginaVazia)
        _fim = true;
    criarCartoesQueFaltam();
    redesenhar();
}

void PagedCardList::guardarFoco()
{
    QWidget *foco = window()->focusWidget();
    // The list may already hold the focus for a card from an earlier call; returning here keeps
    // that remembered place.
    if (!foco || foco == this)
        return;
    for (qsizetype i = 0; i < _cartoes.size(); ++i) {
        QWidget *cartao = _cartoes.at(i);
        if (cartao != foco && !cartao->isAncestorOf(foco))
            continue;
        // An empty name means that the card itself had the focus, not a control in it.
        _focoGuardado = std::pair{i, foco == cartao ? QString() : foco->objectName()};
        // Programmatic only: the list is no Tab stop.
        setFocus(Qt::OtherFocusReason);
        return;
    }
}

void PagedCardList::devolverFoco()
{
    // isVisible also depends on the ancestors, so while the list is on a hidden page the place
    // stays remembered for a later redraw.
    if (!_focoGuardado || _cartoes.isEmpty() || !_cartoes.first()->isVisible())
        return;
    // Taken out at once, so the place is used up even when the focus has moved elsewhere.
    const auto [lugar, nome] = *std::exchange(_focoGuardado, std::nullopt);
    // The user took the focus elsewhere meanwhile: it stays there.
    if (window()->focusWidget() != this)
        return;
    // With place 7 remembered and 3 cards now, the index becomes 2, the last card.
    QWidget *alvo = FocusRows::sameOrFirst(_cartoes.at(std::min(lugar, _cartoes.size() - 1)), nome);
    if (alvo)
        alvo->setFocus(Qt::OtherFocusReason);
}

void PagedCardList::removerCartoes()
{
    // Must come before the deletion, as it searches the cards for the focus. They are deleted at
    // once, so pointers taken from cartoes() end here.
    guardarFoco();
    qDeleteAll(_cartoes);
    _cartoes.clear();
}

// Card i stands for record i, so building starts at the number of cards: with 20 cards and 35
// records it makes cards 20 to 34. They become visible in the redesenhar that follows.
void PagedCardList::criarCartoesQueFaltam()
{
    for (qsizetype i = _cartoes.size(); i < quantidade(); ++i) {
        QWidget *cartao = criarCartao(i, _conteudo);
        // Puts the card in the content widget even if the owner's function gave it another parent;
        // the function must return a widget, not null.
        cartao->setParent(_conteudo);
        _cartoes.append(cartao);
    }
}

void PagedCardList::redesenhar()
{
    const bool comErro = !_erro.isEmpty() && !carregando();
    const bool mostraCartoes = !(_modo == Modo::PorPagina && carregando());
    // The focus is taken before the cards hide, because Qt moves it off a widget being hidden.
    if (!mostraCartoes)
        guardarFoco();
    for (QWidget *cartao : std::as_const(_cartoes))
        cartao->setVisible(mostraCartoes);
    _spinner->setVisible(carregando());
    _celulaErro->setVisible(comErro);
    _mensagemErro->setText(QStringLiteral("Não foi possível carregar a lista: ") + _erro);
    // `_buscou` keeps the empty text away until a page of this search has arrived; an error
    // excludes it as well.
    const bool vazio = !carregando() && !comErro && _buscou && _cartoes.isEmpty() && !_textoVazio.isEmpty();
    _vazio->setVisible(vazio);

    if (_modo == Modo::PorPagina) {
        const bool temPagina = mostraCartoes && !_cartoes.isEmpty();
        _paginador->setVisible(temPagina && _mostrarPaginador);
        _rotuloPagina->setText(QStringLiteral("Página ") + QString::number(_paginaAtual) + QStringLiteral(" de ") +
                               QString::number(_totalPaginas));
        _anterior->setEnabled(_paginaAtual >= 2);
        _proxima->setEnabled(_paginaAtual < _totalPaginas);
        // Nothing to show: the list takes no room.
        setVisible(carregando() || temPagina || comErro || vazio);
    }
    // Comes after the visibility changes, since reposicionar skips strips that are hidden.
    reposicionar();
    if (mostraCartoes)
        devolverFoco();
    Q_EMIT mudou();
}

void PagedCardList::reposicionar()
{
    const int espaco = _grade.espaco;
    const int janela = window() ? window()->width() : width();
    const int disponivel = qMax(1, _scroll->viewport()->width() - 2 * espaco);
    int colunas = 1;
    int largura = disponivel;
    int altura = _grade.alturaLinha;
    if (_grade.alturaLinha <= 0) {
        const int maxima = janela >= 600 ? _grade.larguraMaxima : _grade.larguraMaximaJanelaEstreita;
        const double proporcao = janela >= 450 ? _grade.proporcao : _grade.proporcaoJanelaEstreita;
        // The fewest columns that keep cells within the maximum. With the default sizes, a wide
        // window and a viewport of 1000: 976 is available, 976 / 412 rounds up to 3 columns, each
        // (976 - 24) / 3 = 317 wide and 317 / 0.75 = 422 high.
        colunas = qMax(1, int(std::ceil(double(disponivel) / double(maxima + espaco))));
        largura = qMax(1, (disponivel - (colunas - 1) * espaco) / colunas);
        altura = qMax(1, int(largura / proporcao));
    }
    auto celula = [&](int i) {
        return QRect(espaco + (i % colunas) * (largura + espaco), espaco + (i / colunas) * (altura + espaco), largura, altura);
    };

    int n = 0;
    if (!(_modo == Modo::PorPagina && carregando()))
        for (QWidget *cartao : std::as_const(_cartoes))
            cartao->setGeometry(celula(n++));
    // QRect::bottom() is the last row of pixels inside the cell, hence the 1 added.
    int fundo = n == 0 ? espaco : celula(n - 1).bottom() + 1 + espaco;
    if (carregando()) {
        // The spinner takes the next free cell; in PorPagina no card was placed, so that is the
        // first one.
        const QRect r = celula(n);
        const QSize s = _spinner->sizeHint();
        // A text row may be lower than the spinner, so its cell grows to hold it with the spacing
        // above and below.
        const int alturaCelula = _grade.alturaLinha > 0 ? qMax(altura, s.height() + 2 * espaco) : altura;
        _spinner->setGeometry(QRect(r.left() + (r.width() - s.width()) / 2, r.top() + (alturaCelula - s.height()) / 2,
                                    s.width(), s.height()));
        fundo = qMax(fundo, r.top() + alturaCelula + espaco);
    }
    // The error and the empty text take a row of their own, under the cards.
    const int linha = n == 0 ? espaco : celula(((n + colunas - 1) / colunas) * colunas).top();
    // The row starts at n rounded up to full rows: 4 cards in 3 columns give cell 6, the start of
    // the third row. Both strips can share it because redesenhar never shows them together.
    for (QWidget *faixa : {static_cast<QWidget *>(_celulaErro), static_cast<QWidget *>(_vazio)}) {
        if (faixa->isHidden())
            continue;
        // heightForWidth gives the height of wrapped text at this width, or -1 where it does not
        // apply; then the size hint wins.
        const int h = qMax(faixa->sizeHint().height(), faixa->heightForWidth(disponivel));
        faixa->setGeometry(espaco, linha, disponivel, h);
        fundo = qMax(fundo, linha + h + espaco);
    }
    // The content is resized with the scroll area, so this minimum is what makes it taller than
    // the viewport and lets it scroll.
    _conteudo->setMinimumHeight(fundo);
    if (_modo == Modo::PorPagina && _grade.alturaLinha > 0)
        _scroll->setFixedHeight(fundo);
}

void PagedCardList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reposicionar();
}

// Only watches: the event still reaches the viewport through the base class's result.
bool PagedCardList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        reposicionar();
    return QWidget::eventFilter(watched, event);
}

void PagedCardList::aoRolar(int valor)
{
    // Only a move toward the end asks: when a page leaves the grid shorter (the busy cell goes,
    // an empty page adds nothing), the bar's value is pulled back to the new end, and that is
    // no request of the user's for one more page.
    const bool paraOFim = valor > _valorAnterior;
    _valorAnterior = valor;
    const auto *barra = _scroll->verticalScrollBar();
    // A maximum of 0 means that everything fits. With a maximum of 2000 and a distance of 100,
    // 1900 asks and 1899 does not; further moves during the load are stopped in carregarMais.
    if (_pedirAoRolar && paraOFim && barra->maximum() > 0 && valor >= barra->maximum() - _distancia)
        carregarMais();
}
