#pragma once

// The one interface through which Lumetto lists, captures, matches, restores, closes and hides other
// applications' windows, whatever the platform. Operations report per-window trouble in their results
// instead of failing.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "window_management/layout_format.h"
#include "window_management/practice_item.h"

namespace lumetto {

class Store;

// How often a manager waiting for launched programs looks at their windows again.
inline constexpr std::chrono::milliseconds WAIT_POLL_INTERVAL{500};

struct RestoreResult {
  int restored = 0;  // windows placed
  int failed = 0;    // windows without a live match (when not skipped) or whose placement failed
  std::vector<std::string> missing_apps;
  std::vector<std::string> errors;
  std::optional<bool> success;  // only the macOS manager reports it
};

struct SelectiveRestoreResult {
  int restored = 0;
  int skipped = 0;  // found within tolerance and left alone
  int failed = 0;
  std::vector<std::string> missing_apps;
  std::vector<std::string> errors;
  std::optional<bool> success;
};

struct CleanupResult {
  std::vector<std::string> requested;
  std::vector<std::string> closed;
  std::vector<std::string> still_running;
};

// One window of one application now on screen.
struct LiveWindow {
  std::string title;
  int index = 0;  // 1-based
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::optional<std::string> show_cmd;  // Windows only
  std::optional<std::uint64_t> handle;  // Windows only
};

// Taken just before files are opened and handed back unchanged to resolve_app_identity. Opaque to
// callers; absent means "no baseline".
using LaunchBaseline = std::optional<nlohmann::ordered_json>;

using WindowRestoredCallback = std::function<void()>;

// Thrown by an implementation for an operation it cannot do; the practice window then uses its own
// fallbacks (closing the previous item's applications, hiding the browser).
class NotSupportedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // Closes each application and waits up to `timeout` seconds for it to exit, then sorts the names into
  // closed and still running. An empty list returns at once.
  virtual CleanupResult cleanup_previous_item(const std::vector<std::string>& app_names,
                                              double timeout = 5.0) = 0;
  // Opens the item's files and, when it carries its layout, waits for the applications and restores it.
  virtual LaunchResult launch_and_restore(const PracticeItem& item, const AppMapping* app_mapping,
                                          const LockedApps* locked_apps, double wait_timeout = 25.0) = 0;
  // Polls every 500 ms (the event loop keeps running) until every expected application runs or
  // `wait_timeout` seconds have passed, then restores the whole layout. Never throws.
  virtual RestoreResult wait_for_apps_and_restore(const LayoutInput& snapshot_record,
                                                  double wait_timeout = 25.0) = 0;
  // Gets the browser out of the way unless the item needs it. Never throws (other than NotSupportedError).
  virtual void minimize_browser_if_not_needed(const PracticeItem& current_item) = 0;
  // Asks each application to close without waiting. Browsers are never closed.
  virtual void close_apps(const std::vector<std::string>& app_names) = 0;
  virtual bool is_app_running(const std::string& app_name) = 0;
  // Whether other programs' windows may be read and placed now (macOS: the Accessibility permission;
  // false too where layouts_unavailable_reason says why not).
  virtual bool check_accessibility_permissions() = 0;
  // Why this desktop has no window layouts at all (a Wayland compositor that lets no program place
  // other programs' windows), in words for the musician; absent where layouts work or wait only for a
  // permission.
  virtual std::optional<std::string> layouts_unavailable_reason() { return std::nullopt; }
  virtual std::vector<std::string> get_running_apps() = 0;
  virtual std::vector<LiveWindow> get_app_windows(const std::string& app_name) = 0;
  // Places every saved window (the compact-timer entry excepted) on its live match.
  virtual RestoreResult restore_snapshot(const WindowLayout& snapshot, bool skip_missing = true,
                                         const WindowRestoredCallback& on_window_restored = {}) = 0;
  // As restore_snapshot, but windows within `tolerance` pixels of their saved place are left alone.
  virtual SelectiveRestoreResult restore_moved_windows(
      const WindowLayout& snapshot, int tolerance = 20, bool skip_missing = true,
      const WindowRestoredCallback& on_window_restored = {}) = 0;
  virtual WindowLayout capture_snapshot(const std::vector<std::string>& app_names) = 0;
  virtual LaunchBaseline snapshot_before_launch() = 0;
  // Starts recording window changes as they happen, where the desktop reports them; false where it
  // cannot (callers then compare get_app_windows at intervals).
  virtual bool watch_window_changes() { return false; }
  // How long the windows get_app_windows listed have held still (no window of theirs mapped, moved,
  // resized, retitled or changed state, none added to or taken from their program's); absent where
  // changes are not recorded.
  virtual std::optional<std::chrono::milliseconds> windows_unchanged_for(const std::vector<LiveWindow>& windows) {
    (void)windows;
    return std::nullopt;
  }
  // The running application that stands for a configured name, or absent. `store` keeps learned
  // identities (may be null: nothing is learned then).
  virtual std::optional<std::string> resolve_app_identity(
      const std::string& configured_app_name, Store* store,
      const LaunchBaseline& launch_baseline = std::nullopt) = 0;

  // Tells the manager that Lumetto just started `pid` to open a file in the application configured as
  // `app_name` (the name given to open_in_default_app). The launcher calls it right after starting the
  // program, with the pid the start reported. Where the program that runs is not the one named (a
  // wrapper script that starts "mupdf-x11" for "mupdf"), this is what lets capture, closing,
  // is_app_running and the clean-up find it under the configured name. Managers that find applications
  // otherwise ignore it.
  virtual void remember_launch(const std::string& app_name, std::int64_t pid) {
    (void)app_name;
    (void)pid;
  }
  // Keeps this program's own window titled `title` above the others (or lets it go) and, with a frame
  // (x, y, width, height), puts it there, on desktops where the program cannot do either itself (a
  // Wayland session under KWin). False where nothing was done: the window's own flags and move() are
  // all there is.
  virtual bool keep_own_window_above(const std::string& title, bool above,
                                     const std::optional<std::array<int, 4>>& frame) {
    (void)title;
    (void)above;
    (void)frame;
    return false;
  }
  // Where this program's own window titled `title` is on screen (x, y, width, height), as the desktop
  // tells it, on the desktops keep_own_window_above works on (a Wayland program does not learn its own
  // position otherwise); absent elsewhere, where the window's own pos() is right.
  virtual std::optional<std::array<int, 4>> own_window_frame(const std::string& title) {
    (void)title;
    return std::nullopt;
  }
  // The process names that the processes started for `app_name` (and their descendants) run under now;
  // empty where the manager keeps no such record. Learns and stores nothing.
  virtual std::set<std::string> launched_process_names(const std::string& app_name) {
    (void)app_name;
    return {};
  }
};

// The process's one window manager, created on first use. On Linux it runs over the desktop the
// session calls for: X11 (and XWayland), KWin on Wayland, or on any other Wayland compositor a manager
// that reports layouts unavailable and keeps to the XWayland programs for closing and the like.
WindowManager& get_manager();

// The default web browser in the platform's naming ("chrome.exe" on Windows), or absent.
std::optional<std::string> get_default_browser();
// Puts every other application's windows out of the way at start-up; false on failure and on
// platforms without window management.
bool minimize_all_windows();

}  // namespace lumetto
