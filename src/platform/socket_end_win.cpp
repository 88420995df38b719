// Windows sockets (Winsock); elsewhere socket_end.cpp.
#include "platform/socket_end.h"

#include <winsock2.h>

namespace SocketEnd {

void endSending(std::intptr_t descriptor)
{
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

} // namespace SocketEnd
