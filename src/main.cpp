#include "providers/app_controller.h"
#include "screens/my_app.h"
#include "screens/application.h"
#include "services/error_guard.h"

int main(int argc, char **argv)
{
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

    MyApp root;
    root.resize(1280, 800);
    root.show();
    return app.exec();
}
