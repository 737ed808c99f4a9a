#include "window_management/desktop/wayland/compositor_desktop.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "window_management/desktop/x11/x11_desktop.h"

namespace lumetto::desktop {

namespace {

Rect compositor_rect_of(const nlohmann::json& r) {
  const int x = r.at("x").get<int>();
  const int y = r.at("y").get<int>();
  return {x, y, x + r.at("width").get<int>(), y + r.at("height").get<int>()};
}

bool compositor_rect_near(const Rect& a, const Rect& b, int slack) {
  return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
         std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
}

// How far a frame may land from where it was asked: a compositor rounds a scaled client's size.
constexpr int COMPOSITOR_PLACEMENT_SLACK_PX = 2;

// Whether the window's frame fills the area a maximised window of its screen gets.
bool compositor_fills_area(const CompositorWindow& w) {
  return compositor_rect_near(w.frame, w.area, COMPOSITOR_PLACEMENT_SLACK_PX);
}
constexpr std::chrono::milliseconds COMPOSITOR_POLL{25};
// How long a frame in place but at a size of the client's own must stay unchanged to count as settled.
constexpr std::chrono::milliseconds COMPOSITOR_SIZE_SETTLED{300};

CompositorAction compositor_action(const std::string& window, const std::string& what) {
  return {{"window", window}, {"do", what}};
}

}  // namespace

CompositorAnswer parse_compositor_answer(const nlohmann::json& answer) {
  try {
    CompositorAnswer out;
    for (const auto& w : answer.at("windows")) {
      CompositorWindow window;
      window.id = w.at("id").get<std::string>();
      window.caption = w.value("caption", std::string());
      window.resource_class = w.value("resource_class", std::string());
      const long long pid = w.value("pid", 0LL);
      window.pid = pid > 0 ? static_cast<ProcessId>(pid) : 0;
      window.frame = compositor_rect_of(w.at("frame"));
      window.area = w.contains("area") ? compositor_rect_of(w.at("area")) : window.frame;
      window.minimized = w.value("minimized", false);
      window.maximized = w.value("maximized", false);
      window.full_screen = w.value("full_screen", false);
      window.keep_above = w.value("keep_above", false);
      window.normal = w.value("normal", false);
      window.dialog = w.value("dialog", false);
      window.special = w.value("special", false);
      window.hidden = w.value("hidden", false);
      window.modal = w.value("modal", false);
      window.transient_for = w.value("transient_for", std::string());
      window.active = w.value("active", false);
      window.stacking = w.value("stacking", 0);
      out.windows.push_back(std::move(window));
    }
    for (const auto& s : answer.value("screens", nlohmann::json::array())) {
      out.screens.push_back(
          {s.value("name", std::string()), compositor_rect_of(s.at("screen")), compositor_rect_of(s.at("work"))});
    }
    for (const auto& e : answer.value("errors", nlohmann::json::array())) {
      out.errors.push_back(e.value("error", std::string("failed")));
    }
    return out;
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(std::string("the compositor's answer is not a window list: ") + error.what());
  }
}

CompositorDesktop::CompositorDesktop(CompositorRunner runner, std::chrono::milliseconds settle)
    : runner_(std::move(runner)), settle_(settle) {}

void CompositorDesktop::refresh(const std::vector<CompositorAction>& actions) {
  try {
    answer_ = parse_compositor_answer(runner_(actions));
  } catch (const DesktopError&) {
    answer_.reset();
    throw;
  } catch (const std::exception& error) {
    answer_.reset();
    throw DesktopError(error.what());
  }
  for (const CompositorWindow& w : answer_->windows) handle_of(w.id);
}

WindowHandle CompositorDesktop::handle_of(const std::string& id) {
  auto [it, added] = handles_.try_emplace(id, next_handle_);
  if (added) {
    ids_[next_handle_] = id;
    ++next_handle_;
  }
  return it->second;
}

std::string CompositorDesktop::id_of(WindowHandle window) const {
  const auto it = ids_.find(window);
  return it == ids_.end() ? std::string() : it->second;
}

const CompositorWindow* CompositorDesktop::find(WindowHandle window) {
  if (!answer_) {
    try {
      refresh();
    } catch (const DesktopError&) {
      return nullptr;
    }
  }
  const std::string id = id_of(window);
  for (const CompositorWindow& w : answer_->windows) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

std::vector<WindowHandle> CompositorDesktop::top_level_windows() {
  // Inside a survey the list taken at its start answers; outside, every list is a fresh one.
  if (survey_depth_ == 0 || !answer_) {
    try {
      refresh();
    } catch (const DesktopError&) {
      return {};
    }
  }
  std::vector<WindowHandle> out;
  for (const CompositorWindow& w : answer_->windows) {
    if (w.special || !(w.normal || w.dialog)) continue;
    out.push_back(handle_of(w.id));
  }
  return out;
}

bool CompositorDesktop::is_visible(WindowHandle window) {
  const CompositorWindow* w = find(window);
  return w != nullptr && (!w->hidden || w->minimized);
}

bool CompositorDesktop::has_owner(WindowHandle window) {
  const CompositorWindow* w = find(window);
  return w != nullptr && !w->transient_for.empty();
}

std::optional<WindowHandle> CompositorDesktop::owner(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr || w->transient_for.empty()) return std::nullopt;
  return handle_of(w->transient_for);
}

bool CompositorDesktop::is_modal(WindowHandle window) {
  const CompositorWindow* w = find(window);
  return w != nullptr && w->modal;
}

std::string CompositorDesktop::window_text(WindowHandle window) {
  const CompositorWindow* w = find(window);
  return w != nullptr ? w->caption : std::string();
}

std::optional<std::string> CompositorDesktop::class_name(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr || w->resource_class.empty()) return std::nullopt;
  return w->resource_class;
}

