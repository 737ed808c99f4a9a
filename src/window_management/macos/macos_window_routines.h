#pragma once

// The macOS window routines: which applications run, their windows through the Accessibility API,
// placing one window, capturing a layout, matching saved windows to live ones, the two restores, and
// the AppleScript-driven bundle-id lookup, quitting, default-browser lookup and hiding at start-up.
// The logic is plain C++ over a MacOSSeam (system calls) and the command runner (`osascript`,
// `defaults`), so it runs anywhere against a fake; without a seam, i.e. off macOS, every routine answers
// its neutral value at once.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_management/layout_format.h"
#include "window_management/macos/macos_seam.h"
#include "window_management/manager.h"

namespace lumetto {

// A title whose UTF-8 form does not fit here together with its terminator reads as "".
inline constexpr std::size_t MACOS_TITLE_BUFFER_BYTES = 1024;

// Transcribe! shows its video in a second application, which comes and goes with the first.
inline constexpr const char* TRANSCRIBE_APP = "Transcribe!";
inline constexpr const char* TRANSCRIBE_VIDEO_VIEWER_APP = "Transcribe! Video Viewer";

// The only error of the two restores when there is no macOS underneath.
inline constexpr const char* NOT_ON_MACOS_ERROR = "Not running on macOS";

class MacOSWindowRoutines {
 public:
  // Running name to its bundle identifier (absent when it has none), filled as one restore asks.
  using BundleIdCache = std::map<std::string, std::optional<std::string>>;

  // `seam` null: not on macOS.
  explicit MacOSWindowRoutines(macos::MacOSSeam* seam);

  bool on_macos() const { return seam_ != nullptr; }

  // Whether this process may read and move other applications' windows; false on failure.
  bool check_accessibility_permissions();
  // Localized names of the running regular applications, each once, sorted by character code.
  std::vector<std::string> get_running_apps();
  // Process id of the first running application (any policy) whose localized name is exactly `app_name`.
  std::optional<int> get_pid_for_app(const std::string& app_name);
  // The application's windows of non-zero size; `index` is the 1-based place in its AXWindows list.
  std::vector<LiveWindow> get_app_windows(const std::string& app_name);
  // Moves and sizes the application's window at the 1-based `window_index`; true when both took.
  bool set_window_position(const std::string& app_name, int window_index, int x, int y, int width,
                           int height);

  // The window entries of the named applications, application by application in the order asked.
  WindowLayout capture_workspace_snapshot(const std::vector<std::string>& app_names);
  // The running application a saved entry belongs to: exact name, then bundle id, then letters-only key.
  std::optional<std::string> resolve_window_runtime_app(const WindowEntry& saved,
                                                         const std::vector<std::string>& running_apps,
                                                         BundleIdCache& bundle_id_cache);
  // The live window a saved one lands on: by title, else by index, else the only window there is. Live
  // windows are not reserved: two saved windows may land on the same one.
  static std::optional<LiveWindow> find_matching_current_window(const WindowEntry& saved,
                                                                 const std::vector<LiveWindow>& live_windows);
  // Places every saved window on its live match. `skip_missing` is accepted for the interface and not
  // used: an unmatched window of a running application always counts as failed. Throws
  // LayoutFormatError for an entry of non-zero size without `title`, `x` or `y`.
  RestoreResult restore_workspace_snapshot(const WindowLayout& snapshot, bool skip_missing = true,
                                           const WindowRestoredCallback& on_window_restored = {});
  // As restore_workspace_snapshot, but windows within `tolerance` pixels of their saved position and
  // size are left alone. Trouble with one application is reported and the next is handled.
  SelectiveRestoreResult restore_moved_windows_only(const WindowLayout& snapshot, int tolerance = 20,
                                                    bool skip_missing = true,
                                                    const WindowRestoredCallback& on_window_restored = {});

  // The application's bundle identifier as AppleScript reports it; absent on any failure.
  std::optional<std::string> get_app_bundle_id(const std::string& app_name);
  // "bundle:" + the lower-case bundle identifier, else "name:" + the letters-only key.
  std::string canonical_app_id(std::string_view app_name);
  // Running under exactly that name, or under a name with the same letters-only key.
  bool is_app_running(const std::string& app_name);
  // Sends the quit command (browsers never); true once the commands ran, whatever the answer.
  bool close_app_by_name(const std::string& app_name);
  // Brings the application and its front window (a "save changes?" sheet, say) to the front; true once
  // the command ran.
  bool bring_app_to_front(const std::string& app_name);
  // The default browser's display name; "Safari" when nothing better is found. Absent off macOS.
  std::optional<std::string> get_default_browser();
  // Brings Lumetto to the front and hides every other visible application.
  bool minimize_all_windows();

  // The seam's clock and blocking pause (the steady clock and this thread off macOS), for the waits of
  // the window manager.
  std::chrono::steady_clock::time_point now();
  void sleep_for(std::chrono::milliseconds duration);

  // --- text rules, public so they can be checked on their own ---
  // `text` as an AppleScript string literal, quotes included, with every backslash and double quote
  // escaped: whatever the text, the script reads it as one string.
  static std::string applescript_string(std::string_view text);
  // The default browser named by the http handler in `defaults read` output of the LaunchServices
  // handlers, or absent.
  static std::optional<std::string> browser_from_launch_services(std::string_view defaults_output);

 private:
  struct GroupedEntry {
    size_t position;  // in the layout, for error texts
    const WindowEntry* entry;
  };
  struct AppGroup {
    std::string app_name;  // the running name
    std::vector<GroupedEntry> entries;
  };
  // Entries by running application (compact-timer entry left out); unresolved ones go to `missing_apps`.
  std::vector<AppGroup> group_by_running_app(const WindowLayout& snapshot,
                                             std::vector<std::string>& missing_apps);

  macos::MacOSSeam* seam_;
};

// The process's routines: over the system on macOS, without a seam elsewhere.
MacOSWindowRoutines& macos_window_routines();

}  // namespace lumetto
