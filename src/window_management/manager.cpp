#include "window_management/manager.h"

#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

#ifdef _WIN32
#include "window_management/windows/desktop_win32.h"
#else
#include "window_management/windows/null_desktop.h"
#endif

namespace lumetto {

namespace {

// Until the X11 and macOS desktops exist, other platforms get a desktop on which nothing runs and
// nothing is placed, so every operation answers without failing.
desktop::DesktopSeam& platform_desktop() {
#ifdef _WIN32
  static desktop::Win32Desktop desktop;
#else
  static desktop::NullDesktop desktop;
#endif
  return desktop;
}

WindowsWindowManager& process_manager() {
  static WindowsWindowManager manager(platform_desktop(), &pause_with_event_loop);
  return manager;
}

}  // namespace

WindowManager& get_manager() { return process_manager(); }

std::optional<std::string> get_default_browser() {
#ifdef _WIN32
  return process_manager().get_default_browser();
#else
  return std::nullopt;
#endif
}

bool minimize_all_windows() {
#ifdef _WIN32
  return process_manager().minimize_all_windows();
#else
  return false;
#endif
}

}  // namespace lumetto
