#include <sys/socket.h>

#include "platform/sockets.hpp"

namespace korvalen::shell {

void configureListener(std::intptr_t socket) {
  // SO_REUSEADDR only: Linux still refuses a second listener on a bound address (SO_REUSEPORT
  // would not, and would let two copies share the port).
  int yes = 1;
  ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void claimListener(std::intptr_t) {
  // The kernel names a listener's owner from the moment it listens.
}

}  // namespace korvalen::shell
