#include <winsock2.h>

#include "shell/listener.hpp"

namespace korvalen::shell {

void configureListener(std::intptr_t socket) {
  // Windows lets a second listener share an address given SO_REUSEADDR; SO_EXCLUSIVEADDRUSE
  // makes the port a real lock: no other socket may bind it while this one lives.
  BOOL yes = TRUE;
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof yes);
}

}  // namespace korvalen::shell
