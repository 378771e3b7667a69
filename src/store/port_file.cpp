#include "store/port_file.hpp"

#include <fstream>
#include <string>

#include "store/settings_file.hpp"

namespace korvalen {

namespace fs = std::filesystem;

fs::path portFilePath(const shell::Platform& p) {
  return settingsPath(p).parent_path() / "port";
}

std::optional<int> parsePort(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

std::optional<int> readPortFile(const fs::path& file) {
  try {
    std::error_code ec;
    // Checked before opening: a pipe would block the start, a link may point anywhere.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || ec) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec || size > maxPortFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte beyond the limit tells a file that grew since its size was read.
    std::string bytes(maxPortFileBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxPortFileBytes) return std::nullopt;
    return parsePort(bytes);
  } catch (...) {
    return std::nullopt;
  }
}

Status writePortFile(const shell::Platform& p, int port) {
  try {
    const fs::path file = portFilePath(p);
    const fs::path folder = file.parent_path();
    std::error_code ec;
    // As for settings.json: only a folder made here gets owner-only rights.
    const bool made = fs::create_directories(folder, ec);
    if (ec) return fail(ErrorCode::system, ec.message());
    if (made) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    fs::path tmp = file;
    tmp += ".tmp";
    fs::remove(tmp, ec);  // a leftover of a copy that stopped half-way (a link: the link)
    if (auto st = p.writeNewFile(tmp, std::to_string(port) + "\n", fs::perms(0600)); !st)
      return st;
    fs::rename(tmp, file, ec);
    if (ec) {
      const Error failed{ec.message()};
      fs::remove(tmp, ec);
      return std::unexpected(failed);
    }
    p.syncFolder(folder);
    return {};
  } catch (...) {
    return fail(ErrorCode::system, "port file");
  }
}

void removePortFile(const shell::Platform& p) {
  std::error_code ec;
  fs::remove(portFilePath(p), ec);
}

}  // namespace korvalen
