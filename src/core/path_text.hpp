#pragma once
// Paths and UTF-8 text, the same on every system: on Windows a path made from plain text would
// read it in the code page, and a path's plain text form would be in it too.
#include <filesystem>
#include <string>
#include <string_view>

namespace korvalen {

// A path from UTF-8 text.
inline std::filesystem::path utf8Path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text.
inline std::string pathText(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace korvalen
