#include "window_management/manager.h"

#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

#if defined(_WIN32)
#include "window_management/desktop/win32/desktop_win32.h"
#elif defined(__APPLE__)
#include "window_management/macos/macos_window_manager.h"
#include "window_management/macos/macos_window_routines.h"
#else
#include "core/commands.h"
#include "core/default_apps.h"
#include "window_management/desktop/null_desktop.h"
#include "window_management/desktop/x11/x11_desktop.h"
#endif

namespace lumetto {

namespace {

#if !defined(__APPLE__)
#if defined(_WIN32)
desktop::DesktopSeam& platform_desktop() {
  static desktop::Win32Desktop desktop;
  return desktop;
}
#else
// On Linux the process-and-window-list manager runs over X11 (X11 and XWayland windows). Without a
// reachable X display (a pure Wayland session, no display at all) it gets a desktop on which nothing runs
// and nothing is placed, so practice carries on without restoring layouts.
desktop::X11Desktop* x11_desktop() {
  static const std::unique_ptr<desktop::X11Desktop> desktop = desktop::X11Desktop::connect();
  return desktop.get();
}

desktop::DesktopSeam& platform_desktop() {
  if (desktop::X11Desktop* x11 = x11_desktop()) return *x11;
  static desktop::NullDesktop nothing;
  return nothing;
}
#endif

WindowsWindowManager& process_manager() {
  static WindowsWindowManager manager(platform_desktop(), &pause_with_event_loop);
  return manager;
}
#endif

}  // namespace

WindowManager& get_manager() {
#if defined(__APPLE__)
  return macos_window_manager();
#else
  return process_manager();
#endif
}

std::optional<std::string> get_default_browser() {
#if defined(_WIN32)
  std::optional<std::string> prog_id;
  try {
    prog_id = desktop::read_default_browser_prog_id();
  } catch (const std::exception&) {
    // An unreadable choice falls through to the running browsers.
  }
  return process_manager().get_default_browser(prog_id);
#elif defined(__APPLE__)
  return macos_window_routines().get_default_browser();
#else
  // The desktop entry xdg-settings names, as the program name the process list shows ("firefox").
  try {
    const CommandResult answer =
        command_runner().run("xdg-settings", {"get", "default-web-browser"}, std::chrono::seconds(2));
    if (!answer.succeeded()) return std::nullopt;
    return desktop_id_executable(answer.standard_output);
  } catch (const std::exception&) {
    return std::nullopt;
  }
#endif
}

bool minimize_all_windows() {
#if defined(_WIN32)
  return process_manager().minimize_all_windows();
#elif defined(__APPLE__)
  return macos_window_routines().minimize_all_windows();
#else
  desktop::X11Desktop* x11 = x11_desktop();
  return x11 != nullptr && x11->iconify_all_other_windows();
#endif
}

}  // namespace lumetto
