#include "window_management/windows/windows_window_manager.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_set>

#include "core/default_apps.h"
#include "core/logging.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

using namespace std::chrono_literals;
using desktop::ProcessId;
using desktop::Rect;
using desktop::ShowCommand;
using desktop::Termination;
using desktop::WindowHandle;

constexpr auto CLOSE_POLL_INTERVAL = 100ms;
// How long an ended process may take to go before it is ended by force, and how often to look.
constexpr auto TERMINATE_GRACE = 1000ms;
constexpr auto TERMINATE_POLL = 20ms;
constexpr auto PLACEMENT_SETTLE = 50ms;
constexpr int MATCH_THRESHOLD = 2;

constexpr std::array<std::string_view, 7> BROWSER_PROCESS_NAMES = {
    "brave.exe", "opera.exe", "chrome.exe", "msedge.exe", "firefox.exe", "vivaldi.exe", "iexplore.exe",
};

// Default-browser ProgId prefixes, tried in order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> BROWSER_PROG_IDS = {{
    {"chromehtml", "chrome.exe"},
    {"chromiumhtml", "chromium.exe"},
    {"msedgehtm", "msedge.exe"},
    {"firefoxurl", "firefox.exe"},
    {"bravehtml", "brave.exe"},
    {"operastable", "opera.exe"},
    {"vivaldi", "vivaldi.exe"},
    {"ie.http", "iexplore.exe"},
}};

// Shell and system windows that minimising everything at start-up leaves alone.
constexpr std::array<std::string_view, 5> LEFT_ALONE_CLASSES = {
    "Shell_TrayWnd", "DV2ControlHost", "MsgrIMEWindowClass", "SysShadow", "Button",
};

const std::set<std::string>& browser_keys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> set;
    for (std::string_view name : BROWSER_PROCESS_NAMES)
      set.insert(WindowsWindowManager::_normalize_name(name));
    return set;
  }();
  return keys;
}

bool is_browser_key(const std::string& key) { return browser_keys().contains(key); }

// The close aliases of a process key: the processes that really own a stub launcher's windows.
const std::vector<std::string>* close_aliases(const std::string& key) {
  const auto found = EXE_CLOSE_ALIASES_WINDOWS.find(key);
  return found == EXE_CLOSE_ALIASES_WINDOWS.end() ? nullptr : &found->second;
}

// A name and the keys of its close aliases; empty keys never match anything.
std::set<std::string> key_with_close_aliases(const std::string& name) {
  std::set<std::string> keys;
  const std::string key = WindowsWindowManager::_normalize_name(name);
  if (!key.empty()) keys.insert(key);
  if (const auto* aliases = close_aliases(key)) {
    for (const auto& alias : *aliases) keys.insert(WindowsWindowManager::_normalize_name(alias));
  }
  return keys;
}

nlohmann::ordered_json rect_json(const Rect& rect) {
  return nlohmann::ordered_json::array({rect.left, rect.top, rect.right, rect.bottom});
}

Rect to_rect(const std::array<int, 4>& values) { return Rect{values[0], values[1], values[2], values[3]}; }

// The saved entry's process label: process_name, else app, else "?".
std::string entry_label(const WindowEntry& saved) {
  for (const char* key : {"process_name", "app"}) {
    const auto value = entry_text(saved, key);
    if (value && !value->empty()) return *value;
  }
  return "?";
}

// Which name a side's process key is taken from: process_name, or app when that is empty.
std::string entry_process(const WindowEntry& saved) {
  const auto process = entry_text(saved, "process_name");
  if (process && !process->empty()) return *process;
  return entry_text(saved, "app").value_or("");
}

std::string live_process(const WindowRecord& live) { return live.process_name; }

int non_negative(int value) { return value < 0 ? 0 : value; }

