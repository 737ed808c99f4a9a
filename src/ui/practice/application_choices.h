#pragma once

// The musician's applications for practising: which program opens each file type (the library scan's
// choices and the locked ones the musician made), the programs' own restore delays, and their
// storage in the preferences. No widgets: the practice window, the library window and the settings
// share one of these.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/default_apps.h"

class QSettings;

namespace lumetto {

class Store;

// Application name to the seconds to wait before its windows are put back.
using AppRestoreDelays = std::map<std::string, double>;

class ApplicationChoices {
 public:
  // Reads the locked choices and the restore delays from `settings` (the practice window's group),
  // which outlives this object. Locked names of programs their makers renamed follow the rename, and
  // the layout restore's tuning is written out once so it can be found and changed in the store.
  ApplicationChoices(Store& store, QSettings& settings);

  // ---- the library scan ----
  // The scan's choice per extension, scanning the library first unless that has been done. The scan
  // reads every asset and asks the desktop about each file type.
  const AppMapping& mapping();
  // The scan's choices as they stand, without scanning (empty before the first scan).
  const AppMapping& mapping_so_far() const { return mapping_; }
  bool scanned() const { return scanned_; }
  void ensure_scanned();
  // Scans the library again, whether or not it has been scanned (a failure leaves the map as it was).
  void rescan();
  // After files were added: how many extensions are new to the mapping, and which of them have no
  // application (neither found by the scan nor locked by the musician).
  std::pair<int, std::set<std::string>> rescan_for_new_file_types();

  // ---- the musician's own choices, saved as they change ----
  const LockedApps& locked_apps() const { return locked_; }
  void set_locked_apps(LockedApps locked);
  // Locks for file types the library no longer holds are forgotten; true when one was.
  bool drop_locks_for_missing_file_types();
  const AppRestoreDelays& restore_delays() const { return delays_; }
  void set_restore_delays(AppRestoreDelays delays);
  // All three at once, as the default-applications dialog hands them back.
  void replace(AppMapping mapping, LockedApps locked, AppRestoreDelays delays);

  // ---- readings ----
  // The application that opens `path`: the locked choice, else the scan's as it stands (no scan is
  // started here), else the platform's.
  std::optional<std::string> app_for_file(const std::string& path) const;
  // The program's own delay before its windows are put back, matched by its name as typed or by its
  // letters ("Score Pad" for "scorepad"); `default_seconds` when none is set.
  double restore_delay(const std::string& app_name, double default_seconds) const;

 private:
  void load_locked_apps();
  void save_locked_apps();
  void load_restore_delays();
  void save_restore_delays();

  Store& store_;
  QSettings& settings_;
  AppMapping mapping_;
  LockedApps locked_;
  AppRestoreDelays delays_;
  bool scanned_ = false;
};

}  // namespace lumetto
