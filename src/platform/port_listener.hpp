#pragma once
// Whose copy holds a port. The program hands over to, or opens a window at, a port only when the
// socket that listens there belongs to this account: another account's program there would be
// shown this account's windows and asked for its data.
#include <cstdint>

#include "platform/owner.hpp"

namespace korvalen::shell {

// The account of the socket that a connection to 127.0.0.1:port would reach (one listening on
// that address, or on every address): own only when it is the account this process runs as;
// other for another account's; unknown when nothing listens there (a port bound by a socket
// that does not listen included) or the owner cannot be told. Callers count unknown as another
// account's.
Owner portListener(std::uint16_t port);

}  // namespace korvalen::shell