int to_int(long long value) {
  return static_cast<int>(
      std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

WindowEntry WindowRecord::to_entry() const {
  WindowEntry entry = WindowEntry::object();
  entry["app"] = process_name;
  entry["title"] = title;
  entry["x"] = normal_rect.left;
  entry["y"] = normal_rect.top;
  entry["width"] = non_negative(normal_rect.right - normal_rect.left);
  entry["height"] = non_negative(normal_rect.bottom - normal_rect.top);
  entry["index"] = 0;
  entry["process_name"] = process_name;
  entry["process_path"] = process_path;
  entry["class_name"] = class_name;
  entry["show_cmd"] = show_cmd;
  entry["normal_rect"] = rect_json(normal_rect);
  entry["current_rect"] = rect_json(current_rect);
  if (monitor) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["device_name"] = monitor->device_name;
    info["monitor_rect"] = rect_json(monitor->monitor);
    info["work_rect"] = rect_json(monitor->work);
    entry["monitor"] = std::move(info);
  } else {
    entry["monitor"] = nlohmann::ordered_json::object();
  }
  entry["dpi"] = dpi;
  return entry;
}

WindowsWindowManager::WindowsWindowManager(desktop::DesktopSeam& desktop, Pause pause)
    : desktop_(desktop), pause_(std::move(pause)), log_(log::get(log::WINDOWS_WM_LOGGER)) {}

void WindowsWindowManager::pause(std::chrono::milliseconds duration) {
  if (pause_) {
    pause_(duration);
  } else {
    desktop_.sleep_for(duration);
  }
}

// --- module routines -------------------------------------------------------------------------------------

std::string WindowsWindowManager::_normalize_name(std::optional<std::string_view> name) {
  std::string lowered = ascii_lower(name.value_or(std::string_view{}));
  if (lowered.ends_with(".exe")) lowered.resize(lowered.size() - 4);
  std::string key;
  for (char c : lowered) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  return key;
}

std::string WindowsWindowManager::_show_cmd_name(desktop::WindowState state) {
  switch (state) {
    case desktop::WindowState::hidden:
      return "hidden";
    case desktop::WindowState::minimized:
      return "minimized";
    case desktop::WindowState::maximized:
      return "maximized";
    case desktop::WindowState::normal:
      break;
  }
  return "normal";
}

std::optional<desktop::ProcessInfo> WindowsWindowManager::_get_process_info(ProcessId pid) {
  return desktop_.process_info(pid);
}

std::vector<WindowRecord> WindowsWindowManager::_enum_visible_windows() {
  std::vector<WindowRecord> records;
  const desktop::WindowSurvey survey(desktop_);
  for (WindowHandle hwnd : desktop_.top_level_windows()) {
    if (!desktop_.is_visible(hwnd)) continue;
    // Dialogs and tool windows belong to their owner and are never captured or matched.
    if (desktop_.has_owner(hwnd)) continue;
    WindowRecord record;
    record.hwnd = hwnd;
    record.title = trimmed(desktop_.window_text(hwnd));
    if (record.title.empty()) continue;

    record.pid = desktop_.window_process(hwnd);
    if (const auto pid = record.pid) {
      if (const auto info = _get_process_info(*pid)) {
        record.process_name = info->name;
        record.process_path = info->path;
      }
    }
    if (const auto placement = desktop_.placement(hwnd)) {
      record.show_cmd = _show_cmd_name(placement->state);
      record.normal_rect = placement->normal;
    }
    record.current_rect = desktop_.window_rect(hwnd).value_or(record.normal_rect);
    record.class_name = desktop_.class_name(hwnd).value_or("");
    record.monitor = desktop_.monitor(hwnd);
    const auto dpi = desktop_.dpi(hwnd);
    record.dpi = dpi && *dpi > 0 ? *dpi : 96;
    records.push_back(std::move(record));
  }
  return records;
}

int WindowsWindowManager::_score_window_match(const WindowEntry& saved, const WindowRecord& live) {
  int score = 0;
  const std::string saved_path = entry_text(saved, "process_path").value_or("");
  if (!saved_path.empty() && !live.process_path.empty() &&
      ascii_lower(saved_path) == ascii_lower(live.process_path)) {
    score += 4;
  }
  const std::string saved_key = _normalize_name(entry_process(saved));
  const std::string live_key = _normalize_name(live_process(live));
  if (!saved_key.empty() && saved_key == live_key) score += 2;

  const std::string saved_class = entry_text(saved, "class_name").value_or("");
  if (!saved_class.empty() && saved_class == live.class_name) score += 2;

  const std::string saved_title = ascii_lower(trimmed(entry_text(saved, "title").value_or("")));
  const std::string live_title = ascii_lower(trimmed(live.title));
  if (!saved_title.empty() && !live_title.empty()) {
    if (saved_title == live_title) {
      score += 3;
    } else if (saved_title.find(live_title) != std::string::npos ||
               live_title.find(saved_title) != std::string::npos) {
      score += 1;
    }
  }
  return score;
}

const WindowRecord* WindowsWindowManager::_find_best_match(const WindowEntry& saved,
                                                           const std::vector<WindowRecord>& live) {
  const WindowRecord* best = nullptr;
  int best_score = 0;
  for (const WindowRecord& record : live) {
    const int score = _score_window_match(saved, record);
    // Strictly higher: among equals the window enumerated first wins.
    if (score > best_score) {
      best = &record;
      best_score = score;
    }
  }
  return best_score >= MATCH_THRESHOLD ? best : nullptr;
}

const WindowRecord* WindowsWindowManager::_find_best_unclaimed_match(const WindowEntry& saved,
                                                                     const std::vector<WindowRecord>& live,
                                                                     const std::set<WindowHandle>& claimed) {
  const WindowRecord* best = nullptr;
  bool best_claimed = true;
  int best_score = 0;
  for (const WindowRecord& record : live) {
    const int score = _score_window_match(saved, record);
    const bool taken = claimed.contains(record.hwnd);
    if (score > best_score || (score == best_score && best_claimed && !taken)) {
      best = &record;
      best_score = score;
      best_claimed = taken;
    }
  }
  return best_score >= MATCH_THRESHOLD ? best : nullptr;
}

bool WindowsWindowManager::_restore_one_window(WindowHandle hwnd, const WindowEntry& saved) {
  try {
    const std::string show_cmd = entry_text(saved, "show_cmd").value_or("normal");
    const auto current = entry_rect(saved, "current_rect");
    const auto normal = entry_rect(saved, "normal_rect");
    std::array<int, 4> rect{0, 0, 800, 600};
    if (show_cmd == "normal") {
      if (current) {
        rect = *current;
      } else if (normal) {
        rect = *normal;
      }
    } else if (normal) {
      rect = *normal;
    } else if (current) {
      rect = *current;
    }
    const int width = std::max(1, rect[2] - rect[0]);
    const int height = std::max(1, rect[3] - rect[1]);

    desktop_.show_window(hwnd, ShowCommand::restore);
    desktop_.settle_after_show(PLACEMENT_SETTLE);
    // A minimised window keeps its place; only its state is restored. A maximised one is put to its
    // normal rectangle first, so that un-maximising brings that back, but only where the desktop told
    // the real one at capture: elsewhere the rectangle saved is the maximised frame, and the window
    // manager keeps the normal size the user gave the window.
    const bool keeps_place =
        show_cmd == "minimized" || (show_cmd == "maximized" && !desktop_.knows_normal_rect_of_maximized());
    if (!keeps_place) desktop_.set_window_pos(hwnd, rect[0], rect[1], width, height);
    if (show_cmd == "maximized") {
      desktop_.show_window(hwnd, ShowCommand::maximize);
    } else if (show_cmd == "minimized") {
      desktop_.show_window(hwnd, ShowCommand::minimize);
    } else {
      desktop_.show_window(hwnd, ShowCommand::show_normal);
    }
    return true;
  } catch (const std::exception& error) {
    log_->warn("Failed to restore hwnd={}: {}", hwnd, error.what());
    return false;
  }
}

std::string WindowsWindowManager::window_process_key(WindowHandle window, std::optional<ProcessId>* pid_out) {
  const auto pid = desktop_.window_process(window);
  if (pid_out != nullptr) *pid_out = pid;
  if (!pid) return {};
  const auto info = _get_process_info(*pid);
  return info ? _normalize_name(info->name) : std::string();
}

std::vector<std::pair<WindowHandle, ProcessId>> WindowsWindowManager::visible_windows_of(
    const AppTargets& targets) {
  std::vector<std::pair<WindowHandle, ProcessId>> windows;
  if (targets.empty()) return windows;
  const ProcessId own = desktop_.own_process_id();
  const desktop::WindowSurvey survey(desktop_);
  for (WindowHandle hwnd : desktop_.top_level_windows()) {
    if (!desktop_.is_visible(hwnd)) continue;
    const auto pid = desktop_.window_process(hwnd);
    if (!pid || *pid == own) continue;
    bool belongs = targets.pids.contains(*pid);
    if (!belongs && (!targets.keys.empty() || !targets.names.empty())) {
      if (const auto info = _get_process_info(*pid); info && !info->name.empty()) {
        belongs = targets.keys.contains(_normalize_name(info->name)) ||
                  targets.names.contains(same_name_form(info->name));
      }
    }
    if (belongs) windows.emplace_back(hwnd, *pid);
  }
  return windows;
}

std::string WindowsWindowManager::same_name_form(const std::string& process_name) {
  return desktop_.process_names_ignore_case() ? ascii_lower(process_name) : process_name;
}

// --- what stands for a configured application ------------------------------------------------------------

WindowsWindowManager::LearnedApp* WindowsWindowManager::learned_for(const std::string& name) {
  const auto found = learned_.find(identity_key(name));
  return found == learned_.end() ? nullptr : &found->second;
}

void WindowsWindowManager::refresh_processes(LearnedApp& app,
                                             const std::vector<desktop::ProcessInfo>& processes) {
  std::map<ProcessId, const desktop::ProcessInfo*> by_pid;
  for (const auto& process : processes) by_pid.emplace(process.pid, &process);
  // A process that ended is dropped at once, so that its pid, when the system hands it out again, is
  // never taken for ours; the start time tells a reused pid where the platform gives one.
  std::erase_if(app.processes, [&](const auto& known) {
    const auto live = by_pid.find(known.first);
    return live == by_pid.end() || live->second->started != known.second;
  });
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& process : processes) {
      if (process.parent && app.processes.contains(*process.parent) && !app.processes.contains(process.pid)) {
        app.processes.emplace(process.pid, process.started);
        grew = true;
      }
    }
  }
}

