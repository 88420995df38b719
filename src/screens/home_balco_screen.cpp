/*
 * Builds the point-of-sale shell: an app bar above either the operator login or one guarded page.
 * BalcoController holds who is logged in; its changed signal runs rebuild(), which compares that
 * state with the widgets present and swaps them when they disagree. Menu choices go through
 * _onNavigated(), which records the page key and hands the matching factory to the guard. The
 * menu's logout and the destructor both end in the controller's deslogar().
 */
#include "screens/home_balco_screen.h"

#include "pages/Balco/balco_caixa_app.h"
#include "pages/Balco/balco_login_screen.h"
#include "pages/Balco/vendas_list.h"
#include "providers/balco_controller.h"
#include "services/error_guard.h"
#include "widgets/app_bar.h"
#include "widgets/btn_alterar_ambiente.h"
#include "widgets/btn_logout.h"
#include "widgets/icons.h"
#include "widgets/modais.h"
#include "widgets/screen_reader.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kAmber(0xff, 0xc1, 0x07);

QLabel *tituloLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    return label;
}

// Replaces a widget later: it may be the one whose signal is running now.
void retirar(QVBoxLayout *layout, QWidget *widget)
{
    // Taken out of the layout and hidden at once, so that the replacement gets the space while the
    // deletion waits for the event loop.
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}
} // namespace

