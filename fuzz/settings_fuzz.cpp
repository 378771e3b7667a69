// Fuzz target: settings.json as any bytes. The file is loaded, the state view is built from it,
// and a reminder check runs on it (at an hour after the reminder hour and at the turn of the
// day), as a start of the program would do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/engine.hpp"
#include "store/settings_file.hpp"
#include "events/reminders.hpp"
#include "support/fake_platform.hpp"
#include "web/state.hpp"

namespace {

struct Files {
  korvalen::testing::TempDir dir;
  korvalen::testing::FakePlatform platform{dir.path()};
  Files() { std::filesystem::create_directories(korvalen::settingsPath(platform).parent_path()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalen;
  static Files files;
  auto& platform = files.platform;
  testing::writeFile(settingsPath(platform),
                     std::string_view(reinterpret_cast<const char*>(data), size));
  platform.setLocal(2025, 3, 10, 12);
  Settings loaded = loadSettings(platform);

  (void)web::stateBytes(loaded, {platform.now().localDay(), false, "folder", std::nullopt});
  Engine engine(
      std::move(loaded), [&] { return platform.now(); }, [](const std::vector<Event>&, bool) {},
      [](const Settings& s) -> Status {
        (void)settingsBytes(s);
        return {};
      });
  (void)web::stateBytes(*engine.settings(), web::stateInputs(engine, platform));
  deliverDueReminders(engine);
  platform.setLocal(2025, 3, 10, 23, 59);
  (void)due(*engine.settings(), engine.today(), engine.now());
  return 0;
}
