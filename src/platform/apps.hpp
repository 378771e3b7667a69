#pragma once
// App windows, the data folder, install, autostart and uninstall, on top of the platform.
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "platform/platform.hpp"

namespace korvalen::shell {

// The per-user folder of the browser profiles and the installed copy (not created here).
fs::path dataDir(const Platform& p);
// The browser profile of the app windows.
fs::path windowProfile(const Platform& p);
// Removes what the window profile keeps of sites (service workers, caches, storage, cookies,
// sessions), so that nothing a page left there runs again or is served again. Goes through no
// link: a link inside is removed itself, and a link on the way to the profile leaves it alone.
void clearWindowProfile(const Platform& p);

// The browser's arguments for an app window (without the program itself).
std::vector<std::string> appArguments(const Platform& p, const std::string& url, int width,
                                      int height);
// Opens url in an app window of the given size; true when the browser was started. Without a
// browser, fallback hands the url to the default handler (and still gives false).
bool openApp(const Platform& p, const std::string& url, int width, int height, bool fallback);

// The installed copy's path, and the copying of the running executable to it. Gives the path the
// autostart entry should start: the installed copy, or the running executable when copying failed.
fs::path installedPath(const Platform& p);
Result<fs::path> install(const Platform& p);

// Turns autostart on (installing first) or off.
Status setAutostart(const Platform& p, bool on);
// Removes autostart and, a few seconds later, the data folder.
void uninstall(const Platform& p);

}  // namespace korvalen::shell
