// Windows sockets (Winsock); elsewhere socket_end.cpp.
#include "platform/socket_end.h"

#include <winsock2.h>

namespace SocketEnd {

void endSending(std::intptr_t descriptor)
{
    if (descriptor >= 0)
        ::shutdown(SOCKET(descriptor), SD_SEND);
}

Peer peerSoFar(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return Peer::ended;
    char byte = 0;
    const int n = ::recv(SOCKET(descriptor), &byte, 1, MSG_PEEK); // the socket does not block
    if (n > 0)
        return Peer::answered;
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return Peer::silent;
    return Peer::ended; // its end (0), or a reset
}

} // namespace SocketEnd