std::optional<ProcessId> CompositorDesktop::window_process(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr || w->pid == 0) return std::nullopt;
  return w->pid;
}

std::optional<Placement> CompositorDesktop::placement(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr) return std::nullopt;
  Placement p;
  p.normal = w->frame;
  if (w->minimized) {
    p.state = WindowState::minimized;
  } else if (w->maximized) {
    p.state = WindowState::maximized;
  } else {
    p.state = WindowState::normal;
  }
  return p;
}

std::optional<Rect> CompositorDesktop::window_rect(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr) return std::nullopt;
  return w->frame;
}

std::optional<MonitorInfo> CompositorDesktop::monitor(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr || !answer_) return std::nullopt;
  // The screen holding the frame's centre, else the first.
  const int cx = (w->frame.left + w->frame.right) / 2;
  const int cy = (w->frame.top + w->frame.bottom) / 2;
  for (const MonitorInfo& m : answer_->screens) {
    if (cx >= m.monitor.left && cx < m.monitor.right && cy >= m.monitor.top && cy < m.monitor.bottom) return m;
  }
  if (!answer_->screens.empty()) return answer_->screens.front();
  return std::nullopt;
}

std::optional<int> CompositorDesktop::dpi(WindowHandle) { return 96; }

std::vector<MonitorInfo> CompositorDesktop::monitors() {
  if (!answer_) {
    try {
      refresh();
    } catch (const DesktopError&) {
      return {};
    }
  }
  return answer_->screens;
}

void CompositorDesktop::act_and_wait(WindowHandle window, std::vector<CompositorAction> actions,
                               const std::function<bool(const CompositorWindow&)>& done,
                               const std::string& failure) {
  const std::string id = id_of(window);
  if (id.empty()) throw DesktopError("the window no longer exists");
  refresh(actions);
  if (!answer_->errors.empty()) throw DesktopError(failure + ": " + answer_->errors.front());
  const auto deadline = now() + settle_;
  while (true) {
    const CompositorWindow* w = find(window);
    if (w == nullptr) throw DesktopError("the window no longer exists");
    if (done(*w)) return;
    if (now() >= deadline) throw DesktopError(failure);
    sleep_for(COMPOSITOR_POLL);
    refresh();
  }
}

