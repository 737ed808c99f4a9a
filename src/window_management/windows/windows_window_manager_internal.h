#pragma once

// What the manager's files share: the browsers it never ends by force, the close aliases of a process key,
// a saved entry's process name. Included by windows_window_manager*.cpp only.

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "window_management/name_rules.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto::windows_wm_detail {

using namespace std::chrono_literals;
using desktop::ProcessId;
using desktop::Rect;
using desktop::ShowCommand;
using desktop::Termination;
using desktop::WindowHandle;

inline constexpr std::array<std::string_view, 7> BROWSER_PROCESS_NAMES = {
    "brave.exe", "opera.exe", "chrome.exe", "msedge.exe", "firefox.exe", "vivaldi.exe", "iexplore.exe",
};

// The process-name keys of the browsers above.
inline const std::set<std::string>& browser_keys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> set;
    for (std::string_view name : BROWSER_PROCESS_NAMES)
      set.insert(WindowsWindowManager::normalize_name(name));
    return set;
  }();
  return keys;
}

inline bool is_browser_key(const std::string& key) { return browser_keys().contains(key); }

// The close aliases of a process key: the processes that really own a stub launcher's windows.
inline const std::vector<std::string>* close_aliases(const std::string& key) {
  const auto found = EXE_CLOSE_ALIASES_WINDOWS.find(key);
  return found == EXE_CLOSE_ALIASES_WINDOWS.end() ? nullptr : &found->second;
}

// Which name a saved entry's process key is taken from: process_name, or app when that is empty.
inline std::string entry_process(const WindowEntry& saved) {
  const auto process = entry_text(saved, "process_name");
  if (process && !process->empty()) return *process;
  return entry_text(saved, "app").value_or("");
}

inline int non_negative(int value) { return value < 0 ? 0 : value; }

}  // namespace lumetto::windows_wm_detail
