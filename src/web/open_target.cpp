#include "web/open_target.hpp"

#include <vector>

namespace korvalen::web {

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  std::string p(path);
#ifdef _WIN32
  for (auto& c : p)
    if (c == '/') c = '\\';
  constexpr char sep = '\\';
#else
  constexpr char sep = '/';
#endif
  const bool rooted = p.front() == sep;
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= p.size()) {
    const auto j = p.find(sep, i);
    const auto end = j == std::string::npos ? p.size() : j;
    const std::string part = p.substr(i, end - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back("..");
      }
    } else {
      parts.push_back(part);
    }
    if (j == std::string::npos) break;
    i = j + 1;
  }
  std::string out = rooted ? std::string(1, sep) : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += sep;
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

namespace {

std::string folderOf(const std::string& cleaned) {
#ifdef _WIN32
  constexpr char sep = '\\';
#else
  constexpr char sep = '/';
#endif
  const auto pos = cleaned.rfind(sep);
  if (pos == std::string::npos) return ".";
  if (pos == 0) return std::string(1, sep);
  return cleaned.substr(0, pos);
}

}  // namespace

std::string openTarget(std::string_view folder, std::string_view requested) {
  const std::string dir = cleanPath(folder);
  const std::string target = requested.empty() ? dir : cleanPath(requested);
  if (target == dir || folderOf(target) == dir) return target;
  return {};
}

}  // namespace korvalen::web
