#pragma once

// A scripted desktop for the window-manager tests: processes and windows are set up by the test, can
// appear, move or close at chosen moments of a virtual clock, and every placement, close and
// termination request is recorded. Sleeping advances the virtual clock instantly.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window_management/desktop/desktop_seam.h"

namespace lumetto::testing {

class FakeDesktop final : public desktop::DesktopSeam {
 public:
  using Handle = desktop::WindowHandle;
  using Pid = desktop::ProcessId;
  using Rect = desktop::Rect;

  // How a program asks "save changes?": a dialog owned by the window asked to close (Win32 message box,
  // X11 transient), that window disabled behind a dialog owned by no window, or an unowned modal dialog.
  enum class Question { none, owned_dialog, disabled_behind, modal_dialog };

  struct Window {
    Handle hwnd = 0;
    Pid pid = 0;
    std::string title;
    std::string class_name;
    bool visible = true;
    bool owned = false;
    std::optional<Handle> owner;  // the window it belongs to; owned too when set
    bool disabled = false;
    bool modal = false;
    desktop::WindowState state = desktop::WindowState::normal;
    Rect normal;
    bool placement_readable = true;
    bool refuses_placement = false;  // set_window_pos fails
  };

  struct Process {
    Pid pid = 0;
    std::string name;
    std::string path;
    bool queryable = true;
    bool alive = true;
    bool exits_on_close = true;                // a close request ends it (and its windows)
    bool ignores_termination_request = false;  // only a forced termination ends it
    bool refuses_termination = false;          // nothing ends it
    std::optional<Pid> parent;
    std::uint64_t started = 1;
    // Answers a close request with a question instead of ending, `asks_after_ms` later.
    Question asks_on_close = Question::none;
    int asks_after_ms = 0;
  };

  struct Op {
    std::string what;  // restore, maximize, minimize, show_normal, set_pos, close
    Handle hwnd = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };

