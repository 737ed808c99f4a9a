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
#include "core/logging.h"
#include "window_management/desktop/null_desktop.h"
#include "window_management/desktop/session_choice.h"
#include "window_management/desktop/wayland/compositor_desktop.h"
#include "window_management/desktop/wayland/gnome_extension_runner.h"
#include "window_management/desktop/wayland/kwin_script_runner.h"
#include "window_management/desktop/wayland/session_facts.h"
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
// On Linux the process-and-window-list manager runs over the desktop the session calls for: X11 (X11
// and XWayland windows), or KWin's own view in a Plasma Wayland session. On any other Wayland desktop,
// or without a reachable X display at all, it keeps to XWayland's windows (or a desktop on which nothing
// runs and nothing is placed) and says that layouts are not available, so practice carries on without
// them.
desktop::X11Desktop* x11_desktop() {
  static const std::unique_ptr<desktop::X11Desktop> desktop = desktop::X11Desktop::connect();
  return desktop.get();
}

struct LinuxDesktop {
  desktop::DesktopSeam* seam = nullptr;
  desktop::CompositorDesktop* compositor = nullptr;  // KWin's or GNOME Shell's
  std::optional<std::string> unavailable;  // why layouts are not available here
};

desktop::DesktopSeam& x11_or_nothing() {
  if (desktop::X11Desktop* x11 = x11_desktop()) return *x11;
  static desktop::NullDesktop nothing;
  return nothing;
}

const LinuxDesktop& linux_desktop() {
  static const LinuxDesktop chosen = [] {
    const desktop::SessionChoice choice = desktop::choose_session_backend(desktop::read_session_facts());
    LinuxDesktop out;
    // The compositor's desktop serves the whole process once it answers; `silent` tells why it does not.
    const auto through_compositor = [&out](std::optional<desktop::CompositorRunner> runner, const char* serving,
                                           const char* silent) {
      if (!runner) {
        out.unavailable = silent;
        return false;
      }
      static desktop::CompositorDesktop compositor(std::move(*runner));
      out.seam = &compositor;
      out.compositor = &compositor;
      console_print(serving);
      return true;
    };
    switch (choice.backend) {
      case desktop::SessionBackend::kwin:
        if (through_compositor(desktop::connect_kwin_script_runner(), "Window layouts: KDE Plasma (KWin) on Wayland",
                               "KWin's scripting did not answer on the session bus.")) {
          return out;
        }
        break;
      case desktop::SessionBackend::gnome:
        if (through_compositor(desktop::connect_gnome_extension_runner(),
                               "Window layouts: GNOME Shell on Wayland, through Lumetto's extension",
                               "Lumetto's GNOME Shell extension did not answer on the session bus.")) {
          return out;
        }
        break;
      case desktop::SessionBackend::unsupported:
        out.unavailable = choice.reason;
        break;
      case desktop::SessionBackend::x11:
        break;
    }
    out.seam = &x11_or_nothing();
    if (out.unavailable) console_print("Window layouts are not available: " + *out.unavailable);
    return out;
  }();
  return chosen;
}

desktop::DesktopSeam& platform_desktop() { return *linux_desktop().seam; }
#endif

WindowsWindowManager& process_manager() {
  static WindowsWindowManager& manager = [] () -> WindowsWindowManager& {
    static WindowsWindowManager made(platform_desktop(), &pause_with_event_loop);
#if !defined(_WIN32)
    if (const auto& reason = linux_desktop().unavailable) made.set_layouts_unavailable(*reason);
#endif
    return made;
  }();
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
  if (desktop::CompositorDesktop* compositor = linux_desktop().compositor) {
    return compositor->minimize_all_other_windows();
  }
  desktop::X11Desktop* x11 = x11_desktop();
  return x11 != nullptr && x11->iconify_all_other_windows();
#endif
}


}  // namespace lumetto
