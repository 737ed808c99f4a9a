#pragma once

// Everything the process-and-window-list window manager asks of the desktop: the top-level windows with
// their owning processes, placing and closing them, the process list, and time. Kept free of Qt and of
// any one platform's vocabulary (standard types, UTF-8 strings, states of our own) so the manager logic
// builds and is tested on its own. Backends: win32/ (user32 and the process list), x11/ (an EWMH window
// manager and /proc), the null desktop where neither is reachable, and a scripted fake in the tests.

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

// The state a top-level window is shown in.
enum class WindowState { normal, minimized, maximized, hidden };

// A window's state and its normal-position rectangle: where it goes when it is neither minimised nor
// maximised, in screen pixels, frame included.
struct Placement {
  WindowState state = WindowState::normal;
  Rect normal;
};

struct MonitorInfo {
  std::string device_name;
  Rect monitor;
  Rect work;
};

struct ProcessInfo {
  ProcessId pid = 0;
  std::string name;                 // executable file name, e.g. "vlc.exe"
  std::string path;                 // full executable path, "" when it cannot be read
  std::optional<ProcessId> parent;  // the process that started it, where the list tells
  // When it started, in the platform's own units; 0 where unknown. Tells a pid handed out again apart.
  std::uint64_t started = 0;
};

// How to show a window: `restore` takes a minimised or maximised window back to its normal state (and
// leaves a normal one alone), `show_normal` does the same and also brings the window to the front.
enum class ShowCommand { restore, maximize, minimize, show_normal };

// How hard to end a process: `request` lets it tidy up first where the system has such a thing
// (SIGTERM), `force` cannot be refused (SIGKILL). Where the system has only one way (Win32), both use it.
enum class Termination { request, force };

// A placement or show call the desktop refused; carries the system's reason.
class DesktopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DesktopSeam {
 public:
  virtual ~DesktopSeam() = default;

  // --- windows ---
  // Every top-level window, in the desktop's enumeration order, which stays put while windows are
  // raised and lowered.
  virtual std::vector<WindowHandle> top_level_windows() = 0;
  virtual bool is_visible(WindowHandle window) = 0;
  virtual bool has_owner(WindowHandle window) = 0;
  // The window this one belongs to (its owner; WM_TRANSIENT_FOR on X11): a program's dialogs name the
  // window they ask about. Absent when it has none or the desktop cannot tell.
  virtual std::optional<WindowHandle> owner(WindowHandle) { return std::nullopt; }
  // A window kept from input while a modal dialog of its program is up (Win32 disables it).
  virtual bool is_disabled(WindowHandle) { return false; }
  // A modal dialog, holding its program's input until answered (X11 marks it _NET_WM_STATE_MODAL).
  virtual bool is_modal(WindowHandle) { return false; }
  virtual std::string window_text(WindowHandle window) = 0;
  virtual std::optional<std::string> class_name(WindowHandle window) = 0;
  virtual std::optional<ProcessId> window_process(WindowHandle window) = 0;
  virtual std::optional<Placement> placement(WindowHandle window) = 0;
  virtual std::optional<Rect> window_rect(WindowHandle window) = 0;
  // The monitor nearest the window.
  virtual std::optional<MonitorInfo> monitor(WindowHandle window) = 0;
  virtual std::optional<int> dpi(WindowHandle window) = 0;
  // Every monitor now connected, with its work area (what panels and task bars leave free).
  virtual std::vector<MonitorInfo> monitors() = 0;
  // Whether placement() reports a maximised window's real normal rectangle. Where it cannot (X11 tells
  // only the frame on screen), the window manager keeps the normal size itself: a maximised window is
  // then maximised where it is, never first moved to a screen-sized rectangle that would become its
  // normal size.
  virtual bool knows_normal_rect_of_maximized() { return true; }

  // Throws DesktopError when the window cannot be shown that way.
  virtual void show_window(WindowHandle window, ShowCommand command) = 0;
  // Moves and sizes without changing the stacking order and shows the window. Throws DesktopError.
  virtual void set_window_pos(WindowHandle window, int x, int y, int width, int height) = 0;
  // Asks the window to close, as its close button would; false when the request could not be made.
  virtual bool request_close(WindowHandle window) = 0;
  // Raises the window above the others and gives it the keyboard. Throws DesktopError.
  virtual void bring_to_front(WindowHandle) {}
  // Whether programs here can neither place their own windows nor keep them above others, nor learn
  // where they are (Wayland), so that the desktop does it for them through keep_window_above.
  virtual bool places_programs_own_windows() { return false; }
  // Keeps the windows of process `pid` captioned `caption` above all others (or lets them go) and,
  // with a frame, puts them there. False where the desktop does not, or no such window is on screen.
  virtual bool keep_window_above(ProcessId, const std::string&, bool, const std::optional<Rect>&) {
    return false;
  }

  // --- processes ---
  virtual std::vector<ProcessInfo> processes() = 0;
  // Name and path of one process; absent when it cannot be queried (gone, or no access).
  virtual std::optional<ProcessInfo> process_info(ProcessId pid) = 0;
  virtual bool process_exists(ProcessId pid) = 0;
  // Ends a process. Returns as soon as the request is made, without waiting for the process to go
  // (process_exists tells when it has): a wait here would hold up the caller's interface. False when
  // the process is gone or refuses.
  virtual bool terminate_process(ProcessId pid, Termination how) = 0;
  virtual ProcessId own_process_id() = 0;
  // Whether two spellings of a process name that differ only in case name the same program: so on
  // Windows, whose file names ignore case; not where they are case-sensitive.
  virtual bool process_names_ignore_case() { return true; }

  // --- time --- (a seam too, so the tests' scripted desktop can run on a clock of its own)
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Blocks the calling thread.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // The pause after showing a window before it is placed, for desktops whose show calls return before
  // the window has settled. A desktop whose show_window already waits for the new state to take effect
  // has nothing left to wait for.
  virtual void settle_after_show(std::chrono::milliseconds pause) { sleep_for(pause); }

  // --- changes as they happen ---
  // Starts recording when windows change, where the desktop reports each change as it happens (X11
  // sends events); false where it cannot, and callers then compare what they read at intervals.
  virtual bool watch_window_changes() { return false; }
  // The latest moment any of these windows was mapped, unmapped, moved, resized, retitled or changed
  // state, joined the window list, or another window of its process left it; absent when changes are
  // not being recorded. A window the desktop has no news of yet counts as changed now.
  virtual std::optional<std::chrono::steady_clock::time_point> last_window_change(
      const std::vector<WindowHandle>& windows) {
    (void)windows;
    return std::nullopt;
  }

  // --- surveys ---
  // Between these calls the caller takes one window list and asks about the windows in it. A desktop
  // whose every question is a round trip to a server may read the whole list's answers at once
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
