#include "window_management/macos/macos_window_manager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/commands.h"
#include "window_management/event_loop_pause.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

using namespace std::chrono_literals;

constexpr auto CLEANUP_POLL_INTERVAL = 100ms;
constexpr auto HIDE_BROWSER_TIMEOUT = 2s;


void add_once(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// The applications a layout waits for: each saved `app` once, the compact timer left out. The video
// viewer of Transcribe! only runs beside Transcribe! itself, so that one is expected too. An entry
// without an application name names nothing that could ever start, so it adds nothing to wait for.
std::vector<std::string> expected_apps(const WindowLayout& layout) {
  std::vector<std::string> expected;
  for (const auto& entry : layout) {
    if (is_compact_timer_entry(entry)) continue;
    const std::string app = entry_text(entry, "app").value_or("");
    if (app.empty()) continue;
    add_once(expected, app);
    if (app == TRANSCRIBE_VIDEO_VIEWER_APP) add_once(expected, TRANSCRIBE_APP);
  }
  return expected;
}

}  // namespace

MacOSWindowManager::MacOSWindowManager(MacOSWindowRoutines& routines, Pause pause)
    : routines_(routines), pause_(std::move(pause)) {}

CleanupResult MacOSWindowManager::cleanup_previous_item(const std::vector<std::string>& app_names,
                                                        double timeout) {
  CleanupResult result;
  result.requested = app_names;
  if (app_names.empty()) return result;
  for (const std::string& name : app_names) {
    try {
      routines_.close_app_by_name(name);
    } catch (const std::exception&) {
      // An application that cannot be asked to quit simply shows up as still running.
    }
  }
  // Whole milliseconds, so fifty 100 ms pauses make exactly five seconds.
  const double timeout_ms = timeout * 1000.0;
  long long paused_ms = 0;
  while (static_cast<double>(paused_ms) < timeout_ms) {
    const bool any_running = std::any_of(app_names.begin(), app_names.end(), [this](const std::string& name) {
      return routines_.is_app_running(name);
    });
    if (!any_running) {
      result.closed = app_names;
      return result;
    }
    pause(CLEANUP_POLL_INTERVAL);
    paused_ms += CLEANUP_POLL_INTERVAL.count();
  }
  for (const std::string& name : app_names) {
    (routines_.is_app_running(name) ? result.still_running : result.closed).push_back(name);
  }
  // An application still running after its quit command is asking the user something: whether to save
  // a document with changes, as a rule. It is never forced to quit; its question is brought to the front
  // for the user to answer. (A browser was never asked to quit, and is left where it is.)
  for (const std::string& name : result.still_running) {
    if (is_browser_app(name)) continue;
    try {
      routines_.bring_app_to_front(name);
    } catch (const std::exception&) {
      // The question stays where it is; the user still finds the application running.
    }
  }
  return result;
}

LaunchResult MacOSWindowManager::launch_and_restore(const PracticeItem& item, const AppMapping* app_mapping,
                                                    const LockedApps* locked_apps, double wait_timeout) {
  return launch_practice_item(item, app_mapping, locked_apps,
                              [this, wait_timeout](const LayoutInput& layout) {
                                return wait_for_apps_and_restore(layout, wait_timeout).errors;
                              });
}

RestoreResult MacOSWindowManager::wait_for_apps_and_restore(const LayoutInput& snapshot_record,
                                                            double wait_timeout) {
  RestoreResult result;
  if (snapshot_record.empty()) return result;
  try {
    const WindowLayout layout = snapshot_record.layout();
    const std::vector<std::string> expected = expected_apps(layout);
    const auto start = routines_.now();
    while (true) {
      const std::vector<std::string> running = routines_.get_running_apps();
      std::vector<std::string> missing;
      for (const std::string& name : expected) {
        if (std::find(running.begin(), running.end(), name) == running.end()) missing.push_back(name);
      }
      if (missing.empty()) break;
      const std::chrono::duration<double> elapsed = routines_.now() - start;
      if (elapsed.count() > wait_timeout) {
        result.missing_apps = std::move(missing);
        break;
      }
      pause(WAIT_POLL_INTERVAL);
    }
    RestoreResult restored = routines_.restore_workspace_snapshot(layout, true);
    result.restored = restored.restored;
    result.failed = restored.failed;
    result.missing_apps = std::move(restored.missing_apps);
    result.errors = std::move(restored.errors);
    // Carried over so that a placement that failed is never reported as a successful restore.
    result.success = restored.success;
  } catch (const std::exception& error) {
    result.errors.emplace_back(error.what());
    result.success = false;
  }
  return result;
}

