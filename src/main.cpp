#include "providers/app_controller.h"
#include "screens/my_app.h"
#include "screens/application.h"
#include "screens/font_warm_up.h"
#include "screens/theme.h"
#include "services/error_guard.h"

#ifdef Q_OS_WIN
// Qt and the optional facilities' plugin are linked statically there.
#include <QtPlugin>
Q_IMPORT_PLUGIN(TarvicoOptionalPlugin)
#endif

int main(int argc, char **argv)
{
    // The error hook first: what the toolkit reports while it starts is logged too, in the
    // log file of this application (its names are set before anything can be logged).
    Application::setNames();
    ErrorGuard::installToolkitHook();
    std::set_terminate([] {
        if (const auto error = std::current_exception())
            ErrorGuard::reportUncaught(error);
        // The process ends here: the entry is written before it does.
        ErrorGuard::flushLog();
        std::abort();
    });

    FontWarmUp fonts; // beside the connection to the display
    Application app(argc, argv);

    // The first use creates the state, with its initialising flag set.
    auto &controller = AppController::instance();
    launch(controller.init());

    // The logo decodes meanwhile; the first screen lays out text.
    Theme::loadLogos();
    fonts.wait();
    MyApp root;
    root.resize(1280, 800);
    root.show();
    return app.exec();
}
