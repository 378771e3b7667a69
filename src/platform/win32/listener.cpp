#include <winsock2.h>

#include "platform/listener.hpp"

namespace korvalen::shell {

void configureListener(std::intptr_t socket) {
  // Windows' own default, on purpose. Without SO_REUSEADDR a second copy's bind fails, and since
  // Windows Server 2003 a socket of another account cannot share the port even if it asks to.
  // SO_EXCLUSIVEADDRUSE would add nothing against other accounts, but its bind can fail while
  // connections of the copy that just ended still close (the program ends idle connections
  // itself, and every connection at its exit), which would break the hand-over to a new version.
  BOOL no = FALSE;
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_REUSEADDR,
               reinterpret_cast<const char*>(&no), sizeof no);
}

}  // namespace korvalen::shell
