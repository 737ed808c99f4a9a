#pragma once

// Everything the process-and-window-list window manager asks of the desktop: the top-level windows with
// their owning processes, placing and closing them, the process list, one registry value, and time.
// Kept free of Qt (standard types, UTF-8 strings) so the Win32 backend and the manager logic build on
// their own. Implemented by Win32, by a null desktop where there is nothing to manage yet, and by a
// scripted fake in the tests; an X11/EWMH backend fits the same calls.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumetto::desktop {

using WindowHandle = std::uint64_t;
using ProcessId = std::uint32_t;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
};

// GetWindowPlacement's answer: the raw showCmd and the normal-position (restored) rectangle.
struct Placement {
  int show_cmd = 1;
  Rect normal;
};

struct MonitorInfo {
  std::string device_name;
  Rect monitor;
  Rect work;
};

struct ProcessInfo {
  ProcessId pid = 0;
  std::string name;  // executable file name, e.g. "vlc.exe"
  std::string path;  // full executable path, "" when it cannot be read
};

enum class ShowCommand { restore, maximize, minimize, show_normal };

// Windows keeps a top-level window's normal-position rectangle in workspace coordinates: relative to the
// work area of its monitor, so shifted by a taskbar docked at the top or left. Placing takes screen
// coordinates, and layouts store screen coordinates, so the rectangle is moved by the work area's offset.
// (Tool windows already use screen coordinates.)
inline Rect workspace_to_screen(const Rect& rect, const MonitorInfo& monitor) {
  const int dx = monitor.work.left - monitor.monitor.left;
  const int dy = monitor.work.top - monitor.monitor.top;
  return Rect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

// A placement or show call the desktop refused; carries the system's reason.
class DesktopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DesktopSeam {
 public:
  virtual ~DesktopSeam() = default;

  // --- windows ---
  // Every top-level window, in the desktop's enumeration order (EnumWindows order on Windows).
  virtual std::vector<WindowHandle> top_level_windows() = 0;
  virtual bool is_visible(WindowHandle window) = 0;
  virtual bool has_owner(WindowHandle window) = 0;
  virtual std::string window_text(WindowHandle window) = 0;
  virtual std::optional<std::string> class_name(WindowHandle window) = 0;
  virtual std::optional<ProcessId> window_process(WindowHandle window) = 0;
  virtual std::optional<Placement> placement(WindowHandle window) = 0;
  virtual std::optional<Rect> window_rect(WindowHandle window) = 0;
  // The monitor nearest the window.
  virtual std::optional<MonitorInfo> monitor(WindowHandle window) = 0;
  virtual std::optional<int> dpi(WindowHandle window) = 0;

  // Throws DesktopError when the window cannot be shown that way.
  virtual void show_window(WindowHandle window, ShowCommand command) = 0;
  // Moves and sizes without changing the stacking order and shows the window. Throws DesktopError.
  virtual void set_window_pos(WindowHandle window, int x, int y, int width, int height) = 0;
  // Asks the window to close (WM_CLOSE); false when the request could not be posted.
  virtual bool post_close(WindowHandle window) = 0;

  // --- processes ---
  virtual std::vector<ProcessInfo> processes() = 0;
  // Name and path of one process; absent when it cannot be queried (gone, or no access).
  virtual std::optional<ProcessInfo> process_info(ProcessId pid) = 0;
  virtual bool process_exists(ProcessId pid) = 0;
  // False when the process is gone or refuses.
  virtual bool terminate_process(ProcessId pid) = 0;
  virtual ProcessId own_process_id() = 0;

  // --- settings ---
  // A string value below HKEY_CURRENT_USER; absent where there is no such value (or no registry).
  virtual std::optional<std::string> read_user_registry_string(const std::string& key,
                                                               const std::string& value_name) = 0;

  // --- time --- (a seam too, so the tests' scripted desktop can run on a clock of its own)
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Blocks the calling thread.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // The pause after showing a window before it is placed, for desktops whose show calls return before
  // the window has settled (Win32). A desktop whose show_window already waits for the new state to take
  // effect (X11) has nothing left to wait for.
  virtual void settle_after_show(std::chrono::milliseconds pause) { sleep_for(pause); }

  // --- surveys ---
  // Between these calls the caller takes one window list and asks about the windows in it. A desktop
  // whose every question is a round trip to a server (X11) may read the whole list's answers at once
  // when the list is taken and answer from that reading; a change the caller makes in between (show,
  // place, close) drops the reading. Calls nest. Use WindowSurvey rather than calling these directly.
  virtual void begin_window_survey() {}
  virtual void end_window_survey() {}
};

// Scope of one survey of the window list (see begin_window_survey).
class WindowSurvey {
 public:
  explicit WindowSurvey(DesktopSeam& desktop) : desktop_(desktop) { desktop_.begin_window_survey(); }
  ~WindowSurvey() { desktop_.end_window_survey(); }
  WindowSurvey(const WindowSurvey&) = delete;
  WindowSurvey& operator=(const WindowSurvey&) = delete;

 private:
  DesktopSeam& desktop_;
};

}  // namespace lumetto::desktop
