// The tray on Linux: a status-notifier icon through libayatana-appindicator3, loaded when the
// program starts rather than linked, so that a desktop without it (or without a display, or
// without a tray host) simply runs on without an icon.
#include <dlfcn.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/detach.hpp"
#include "platform/linux/tray.hpp"
#include "platform/platform.hpp"

namespace korvalen::shell {
namespace {

using Callback = void (*)(void*, void*);

struct Gui {
  int (*gtk_init_check)(int*, char***);
  void* (*gtk_menu_new)();
  void* (*gtk_menu_item_new_with_label)(const char*);
  void* (*gtk_separator_menu_item_new)();
  void (*gtk_menu_shell_append)(void*, void*);
  void (*gtk_widget_show_all)(void*);
  void (*gtk_main)();
  unsigned long (*g_signal_connect_data)(void*, const char*, Callback, void*, void*, int);
  unsigned (*g_idle_add)(int (*)(void*), void*);
  void* (*app_indicator_new)(const char*, const char*, int);
  void (*app_indicator_set_status)(void*, int);
  void (*app_indicator_set_menu)(void*, void*);
  void (*app_indicator_set_title)(void*, const char*);
  void (*app_indicator_set_secondary_activate_target)(void*, void*);
};

template <class T>
bool load(void* lib, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(lib, name));
  return out != nullptr;
}

bool loadGui(Gui& g) {
  void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
  void* ai = dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!gtk || !ai) return false;
  return load(gtk, "gtk_init_check", g.gtk_init_check) &&
         load(gtk, "gtk_menu_new", g.gtk_menu_new) &&
         load(gtk, "gtk_menu_item_new_with_label", g.gtk_menu_item_new_with_label) &&
         load(gtk, "gtk_separator_menu_item_new", g.gtk_separator_menu_item_new) &&
         load(gtk, "gtk_menu_shell_append", g.gtk_menu_shell_append) &&
         load(gtk, "gtk_widget_show_all", g.gtk_widget_show_all) &&
         load(gtk, "gtk_main", g.gtk_main) &&
         load(gtk, "g_signal_connect_data", g.g_signal_connect_data) &&
         load(gtk, "g_idle_add", g.g_idle_add) &&
         load(ai, "app_indicator_new", g.app_indicator_new) &&
         load(ai, "app_indicator_set_status", g.app_indicator_set_status) &&
         load(ai, "app_indicator_set_menu", g.app_indicator_set_menu) &&
         load(ai, "app_indicator_set_title", g.app_indicator_set_title) &&
         load(ai, "app_indicator_set_secondary_activate_target",
              g.app_indicator_set_secondary_activate_target);
}

constexpr int categoryApplicationStatus = 0;
constexpr int statusPassive = 0;
constexpr int statusActive = 1;

struct TrayState {
  std::mutex mu;  // guards shown and the removal; held while the icon is added and removed
  std::condition_variable cv;
  bool shown = false;
  bool removed = false;  // a removal was asked for: no icon may be added after it
  Gui gui{};
  void* indicator = nullptr;
  std::function<void()> open, quit;
};

TrayState& tray() {
  static TrayState* state = new TrayState();  // lives as long as the process; its thread too
  return *state;
}

void onOpen(void*, void*) {
  if (tray().open) tray().open();
}
void onQuit(void*, void*) {
  if (tray().quit) tray().quit();
}

int hideOnGuiThread(void*) {
  auto& t = tray();
  std::lock_guard lock(t.mu);
  if (t.indicator) t.gui.app_indicator_set_status(t.indicator, statusPassive);
  t.shown = false;
  t.cv.notify_all();
  return 0;  // once
}

}  // namespace

void startLinuxTray(const std::filesystem::path& icon, std::function<void()> open,
                    std::function<void()> quit) {
  auto& t = tray();
  t.open = std::move(open);
  t.quit = std::move(quit);
  detach([icon] {
    auto& t = tray();
    // Without a display there is nowhere to show an icon; the toolkit is not even loaded.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return;
    Gui g{};
    if (!loadGui(g)) return;
    if (!g.gtk_init_check(nullptr, nullptr)) return;  // no display
    void* menu = g.gtk_menu_new();
    void* openItem = g.gtk_menu_item_new_with_label(trayOpenLabel);
    void* separator = g.gtk_separator_menu_item_new();
    void* quitItem = g.gtk_menu_item_new_with_label(trayQuitLabel);
    g.g_signal_connect_data(openItem, "activate", onOpen, nullptr, nullptr, 0);
    g.g_signal_connect_data(quitItem, "activate", onQuit, nullptr, nullptr, 0);
    g.gtk_menu_shell_append(menu, openItem);
    g.gtk_menu_shell_append(menu, separator);
    g.gtk_menu_shell_append(menu, quitItem);
    g.gtk_widget_show_all(menu);
    std::error_code ec;
    const std::string iconName =
        std::filesystem::exists(icon, ec) ? icon.string() : std::string("x-office-calendar");
    {
      std::lock_guard lock(t.mu);
      if (t.removed) return;
      t.gui = g;
      t.indicator = g.app_indicator_new("korvalen", iconName.c_str(), categoryApplicationStatus);
      g.app_indicator_set_title(t.indicator, "Korvalen | Ormelin");
      g.app_indicator_set_menu(t.indicator, menu);
      // A middle click (where the host has it) opens the main window, as a click should.
      g.app_indicator_set_secondary_activate_target(t.indicator, openItem);
      g.app_indicator_set_status(t.indicator, statusActive);
      t.shown = true;
    }
    g.gtk_main();
  });
}

void removeLinuxTray() {
  auto& t = tray();
  std::unique_lock lock(t.mu);
  t.removed = true;
  if (!t.shown) return;
  t.gui.g_idle_add(hideOnGuiThread, nullptr);
  // The icon belongs to its own thread; wait a little for it to go, never for long.
  t.cv.wait_for(lock, std::chrono::seconds(1), [&] { return !t.shown; });
}

}  // namespace korvalen::shell
