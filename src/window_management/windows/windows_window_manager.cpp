// The manager's construction and its plain operations: which programs run and which windows an
// application has, whether the desktop reports window changes, launching an entry (with the wait for its
// programs before the layout is placed), getting the browser out of the way, the default browser and
// minimising everything at start-up. Matching and placing windows are in windows_window_matching.cpp,
// closing programs in windows_window_closing.cpp, what stands for an application name in
// windows_window_identity.cpp.

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "core/logging.h"
#include "core/text.h"
#include "window_management/name_rules.h"
#include "window_management/windows/windows_window_manager.h"
#include "window_management/windows/windows_window_manager_internal.h"

namespace lumetto {

namespace {

using namespace windows_wm_detail;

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

}  // namespace

WindowsWindowManager::WindowsWindowManager(desktop::DesktopSeam& desktop, Pause pause)
    : desktop_(desktop), pause_(std::move(pause)), log_(log::get(log::WINDOWS_WM_LOGGER)) {}

void WindowsWindowManager::pause(std::chrono::milliseconds duration) {
  if (pause_) {
    pause_(duration);
  } else {
    desktop_.sleep_for(duration);
  }
}

std::string WindowsWindowManager::normalize_name(std::optional<std::string_view> name) {
  std::string lowered = ascii_lower(name.value_or(std::string_view{}));
  if (lowered.ends_with(".exe")) lowered.resize(lowered.size() - 4);
  std::string key;
  for (char c : lowered) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  return key;
}

std::string WindowsWindowManager::show_cmd_name(desktop::WindowState state) {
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
      for (const auto& name : get_running_apps()) running_keys.insert(normalize_name(name));
      std::vector<std::string> missing;
      for (const auto& name : expected) {
        if (!running_keys.contains(normalize_name(name))) missing.push_back(name);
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
  const std::string wanted = normalize_name(app_name);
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
      window.show_cmd = show_cmd_name(placement->state);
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
