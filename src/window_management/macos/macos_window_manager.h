#pragma once

// The window manager on macOS. Most operations hand over to the macOS window routines; what it adds is
// the wait after the quit commands of a cleanup, the resolution of a configured application name by the
// rules the restores use (with a browser fallback and nothing learned), and hiding the default browser.
// macOS scopes every window query to one application, so there is no launch baseline here.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window_management/macos/macos_window_routines.h"
#include "window_management/manager.h"

namespace lumetto {

class MacOSWindowManager : public WindowManager {
 public:
  using Pause = std::function<void(std::chrono::milliseconds)>;

  // `pause` makes the cleanup's 100 ms and the wait's 500 ms pauses; the process's manager passes one that
  // keeps the Qt event loop running. Without one they block through the routines' seam.
  explicit MacOSWindowManager(MacOSWindowRoutines& routines, Pause pause = {});

  // Defaults repeat the interface's, so that callers holding this type get the same ones.
  CleanupResult cleanup_previous_item(const std::vector<std::string>& app_names,
                                      double timeout = 5.0) override;
  LaunchResult launch_and_restore(const PracticeItem& item, const AppMapping* app_mapping,
                                  const LockedApps* locked_apps, double wait_timeout = 25.0) override;
  RestoreResult wait_for_apps_and_restore(const LayoutInput& snapshot_record,
                                          double wait_timeout = 25.0) override;
  void minimize_browser_if_not_needed(const PracticeItem& current_item) override;
  void close_apps(const std::vector<std::string>& app_names) override;
  bool is_app_running(const std::string& app_name) override;
  bool check_accessibility_permissions() override;
  std::vector<std::string> get_running_apps() override;
  std::vector<LiveWindow> get_app_windows(const std::string& app_name) override;
  RestoreResult restore_snapshot(const WindowLayout& snapshot, bool skip_missing = true,
                                 const WindowRestoredCallback& on_window_restored = {}) override;
  SelectiveRestoreResult restore_moved_windows(
      const WindowLayout& snapshot, int tolerance = 20, bool skip_missing = true,
      const WindowRestoredCallback& on_window_restored = {}) override;
  WindowLayout capture_snapshot(const std::vector<std::string>& app_names) override;
  // Always absent: nothing on macOS needs a picture of the desktop before a launch.
  LaunchBaseline snapshot_before_launch() override;
  // `store` and `launch_baseline` are not used: nothing is learned on macOS.
  std::optional<std::string> resolve_app_identity(
      const std::string& configured_app_name, Store* store,
      const LaunchBaseline& launch_baseline = std::nullopt) override;

  // The System Events script that hides one application's windows.
  static std::string hide_process_script(const std::string& app_name);

 private:
  void pause(std::chrono::milliseconds duration);

  MacOSWindowRoutines& routines_;
  Pause pause_;
};

// The process's macOS manager, over the process's routines; on macOS it also lets canonical_app_id ask
// for bundle identifiers. get_manager hands it out on macOS.
MacOSWindowManager& macos_window_manager();

}  // namespace lumetto