WindowsWindowManager::AppTargets WindowsWindowManager::targets_of(const std::string& name,
                                                                  bool with_close_aliases, NameMatch match) {
  AppTargets targets;
  if (match == NameMatch::by_key) {
    if (with_close_aliases) {
      targets.keys = key_with_close_aliases(name);
    } else if (const std::string key = _normalize_name(name); !key.empty()) {
      targets.keys.insert(key);
    }
  } else {
    // The program's own file name, given with or without ".exe" (a full path counts by its file name),
    // and the programs that really own a stub launcher's windows.
    const std::string own = trimmed(identity_key(name));
    if (!own.empty()) {
      targets.names.insert(same_name_form(own));
      if (!ascii_lower(own).ends_with(".exe")) targets.names.insert(same_name_form(own + ".exe"));
    }
    if (with_close_aliases) {
      if (const auto* aliases = close_aliases(_normalize_name(name))) {
        for (const auto& alias : *aliases) targets.names.insert(same_name_form(alias));
      }
    }
  }
  targets.pids = launched_pids(name);
  return targets;
}

std::set<ProcessId> WindowsWindowManager::launched_pids(const std::string& name) {
  std::set<ProcessId> pids;
  LearnedApp* app = learned_for(name);
  if (app == nullptr || app->processes.empty()) return pids;
  refresh_processes(*app, desktop_.processes());
  for (const auto& [pid, started] : app->processes) pids.insert(pid);
  return pids;
}

std::set<std::string> WindowsWindowManager::launched_process_names(const std::string& app_name) {
  std::set<std::string> names;
  for (ProcessId pid : launched_pids(app_name)) {
    if (const auto info = desktop_.process_info(pid); info && !info->name.empty()) names.insert(info->name);
  }
  return names;
}

void WindowsWindowManager::remember_launch(const std::string& app_name, std::int64_t pid) {
  if (app_name.empty() || pid <= 0) return;
  const auto info = desktop_.process_info(static_cast<ProcessId>(pid));
  if (!info) return;  // already gone: nothing of it to find later
  learned_[identity_key(app_name)].processes.emplace(info->pid, info->started);
}

std::map<ProcessId, WindowHandle> WindowsWindowManager::processes_asking(
    const std::set<ProcessId>& waiting, const std::map<WindowHandle, ProcessId>& closed,
    const std::set<WindowHandle>& before) {
  std::map<ProcessId, WindowHandle> asking;
  if (waiting.empty() || closed.empty()) return asking;
  const desktop::WindowSurvey survey(desktop_);
  std::vector<WindowHandle> visible;
  for (WindowHandle hwnd : desktop_.top_level_windows()) {
    if (desktop_.is_visible(hwnd)) visible.push_back(hwnd);
  }
  for (WindowHandle hwnd : visible) {
    // A window the program opened over the one asked to close: its "save changes?" prompt. Windows it
    // owned already (a search box, a palette) ask nothing.
    if (const auto owner = desktop_.owner(hwnd); owner && !before.contains(hwnd)) {
      if (const auto found = closed.find(*owner); found != closed.end() && waiting.contains(found->second)) {
        asking.emplace(found->second, hwnd);
        continue;
      }
    }
    if (desktop_.is_modal(hwnd)) {
      if (const auto pid = desktop_.window_process(hwnd); pid && waiting.contains(*pid))
        asking.emplace(*pid, hwnd);
    }
  }
  for (const auto& [window, pid] : closed) {
    if (!waiting.contains(pid) || asking.contains(pid)) continue;
    if (std::find(visible.begin(), visible.end(), window) == visible.end() || !desktop_.is_disabled(window))
      continue;
    // Held behind a modal dialog: the dialog is what it owns, else the window itself is brought forward.
    WindowHandle dialog = window;
    for (WindowHandle hwnd : visible) {
      if (desktop_.owner(hwnd) == std::optional<WindowHandle>(window)) {
        dialog = hwnd;
        break;
      }
    }
    asking.emplace(pid, dialog);
  }
  return asking;
}

