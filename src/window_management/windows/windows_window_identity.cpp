// What stands for a configured application name: its process-name key or exact names (with close
// aliases), the processes Lumetto started for it and their descendants, the visible windows of those, and
// the identity search that ties a name to a running program (started processes first, then a stored
// identity, the name, its aliases, a browser, a related program's new window).

#include <algorithm>
#include <map>

#include "core/default_apps.h"
#include "core/text.h"
#include "window_management/name_rules.h"
#include "window_management/windows/windows_window_manager.h"
#include "window_management/windows/windows_window_manager_internal.h"

namespace lumetto {

namespace {

using namespace windows_wm_detail;

// A name and the keys of its close aliases; empty keys never match anything.
std::set<std::string> key_with_close_aliases(const std::string& name) {
  std::set<std::string> keys;
  const std::string key = WindowsWindowManager::normalize_name(name);
  if (!key.empty()) keys.insert(key);
  if (const auto* aliases = close_aliases(key)) {
    for (const auto& alias : *aliases) keys.insert(WindowsWindowManager::normalize_name(alias));
  }
  return keys;
}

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

std::string WindowsWindowManager::window_process_key(WindowHandle window, std::optional<ProcessId>* pid_out) {
  const auto pid = desktop_.window_process(window);
  if (pid_out != nullptr) *pid_out = pid;
  if (!pid) return {};
  const auto info = desktop_.process_info(*pid);
  return info ? normalize_name(info->name) : std::string();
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
      if (const auto info = desktop_.process_info(*pid); info && !info->name.empty()) {
        belongs = targets.keys.contains(normalize_name(info->name)) ||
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
    } else if (const std::string key = normalize_name(name); !key.empty()) {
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
      if (const auto* aliases = close_aliases(normalize_name(name))) {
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

std::optional<std::string> WindowsWindowManager::resolve_app_identity_with(
    const std::string& configured_app_name, IdentityStore* identities,
    const LaunchBaseline& launch_baseline) {
  if (configured_app_name.empty()) return std::nullopt;
  const std::string lookup = identity_key(configured_app_name);
  const std::string lookup_name_key = normalize_name(lookup);

  const std::vector<std::string> running = get_running_apps();
  const std::set<std::string> running_names(running.begin(), running.end());
  std::map<std::string, std::string> running_by_key;
  for (const auto& name : running) running_by_key[normalize_name(name)] = name;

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
    if (!windows) windows = enum_visible_windows();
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
        const std::string process_key = normalize_name(process->get<std::string>());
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
    if (const auto live = running_by_key.find(normalize_name(candidate)); live != running_by_key.end()) {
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
      const std::string key = normalize_name(record.process_name);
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

}  // namespace lumetto
