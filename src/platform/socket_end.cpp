// POSIX sockets; Windows has socket_end_win.cpp.
#ifndef _WIN32
#include "platform/socket_end.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketEnd {

void endSending(std::intptr_t descriptor)
{
    // Shutdown acts on the link itself, not on this one descriptor, so descriptors made by
    // duplicate() stop sending too. Receiving goes on.
    if (descriptor >= 0)
        ::shutdown(int(descriptor), SHUT_WR);
}

void discardReceived(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return;
    char dropped[4096];
    for (;;) {
        // MSG_DONTWAIT keeps this one call from blocking, whatever mode the descriptor is in.
        const auto n = ::recv(int(descriptor), dropped, sizeof dropped, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return; // nothing more for now (EAGAIN), the peer's end (0), or a broken link
    }
}

std::intptr_t duplicate(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return -1;
    // Close-on-exec keeps a program started later from inheriting the copy and holding the link
    // open.
    const int copy = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    // The flag belongs to the open socket that both descriptors share, so the original stops
    // blocking as well.
    if (copy >= 0)
        ::fcntl(copy, F_SETFL, ::fcntl(copy, F_GETFL) | O_NONBLOCK);
    return copy;
}

State drain(std::intptr_t descriptor)
{
    char dropped[4096];
    for (;;) {
        const auto n = ::recv(int(descriptor), dropped, sizeof dropped, MSG_DONTWAIT);
        if (n > 0)
            continue;
        // The end is reported only after the bytes queued before it have been read.
        if (n == 0)
            return State::ended;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return State::open;
        return State::broken;
    }
}

void close(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::close(int(descriptor));
}

} // namespace SocketEnd
#endif