void WindowsWindowManager::_close_process_gracefully(const std::string& process_name, double timeout) {
  // Only the program itself is closed: the key would also find a program whose name differs only in
  // punctuation (notepad++.exe and notepad.exe), which may be the user's own, with work in it.
  const AppTargets targets = targets_of(process_name, true, NameMatch::exact);
  const auto windows = visible_windows_of(targets);
  // The processes started for the application are waited for too, windows or not: a wrapper script
  // ends only after the program it started.
  std::set<ProcessId> asked = targets.pids;
  if (windows.empty() && asked.empty()) return;

  std::set<WindowHandle> before;
  {
    const desktop::WindowSurvey survey(desktop_);
    for (WindowHandle hwnd : desktop_.top_level_windows()) {
      if (desktop_.is_visible(hwnd)) before.insert(hwnd);
    }
  }
  std::map<WindowHandle, ProcessId> closed;
  for (const auto& [hwnd, pid] : windows) {
    try {
      if (desktop_.request_close(hwnd)) {
        asked.insert(pid);
        closed.emplace(hwnd, pid);
      }
    } catch (const std::exception&) {
      // A window that vanished or refuses the message is simply not waited for.
    }
  }

  // Every wait below goes through pause(), which keeps Lumetto's own windows painting and answering.
  const auto deadline = desktop_.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, timeout)));
  const auto still_running = [this](const std::set<ProcessId>& pids) {
    std::set<ProcessId> running;
    for (ProcessId pid : pids) {
      if (desktop_.process_exists(pid)) running.insert(pid);
    }
    return running;
  };
  // A program that answers the close with a question ("save changes?") holds work the user has not
  // saved: it is never ended. Its question is brought to the front for the user to answer, and the
  // program is left running.
  const auto set_aside_those_asking = [&](std::set<ProcessId>& pids) {
    for (const auto& [pid, dialog] : processes_asking(pids, closed, before)) {
      pids.erase(pid);
      log_->info("{} asks before it closes; left running with its question in front", process_name);
      try {
        desktop_.bring_to_front(dialog);
      } catch (const std::exception& error) {
        log_->warn("Could not bring the question of {} to the front: {}", process_name, error.what());
      }
    }
  };
  std::set<ProcessId> left = still_running(asked);
  set_aside_those_asking(left);
  while (!left.empty() && desktop_.now() < deadline) {
    pause(CLOSE_POLL_INTERVAL);
    left = still_running(left);
    set_aside_those_asking(left);
  }
  if (left.empty()) return;
  // Browsers are asked to close but never forced: the user may have other pages open in them.
  if (is_browser_key(_normalize_name(process_name))) return;
  // Only a program Lumetto started for this entry is ended by force. One that was running already, or
  // that merely shares the name, is the musician's own: it was asked to close and is left to decide.
  // Lumetto itself and any browser are never ended, whatever started them.
  const ProcessId own = desktop_.own_process_id();
  std::erase_if(left, [&](ProcessId pid) {
    if (pid == own || !targets.pids.contains(pid)) return true;
    const auto info = desktop_.process_info(pid);
    return info && is_browser_key(_normalize_name(info->name));
  });
  if (left.empty()) return;

  // Ended with the request first, so a program may still tidy up; by force once the grace is over.
  for (const Termination how : {Termination::request, Termination::force}) {
    for (ProcessId pid : left) {
      try {
        desktop_.terminate_process(pid, how);
      } catch (const std::exception&) {
        // Gone meanwhile, or access denied: nothing more to do.
      }
    }
    const auto grace_over = desktop_.now() + TERMINATE_GRACE;
    left = still_running(left);
    while (!left.empty() && desktop_.now() < grace_over) {
      pause(TERMINATE_POLL);
      left = still_running(left);
    }
    if (left.empty()) return;
  }
}

// --- operations ------------------------------------------------------------------------------------------

CleanupResult WindowsWindowManager::cleanup_previous_item(const std::vector<std::string>& app_names,
                                                          double timeout) {
  CleanupResult result;
  result.requested = app_names;
  if (app_names.empty()) return result;
  for (const std::string& name : app_names) _close_process_gracefully(name, timeout);
  for (const std::string& name : app_names) {
    (is_app_running(name) ? result.still_running : result.closed).push_back(name);
  }
  return result;
}

LaunchResult WindowsWindowManager::launch_and_restore(const PracticeItem& item, const AppMapping* app_mapping,
                                                      const LockedApps* locked_apps, double wait_timeout) {
  return launch_practice_item(
      item, app_mapping, locked_apps,
      [this, wait_timeout](const LayoutInput& layout) {
        return wait_for_apps_and_restore(layout, wait_timeout).errors;
      },
      [this](const std::exception& error) { log_->error("launch_and_restore failed: {}", error.what()); });
}

