#pragma once

// The desktop as a Wayland compositor shows it, where no ordinary program may read or place another's
// windows but the compositor itself can: each question and request is one errand of a piece of ours
// running inside it (KDE Plasma: the KWin script kwin_bridge.js; GNOME: our Shell extension), which
// carries out a list of actions and answers with the whole window list in one JSON form. Processes come
// from /proc, as on X11. The errands go through a runner (kwin_script_runner.cpp,
// gnome_extension_runner.cpp over D-Bus; a scripted one in the tests).

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "window_management/desktop/desktop_seam.h"

namespace lumetto::desktop {

// One window as the compositor describes it.
struct CompositorWindow {
  std::string id;  // the compositor's own id for the window (KWin: a UUID)
  std::string caption;
  std::string resource_class;
  ProcessId pid = 0;
  Rect frame;
  Rect area;  // where a maximised window of this screen goes
  bool minimized = false;
  bool maximized = false;
  bool full_screen = false;
  bool keep_above = false;
  bool normal = false;   // an ordinary top-level window
  bool dialog = false;
  bool special = false;  // panel, desktop, splash, notification...
  bool hidden = false;  // not shown though not minimised (GNOME: while a minimise is animated)
  bool modal = false;
  std::string transient_for;  // id of the window it belongs to, "" for none
  bool active = false;
  int stacking = 0;  // place in the stacking order, bottom first
};

// What the compositor sent back: the windows after the actions, the screens, and the actions it could not
// carry out. Throws std::runtime_error when the text is not such an answer.
struct CompositorAnswer {
  std::vector<CompositorWindow> windows;
  std::vector<MonitorInfo> screens;
  std::vector<std::string> errors;
};
CompositorAnswer parse_compositor_answer(const nlohmann::json& answer);

// One action for the compositor: {"window": id, "do": "geometry"|"minimize"|"maximize"|"normal"|
// "full_screen"|"activate"|"keep_above"|"close", ...}.
using CompositorAction = nlohmann::json;

// Runs one errand with these actions and returns its answer, or throws DesktopError (the compositor
// gone, no answer in time).
using CompositorRunner = std::function<nlohmann::json(const std::vector<CompositorAction>& actions)>;

class CompositorDesktop final : public DesktopSeam {
 public:
  // `settle` is how long a change may take to show in the answers (Wayland clients take a new size
  // when they have drawn it).
  explicit CompositorDesktop(CompositorRunner runner,
                       std::chrono::milliseconds settle = std::chrono::milliseconds(3000));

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
  // The compositors tell no maximised window's normal size.
  bool knows_normal_rect_of_maximized() override { return false; }

  // Both wait until the answers show the change, and throw DesktopError when it does not come. A
  // placed window counts as arrived with its corner where asked and a size its client keeps to
  // (unchanged for a moment), as X11 allows the sizes a client's hints ask for.
  void show_window(WindowHandle window, ShowCommand command) override;
  void set_window_pos(WindowHandle window, int x, int y, int width, int height) override;
  bool request_close(WindowHandle window) override;
  void bring_to_front(WindowHandle window) override;

  std::vector<ProcessInfo> processes() override;
  std::optional<ProcessInfo> process_info(ProcessId pid) override;
  bool process_exists(ProcessId pid) override;
  bool terminate_process(ProcessId pid, Termination how) override;
  ProcessId own_process_id() override;
  bool process_names_ignore_case() override { return false; }

  std::chrono::steady_clock::time_point now() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  // show_window waits for the new state itself.
  void settle_after_show(std::chrono::milliseconds) override {}
  // One errand answers every question of a survey.
  void begin_window_survey() override;
  void end_window_survey() override;

  // A Wayland program can neither keep its own window above nor place it: the compositor does it.
  bool places_programs_own_windows() override { return true; }
  bool keep_window_above(ProcessId pid, const std::string& caption, bool above,
                         const std::optional<Rect>& frame) override;

  // Minimises every ordinary window that does not belong to this process, in one errand. False when
  // none could be.
  bool minimize_all_other_windows();

  // The window as the last answer described it; absent when it was not in that answer.
  std::optional<CompositorWindow> described(WindowHandle window);

 private:
  const CompositorWindow* find(WindowHandle window);
  void refresh(const std::vector<CompositorAction>& actions = {});
  // Asks for `actions` on one window and waits until `done` holds for it (or it is gone when
  // `gone_counts`); throws DesktopError with `failure` otherwise.
  void act_and_wait(WindowHandle window, std::vector<CompositorAction> actions,
                    const std::function<bool(const CompositorWindow&)>& done, const std::string& failure);
  std::string id_of(WindowHandle window) const;
  WindowHandle handle_of(const std::string& id);

  CompositorRunner runner_;
  std::chrono::milliseconds settle_;
  std::optional<CompositorAnswer> answer_;
  int survey_depth_ = 0;
  std::map<std::string, WindowHandle> handles_;
  std::map<WindowHandle, std::string> ids_;
  WindowHandle next_handle_ = 1;
};

}  // namespace lumetto::desktop
