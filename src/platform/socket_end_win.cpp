// Windows sockets (Winsock); elsewhere socket_end.cpp.
#include "platform/socket_end.h"

#include <winsock2.h>

namespace SocketEnd {

void endSending(std::intptr_t descriptor)
{
    // Only the sending half ends; what the peer still sends can be read by discardReceived() or
    // drain().
    if (descriptor >= 0)
        ::shutdown(SOCKET(descriptor), SD_SEND);
}

void discardReceived(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return;
    char dropped[4096];
    // The socket does not block: recv ends with WSAEWOULDBLOCK once nothing more is held.
    while (::recv(SOCKET(descriptor), dropped, int(sizeof dropped), 0) > 0) {
    }
}

std::intptr_t duplicate(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return -1;
    // The socket is described for this same process, and WSASocketW then opens a second descriptor
    // from that description, taking family, type and protocol from it.
    WSAPROTOCOL_INFOW info;
    if (::WSADuplicateSocketW(SOCKET(descriptor), ::GetCurrentProcessId(), &info) != 0)
        return -1;
    const SOCKET copy = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                     WSA_FLAG_OVERLAPPED);
    if (copy == INVALID_SOCKET)
        return -1;
    // recv has no per-call flag against blocking here, so the loops in drain() and
    // discardReceived() rely on the socket's own mode.
    u_long nonBlocking = 1;
    ::ioctlsocket(copy, FIONBIO, &nonBlocking);
    return std::intptr_t(copy);
}

State drain(std::intptr_t descriptor)
{
    char dropped[4096];
    for (;;) {
        const int n = ::recv(SOCKET(descriptor), dropped, int(sizeof dropped), 0);
        if (n > 0)
            continue;
        if (n == 0)
            return State::ended;
        // Read at once, since a later Winsock call may replace the code.
        const int error = ::WSAGetLastError();
        if (error == WSAEINTR)
            continue;
        if (error == WSAEWOULDBLOCK)
            return State::open;
        return State::broken;
    }
}

void close(std::intptr_t descriptor)
{
    // A socket handle needs closesocket. The link lives on while a duplicate is still open.
    if (descriptor >= 0)
        ::closesocket(SOCKET(descriptor));
}

} // namespace SocketEnd
