#pragma once
// Which account a loopback TCP socket belongs to: several accounts of one computer each run their
// own copy, and one account's copy must never serve another account's connections. The lookups
// themselves are questions of the Platform.
#include <cstdint>

namespace korvalen::shell {

enum class Owner { own, other, unknown };

// One end of an IPv4 TCP connection: the address in host byte order, and the port.
struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

}  // namespace korvalen::shell
