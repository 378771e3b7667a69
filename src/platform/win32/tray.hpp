#pragma once
// The Windows tray icon (see win32_tray.cpp).
#include <functional>

namespace korvalen::shell {

// Starts the tray thread and returns at once: open runs on a left click and on the menu's first
// item, quit on its second.
void startWin32Tray(std::function<void()> open, std::function<void()> quit);
// Takes the icon off the notification area; safe from any thread, twice, or before it was shown.
void removeWin32Tray();

}  // namespace korvalen::shell
