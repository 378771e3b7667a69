#pragma once
// Text work of the Windows platform that needs no Windows header, so that it can be tested on
// its own: UTF-8 and UTF-16, command lines by the rules of CommandLineToArgvW, and the delayed
// removal command given to cmd.exe.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalen::shell::win32 {

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// One argument quoted so that CommandLineToArgvW (and the C runtime's argv) gives it back
// unchanged: left alone when it has no space, tab, newline or double quote; otherwise put in
// double quotes, with each double quote and the backslashes before it (or before the closing
// quote) doubled as those rules require.
std::wstring quoteArgument(std::wstring_view arg);
// The whole command line of an argument list, the program first.
std::wstring commandLine(const std::vector<std::wstring>& argv);

// The text after "cmd.exe /c" that waits about three seconds and then removes folder. None
// when the folder's path holds a character that cmd.exe would read as more than a path even
// inside double quotes (a double quote, %, !, ^, &, |, <, > or a control character).
std::optional<std::wstring> removalCommand(std::wstring_view folder);

// The data of the autostart value: the executable in double quotes and " --background".
std::wstring autostartValue(std::wstring_view executable);

}  // namespace korvalen::shell::win32