HomeBalcoScreen::HomeBalcoScreen(std::function<void(int)> onNavigatedAmbiente, QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _appBar(new AppBar(kAmber, Qt::black, this))
{
    setObjectName(QStringLiteral("HomeBalcoScreen"));
    // Factories, not pages: nothing is built here. The keys are the ones the menu actions pass to
    // _onNavigated().
    _screens = {
        {QStringLiteral("Home"), [] { return static_cast<QWidget *>(new BalcoCaixaApp()); }},
        {QStringLiteral("listVendas"), [] { return static_cast<QWidget *>(new VendasList()); }},
    };
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    auto *menu = makeShellMenu(this);
    menu->setObjectName(QStringLiteral("menuBalco"));
    const QColor iconColor(0x3a, 0x3a, 0x3a);
    connect(menu->addAction(Icons::icon(Icons::home, iconColor), QStringLiteral("Home")), &QAction::triggered, this,
            [this] { _onNavigated(QStringLiteral("Home")); });
    connect(menu->addAction(Icons::icon(Icons::list, iconColor), QStringLiteral("Vendas")), &QAction::triggered, this,
            [this] { _onNavigated(QStringLiteral("listVendas")); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(Icons::logout, iconColor), QStringLiteral("Sair")), &QAction::triggered, this,
            [this] { launch(sair()); });
    _menuButton = makeAppBarButton(Icons::icon(Icons::menu, Qt::black), QStringLiteral("Menu"), this, menu);
    _menuButton->setObjectName(QStringLiteral("menuButton"));
    // The sale screen below has a "Menu" of its own: this one is named for what it opens.
    _menuButton->setAccessibleName(QStringLiteral(u"Menu de navega\u00e7\u00e3o"));
    // Turns the white in the button's style black, to match the icon on the amber bar. Only the
    // spelling without spaces is found.
    _menuButton->setStyleSheet(_menuButton->styleSheet().replace(QStringLiteral("255,255,255"), QStringLiteral("0,0,0")));
    _appBar->setLeading(_menuButton);

    auto *titulo = new QWidget(_appBar);
    auto *tituloLayout = new QVBoxLayout(titulo);
    tituloLayout->setContentsMargins(12, 0, 0, 0);
    tituloLayout->setSpacing(0);
    _titulo = tituloLabel(QStringLiteral("Frente de Caixa - PDV"), 20, QFont::Medium, titulo);
    _titulo->setObjectName(QStringLiteral("appBarTitle"));
    _bemVindo = tituloLabel(QString(), 20, QFont::DemiBold, titulo);
    _bemVindo->setObjectName(QStringLiteral("bemVindo"));
    _caixaOperador = tituloLabel(QString(), 14, QFont::Normal, titulo);
    _caixaOperador->setObjectName(QStringLiteral("caixaOperador"));
    tituloLayout->addWidget(_titulo);
    tituloLayout->addWidget(_bemVindo);
    tituloLayout->addWidget(_caixaOperador);
    // Each shown in turn as the operator logs in and out: a review of the screen reads them.
    for (QWidget *titulo : std::initializer_list<QWidget *>{_titulo, _bemVindo, _caixaOperador, _menuButton})
        ScreenReader::renewWhenShown(titulo);
    _appBar->setTitle(titulo);
    _appBar->addAction(new BtnAlterarAmbiente(std::move(onNavigatedAmbiente), Qt::black, _appBar));
    _appBar->addAction(new BtnLogout(Qt::black, _appBar));
    _layout->addWidget(_appBar);

    // Kept so that the destructor can cut it before logging the operator out.
    _observacao = connect(&BalcoController::instance(), &BalcoController::changed, this, &HomeBalcoScreen::rebuild);
    // The signal tells later changes only; the state at construction is drawn here.
    rebuild();
}

// The order matters: were the signal still connected, a change raised by deslogar() would run
// rebuild() and create a login screen inside a shell being destroyed.
HomeBalcoScreen::~HomeBalcoScreen()
{
    // Leaving the point of sale (to the ERP, or by the employee's logout) logs the operator out.
    disconnect(_observacao);
    BalcoController::instance().deslogar();
}

// Ignores an empty key, the page already shown and a key without a factory. While no guard exists
// only the key changes.
void HomeBalcoScreen::_onNavigated(const QString &pageKey)
{
    if (pageKey.isEmpty() || pageKey == _pagina || !_screens.contains(pageKey))
        return;
    _pagina = pageKey;
    if (_guard)
        _guard->setPage(_screens.value(_pagina));
}

// Repeating it with the same state only refreshes the texts: a login screen or a guard is created
// when its pointer is null and retired when the other one is due.
void HomeBalcoScreen::rebuild()
{
    const auto &balco = BalcoController::instance();
    const bool logado = balco.operadorLogado();

    _menuButton->setVisible(logado);
    _titulo->setVisible(!logado);
    _bemVindo->setVisible(logado);
    _caixaOperador->setVisible(logado);
    // A logged-in operator must come with both operador and caixa set, as both are dereferenced
    // here. Register 3 and operator 12 give "Caixa 3 Operador 12"; a missing id leaves the end
    // blank.
    if (logado) {
        _bemVindo->setText(QStringLiteral("Bem-vindo, ") + balco.operador->nomeOperador.value_or(QString())
                           + QStringLiteral(" !"));
        const auto id = balco.operador->idOperador;
        _caixaOperador->setText(QStringLiteral("Caixa ") + QString::number(*balco.caixa) + QStringLiteral(" Operador ")
                                + (id ? QString::number(*id) : QString()));
    }

    if (logado) {
        if (_login) {
            // Nulled by hand below: the QPointer clears itself only when the deferred deletion
            // runs, and until then a rebuild would take the retired widget for a live one.
            retirar(_layout, _login);
            _login = nullptr;
        }
        if (!_guard) {
            // The operator just logged in: the welcome is told with what the sale screen tells
            // once it has loaded, so that neither cuts the other off.
            ScreenReader::announceWithNext(this, _bemVindo->text() + QLatin1Char(' ') + _caixaOperador->text() + QLatin1Char('.'));
            _guard = new ConnectionWrapper(_screens.value(_pagina), this);
            _layout->addWidget(_guard, 1);
            _guard->show();
        }
        return;
    }
    if (_guard) {
        retirar(_layout, _guard);
        _guard = nullptr;
    }
    // The next operator starts on Home, whatever page the last one had open.
    _pagina = QStringLiteral("Home");
    if (!_login) {
        _login = new BalcoLoginScreen([this] { _onNavigated(QStringLiteral("Home")); }, this);
        _layout->addWidget(_login, 1);
        _login->show();
    }
}

QCoro::Task<> HomeBalcoScreen::sair()
{
    const bool confirmado = co_await askConfirm(this, QStringLiteral("Deseja realmente deslogar do Frente de caixa - PDV ?"));
    // After the wait only the shared controller is touched, so this shell need not exist any more.
    if (confirmado)
        BalcoController::instance().deslogar();
}
