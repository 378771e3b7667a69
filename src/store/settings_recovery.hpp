#pragma once
// Start-up's load of the settings, so that a file the program cannot use is never lost: such a
// file is kept under a name of its own beside settings.json (settings.json.unreadable-<date>-
// <time>, numbered when taken), which nothing ever removes, and when settings.json cannot be used
// but settings.json.bak can, the program starts from settings.json.bak. The user is told once, in
// a notice, what happened and where the kept file lies.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/records.hpp"
#include "platform/platform.hpp"

namespace korvalen {

struct StartSettings {
  Settings settings;
  std::string notice;  // Hebrew; empty when settings.json was used as it is or there was none
  // When the notice is about the dates file (not only about records): the full paths of the
  // copies kept, each also written whole in the notice.
  std::optional<std::vector<std::string>> files;
  // Files that cannot be used and could not be kept yet: no save may run before they are.
  std::vector<std::filesystem::path> unkept;
};

// Loads settings.json, else settings.json.bak, keeping each file that cannot be used. The notice
// also names the stored records that `computable` refuses: they stay stored as they are, but
// nothing is computed from them until they are corrected.
StartSettings loadAtStart(const shell::Platform& p,
                          const std::function<bool(const Person&)>& computable);

// The save for the engine: first keeps the files still waiting to be kept (an error, and nothing
// saved, while one cannot be), then saves settings.json.
std::function<Status(const Settings&)> saveAfterKeeping(const shell::Platform& p,
                                                        std::vector<std::filesystem::path> unkept);

// Keeps one file under "<its name>.unreadable-<date>-<time>" beside it (a number added when the
// name is taken), unless a kept file of the same content is already there; the kept name. A
// second name where the file system has them, else a copy; what is no regular file (a folder, a
// FIFO, a device, a link) and has no second name is moved to that name.
Result<std::filesystem::path> keepFile(const shell::Platform& p, const std::filesystem::path& file);

}  // namespace korvalen
