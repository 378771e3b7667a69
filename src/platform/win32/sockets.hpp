#pragma once
// The socket questions of this system's Platform (see platform.hpp), as plain functions that this
// system's own tests call directly.
#include <cstdint>

#include "platform/owner.hpp"

namespace korvalen::shell {

Owner connectionOwner(Endpoint client, Endpoint server);
Owner portListener(std::uint16_t port);
void configureListener(std::intptr_t socket);
void claimListener(std::intptr_t socket);

}  // namespace korvalen::shell
