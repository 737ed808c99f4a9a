// Closing programs: asking an application's windows to close, telling a program that answers with a
// question ("save changes?") and leaving it running with the question in front, and ending by force only
// the processes Lumetto started for the name, never Lumetto itself or a browser.

#include <algorithm>

#include "core/text.h"
#include "window_management/windows/windows_window_manager.h"
#include "window_management/windows/windows_window_manager_internal.h"

namespace lumetto {

namespace {

using namespace windows_wm_detail;

constexpr auto CLOSE_POLL_INTERVAL = 100ms;
// How long an ended process may take to go before it is ended by force, and how often to look.
constexpr auto TERMINATE_GRACE = 1000ms;
constexpr auto TERMINATE_POLL = 20ms;

}  // namespace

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

void WindowsWindowManager::close_process_gracefully(const std::string& process_name, double timeout) {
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
  if (is_browser_key(normalize_name(process_name))) return;
  // Only a program Lumetto started for this entry is ended by force. One that was running already, or
  // that merely shares the name, is the musician's own: it was asked to close and is left to decide.
  // Lumetto itself and any browser are never ended, whatever started them.
  const ProcessId own = desktop_.own_process_id();
  std::erase_if(left, [&](ProcessId pid) {
    if (pid == own || !targets.pids.contains(pid)) return true;
    const auto info = desktop_.process_info(pid);
    return info && is_browser_key(normalize_name(info->name));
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
  for (const std::string& name : app_names) close_process_gracefully(name, timeout);
  for (const std::string& name : app_names) {
    (is_app_running(name) ? result.still_running : result.closed).push_back(name);
  }
  return result;
}

void WindowsWindowManager::close_apps(const std::vector<std::string>& app_names) {
  for (const std::string& name : app_names) {
    const std::string key = normalize_name(name);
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

}  // namespace lumetto
