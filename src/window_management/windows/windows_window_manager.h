#pragma once

// The window manager that sees other applications through the top-level window list and the process
// list. It runs on Windows (desktop/win32/) and on Linux under X11 (desktop/x11/): its logic runs against
// the DesktopSeam and needs neither Qt nor a platform; the only Qt part, the nested event loop of its
// waits, is handed in as `pause`. The name is the one the rest of Lumetto knows it by.

#include <spdlog/logger.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window_management/desktop/desktop_seam.h"
#include "window_management/manager.h"

namespace lumetto {

// Where learned identities live; the Store implements it through a small adapter.
class IdentityStore {
 public:
  virtual ~IdentityStore() = default;
  // The stored identity object, or absent when there is none. Throws when the stored text is unreadable.
  virtual std::optional<nlohmann::ordered_json> get_app_identity(const std::string& key) = 0;
  virtual void save_app_identity(const std::string& key, const nlohmann::ordered_json& identity) = 0;
};

// One qualifying top-level window as enumeration sees it: a window entry plus its handle.
struct WindowRecord {
  desktop::WindowHandle hwnd = 0;
  std::optional<desktop::ProcessId> pid;
  std::string title;
  std::string process_name;  // "" when the process cannot be queried
  std::string process_path;
  std::string class_name;
  std::string show_cmd = "normal";
  desktop::Rect normal_rect;
  desktop::Rect current_rect;
  std::optional<desktop::MonitorInfo> monitor;
  int dpi = 96;

  // The stored window entry, members in their fixed order, without the handle.
  WindowEntry to_entry() const;
};

class WindowsWindowManager : public WindowManager {
 public:
  using Pause = std::function<void(std::chrono::milliseconds)>;

  // `pause` keeps the event loop running during the waits of wait_for_apps_and_restore; without one
  // those waits block through the desktop's sleep.
  explicit WindowsWindowManager(desktop::DesktopSeam& desktop, Pause pause = {});

  CleanupResult cleanup_previous_item(const std::vector<std::string>& app_names, double timeout) override;
  LaunchResult launch_and_restore(const PracticeItem& item, const AppMapping* app_mapping,
                                  const LockedApps* locked_apps, double wait_timeout) override;
  RestoreResult wait_for_apps_and_restore(const LayoutInput& snapshot_record, double wait_timeout) override;
  void minimize_browser_if_not_needed(const PracticeItem& current_item) override;
  void close_apps(const std::vector<std::string>& app_names) override;
  bool is_app_running(const std::string& app_name) override;
  bool check_accessibility_permissions() override;
  std::optional<std::string> layouts_unavailable_reason() override { return unavailable_reason_; }
  // Marks the desktop as one without window layouts, for the reason given (see
  // layouts_unavailable_reason); everything else keeps working over the desktop as it is.
  void set_layouts_unavailable(std::string reason) { unavailable_reason_ = std::move(reason); }
  bool keep_own_window_above(const std::string& title, bool above,
                             const std::optional<std::array<int, 4>>& frame) override;
  std::optional<std::array<int, 4>> own_window_frame(const std::string& title) override;
  std::vector<std::string> get_running_apps() override;
  std::vector<LiveWindow> get_app_windows(const std::string& app_name) override;
  bool watch_window_changes() override;
  std::optional<std::chrono::milliseconds> windows_unchanged_for(const std::vector<LiveWindow>& windows) override;
  RestoreResult restore_snapshot(const WindowLayout& snapshot, bool skip_missing,
                                 const WindowRestoredCallback& on_window_restored) override;
  SelectiveRestoreResult restore_moved_windows(const WindowLayout& snapshot, int tolerance, bool skip_missing,
                                               const WindowRestoredCallback& on_window_restored) override;
  WindowLayout capture_snapshot(const std::vector<std::string>& app_names) override;
  LaunchBaseline snapshot_before_launch() override;
  std::optional<std::string> resolve_app_identity(const std::string& configured_app_name, Store* store,
                                                  const LaunchBaseline& launch_baseline) override;
  // The launcher's call after starting a program for a configured application (see WindowManager). The
  // process and its descendants stand for the name from then on, in this run of Lumetto: they are what
  // the name resolves to first, and the only processes a clean-up may end by force.
  void remember_launch(const std::string& app_name, std::int64_t pid) override;
  std::set<std::string> launched_process_names(const std::string& app_name) override;

  // The identity search itself, over any identity store (null: nothing is read or learned).
  std::optional<std::string> resolve_app_identity_with(const std::string& configured_app_name,
                                                       IdentityStore* identities,
                                                       const LaunchBaseline& launch_baseline);

  // Windows side of get_default_browser and minimize_all_windows. `user_choice_prog_id` is the ProgId
  // of the user's chosen http handler (desktop/win32 reads it), absent when there is none.
  std::optional<std::string> get_default_browser(const std::optional<std::string>& user_choice_prog_id);
  bool minimize_all_windows();

