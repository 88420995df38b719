// POSIX sockets; Windows has socket_end_win.cpp.
#ifndef _WIN32
#include "platform/socket_end.h"

#include <cerrno>
#include <sys/socket.h>

namespace SocketEnd {

void endSending(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::shutdown(int(descriptor), SHUT_WR);
}

void discardReceived(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return;
    char dropped[4096];
    for (;;) {
        const auto n = ::recv(int(descriptor), dropped, sizeof dropped, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return; // nothing more for now (EAGAIN), the peer's end (0), or a broken link
    }
}

} // namespace SocketEnd
#endif
