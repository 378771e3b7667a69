/*
 * symlink_status errors are ignored, so a missing or unreadable path gives false.
 */
#include <system_error>

#include "platform/links.hpp"

namespace korvalen::shell {

bool isLink(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec));
}

}  // namespace korvalen::shell