RestoreResult WindowsWindowManager::wait_for_apps_and_restore(const LayoutInput& snapshot_record,
                                                              double wait_timeout) {
  RestoreResult result;
  if (snapshot_record.empty()) return result;
  try {
    const WindowLayout layout = snapshot_record.layout();
    std::vector<std::string> expected;
    std::set<std::string> seen;
    for (const auto& entry : layout) {
      if (is_compact_timer_entry(entry)) continue;
      const std::string name = entry_process(entry);
      if (!name.empty() && seen.insert(name).second) expected.push_back(name);
    }

    const auto start = desktop_.now();
    while (true) {
      std::set<std::string> running_keys;
      for (const auto& name : get_running_apps()) running_keys.insert(_normalize_name(name));
      std::vector<std::string> missing;
      for (const auto& name : expected) {
        if (!running_keys.contains(_normalize_name(name))) missing.push_back(name);
      }
      if (missing.empty()) break;
      const std::chrono::duration<double> elapsed = desktop_.now() - start;
      if (elapsed.count() > wait_timeout) {
        result.missing_apps = std::move(missing);
        break;
      }
      pause(WAIT_POLL_INTERVAL);
    }

    RestoreResult restored = restore_snapshot(layout, true, {});
    result.restored = restored.restored;
    result.failed = restored.failed;
    result.missing_apps = std::move(restored.missing_apps);
    result.errors = std::move(restored.errors);
  } catch (const std::exception& error) {
    log_->error("wait_for_apps_and_restore failed: {}", error.what());
    result.errors.push_back(error.what());
  }
  return result;
}

void WindowsWindowManager::minimize_browser_if_not_needed(const PracticeItem& current_item) {
  try {
    if (item_needs_browser(current_item)) return;
    AppTargets browsers;
    browsers.keys = browser_keys();
    for (const auto& [hwnd, pid] : visible_windows_of(browsers)) {
      try {
        desktop_.show_window(hwnd, ShowCommand::minimize);
      } catch (const std::exception&) {
        // One browser window that will not minimise does not stop the others.
      }
    }
  } catch (const std::exception&) {
    // Getting the browser out of the way is a courtesy; a launch never fails over it.
  }
}

void WindowsWindowManager::close_apps(const std::vector<std::string>& app_names) {
  for (const std::string& name : app_names) {
    const std::string key = _normalize_name(name);
    if (key.empty() || is_browser_key(key)) continue;
    try {
      for (const auto& [hwnd, pid] : visible_windows_of(targets_of(name, false, NameMatch::exact))) {
        try {
          desktop_.request_close(hwnd);
        } catch (const std::exception&) {
        }
      }
    } catch (const std::exception&) {
      // Closing one application must not keep the others open.
    }
  }
}

bool WindowsWindowManager::is_app_running(const std::string& app_name) {
  AppTargets targets = targets_of(app_name, true, NameMatch::exact);
  // A process started for the application still running is the application running, whatever its name.
  if (!targets.pids.empty()) return true;
  const std::string lowered = ascii_lower(trimmed(app_name));
  if (!lowered.ends_with(".exe")) {
    if (const auto aliases = DISPLAY_NAME_ALIASES_WINDOWS.find(lowered);
        aliases != DISPLAY_NAME_ALIASES_WINDOWS.end()) {
      for (const auto& executable : aliases->second) targets.names.insert(same_name_form(executable));
    }
  }
  targets.names.erase(std::string());
  if (targets.names.empty()) return false;
  // The program itself: a look-alike (notepad.exe for "notepad++") is another program.
  for (const auto& process : desktop_.processes()) {
    if (!process.name.empty() && targets.names.contains(same_name_form(process.name))) return true;
  }
  return false;
}

bool WindowsWindowManager::check_accessibility_permissions() { return !unavailable_reason_; }

bool WindowsWindowManager::keep_own_window_above(const std::string& title, bool above,
                                                 const std::optional<std::array<int, 4>>& frame) {
  if (!desktop_.places_programs_own_windows()) return false;
  std::optional<Rect> rect;
  if (frame) rect = Rect{(*frame)[0], (*frame)[1], (*frame)[0] + (*frame)[2], (*frame)[1] + (*frame)[3]};
  try {
    return desktop_.keep_window_above(desktop_.own_process_id(), title, above, rect);
  } catch (const std::exception& error) {
    console_print(std::string("Could not keep our window above: ") + error.what());
    return false;
  }
}

std::optional<std::array<int, 4>> WindowsWindowManager::own_window_frame(const std::string& title) {
  if (!desktop_.places_programs_own_windows()) return std::nullopt;
  const desktop::WindowSurvey survey(desktop_);
  const desktop::ProcessId self = desktop_.own_process_id();
  for (WindowHandle hwnd : desktop_.top_level_windows()) {
    if (desktop_.window_process(hwnd) != self || desktop_.window_text(hwnd) != title) continue;
    if (const auto r = desktop_.window_rect(hwnd)) {
      return std::array<int, 4>{r->left, r->top, r->right - r->left, r->bottom - r->top};
    }
  }
  return std::nullopt;
}

std::vector<std::string> WindowsWindowManager::get_running_apps() {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const auto& process : desktop_.processes()) {
    if (!process.name.empty() && seen.insert(process.name).second) names.push_back(process.name);
  }
  return names;
}

std::vector<LiveWindow> WindowsWindowManager::get_app_windows(const std::string& app_name) {
  std::vector<LiveWindow> windows;
  const std::string wanted = _normalize_name(app_name);
  if (wanted.empty()) return windows;
  const desktop::WindowSurvey survey(desktop_);
  for (WindowHandle hwnd : desktop_.top_level_windows()) {
    if (!desktop_.is_visible(hwnd) || desktop_.has_owner(hwnd)) continue;
    const std::string title = trimmed(desktop_.window_text(hwnd));
    if (title.empty()) continue;
    if (window_process_key(hwnd) != wanted) continue;
    LiveWindow window;
    window.title = title;
    window.index = static_cast<int>(windows.size()) + 1;
    window.show_cmd = "normal";
    if (const auto placement = desktop_.placement(hwnd)) {
      const Rect& r = placement->normal;
      window.x = r.left;
      window.y = r.top;
      window.width = non_negative(r.right - r.left);
      window.height = non_negative(r.bottom - r.top);
      window.show_cmd = _show_cmd_name(placement->state);
    }
    window.handle = hwnd;
    windows.push_back(std::move(window));
  }
  return windows;
}

