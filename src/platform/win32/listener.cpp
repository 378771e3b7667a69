#include <winsock2.h>

#include "platform/sockets.hpp"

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

void claimListener(std::intptr_t socket) {
  // Wine keeps a socket in its server process until the program itself has used it, and only
  // then does its socket table name the program as the listener's owner (Windows always does).
  // One harmless question, once the socket listens, makes the program hold it (asked before
  // bind, it does not), so that a second copy of this account sees whose the port is.
  u_long waiting = 0;
  ::ioctlsocket(static_cast<SOCKET>(socket), FIONREAD, &waiting);
}

}  // namespace korvalen::shell
