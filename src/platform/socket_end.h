#pragma once

#include <cstdint>

// What Qt's TCP socket does not offer about a link, done on its native descriptor.
namespace SocketEnd {

enum class Peer { silent, answered, ended };

// Ends the sending half of the link: the peer reads what was sent, then its end.
void endSending(std::intptr_t descriptor);

// What the peer has done so far, as the link itself holds it (Qt reads it only on a later turn
// of the event loop): sent bytes, ended its side or reset the link, or nothing yet. The
// descriptor does not block.
Peer peerSoFar(std::intptr_t descriptor);

} // namespace SocketEnd
