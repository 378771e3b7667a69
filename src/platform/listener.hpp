#pragma once
// Socket options of the program's one listening socket.
#include <cstdint>

namespace korvalen::shell {

// Makes a second listener on the same address fail, on every platform, while a restart is not
// held up by connections of the previous copy that are still closing.
void configureListener(std::intptr_t socket);

// Called once the socket listens: makes sure that the system's socket table names this process
// as the listener's owner, which a second copy of this account checks before it hands over.
void claimListener(std::intptr_t socket);

}  // namespace korvalen::shell
