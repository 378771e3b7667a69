// The program's entry.
#include <string>
#include <vector>

#include "app/startup.hpp"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    korvalen::Startup deps{korvalen::shell::system()};
    return korvalen::start(args, deps);
  } catch (...) {
    return 0;  // nothing is shown at start-up, and nothing may escape it
  }
}
