#pragma once

// The desktop as an X11 window manager that follows EWMH shows it (Openbox, Xfwm, KWin, Mutter under
// X11, and XWayland windows): top-level client windows, their owning processes (from /proc), placing,
// iconifying, maximising and politely closing them. Native Wayland windows are out of reach of any
// other program and are simply not listed.

#include <memory>
#include <string>

#include "window_management/desktop/desktop_seam.h"

namespace lumetto::desktop {

// Frame extents of a window: what the window manager's decoration adds on each side.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// Where a client must ask to be put so that its frame lands at `frame_left`/`frame_top`, for the
// window's own gravity (X11 gravity numbers: 1 NorthWest .. 9 SouthEast, 10 Static). The reference
// point of the gravity stays where the frame's reference point would be; Static means the client's
// own top-left corner.
struct ClientPosition {
  int x = 0;
  int y = 0;
};
ClientPosition client_position_for_frame(int gravity, const Rect& frame, const FrameExtents& extents,
                                         int client_width, int client_height);

// What WM_NORMAL_HINTS says about the sizes a client accepts (ICCCM): 0 for a bound it does not set.
struct SizeHints {
  int min_width = 0;
  int min_height = 0;
  int max_width = 0;
  int max_height = 0;
  int base_width = 0;
  int base_height = 0;
  int width_inc = 1;
  int height_inc = 1;
  // Bounds of width / height as fractions (a video player keeps its picture's shape); 0 where unset.
  int min_aspect_x = 0;
  int min_aspect_y = 0;
  int max_aspect_x = 0;
  int max_aspect_y = 0;
};
// Reads the hints from the property's 32-bit items (flags first, as on the wire).
SizeHints size_hints_from(const std::vector<long>& items);
// Whether a client that was asked for one size and took another did what its hints allow: the size
// asked for (within `slack` px), or one of the nearest sizes its steps allow (a terminal's character
// cells), or the bound it may not pass, or a size that keeps the shape its aspect bounds ask for with
// one side as asked.
bool size_within_hints(const SizeHints& hints, int asked_width, int asked_height, int width, int height,
                       int slack);

// Process name and path as /proc tells them: the executable's file name and full path from the "exe"
// link, or the "comm" name with an empty path where the link cannot be read (another user's process,
// a kernel thread); and the parent from "stat". `proc_root` is "/proc" except in tests.
std::optional<ProcessInfo> read_proc_process(const std::string& proc_root, ProcessId pid);
std::vector<ProcessInfo> read_proc_processes(const std::string& proc_root);
// True while the process exists and is not a zombie.
bool proc_process_alive(const std::string& proc_root, ProcessId pid);

class X11Desktop final : public DesktopSeam {
 public:
  // Opens a connection of its own to the display named by DISPLAY (or `display_name`); null when no X
  // display can be reached or no EWMH window manager runs there.
  static std::unique_ptr<X11Desktop> connect(const char* display_name = nullptr);
  ~X11Desktop() override;

  std::vector<WindowHandle> top_level_windows() override;
  bool is_visible(WindowHandle window) override;
  bool has_owner(WindowHandle window) override;
  std::optional<WindowHandle> owner(WindowHandle window) override;
  bool is_modal(WindowHandle window) override;
  std::string window_text(WindowHandle window) override;
  std::optional<std::string> class_name(WindowHandle window) override;
  std::optional<ProcessId> window_process(WindowHandle window) override;
  std::optional<Placement> placement(WindowHandle window) override;
  std::optional<Rect> window_rect(WindowHandle window) override;
  std::optional<MonitorInfo> monitor(WindowHandle window) override;
  std::optional<int> dpi(WindowHandle window) override;
  std::vector<MonitorInfo> monitors() override;
  // The window manager keeps a maximised window's normal size to itself.
  bool knows_normal_rect_of_maximized() override { return false; }

  void show_window(WindowHandle window, ShowCommand command) override;
  // Waits for the window manager's answer, and throws DesktopError when the frame did not arrive where
  // asked (allowing for the sizes the client's hints allow).
  void set_window_pos(WindowHandle window, int x, int y, int width, int height) override;
  bool request_close(WindowHandle window) override;
  void bring_to_front(WindowHandle window) override;

  std::vector<ProcessInfo> processes() override;
  std::optional<ProcessInfo> process_info(ProcessId pid) override;
  bool process_exists(ProcessId pid) override;
  bool terminate_process(ProcessId pid, Termination how) override;
  ProcessId own_process_id() override;
  // Linux file names are case-sensitive.
  bool process_names_ignore_case() override { return false; }

  std::chrono::steady_clock::time_point now() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  // show_window returns once the window manager has applied the state: no pause needed.
  void settle_after_show(std::chrono::milliseconds) override {}
  // A watch of the client windows on a connection of its own (see x11_window_watch.h), started on the
  // first call and kept for the life of this desktop.
  bool watch_window_changes() override;
  std::optional<std::chrono::steady_clock::time_point> last_window_change(
      const std::vector<WindowHandle>& windows) override;
  // During a survey the window list's answers are read in one batch when the list is taken.
  void begin_window_survey() override;
  void end_window_survey() override;

  // Iconifies every managed window that does not belong to this process. False when none could be.
  bool iconify_all_other_windows();

  // The window the window manager has made active (_NET_ACTIVE_WINDOW); absent when none.
  std::optional<WindowHandle> active_window();

  // Frame extents as the window manager last published them.
  FrameExtents frame_extents(WindowHandle window);

 private:
  struct Impl;
  explicit X11Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumetto::desktop