bool WindowsWindowManager::watch_window_changes() { return desktop_.watch_window_changes(); }

std::optional<std::chrono::milliseconds> WindowsWindowManager::windows_unchanged_for(
    const std::vector<LiveWindow>& windows) {
  std::vector<WindowHandle> handles;
  for (const LiveWindow& window : windows) {
    if (window.handle) handles.push_back(*window.handle);
  }
  const auto changed = desktop_.last_window_change(handles);
  if (!changed) return std::nullopt;
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(desktop_.now() - *changed));
}

namespace {

// The saved rectangle of an entry: its normal-position rectangle, else x, y, width and height.
Rect saved_rect_of(const WindowEntry& saved) {
  if (const auto normal = entry_rect(saved, "normal_rect")) return to_rect(*normal);
  const int x = to_int(entry_integer(saved, "x").value_or(0));
  const int y = to_int(entry_integer(saved, "y").value_or(0));
  return Rect{x, y, x + to_int(entry_integer(saved, "width").value_or(0)),
              y + to_int(entry_integer(saved, "height").value_or(0))};
}

}  // namespace

namespace {

bool titles_equal(const WindowEntry& saved, const WindowRecord& live) {
  const std::string saved_title = ascii_lower(trimmed(entry_text(saved, "title").value_or("")));
  return !saved_title.empty() && saved_title == ascii_lower(trimmed(live.title));
}

// The rectangle a saved entry is placed at (see _restore_one_window).
std::array<int, 4> placed_rect(const WindowEntry& saved) {
  const std::string show_cmd = entry_text(saved, "show_cmd").value_or("normal");
  const auto current = entry_rect(saved, "current_rect");
  const auto normal = entry_rect(saved, "normal_rect");
  if (show_cmd == "normal") return current ? *current : normal ? *normal : std::array<int, 4>{0, 0, 800, 600};
  return normal ? *normal : current ? *current : std::array<int, 4>{0, 0, 800, 600};
}

// A saved place wholly outside every monitor's work area (saved on a monitor since unplugged) is moved
// into the nearest work area, keeping its size where it fits: a window placed off screen is lost to the
// user. Absent when the entry needs no moving.
std::optional<WindowEntry> onto_screen(const WindowEntry& saved,
                                       const std::vector<desktop::MonitorInfo>& monitors) {
  if (monitors.empty() || entry_text(saved, "show_cmd").value_or("normal") == "minimized")
    return std::nullopt;
  const auto r = placed_rect(saved);
  const Rect rect{r[0], r[1], std::max(r[2], r[0] + 1), std::max(r[3], r[1] + 1)};
  const desktop::Rect* nearest = nullptr;
  long long nearest_distance = 0;
  for (const auto& monitor : monitors) {
    const Rect& work = monitor.work;
    if (rect.left < work.right && work.left < rect.right && rect.top < work.bottom &&
        work.top < rect.bottom) {
      return std::nullopt;
    }
    const long long dx = std::max({0, work.left - rect.right, rect.left - work.right});
    const long long dy = std::max({0, work.top - rect.bottom, rect.top - work.bottom});
    if (nearest == nullptr || dx * dx + dy * dy < nearest_distance) {
      nearest = &work;
      nearest_distance = dx * dx + dy * dy;
    }
  }
  const int width = std::min(rect.right - rect.left, nearest->right - nearest->left);
  const int height = std::min(rect.bottom - rect.top, nearest->bottom - nearest->top);
  const int left = std::clamp(rect.left, nearest->left, nearest->right - width);
  const int top = std::clamp(rect.top, nearest->top, nearest->bottom - height);
  WindowEntry moved = saved;
  moved["x"] = left;
  moved["y"] = top;
  moved["width"] = width;
  moved["height"] = height;
  moved["normal_rect"] = rect_json(Rect{left, top, left + width, top + height});
  moved["current_rect"] = moved["normal_rect"];
  return moved;
}

}  // namespace

// The walk both restores share: match every saved entry (the compact timer's excepted) to a live
// window and place it, unless `leave_alone` says it is already where it belongs.
template <class Result, class LeaveAlone>
Result WindowsWindowManager::restore_entries(const WindowLayout& snapshot, bool skip_missing,
                                             const WindowRestoredCallback& on_window_restored,
                                             bool log_unmatched, LeaveAlone leave_alone) {
  Result result;
  if (!snapshot.is_array() || snapshot.empty()) return result;
  const std::vector<WindowRecord> live = _enum_visible_windows();

  // Two windows of one program that tie (two scores in one reader, one of them on another page since)
  // would both land on the first: among equally good windows an entry takes one that no other entry of
  // this restore has claimed, and entries whose title is still exactly the window's claim first.
  std::vector<const WindowRecord*> matches(snapshot.size(), nullptr);
  std::set<WindowHandle> claimed;
  for (const bool exact_titles : {true, false}) {
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
      const auto& saved = snapshot[i];
      if (matches[i] != nullptr || is_compact_timer_entry(saved)) continue;
      const WindowRecord* match = _find_best_unclaimed_match(saved, live, claimed);
      if (match == nullptr || (exact_titles && !titles_equal(saved, *match))) continue;
      matches[i] = match;
      claimed.insert(match->hwnd);
    }
  }

  std::optional<std::vector<desktop::MonitorInfo>> monitors;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const auto& saved = snapshot[i];
    if (is_compact_timer_entry(saved)) continue;
    const WindowRecord* match = matches[i];
    if (match == nullptr) {
      const std::string label = entry_label(saved);
      if (log_unmatched) {
        log_->debug("restore_snapshot: no match for '{}' ({})", entry_text(saved, "title").value_or(""),
                    label);
      }
      if (skip_missing) {
        result.missing_apps.push_back(label);
      } else {
        ++result.failed;
      }
      continue;
    }
    if (leave_alone(saved, *match, result)) continue;
    if (!monitors) monitors = desktop_.monitors();
    const std::optional<WindowEntry> moved = onto_screen(saved, *monitors);
    if (_restore_one_window(match->hwnd, moved ? *moved : saved)) {
      ++result.restored;
      if (moved) {
        result.errors.push_back("Moved " + entry_text(saved, "title").value_or("?") +
                                " onto the screen: its saved place is off every monitor");
      }
      if (on_window_restored) {
        try {
          on_window_restored();
        } catch (...) {
          // The caller's progress feedback must not stop the restore.
        }
      }
    } else {
      ++result.failed;
      result.errors.push_back("Failed to restore " + entry_text(saved, "title").value_or("?"));
    }
  }
  return result;
}

