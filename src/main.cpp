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
    FontWarmUp fonts; // beside the connection to the display
    Application app(argc, argv);
    ErrorGuard::installToolkitHook();
    std::set_terminate([] {
        if (const auto error = std::current_exception())
            ErrorGuard::reportUncaught(error);
        std::abort();
    });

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
