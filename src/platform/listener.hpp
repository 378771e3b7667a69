#pragma once
// Socket options of the program's one listening socket.
#include <cstdint>

namespace korvalen::shell {

// Makes a second listener on the same address fail, on every platform, while a restart is not
// held up by connections of the previous copy that are still closing.
void configureListener(std::intptr_t socket);

}  // namespace korvalen::shell
