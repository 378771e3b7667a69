#pragma once
// The socket questions of the Platform (see platform.hpp) as each system's implementation defines
// them. Only the implementations include this: everyone else asks the Platform.
#include <cstdint>

#include "platform/owner.hpp"

namespace korvalen::shell {

Owner connectionOwner(Endpoint client, Endpoint server);
Owner portListener(std::uint16_t port);
void configureListener(std::intptr_t socket);
void claimListener(std::intptr_t socket);

}  // namespace korvalen::shell
