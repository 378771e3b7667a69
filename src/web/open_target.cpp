#include "web/open_target.hpp"

#include <filesystem>

#include "core/path_text.hpp"

namespace korvalen::web {

namespace fs = std::filesystem;

namespace {

// The path lexically cleaned; std::filesystem knows the system's separators and roots.
fs::path cleaned(std::string_view path) {
  fs::path p = utf8Path(path).lexically_normal();
  // "a/b/" names the folder a/b: the empty last element goes, the root's separator stays.
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  if (p.empty()) p = ".";
  return p;
}

}  // namespace

std::string cleanPath(std::string_view path) { return pathText(cleaned(path)); }

std::string openTarget(std::string_view folder, std::string_view requested) {
  const fs::path dir = cleaned(folder);
  const fs::path target = requested.empty() ? dir : cleaned(requested);
  // Compared as text, so that two spellings of one path never pass for each other.
  const std::string dirText = pathText(dir);
  const std::string targetText = pathText(target);
  if (targetText == dirText) return targetText;
  if (!target.has_relative_path()) return {};
  const fs::path parent = target.parent_path();
  if (pathText(parent.empty() ? fs::path(".") : parent) == dirText) return targetText;
  return {};
}

}  // namespace korvalen::web
