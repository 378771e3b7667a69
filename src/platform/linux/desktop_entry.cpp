/*
 * Builds the text of the Linux autostart and menu desktop entries. Each Exec value is the
 * executable passed through quoteExecArgument, then wrapped in double quotes when it came back
 * bare, so every path ends up quoted.
 */
#include "platform/linux/desktop_entry.hpp"

#include <string_view>

namespace korvalen::shell {

std::string quoteExecArgument(const std::string& arg) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  if (arg.find_first_of(reserved) == std::string::npos && !arg.empty()) {
    out = arg;
  } else {
    out = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  // Field codes start with %, and the value is itself a string with backslash escapes.
  std::string escaped;
  // This pass runs over the quoted form too, so a backslash added by the first pass is doubled
  // again: a$b becomes "a\$b", then "a\\$b".
  for (char c : out) {
    if (c == '%') {
      escaped += "%%";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string autostartEntry(const std::filesystem::path& executable) {
  // The path is always quoted, as on Windows, so the entry reads the same for any path.
  std::string quoted = quoteExecArgument(executable.string());
  if (quoted.empty() || quoted.front() != '"') quoted = "\"" + quoted + "\"";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Korvalen\n"
         "Comment=Hebrew dates of the family\n"
         "Exec=" +
         quoted +
         " --background\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string menuEntry(const std::filesystem::path& executable, const std::filesystem::path& icon) {
  std::string quoted = quoteExecArgument(executable.string());
  if (quoted.empty() || quoted.front() != '"') quoted = "\"" + quoted + "\"";
  std::string iconValue;
  // The Icon value is not an Exec argument, so only backslashes and newlines are escaped here,
  // with no quoting and no % doubling.
  for (char c : icon.string()) {
    if (c == '\\') {
      iconValue += "\\\\";
    } else if (c == '\n') {
      iconValue += "\\n";
    } else {
      iconValue += c;
    }
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Korvalen\n"
         "Name[he]=Korvalen\n"
         "Comment=Hebrew dates of the family\n"
         "Comment[he]=התאריכים העבריים של המשפחה\n"
         "Exec=" +
         quoted +
         "\n"
         "Icon=" +
         iconValue +
         "\n"
         "Terminal=false\n"
         "Categories=Office;Calendar;\n";
}

}  // namespace korvalen::shell
