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

Peer peerSoFar(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return Peer::ended;
    char byte = 0;
    const auto n = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return Peer::answered;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Peer::silent;
    return Peer::ended; // its end (0), or a reset
}

} // namespace SocketEnd
#endif