  // --- routines the tests reach directly ---
  // Process-name key: lower case, a final ".exe" dropped, then only a-z and 0-9 kept.
  static std::string normalize_name(std::optional<std::string_view> name);
  // The stored word of a window state: "normal", "minimized", "maximized" or "hidden".
  static std::string show_cmd_name(desktop::WindowState state);
  // The visible, titled top-level windows without an owner, in the desktop's order.
  std::vector<WindowRecord> enum_visible_windows();
  // How well a live window matches a saved entry: the path 4, the process key 2, the window class 2,
  // the title 3 when equal and 1 when one holds the other (case and outer spaces ignored).
  static int score_window_match(const WindowEntry& saved, const WindowRecord& live);

 private:
  std::optional<std::string> unavailable_reason_;
  // The best-scoring window (at least the match threshold); among equally good windows the first that
  // `claimed` does not hold wins (the first of them all when every one is claimed).
  static const WindowRecord* find_best_unclaimed_match(const WindowEntry& saved,
                                                       const std::vector<WindowRecord>& live,
                                                       const std::set<desktop::WindowHandle>& claimed);
  // Puts one window at the saved entry's place and state; false (logged) when the desktop refused.
  bool restore_one_window(desktop::WindowHandle hwnd, const WindowEntry& saved);
  // Asks the program's windows to close and waits up to `timeout` seconds; what still runs then is
  // ended by force only where Lumetto started it (windows_window_closing.cpp).
  void close_process_gracefully(const std::string& process_name, double timeout = 3.0);

  // What stands for an application name: process-name keys, exact process names, and the processes
  // Lumetto started for it.
  struct AppTargets {
    std::set<std::string> keys;   // process-name keys
    std::set<std::string> names;  // process names exactly (see same_name_form)
    std::set<desktop::ProcessId> pids;
    bool empty() const { return keys.empty() && names.empty() && pids.empty(); }
  };
  // The processes the launcher started for one configured name, with their descendants. Nothing else is
  // ever learned for a name: a program merely seen running (or opening a window) while a launch went on
  // may be the musician's own, and must never be closed or ended in its place.
  struct LearnedApp {
    std::map<desktop::ProcessId, std::uint64_t> processes;  // pid -> its start time (a reused pid differs)
  };
  // How a name finds its processes. By key, "notepad++.exe" finds notepad.exe too: good enough to find
  // windows to capture or place, never to close or end a program, which takes the program itself.
  enum class NameMatch { by_key, exact };
  // The name's key or exact names (with its close aliases when asked), plus the processes started for it;
  // those are brought up to date first: the ones gone are dropped, new descendants added.
  AppTargets targets_of(const std::string& name, bool with_close_aliases,
                        NameMatch match = NameMatch::by_key);
  // A process name in the form exact comparison uses: lower case where the system ignores case.
  std::string same_name_form(const std::string& process_name);
  // Of the processes in `waiting` that were asked to close through `closed` (window -> process), those
  // that answered with a question for the user instead of ending, each with the window that asks: a new
  // window owned by a closed one, a modal dialog of the process, or a closed window disabled behind its
  // dialog. `before` holds the windows visible before the request.
  std::map<desktop::ProcessId, desktop::WindowHandle> processes_asking(
      const std::set<desktop::ProcessId>& waiting,
      const std::map<desktop::WindowHandle, desktop::ProcessId>& closed,
      const std::set<desktop::WindowHandle>& before);
  LearnedApp* learned_for(const std::string& name);
  void refresh_processes(LearnedApp& app, const std::vector<desktop::ProcessInfo>& processes);
  // The processes started for the name that still run, descendants included (empty when none).
  std::set<desktop::ProcessId> launched_pids(const std::string& name);

  template <class Result, class LeaveAlone>
  Result restore_entries(const WindowLayout& snapshot, bool skip_missing,
                         const WindowRestoredCallback& on_window_restored, bool log_unmatched,
                         LeaveAlone leave_alone);

  // Process key of a window's owner, "" when it cannot be told.
  std::string window_process_key(desktop::WindowHandle window,
                                 std::optional<desktop::ProcessId>* pid = nullptr);
  // Visible top-level windows (owned and untitled included) that belong to `targets`; Lumetto's own
  // windows never do.
  std::vector<std::pair<desktop::WindowHandle, desktop::ProcessId>> visible_windows_of(
      const AppTargets& targets);
  void pause(std::chrono::milliseconds duration);

  desktop::DesktopSeam& desktop_;
  Pause pause_;
  std::shared_ptr<spdlog::logger> log_;
  std::map<std::string, LearnedApp> learned_;  // by identity_key of the configured name
};

}  // namespace lumetto
