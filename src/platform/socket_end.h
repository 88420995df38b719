#pragma once

#include <cstdint>

// What Qt's TCP socket does not offer about a link, done on its native descriptor.
namespace SocketEnd {

// Ends the sending half of the link: the peer reads what was sent, then its end.
void endSending(std::intptr_t descriptor);

// Reads and drops whatever the peer has sent that the link holds unread, so that closing the
// link right after does not make the system reset it. The descriptor does not block.
void discardReceived(std::intptr_t descriptor);

// A second descriptor of the same link, not blocking, so that the link outlives the socket
// object that opened it; -1 when the system gives none.
std::intptr_t duplicate(std::intptr_t descriptor);

// How a link stands once what the peer sent is read and dropped: still open, ended by the peer
// after everything it was sent (a clean end), or broken (a reset: the peer threw away what it
// had not read).
enum class State { open, ended, broken };
State drain(std::intptr_t descriptor);

void close(std::intptr_t descriptor);

} // namespace SocketEnd
