#include "screens/font_warm_up.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

FontWarmUp::FontWarmUp()
{
#if defined(Q_OS_LINUX)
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
