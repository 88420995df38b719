/*
 * Builds the ERP shell from one table, whose entries each give a menu action, a title and a page
 * factory. A choice, from the menu or by key, reaches mostrar(), which records the key, gives the
 * factory to the guard, renews the title and moves the focus into the page. Showing the shell
 * moves the focus as well but tells the title after a delay. _entradas numbers these entries, so
 * that a delayed title is dropped when a newer entry has come.
 */
#include "screens/home_erp_screen.h"

#include "pages/erp/contasPagar_list.h"
#include "pages/erp/contasReceber_list.h"
#include "pages/erp/empresa_form.h"
#include "pages/erp/estoque_baixa_list.h"
#include "pages/erp/estoque_entrada_list.h"
#include "pages/erp/home.h"
#include "pages/erp/mdfe_list.h"
#include "pages/erp/nfce_list.h"
#include "pages/erp/nfe_list.h"
#include "pages/erp/nfse_list.h"
#include "pages/erp/os_list.h"
#include "pages/erp/pessoas_list.h"
#include "pages/erp/produto_list.h"
#include "providers/tarvico_controller.h"
#include "widgets/app_bar.h"
#include "widgets/btn_alterar_ambiente.h"
#include "widgets/btn_logout.h"
#include "widgets/screen_reader.h"

#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kIndigo(0x3f, 0x51, 0xb5);

// Makes a factory for a page type that can be built without arguments. The page is created when
// the factory is called, not when the table is filled.
template<class Page>
ConnectionWrapper::PageFactory pagina()
{
    return [] { return static_cast<QWidget *>(new Page()); };
}
} // namespace

const QList<HomeErpScreen::Entrada> &HomeErpScreen::menu()
{
    // Built on the first call and constant afterwards, so pointers to its entries stay valid;
    // entrada() and the menu actions rely on that. A final true puts a separator above the entry.
    static const QList<Entrada> entradas = {
        {QStringLiteral("Home"), Icons::home, QStringLiteral("TARVICO - Home"), pagina<HomePage>()},
        {QStringLiteral("Configurações"), Icons::settings, QStringLiteral("Configurações"), pagina<ConfigTarvicoForm>()},
        {QStringLiteral("Contas a Pagar"), Icons::money, QStringLiteral("Contas a Pagar"), pagina<ContasPagarList>(), true},
        {QStringLiteral("Contas a Receber"), Icons::money, QStringLiteral("Contas a Receber"), pagina<ContaReceberList>()},
        {QStringLiteral("Produtos"), Icons::inventory, QStringLiteral("Produtos"), pagina<ProdutoList>(), true},
        {QStringLiteral("Estoque Entrada"), Icons::list, QStringLiteral("Estoque Entrada"), pagina<EstoqueEntradaList>()},
        {QStringLiteral("Estoque Baixa"), Icons::list, QStringLiteral("Estoque Baixa"), pagina<EstoqueBaixaList>()},
        {QStringLiteral("Pessoas"), Icons::person, QStringLiteral("Pessoas"), pagina<PessoasList>()},
        {QStringLiteral("OS"), Icons::list, QStringLiteral("Ordem de Serviço"), pagina<OsList>()},
        {QStringLiteral("MDFe"), Icons::receipt, QStringLiteral("MDFe"), pagina<MdfeList>(), true},
        {QStringLiteral("NFe Danfe"), Icons::receipt, QStringLiteral("NFe"), pagina<NfeList>()},
        {QStringLiteral("Cupom Fiscal NFCe"), Icons::receipt, QStringLiteral("Cupom Fiscal"), pagina<NfceList>()},
        {QStringLiteral("Nota de Serviço"), Icons::receipt, QStringLiteral("Nota de Serviço"), pagina<NfseList>()},
    };
    return entradas;
}

// Looks for the page key, not the menu label: "Ordem de Serviço" finds an entry while its label
// "OS" gives null. Keys must be unique, since the first match wins.
const HomeErpScreen::Entrada *HomeErpScreen::entrada(const QString &pageKey)
{
    for (const auto &e : menu())
        if (e.pageKey == pageKey)
            return &e;
    return nullptr;
}