  std::vector<Window> windows;  // in enumeration order
  std::vector<Process> process_list;
  std::vector<Op> ops;
  std::vector<Pid> terminated;  // every termination asked for, in order
  std::vector<Pid> forced;      // those asked with force
  int blocking_sleeps = 0;      // sleep_for calls: waits that froze the caller's interface
  Pid own_pid = 4242;
  // A desktop whose programs cannot place their own windows (Wayland): keep_window_above works, and
  // each call is recorded as an Op "keep_above" / "let_go" with the frame asked for (0 without one).
  bool places_own_windows = false;
  std::vector<desktop::MonitorInfo> monitor_list = {
      {"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  bool knows_maximized_normal = true;
  bool names_ignore_case = true;
  std::vector<Handle> dialogs;  // every question window a close request brought up, in order

  Pid add_process(const std::string& name, const std::string& path = {}) {
    const Pid pid = next_pid_++;
    Process process;
    process.pid = pid;
    process.name = name;
    process.path = path.empty() ? "C:\\Apps\\" + name : path;
    process_list.push_back(std::move(process));
    return pid;
  }

  Handle add_window(Pid pid, const std::string& title, const std::string& class_name = "AppWindow",
                    Rect normal = {100, 100, 900, 700}) {
    const Handle hwnd = next_handle_++;
    Window window;
    window.hwnd = hwnd;
    window.pid = pid;
    window.title = title;
    window.class_name = class_name;
    window.normal = normal;
    windows.push_back(window);
    return hwnd;
  }

  Window& window(Handle hwnd) {
    return *std::find_if(windows.begin(), windows.end(), [hwnd](const Window& w) { return w.hwnd == hwnd; });
  }
  Process& process(Pid pid) {
    return *std::find_if(process_list.begin(), process_list.end(),
                         [pid](const Process& p) { return p.pid == pid; });
  }

  // Runs `action` once the virtual clock reaches `at_ms` since the desktop was made.
  void at(int at_ms, std::function<void(FakeDesktop&)> action) {
    scheduled_.push_back({at_ms, std::move(action)});
  }
  long long elapsed_ms() const { return elapsed_ms_; }

  std::vector<Op> ops_on(Handle hwnd) const {
    std::vector<Op> result;
    for (const auto& op : ops) {
      if (op.hwnd == hwnd) result.push_back(op);
    }
    return result;
  }

  // --- DesktopSeam ---
  std::vector<Handle> top_level_windows() override {
    std::vector<Handle> handles;
    for (const auto& w : windows) handles.push_back(w.hwnd);
    return handles;
  }
  bool is_visible(Handle hwnd) override { return find(hwnd) != nullptr && find(hwnd)->visible; }
  bool has_owner(Handle hwnd) override {
    return find(hwnd) != nullptr && (find(hwnd)->owned || find(hwnd)->owner.has_value());
  }
  std::optional<Handle> owner(Handle hwnd) override {
    if (const Window* w = find(hwnd)) return w->owner;
    return std::nullopt;
  }
  bool is_disabled(Handle hwnd) override { return find(hwnd) != nullptr && find(hwnd)->disabled; }
  bool is_modal(Handle hwnd) override { return find(hwnd) != nullptr && find(hwnd)->modal; }
  bool process_names_ignore_case() override { return names_ignore_case; }
  void bring_to_front(Handle hwnd) override {
    if (find(hwnd) == nullptr) throw desktop::DesktopError("invalid window handle");
    ops.push_back(Op{"front", hwnd});
  }
  bool places_programs_own_windows() override { return places_own_windows; }
  bool keep_window_above(Pid pid, const std::string& caption, bool above,
                         const std::optional<Rect>& frame) override {
    if (!places_own_windows) return false;
    bool found = false;
    for (Window& w : windows) {
      if (w.pid != pid || w.title != caption) continue;
      found = true;
      Op op{above ? "keep_above" : "let_go", w.hwnd};
      if (frame) {
        w.normal = *frame;
        op.x = frame->left;
        op.y = frame->top;
        op.width = frame->right - frame->left;
        op.height = frame->bottom - frame->top;
      }
      ops.push_back(op);
    }
    return found;
  }
  std::string window_text(Handle hwnd) override { return find(hwnd) ? find(hwnd)->title : std::string(); }
  std::optional<std::string> class_name(Handle hwnd) override {
    if (const Window* w = find(hwnd)) return w->class_name;
    return std::nullopt;
  }
  std::optional<Pid> window_process(Handle hwnd) override {
    if (const Window* w = find(hwnd)) return w->pid;
    return std::nullopt;
  }
  std::optional<desktop::Placement> placement(Handle hwnd) override {
    const Window* w = find(hwnd);
    if (w == nullptr || !w->placement_readable) return std::nullopt;
    return desktop::Placement{w->state, w->normal};
  }
  std::optional<Rect> window_rect(Handle hwnd) override {
    if (const Window* w = find(hwnd)) return w->normal;
    return std::nullopt;
  }
  std::optional<desktop::MonitorInfo> monitor(Handle) override {
    return desktop::MonitorInfo{"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
  }
  std::optional<int> dpi(Handle) override { return 0; }  // "unknown": the manager must fall back to 96
  std::vector<desktop::MonitorInfo> monitors() override { return monitor_list; }
  bool knows_normal_rect_of_maximized() override { return knows_maximized_normal; }

  void show_window(Handle hwnd, desktop::ShowCommand command) override {
    Window* w = find(hwnd);
    if (w == nullptr) throw desktop::DesktopError("invalid window handle");
    static const char* names[] = {"restore", "maximize", "minimize", "show_normal"};
    ops.push_back(Op{names[static_cast<int>(command)], hwnd});
    w->state = command == desktop::ShowCommand::maximize   ? desktop::WindowState::maximized
               : command == desktop::ShowCommand::minimize ? desktop::WindowState::minimized
                                                           : desktop::WindowState::normal;
  }
  void set_window_pos(Handle hwnd, int x, int y, int width, int height) override {
    Window* w = find(hwnd);
    if (w == nullptr || w->refuses_placement) throw desktop::DesktopError("Access is denied.");
    ops.push_back(Op{"set_pos", hwnd, x, y, width, height});
    w->normal = Rect{x, y, x + width, y + height};
  }
  bool request_close(Handle hwnd) override {
    Window* w = find(hwnd);
    if (w == nullptr) return false;
    ops.push_back(Op{"close", hwnd});
    Process* p = find_process(w->pid);
    if (p != nullptr && p->asks_on_close != Question::none && has_owner(hwnd)) {
      // A program that asks closes its own little windows (a search box) without a word.
      std::erase_if(windows, [hwnd](const Window& other) { return other.hwnd == hwnd; });
    } else if (p != nullptr && p->asks_on_close != Question::none) {
      const Question question = p->asks_on_close;
      at(static_cast<int>(elapsed_ms_) + p->asks_after_ms, [hwnd, question](FakeDesktop& d) {
        if (d.find(hwnd) == nullptr) return;
        const Handle dialog = d.add_window(d.window(hwnd).pid, "Notepad", "#32770", {700, 400, 1100, 560});
        d.dialogs.push_back(dialog);
        if (question == Question::owned_dialog) d.window(dialog).owner = hwnd;
        if (question == Question::disabled_behind) d.window(hwnd).disabled = true;
        if (question == Question::modal_dialog) d.window(dialog).modal = true;
      });
      run_due();
    } else if (p != nullptr && p->exits_on_close) {
      end_process(p->pid);
    }
    return true;
  }

  std::vector<desktop::ProcessInfo> processes() override {
    std::vector<desktop::ProcessInfo> list;
    for (const auto& p : process_list) {
      if (p.alive) list.push_back({p.pid, p.name, p.queryable ? p.path : std::string(), p.parent, p.started});
    }
    return list;
  }
  std::optional<desktop::ProcessInfo> process_info(Pid pid) override {
    const Process* p = find_process(pid);
    if (p == nullptr || !p->alive || !p->queryable) return std::nullopt;
    return desktop::ProcessInfo{p->pid, p->name, p->path, p->parent, p->started};
  }
  bool process_exists(Pid pid) override {
    const Process* p = find_process(pid);
    return p != nullptr && p->alive;
  }
  bool terminate_process(Pid pid, desktop::Termination how) override {
    terminated.push_back(pid);
    if (how == desktop::Termination::force) forced.push_back(pid);
    if (!process_exists(pid) || process(pid).refuses_termination) return false;
    if (how == desktop::Termination::force || !process(pid).ignores_termination_request) end_process(pid);
    return true;
  }
  Pid own_process_id() override { return own_pid; }

  // Window changes as they happen, as a desktop with events reports them (X11): off unless a test turns
  // it on. A change is dated when a scripted action made it, else when it is first noticed.
  bool reports_changes = false;
  bool watch_window_changes() override {
    if (reports_changes && !watching_) {
      watching_ = true;
      note_changes(elapsed_ms_);
    }
    return watching_;
  }
  std::optional<std::chrono::steady_clock::time_point> last_window_change(
      const std::vector<Handle>& handles) override {
    if (!watching_) return std::nullopt;
    note_changes(elapsed_ms_);
    long long latest = -1;
    for (const Handle h : handles) {
      const auto seen = seen_.find(h);
      if (seen == seen_.end()) return now();
      latest = std::max(latest, seen->second.changed_ms);
      if (const auto lost = lost_window_ms_.find(seen->second.last.pid); lost != lost_window_ms_.end())
        latest = std::max(latest, lost->second);
    }
    return latest < 0 ? now() : std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(latest);
  }

  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsed_ms_);
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    ++blocking_sleeps;
    advance(duration);
  }
  // Moves the virtual clock on, as a wait that keeps the event loop running would.
  void advance(std::chrono::milliseconds duration) {
    elapsed_ms_ += duration.count();
    run_due();
  }

 private:
  Window* find(Handle hwnd) {
    auto it =
        std::find_if(windows.begin(), windows.end(), [hwnd](const Window& w) { return w.hwnd == hwnd; });
    return it == windows.end() ? nullptr : &*it;
  }
  Process* find_process(Pid pid) {
    auto it = std::find_if(process_list.begin(), process_list.end(),
                           [pid](const Process& p) { return p.pid == pid; });
    return it == process_list.end() ? nullptr : &*it;
  }
  void end_process(Pid pid) {
    find_process(pid)->alive = false;
    std::erase_if(windows, [pid](const Window& w) { return w.pid == pid; });
  }
  void run_due() {
    for (auto& [at_ms, action] : scheduled_) {
      if (action && at_ms <= elapsed_ms_) {
        auto run = std::move(action);
        action = nullptr;
        note_changes(elapsed_ms_);  // what changed before this action dates from before it
        run(*this);
        note_changes(at_ms);
      }
    }
  }
  static bool looks_the_same(const Window& a, const Window& b) {
    return a.title == b.title && a.visible == b.visible && a.state == b.state && a.normal == b.normal &&
           a.pid == b.pid;
  }
  void note_changes(long long at_ms) {
    if (!watching_) return;
    std::set<Handle> listed;
    for (const Window& w : windows) {
      listed.insert(w.hwnd);
      auto seen = seen_.find(w.hwnd);
      if (seen == seen_.end()) {
        seen_.emplace(w.hwnd, Seen{w, at_ms});
      } else if (!looks_the_same(seen->second.last, w)) {
        seen->second = Seen{w, at_ms};
      }
    }
    for (auto it = seen_.begin(); it != seen_.end();) {
      if (listed.contains(it->first)) {
        ++it;
        continue;
      }
      lost_window_ms_[it->second.last.pid] = at_ms;
      it = seen_.erase(it);
    }
  }

  struct Scheduled {
    int at_ms;
    std::function<void(FakeDesktop&)> action;
  };
  std::vector<Scheduled> scheduled_;
  struct Seen {
    Window last;
    long long changed_ms = 0;
  };
  bool watching_ = false;
  std::map<Handle, Seen> seen_;
  std::map<Pid, long long> lost_window_ms_;
  long long elapsed_ms_ = 0;
  Pid next_pid_ = 100;
  Handle next_handle_ = 0x1000;
};

}  // namespace lumetto::testing
