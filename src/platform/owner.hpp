#pragma once
// Which account a loopback TCP socket belongs to: several accounts of one computer each run their
// own copy, and one account's copy must never serve another account's connections.
#include <cstdint>

namespace korvalen::shell {

enum class Owner { own, other, unknown };

// One end of an IPv4 TCP connection: the address in host byte order, and the port.
struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// The account of the client socket of the established connection between exactly these two ends
// (client and server as the server's accepted socket sees them): own when it is the account this
// process runs as; other when it is another account's, or when no established connection has
// exactly these ends (one in another state, such as a root socket's TIME_WAIT left behind, or the
// same port from another address, is no proof of anything); unknown when the system cannot say
// now (an error, or, under Wine, a socket that its process has not used yet).
Owner connectionOwner(Endpoint client, Endpoint server);

// The account of the socket that listens on 127.0.0.1:port (unknown when none listens).
Owner listenerOwner(std::uint16_t port);

}  // namespace korvalen::shell
