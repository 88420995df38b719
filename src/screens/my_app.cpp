#include "screens/my_app.h"

#include "providers/app_controller.h"
#include "modules/pages.h"
#include "platform/modules.h"
#include "screens/login_screen.h"
#include "screens/theme.h"
#include "widgets/spinner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDebug>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The home screen comes from the pages library, loaded with the first one shown. Should it be
// missing or broken, the window says so instead of showing nothing.
QWidget *makeHomeScreen(QWidget *parent)
{
#ifdef TARVICO_LOADABLE_MODULES
    QString error;
    const auto *table = Modules::table<PagesModule::Table>("pages", "tarvico_pages", &error);
    if (!table) {
        qDebug().noquote() << QStringLiteral("Tela inicial: ") + error;
        auto *falha = new QLabel(QStringLiteral("Não foi possível abrir a tela inicial: ") + error, parent);
        falha->setObjectName(QStringLiteral("homeScreenFailure"));
        falha->setAlignment(Qt::AlignCenter);
        falha->setWordWrap(true);
        return falha;
    }
#else
    const auto *table = &tarvico_pages;
#endif
    return table->homeScreen(parent);
}

// The window as assistive technology sees it. A stacked widget shows only its pages there;
// the window also holds what floats over the page (the message bar that tells a failure), so
// every child of the window is in the tree.
QAccessibleInterface *myAppAccessible(const QString &className, QObject *object)
{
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
    static const bool acessivel = [] {
        QAccessible::installFactory(&myAppAccessible);
        return true;
    }();
    Q_UNUSED(acessivel);
    setWindowTitle(QStringLiteral("TARVICO"));
    // The window paints its own background (paintEvent), so that its buffer is mapped before
    // the first pixel is written.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Theme::apply(AppController::instance().themeMode);
    connect(&AppController::instance(), &AppController::changed, this, &MyApp::rebuild);
    rebuild();
}

void MyApp::paintEvent(QPaintEvent *event)
{
    _buffer.prepare(this);
    // What the toolkit paints under a window that does not paint itself: its palette's window
    // brush, seen where the page does not paint its own background (the loading screen).
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
    painter.end();
    QStackedWidget::paintEvent(event);
}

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
    if (_page && _pageIsHome == wantHome)
        return;
    if (_page) {
        removeWidget(_page);
        _page->deleteLater();
    }
    _page = wantHome ? makeHomeScreen(this) : static_cast<QWidget *>(new LoginScreen(this));
    _pageIsHome = wantHome;
    addWidget(_page);
    setCurrentWidget(_page);
}
