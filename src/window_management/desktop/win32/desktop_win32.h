#pragma once

#include <unordered_map>

#include "window_management/desktop/desktop_seam.h"

namespace lumetto::desktop {

// The real desktop on Windows: user32 for windows, the ToolHelp process list.
class Win32Desktop final : public DesktopSeam {
 public:
  std::vector<WindowHandle> top_level_windows() override;
  bool is_visible(WindowHandle window) override;
  bool has_owner(WindowHandle window) override;
  std::optional<WindowHandle> owner(WindowHandle window) override;
  bool is_disabled(WindowHandle window) override;
  std::string window_text(WindowHandle window) override;
  std::optional<std::string> class_name(WindowHandle window) override;
  std::optional<ProcessId> window_process(WindowHandle window) override;
  std::optional<Placement> placement(WindowHandle window) override;
  std::optional<Rect> window_rect(WindowHandle window) override;
  std::optional<MonitorInfo> monitor(WindowHandle window) override;
  std::optional<int> dpi(WindowHandle window) override;
  std::vector<MonitorInfo> monitors() override;
  void show_window(WindowHandle window, ShowCommand command) override;
  void set_window_pos(WindowHandle window, int x, int y, int width, int height) override;
  bool request_close(WindowHandle window) override;
  void bring_to_front(WindowHandle window) override;
  std::vector<ProcessInfo> processes() override;
  std::optional<ProcessInfo> process_info(ProcessId pid) override;
  bool process_exists(ProcessId pid) override;
  bool terminate_process(ProcessId pid, Termination how) override;
  ProcessId own_process_id() override;
  std::chrono::steady_clock::time_point now() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  // During a survey the process names come from one process-list snapshot, taken at the first question.
  void begin_window_survey() override;
  void end_window_survey() override;

 private:
  int survey_depth_ = 0;
  std::optional<std::unordered_map<ProcessId, std::string>> surveyed_names_;
};

// The ProgId of the user's chosen handler of http addresses (the default browser), absent when the
// user has made no choice or it cannot be read.
std::optional<std::string> read_default_browser_prog_id();

}  // namespace lumetto::desktop
