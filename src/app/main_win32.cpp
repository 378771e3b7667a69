// The program's entry on Windows: a GUI-subsystem program whose arguments come as UTF-16 and go
// on as UTF-8, like everywhere else in the program.
// Windows headers depend on their order (winsock2 before windows, windows before the rest).
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "app/startup.hpp"
#include "platform/win32/text.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    std::vector<std::string> args;
    int argc = 0;
    if (wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
      for (int i = 1; i < argc; ++i) args.push_back(korvalen::shell::win32::narrow(argv[i]));
      ::LocalFree(argv);
    }
    korvalen::Startup deps{korvalen::shell::system()};
    return korvalen::start(args, deps);
  } catch (...) {
    return 0;  // nothing is shown at start-up, and nothing may escape it
  }
}
