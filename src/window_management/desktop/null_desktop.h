#pragma once

#include "window_management/desktop/desktop_seam.h"

namespace lumetto::desktop {

// A desktop with no windows and no processes, for where no backend can be reached (a Linux session
// without an X display): every query answers "nothing", every request is accepted and changes nothing.
class NullDesktop final : public DesktopSeam {
 public:
  std::vector<WindowHandle> top_level_windows() override { return {}; }
  bool is_visible(WindowHandle) override { return false; }
  bool has_owner(WindowHandle) override { return false; }
  std::string window_text(WindowHandle) override { return {}; }
  std::optional<std::string> class_name(WindowHandle) override { return std::nullopt; }
  std::optional<ProcessId> window_process(WindowHandle) override { return std::nullopt; }
  std::optional<Placement> placement(WindowHandle) override { return std::nullopt; }
  std::optional<Rect> window_rect(WindowHandle) override { return std::nullopt; }
  std::optional<MonitorInfo> monitor(WindowHandle) override { return std::nullopt; }
  std::optional<int> dpi(WindowHandle) override { return std::nullopt; }
  std::vector<MonitorInfo> monitors() override { return {}; }
  void show_window(WindowHandle, ShowCommand) override {}
  void set_window_pos(WindowHandle, int, int, int, int) override {}
  bool request_close(WindowHandle) override { return false; }
  std::vector<ProcessInfo> processes() override { return {}; }
  std::optional<ProcessInfo> process_info(ProcessId) override { return std::nullopt; }
  bool process_exists(ProcessId) override { return false; }
  bool terminate_process(ProcessId, Termination) override { return false; }
  ProcessId own_process_id() override { return 0; }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override;
};

}  // namespace lumetto::desktop
