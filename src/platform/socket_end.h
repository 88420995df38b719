#pragma once

#include <cstdint>

// What Qt's TCP socket does not offer about a link, done on its native descriptor.
namespace SocketEnd {

// Ends the sending half of the link: the peer reads what was sent, then its end.
void endSending(std::intptr_t descriptor);

// Reads and drops whatever the peer has sent that the link holds unread, so that closing the
// link right after does not make the system reset it. The descriptor does not block.
void discardReceived(std::intptr_t descriptor);

} // namespace SocketEnd
