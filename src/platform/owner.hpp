#pragma once
// Which account a loopback TCP socket belongs to: several accounts of one computer each run their
// own copy, and one account's copy must never serve another account's connections.
#include <cstdint>

namespace korvalen::shell {

enum class Owner { own, other, unknown };

// The account of the client end of the loopback connection from clientPort to serverPort, as
// this account sees it (own when it is the account this process runs as).
Owner connectionOwner(std::uint16_t clientPort, std::uint16_t serverPort);

// The account of the socket that listens on 127.0.0.1:port (unknown when none listens).
Owner listenerOwner(std::uint16_t port);

}  // namespace korvalen::shell
