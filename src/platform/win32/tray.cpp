// The tray icon: a hidden window of its own on a thread of its own (window messages go to the
// thread that made the window), Shell_NotifyIconW for the icon and a popup menu on right click.
// Windows headers depend on their order (winsock2 before windows, windows before the rest).
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cwchar>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/tray.hpp"

namespace korvalen::shell {
namespace {

constexpr UINT trayMessage = WM_USER + 1;
constexpr UINT itemOpen = 1;
constexpr UINT itemQuit = 3;
constexpr const wchar_t* className = L"KorvalenTray";

static_assert(sizeof(WNDCLASSEXW) == 80);
static_assert(sizeof(NOTIFYICONDATAW) == 976);

struct Tray {
  std::mutex lock;  // the record and the flags; held while the icon is added and removed
  NOTIFYICONDATAW record{};
  bool shown = false;
  bool removed = false;  // for good, as the program ends: never added again
  std::function<void()> open;
  std::function<void()> quit;
};

Tray& tray() {
  static Tray* t = new Tray();  // lives until the process ends, whatever thread ends it
  return *t;
}

void appendItem(HMENU menu, UINT id, const char* text) {
  ::AppendMenuW(menu, MF_STRING, id, win32::wide(text).c_str());
}

void showTrayMenu(HWND window) {
  const HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  appendItem(menu, itemOpen, trayOpenLabel);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  appendItem(menu, itemQuit, trayQuitLabel);
  POINT point{};
  ::GetCursorPos(&point);
  // Without it the menu would not close when the user clicks elsewhere.
  ::SetForegroundWindow(window);
  const int chosen = static_cast<int>(
      ::TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RETURNCMD, point.x, point.y, 0, window, nullptr));
  ::DestroyMenu(menu);
  if (chosen == static_cast<int>(itemOpen) && tray().open) tray().open();
  if (chosen == static_cast<int>(itemQuit) && tray().quit) tray().quit();
}

// The icon at the size the tray shows, for the scaling at this moment. Shared: loading it again
// at each new taskbar costs no handle.
HICON loadIcon() {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  auto icon = static_cast<HICON>(
      ::LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                   ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
  if (!icon) icon = ::LoadIconW(module, MAKEINTRESOURCEW(1));
  if (!icon) icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  return icon;
}

// Adds the icon, unless the program is ending. Explorer forgets every icon when it restarts (or
// was not there yet at logon), so this runs again each time it announces a new taskbar.
void addIcon() {
  auto& t = tray();
  std::lock_guard guard(t.lock);
  if (t.removed) return;
  if (HICON icon = loadIcon()) t.record.hIcon = icon;
  t.shown = ::Shell_NotifyIconW(NIM_ADD, &t.record) != FALSE;
}

LRESULT CALLBACK trayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  if (taskbarCreated != 0 && message == taskbarCreated) {
    addIcon();
    return 0;
  }
  if (message == trayMessage) {
    switch (LOWORD(lParam)) {
      case WM_LBUTTONUP:
        if (tray().open) tray().open();
        break;
      case WM_RBUTTONUP:
        showTrayMenu(window);
        break;
      default:
        break;
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void trayThread() {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = trayProc;
  wc.hInstance = module;
  wc.lpszClassName = className;
  if (!::RegisterClassExW(&wc)) return;
  const HWND window =
      ::CreateWindowExW(0, className, className, 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  if (!window) return;
  // Run as administrator, the program would not hear Explorer's announcement without this.
  ::ChangeWindowMessageFilterEx(window, ::RegisterWindowMessageW(L"TaskbarCreated"),
                                MSGFLT_ALLOW, nullptr);
  {
    auto& t = tray();
    std::lock_guard guard(t.lock);
    t.record = NOTIFYICONDATAW{};
    t.record.cbSize = sizeof t.record;
    t.record.hWnd = window;
    t.record.uID = 1;
    t.record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    t.record.uCallbackMessage = trayMessage;
    const std::wstring tip = win32::wide("Korvalen | Ormelin");
    static_assert(sizeof t.record.szTip / sizeof(wchar_t) == 128);
    std::wmemcpy(t.record.szTip, tip.c_str(), tip.size() + 1);
  }
  addIcon();
  MSG msg;
  for (;;) {
    const BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

void startWin32Tray(std::function<void()> open, std::function<void()> quit) {
  auto& t = tray();
  t.open = std::move(open);
  t.quit = std::move(quit);
  try {
    std::thread(trayThread).detach();
  } catch (...) {
    // No thread, no icon: the program runs on without it.
  }
}

void removeWin32Tray() {
  auto& t = tray();
  std::lock_guard guard(t.lock);
  t.removed = true;
  if (!t.shown) return;
  ::Shell_NotifyIconW(NIM_DELETE, &t.record);
  t.shown = false;
}

}  // namespace korvalen::shell