RestoreResult WindowsWindowManager::restore_snapshot(const WindowLayout& snapshot, bool skip_missing,
                                                     const WindowRestoredCallback& on_window_restored) {
  return restore_entries<RestoreResult>(
      snapshot, skip_missing, on_window_restored, true,
      [](const WindowEntry&, const WindowRecord&, RestoreResult&) { return false; });
}

SelectiveRestoreResult WindowsWindowManager::restore_moved_windows(
    const WindowLayout& snapshot, int tolerance, bool skip_missing,
    const WindowRestoredCallback& on_window_restored) {
  // The pass over moved windows follows a full restore that already said which entries had no window.
  return restore_entries<SelectiveRestoreResult>(
      snapshot, skip_missing, on_window_restored, false,
      [tolerance](const WindowEntry& saved, const WindowRecord& match, SelectiveRestoreResult& result) {
        const Rect saved_rect = saved_rect_of(saved);
        const Rect& live_rect = match.normal_rect;
        const long long drift =
            std::max({std::llabs(static_cast<long long>(saved_rect.left) - live_rect.left),
                      std::llabs(static_cast<long long>(saved_rect.top) - live_rect.top),
                      std::llabs(static_cast<long long>(saved_rect.right) - live_rect.right),
                      std::llabs(static_cast<long long>(saved_rect.bottom) - live_rect.bottom)});
        if (drift > tolerance) return false;
        ++result.skipped;
        return true;
      });
}

WindowLayout WindowsWindowManager::capture_snapshot(const std::vector<std::string>& app_names) {
  AppTargets targets;
  for (const auto& name : app_names) {
    AppTargets more = targets_of(name, true);
    targets.keys.merge(more.keys);
    targets.pids.merge(more.pids);
  }
  const std::vector<WindowRecord> records = _enum_visible_windows();

  WindowLayout layout = WindowLayout::array();
  for (const WindowRecord& record : records) {
    const bool wanted = app_names.empty() || targets.keys.contains(_normalize_name(record.process_name)) ||
                        (record.pid && targets.pids.contains(*record.pid));
    if (!wanted) continue;
    layout.push_back(record.to_entry());
  }
  std::string apps;
  for (const auto& name : app_names) apps += (apps.empty() ? "'" : ", '") + name + "'";
  log_->debug("capture_snapshot: captured {} windows for apps=[{}]", layout.size(), apps);
  return layout;
}

LaunchBaseline WindowsWindowManager::snapshot_before_launch() {
  nlohmann::ordered_json baseline = nlohmann::ordered_json::array();
  for (const WindowRecord& record : _enum_visible_windows()) {
    WindowEntry entry = record.to_entry();
    entry["hwnd"] = record.hwnd;
    baseline.push_back(std::move(entry));
  }
  return baseline;
}

namespace {

// Whether two process-name keys name one program the way a window difference may trust: one holds the
// other ("guitarpro8" and "guitarpro").
bool keys_related(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && (a.find(b) != std::string::npos || b.find(a) != std::string::npos);
}

// Sources of a learned identity that were tied to the name itself when they were found. Older builds
// stored whatever program opened the only new window as "window_diff", whatever its name: such a row,
// and one without a source, counts only where the names are related.
bool trusted_source(const std::string& source) {
  return source == IDENTITY_SOURCE_NAME_MATCH || source == IDENTITY_SOURCE_ALIAS_MATCH ||
         source == IDENTITY_SOURCE_BROWSER || source == IDENTITY_SOURCE_LAUNCHED ||
         source == IDENTITY_SOURCE_WINDOW_DIFF_DISAMBIGUATED;
}

}  // namespace