void CompositorDesktop::show_window(WindowHandle window, ShowCommand command) {
  const CompositorWindow* before = find(window);
  if (before == nullptr) throw DesktopError("the window no longer exists");
  const std::string id = before->id;
  switch (command) {
    case ShowCommand::minimize:
      act_and_wait(window, {compositor_action(id, "minimize")}, [](const CompositorWindow& w) { return w.minimized; },
                   "the compositor did not minimise the window");
      return;
    case ShowCommand::maximize: {
      // The compositor may tell the state before the client has drawn the maximised frame (GNOME Shell):
      // done once the frame fills the area too, or after a while for a client that keeps a smaller size.
      const auto asked_at = now();
      act_and_wait(window, {compositor_action(id, "maximize")},
                   [&](const CompositorWindow& w) {
                     if (!w.maximized || w.minimized || w.full_screen || w.hidden) return false;
                     return compositor_fills_area(w) || now() - asked_at >= settle_ / 2;
                   },
                   "the compositor did not maximise the window");
      return;
    }
    case ShowCommand::restore:
    case ShowCommand::show_normal: {
      const bool in_normal_state = !before->minimized && !before->maximized && !before->full_screen;
      // Restoring a window already in its normal state changes nothing (and does not raise it).
      if (command == ShowCommand::restore && in_normal_state) return;
      std::vector<CompositorAction> actions;
      if (!in_normal_state) actions.push_back(compositor_action(id, "normal"));
      if (command == ShowCommand::show_normal) actions.push_back(compositor_action(id, "activate"));
      // Leaving maximised or full screen, the frame follows the state a little later (GNOME Shell reports
      // the state first under load, and the frame it tells may still be the one from before the window
      // filled the screen): done once the frame has left the one it had and fills neither the screen nor
      // its maximise area, or after a while (a normal size that fills one of them).
      const bool leaves_screen_filling = before->maximized || before->full_screen;
      const Rect held = before->frame;
      const std::optional<MonitorInfo> screen = monitor(window);
      const auto asked_at = now();
      act_and_wait(window, std::move(actions),
                   // Shown again, too: a minimise or un-minimise still being animated would undo what
                   // comes next (GNOME Shell).
                   [&](const CompositorWindow& w) {
                     if (w.minimized || w.maximized || w.full_screen || w.hidden) return false;
                     if (!leaves_screen_filling) return true;
                     const bool fills_screen =
                         compositor_fills_area(w) ||
                         (screen && compositor_rect_near(w.frame, screen->monitor, COMPOSITOR_PLACEMENT_SLACK_PX));
                     return (w.frame != held && !fills_screen) || now() - asked_at >= settle_ / 2;
                   },
                   "the compositor did not restore the window");
      return;
    }
  }
}

void CompositorDesktop::set_window_pos(WindowHandle window, int x, int y, int width, int height) {
  const std::string id = id_of(window);
  // A window that has only just come up is still being placed by the compositor itself (GNOME lists it
  // hidden meanwhile), which would undo a move made now.
  const auto shown_by = now() + settle_;
  for (const CompositorWindow* w = find(window); w != nullptr && w->hidden && !w->minimized && now() < shown_by;
       w = find(window)) {
    sleep_for(COMPOSITOR_POLL);
    refresh();
  }
  CompositorAction action = compositor_action(id, "geometry");
  action["x"] = x;
  action["y"] = y;
  action["width"] = width;
  action["height"] = height;
  const Rect asked{x, y, x + width, y + height};
  // A client may keep a size of its own (a player keeping its picture's shape, a minimum size): the
  // frame is then where it was asked, with the size the client settled on, unchanged for a while.
  std::optional<Rect> last;
  auto unchanged_since = now();
  act_and_wait(window, {action},
               [&](const CompositorWindow& w) {
                 if (w.minimized) return false;
                 if (compositor_rect_near(w.frame, asked, COMPOSITOR_PLACEMENT_SLACK_PX)) return true;
                 if (last != w.frame) {
                   last = w.frame;
                   unchanged_since = now();
                   return false;
                 }
                 const bool corner_placed = std::abs(w.frame.left - x) <= COMPOSITOR_PLACEMENT_SLACK_PX &&
                                            std::abs(w.frame.top - y) <= COMPOSITOR_PLACEMENT_SLACK_PX;
                 return corner_placed && now() - unchanged_since >= COMPOSITOR_SIZE_SETTLED;
               },
               "the window did not arrive where it was placed");
}

