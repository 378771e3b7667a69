#pragma once
// The Linux tray icon (see linux_tray.cpp).
#include <filesystem>
#include <functional>

namespace korvalen::shell {

void startLinuxTray(const std::filesystem::path& icon, std::function<void()> open,
                    std::function<void()> quit);
void removeLinuxTray();

}  // namespace korvalen::shell