void MacOSWindowManager::minimize_browser_if_not_needed(const PracticeItem& current_item) {
  try {
    if (item_needs_browser(current_item)) return;
    const std::optional<std::string> browser = routines_.get_default_browser();
    if (!browser || !routines_.is_app_running(*browser)) return;
    command_runner().run("osascript", {"-e", hide_process_script(*browser)}, HIDE_BROWSER_TIMEOUT);
  } catch (const std::exception&) {
    // Getting the browser out of the way is a courtesy; a launch never fails over it.
  }
}

void MacOSWindowManager::close_apps(const std::vector<std::string>& app_names) {
  for (const std::string& name : app_names) {
    try {
      routines_.close_app_by_name(name);
    } catch (const std::exception&) {
      // Closing one application must not keep the others open.
    }
  }
}

bool MacOSWindowManager::is_app_running(const std::string& app_name) {
  return routines_.is_app_running(app_name);
}

bool MacOSWindowManager::check_accessibility_permissions() {
  return routines_.check_accessibility_permissions();
}

std::vector<std::string> MacOSWindowManager::get_running_apps() { return routines_.get_running_apps(); }

std::vector<LiveWindow> MacOSWindowManager::get_app_windows(const std::string& app_name) {
  return routines_.get_app_windows(app_name);
}

RestoreResult MacOSWindowManager::restore_snapshot(const WindowLayout& snapshot, bool skip_missing,
                                                   const WindowRestoredCallback& on_window_restored) {
  return routines_.restore_workspace_snapshot(snapshot, skip_missing, on_window_restored);
}

SelectiveRestoreResult MacOSWindowManager::restore_moved_windows(
    const WindowLayout& snapshot, int tolerance, bool skip_missing,
    const WindowRestoredCallback& on_window_restored) {
  return routines_.restore_moved_windows_only(snapshot, tolerance, skip_missing, on_window_restored);
}

WindowLayout MacOSWindowManager::capture_snapshot(const std::vector<std::string>& app_names) {
  return routines_.capture_workspace_snapshot(app_names);
}

LaunchBaseline MacOSWindowManager::snapshot_before_launch() { return std::nullopt; }

std::optional<std::string> MacOSWindowManager::resolve_app_identity(
    const std::string& configured_app_name, Store* /*store*/, const LaunchBaseline& /*launch_baseline*/) {
  if (configured_app_name.empty()) return std::nullopt;
  const std::vector<std::string> running = routines_.get_running_apps();
  // Running under exactly that name settles it before the bundle-id lookup would run: the practice
  // window asks on every poll, and each lookup is an osascript run of up to two seconds.
  if (std::find(running.begin(), running.end(), configured_app_name) != running.end())
    return configured_app_name;
  WindowEntry pseudo_entry = WindowEntry::object();
  pseudo_entry["app"] = configured_app_name;
  pseudo_entry["app_display"] = configured_app_name;
  pseudo_entry["app_id"] = routines_.canonical_app_id(configured_app_name);
  MacOSWindowRoutines::BundleIdCache bundle_ids;
  if (auto resolved = routines_.resolve_window_runtime_app(pseudo_entry, running, bundle_ids))
    return resolved;
  // A page saved with one browser opens in whichever browser is the default now.
  if (is_browser_app(configured_app_name)) {
    for (const std::string& name : running) {
      if (is_browser_app(name)) return name;
    }
  }
  return std::nullopt;
}

std::string MacOSWindowManager::hide_process_script(const std::string& app_name) {
  return "tell application \"System Events\"\n\ttell process " +
         MacOSWindowRoutines::applescript_string(app_name) +
         "\n\t\tset visible to false\n\tend tell\nend tell";
}

void MacOSWindowManager::pause(std::chrono::milliseconds duration) {
  if (pause_) {
    pause_(duration);
  } else {
    routines_.sleep_for(duration);
  }
}

MacOSWindowManager& macos_window_manager() {
  static MacOSWindowManager manager = [] {
#ifdef __APPLE__
    set_bundle_id_lookup(
        [](std::string_view name) { return macos_window_routines().get_app_bundle_id(std::string(name)); });
#endif
    return MacOSWindowManager(macos_window_routines(), &pause_with_event_loop);
  }();
  return manager;
}

}  // namespace lumetto
