/*
 * Keeps one page in front of the user according to AppController's state. The constructor applies
 * the theme, subscribes to the controller's changed signal and calls rebuild() once; from then on
 * each signal runs rebuild() again, which compares the wanted page with the one held and swaps
 * only on a difference. Pages are children of the stack, and the QPointers to them clear
 * themselves once a deferred deletion has happened.
 */
#include "screens/my_app.h"

#include "providers/app_controller.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/theme.h"
#include "widgets/spinner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The window as assistive technology sees it. A stacked widget shows only its pages there;
// the window also holds what floats over the page (the message bar that tells a failure), so
// every child of the window is in the tree.
QAccessibleInterface *myAppAccessible(const QString &className, QObject *object)
{
    // Qt tries the factory with the class names along an object's inheritance chain, so answering
    // null for other names leaves those widgets to their usual interfaces.
    if (className == QLatin1String("MyApp") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

LoadingScreen::LoadingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(Theme::logo());
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("TARVICO"));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *text = new QLabel(welcomeText(), this);
    text->setObjectName(QStringLiteral("welcome"));
    QFont font = text->font();
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(20);

    auto *spinner = new Spinner(this);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
}

QString LoadingScreen::welcomeText()
{
    return QStringLiteral("Bem vindo ao TARVICO, estamos ajustando as coisas para você...");
}

MyApp::MyApp(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("myApp"));
    // A function static runs its lambda once, so constructing a second window does not register
    // the factory again.
    static const bool acessivel = [] {
        QAccessible::installFactory(&myAppAccessible);
        return true;
    }();
    Q_UNUSED(acessivel);
    setWindowTitle(QStringLiteral("TARVICO"));
    Theme::apply(AppController::instance().themeMode);
    connect(&AppController::instance(), &AppController::changed, this, &MyApp::rebuild);
    rebuild();
}

// Gives an empty text when neither held page is the current one. Comparing with currentWidget()
// also rules out a page already removed but still waiting for its deletion.
QString MyApp::currentPageName() const
{
    if (_loading && currentWidget() == _loading)
        return QStringLiteral("loading");
    if (_page && currentWidget() == _page)
        return _pageIsHome ? QStringLiteral("home") : QStringLiteral("login");
    return QString();
}

void MyApp::rebuild()
{
    auto &app = AppController::instance();
    // Applied ahead of the early returns below, so a theme change takes effect even when the page
    // stays the same.
    Theme::apply(app.themeMode);

    if (app.inicializando) {
        if (!_loading) {
            _loading = new LoadingScreen(this);
            addWidget(_loading);
        }
        setCurrentWidget(_loading);
        return;
    }
    if (_loading) {
        // Shown once per run, until init has finished.
        removeWidget(_loading);
        _loading->deleteLater();
    }

    const bool wantHome = app.funcionario.has_value();
    // Only the presence of an employee counts: replacing one employee with another keeps the
    // existing home screen and its state.
    if (_page && _pageIsHome == wantHome)
        return;
    if (_page) {
        removeWidget(_page);
        // Deferred because the change may come from code still running inside this very page, such
        // as a login in progress.
        _page->deleteLater();
    }
    _page = wantHome ? static_cast<QWidget *>(new HomeScreen(this)) : static_cast<QWidget *>(new LoginScreen(this));
    _pageIsHome = wantHome;
    addWidget(_page);
    setCurrentWidget(_page);
}
