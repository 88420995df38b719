#include "screens/font_warm_up.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <clocale>
#include <dlfcn.h>
#endif

FontWarmUp::FontWarmUp()
{
#if defined(Q_OS_LINUX)
    // QApplication sets the environment's locale as it starts; set first, fontconfig reads its
    // files under the same locale as ever, and no thread changes it while the other reads it.
    std::setlocale(LC_ALL, "");
    // Qt's font database on Linux is fontconfig, which QtGui loads with itself: found by name, so
    // that nothing but QtGui decides whether it is there.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        _thread = std::thread([init] { init(); });
#endif
}

FontWarmUp::~FontWarmUp() { wait(); }

void FontWarmUp::wait()
{
    if (_thread.joinable())
        _thread.join();
}
