/*
 * Prepares the process for the screens and keeps exceptions out of Qt's event loop. The
 * constructor lets QApplication start and then runs configure(), which registers the images,
 * installs the widget helpers and sets the names and the language. From then on each event passes
 * through notify(), where whatever a handler throws is handed to the error guard.
 */
#include "screens/application.h"

#include "core/build_settings.h"
#include "services/error_guard.h"
#include "widgets/accessibility.h"
#include "widgets/app_style.h"
#include "widgets/modal_dialog.h"
#include "widgets/wheel_guard.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) { configure(); }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorGuard::reportUncaught(std::current_exception());
    }
    // An event whose handler threw counts as not handled.
    return false;
}

static void initResources()
{
    // The images live in the static core library: register them explicitly.
    Q_INIT_RESOURCE(resources);
}

void Application::setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvico"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvico"));
    QCoreApplication::setApplicationVersion(BuildSettings::version());
}

void Application::configure()
{
    initResources();
    AppStyle::install();
    WheelGuard::install();
    Accessibility::install();
    ModalDialog::install();
    setNames();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // Static because installTranslator() keeps only the pointer: the translator has to outlive
    // this call.
    static QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
}