bool CompositorDesktop::request_close(WindowHandle window) {
  const std::string id = id_of(window);
  if (id.empty()) return false;
  try {
    refresh({compositor_action(id, "close")});
  } catch (const DesktopError&) {
    return false;
  }
  return answer_->errors.empty();
}

void CompositorDesktop::bring_to_front(WindowHandle window) {
  const std::string id = id_of(window);
  if (id.empty()) throw DesktopError("the window no longer exists");
  act_and_wait(window, {compositor_action(id, "activate")},
               [](const CompositorWindow& w) { return !w.minimized && !w.hidden; },
               "the compositor did not bring the window forward");
}

bool CompositorDesktop::keep_window_above(ProcessId pid, const std::string& caption, bool above,
                                    const std::optional<Rect>& frame) {
  try {
    refresh();
  } catch (const DesktopError&) {
    return false;
  }
  std::vector<CompositorAction> actions;
  for (const CompositorWindow& w : answer_->windows) {
    if (w.pid != pid || w.caption != caption) continue;
    CompositorAction keep = compositor_action(w.id, "keep_above");
    keep["value"] = above;
    actions.push_back(std::move(keep));
    if (frame) {
      CompositorAction place = compositor_action(w.id, "geometry");
      place["x"] = frame->left;
      place["y"] = frame->top;
      place["width"] = frame->right - frame->left;
      place["height"] = frame->bottom - frame->top;
      actions.push_back(std::move(place));
    }
  }
  if (actions.empty()) return false;
  try {
    refresh(actions);
  } catch (const DesktopError&) {
    return false;
  }
  return answer_->errors.empty();
}

bool CompositorDesktop::minimize_all_other_windows() {
  try {
    refresh();
    const ProcessId self = own_process_id();
    std::vector<CompositorAction> actions;
    for (const CompositorWindow& w : answer_->windows) {
      if (w.special || !w.normal || w.minimized || w.pid == self) continue;
      actions.push_back(compositor_action(w.id, "minimize"));
    }
    if (actions.empty()) return false;
    refresh(actions);
    return answer_->errors.size() < actions.size();
  } catch (const DesktopError&) {
    return false;
  }
}

std::optional<CompositorWindow> CompositorDesktop::described(WindowHandle window) {
  const CompositorWindow* w = find(window);
  if (w == nullptr) return std::nullopt;
  return *w;
}

std::vector<ProcessInfo> CompositorDesktop::processes() { return read_proc_processes("/proc"); }

std::optional<ProcessInfo> CompositorDesktop::process_info(ProcessId pid) {
  if (!proc_process_alive("/proc", pid)) return std::nullopt;
  return read_proc_process("/proc", pid);
}

bool CompositorDesktop::process_exists(ProcessId pid) { return proc_process_alive("/proc", pid); }

bool CompositorDesktop::terminate_process(ProcessId pid, Termination how) {
  if (pid == 0 || pid == own_process_id()) return false;
  return ::kill(static_cast<pid_t>(pid), how == Termination::force ? SIGKILL : SIGTERM) == 0;
}

ProcessId CompositorDesktop::own_process_id() { return static_cast<ProcessId>(::getpid()); }

std::chrono::steady_clock::time_point CompositorDesktop::now() { return std::chrono::steady_clock::now(); }

void CompositorDesktop::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void CompositorDesktop::begin_window_survey() {
  if (survey_depth_++ == 0) answer_.reset();
}

void CompositorDesktop::end_window_survey() {
  if (survey_depth_ > 0) --survey_depth_;
}

}  // namespace lumetto::desktop