HomeErpScreen::HomeErpScreen(std::function<void(int)> onNavigatedAmbiente, QWidget *parent)
    : QWidget(parent), _appBar(new AppBar(kIndigo, Qt::white, this))
{
    setObjectName(QStringLiteral("HomeErpScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *menuWidget = makeShellMenu(this);
    menuWidget->setObjectName(QStringLiteral("menuErp"));
    for (const Entrada &item : menu()) {
        if (item.dividerBefore)
            menuWidget->addSeparator();
        auto *action = menuWidget->addAction(Icons::icon(item.icone, kIndigo.darker(130)), item.label);
        const Entrada *destino = &item; // the table lives as long as the program
        connect(action, &QAction::triggered, this, [this, destino] { mostrar(*destino); });
    }
    auto *menuButton = makeAppBarButton(Icons::icon(Icons::menu, Qt::white), QStringLiteral("Menu"), this, menuWidget);
    menuButton->setObjectName(QStringLiteral("menuButton"));
    _appBar->setLeading(menuButton);
    // The title widget has to be a QLabel: rebuild() uses the result of this cast without a test.
    _titulo = qobject_cast<QLabel *>(_appBar->makeTitle(_pagina));
    _appBar->setTitle(_titulo);
    _appBar->addAction(new BtnAlterarAmbiente(std::move(onNavigatedAmbiente), Qt::white, _appBar));
    _appBar->addAction(new BtnLogout(Qt::white, _appBar));
    layout->addWidget(_appBar);

    // The initial _pagina must be a key of the table, as the entry found is dereferenced directly.
    _guard = new ConnectionWrapper(entrada(_pagina)->pagina, this);
    layout->addWidget(_guard, 1);

    connect(&TarvicoController::instance(), &TarvicoController::changed, this, &HomeErpScreen::rebuild);
}

// A key outside the table is ignored.
void HomeErpScreen::_onNavigated(const QString &pageKey)
{
    if (const Entrada *destino = entrada(pageKey))
        mostrar(*destino);
}

// Choosing the page already shown does nothing, so that page is not built again. Otherwise the
// guard gets its new page before entrarNaPagina(), which searches the guard for a control to
// focus.
void HomeErpScreen::mostrar(const Entrada &destino)
{
    if (destino.pageKey == _pagina)
        return;
    _pagina = destino.pageKey;
    _guard->setPage(destino.pagina);
    rebuild();
    entrarNaPagina(true);
}

void HomeErpScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored: the
    // focus stays where the user left it.
    if (event->spontaneous())
        return;
    entrarNaPagina(false);
    // The title once the shell has stayed a moment: one left at once (the point of sale chosen
    // right after the login) says nothing, and its title would come stale after the next one's;
    // a page chosen meanwhile tells its own.
    const int entrada = _entradas;
    // If showing the shell makes _entradas 1, the timer keeps 1; a page chosen within the 400 ms
    // makes it 2 and the timer stays silent. With this as its context, the call is dropped when
    // the shell is destroyed.
    QTimer::singleShot(400, this, [this, entrada] {
        if (isVisible() && entrada == _entradas)
            ScreenReader::announce(this, _pagina);
    });
}

void HomeErpScreen::entrarNaPagina(bool dizerTitulo)
{
    // The menu's button, or nothing when the shell has just come, would leave the user to Tab
    // down to the page and never say which page opened: its first control takes the focus (the
    // page itself while it has none), and its title is told after it.
    ++_entradas;
    // The target when no control qualifies: the page, or the guard while it has no page.
    QWidget *alvo = _guard->currentPage() ? _guard->currentPage() : _guard;
    // The focus chain is a ring through the whole window, so the walk stops on coming back to the
    // guard, and isAncestorOf() skips what lies outside it. Visibility is asked relative to the
    // shell, so hidden parents above it do not matter.
    for (QWidget *w = _guard->nextInFocusChain(); w && w != _guard; w = w->nextInFocusChain())
        if (_guard->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            alvo = w;
            break;
        }
    alvo->setFocus(Qt::OtherFocusReason);
    if (dizerTitulo)
        ScreenReader::announce(this, _pagina);
}

void HomeErpScreen::rebuild() { _titulo->setText(_pagina); }
