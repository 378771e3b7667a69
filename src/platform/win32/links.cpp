#include <windows.h>

#include "platform/links.hpp"

namespace korvalen::shell {

// The C++ library of this build does not tell links on Windows (it follows them everywhere), so
// the attribute is read here: symbolic links, junctions and mount points are all reparse points.
bool isLink(const std::filesystem::path& p) {
  const DWORD attributes = ::GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace korvalen::shell