std::optional<std::string> WindowsWindowManager::resolve_app_identity_with(
    const std::string& configured_app_name, IdentityStore* identities,
    const LaunchBaseline& launch_baseline) {
  if (configured_app_name.empty()) return std::nullopt;
  const std::string lookup = identity_key(configured_app_name);
  const std::string lookup_name_key = _normalize_name(lookup);

  const std::vector<std::string> running = get_running_apps();
  const std::set<std::string> running_names(running.begin(), running.end());
  std::map<std::string, std::string> running_by_key;
  for (const auto& name : running) running_by_key[_normalize_name(name)] = name;

  const auto use = [&](const std::string& process_name, const std::string& source) {
    if (identities != nullptr) identities->save_app_identity(lookup, learned_identity(process_name, source));
    return std::optional<std::string>(process_name);
  };

  // What Lumetto started for the name comes first, under whatever name it runs: a wrapper script's
  // program ("mupdf" starts "mupdf-x11"), a launcher's ("flatpak run"), a stub's. The process with a
  // window stands for it; a start that has no window yet leaves the other rules to answer.
  const std::set<ProcessId> launched = launched_pids(configured_app_name);
  std::optional<std::vector<WindowRecord>> windows;  // enumerated once, when first needed
  const auto live_windows = [&]() -> const std::vector<WindowRecord>& {
    if (!windows) windows = _enum_visible_windows();
    return *windows;
  };
  if (!launched.empty()) {
    for (const WindowRecord& record : live_windows()) {
      if (record.pid && launched.contains(*record.pid) && !record.process_name.empty())
        return use(record.process_name, IDENTITY_SOURCE_LAUNCHED);
    }
  }

  // A learned identity counts only while its process runs, and only when it was tied to the name.
  if (identities != nullptr) {
    if (const auto stored = identities->get_app_identity(lookup); stored && stored->is_object()) {
      const auto process = stored->find("process_name");
      if (process != stored->end() && process->is_string() && !process->get<std::string>().empty()) {
        const std::string process_key = _normalize_name(process->get<std::string>());
        const auto live = running_by_key.find(process_key);
        const auto source_field = stored->find("source");
        const std::string source = source_field != stored->end() && source_field->is_string()
                                       ? source_field->get<std::string>()
                                       : std::string(IDENTITY_SOURCE_CACHE);
        if (live != running_by_key.end() &&
            (trusted_source(source) || keys_related(process_key, lookup_name_key))) {
          return use(live->second, source);
        }
      }
    }
  }

  if (running_names.contains(lookup)) return use(lookup, IDENTITY_SOURCE_NAME_MATCH);
  if (const auto live = running_by_key.find(lookup_name_key); live != running_by_key.end()) {
    return use(live->second, IDENTITY_SOURCE_NAME_MATCH);
  }

  const std::string lowered = ascii_lower(trimmed(lookup));
  const std::string stub = lowered.ends_with(".exe") ? lowered.substr(0, lowered.size() - 4) : lowered;
  std::vector<std::string> candidates;
  if (const auto aliases = DISPLAY_NAME_ALIASES_WINDOWS.find(lowered);
      aliases != DISPLAY_NAME_ALIASES_WINDOWS.end()) {
    candidates.insert(candidates.end(), aliases->second.begin(), aliases->second.end());
  }
  if (const auto* aliases = close_aliases(stub))
    candidates.insert(candidates.end(), aliases->begin(), aliases->end());
  for (const auto& candidate : candidates) {
    if (running_names.contains(candidate)) return use(candidate, IDENTITY_SOURCE_ALIAS_MATCH);
    if (const auto live = running_by_key.find(_normalize_name(candidate)); live != running_by_key.end()) {
      return use(live->second, IDENTITY_SOURCE_ALIAS_MATCH);
    }
  }

  if (is_browser_app(lookup)) {
    for (const auto& name : running) {
      if (is_browser_app(name)) return use(name, IDENTITY_SOURCE_BROWSER);
    }
  }

  // The windows that appeared since the launch began. Whatever program opened them is not taken for the
  // name on that alone (the musician may have opened another program meanwhile, and clean-up would then
  // close it): only a program whose name is related to the configured one is.
  if (launch_baseline) {
    std::set<WindowHandle> before;
    if (launch_baseline->is_array()) {
      for (const auto& entry : *launch_baseline) {
        const auto hwnd = entry.is_object() ? entry.find("hwnd") : entry.end();
        if (entry.is_object() && hwnd != entry.end() && hwnd->is_number_unsigned()) {
          before.insert(hwnd->get<WindowHandle>());
        } else if (entry.is_object() && hwnd != entry.end() && hwnd->is_number_integer()) {
          before.insert(static_cast<WindowHandle>(hwnd->get<long long>()));
        }
      }
    }
    std::vector<std::pair<std::string, std::string>> groups;  // key, first name seen
    for (const WindowRecord& record : live_windows()) {
      if (before.contains(record.hwnd) || record.process_name.empty()) continue;
      const std::string key = _normalize_name(record.process_name);
      const bool known =
          std::any_of(groups.begin(), groups.end(), [&key](const auto& g) { return g.first == key; });
      if (!known) groups.emplace_back(key, record.process_name);
    }
    for (const auto& [key, name] : groups) {
      if (keys_related(key, lookup_name_key)) {
        return use(name, groups.size() == 1 ? IDENTITY_SOURCE_WINDOW_DIFF
                                            : IDENTITY_SOURCE_WINDOW_DIFF_DISAMBIGUATED);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> WindowsWindowManager::get_default_browser(
    const std::optional<std::string>& user_choice_prog_id) {
  if (user_choice_prog_id) {
    const std::string lowered = ascii_lower(*user_choice_prog_id);
    for (const auto& [prefix, browser] : BROWSER_PROG_IDS) {
      if (lowered.starts_with(prefix)) return std::string(browser);
    }
  }
  const auto processes = desktop_.processes();
  for (std::string_view browser : {"msedge.exe", "chrome.exe", "firefox.exe"}) {
    for (const auto& process : processes) {
      if (ascii_lower(process.name) == browser) return std::string(browser);
    }
  }
  return std::nullopt;
}

bool WindowsWindowManager::minimize_all_windows() {
  try {
    const auto own = desktop_.own_process_id();
    std::vector<WindowHandle> targets;
    {
      const desktop::WindowSurvey survey(desktop_);
      for (WindowHandle hwnd : desktop_.top_level_windows()) {
        if (!desktop_.is_visible(hwnd)) continue;
        if (trimmed(desktop_.window_text(hwnd)).empty()) continue;
        const std::string cls = desktop_.class_name(hwnd).value_or("");
        if (std::find(LEFT_ALONE_CLASSES.begin(), LEFT_ALONE_CLASSES.end(), cls) != LEFT_ALONE_CLASSES.end())
          continue;
        if (desktop_.window_process(hwnd) == std::optional<ProcessId>(own)) continue;
        targets.push_back(hwnd);
      }
    }
    for (WindowHandle hwnd : targets) {
      try {
        desktop_.show_window(hwnd, ShowCommand::minimize);
      } catch (const std::exception&) {
      }
    }
    return true;
  } catch (const std::exception& error) {
    console_print(std::string("Failed to minimize windows: ") + error.what());
    return false;
  }
}

}  // namespace lumetto
