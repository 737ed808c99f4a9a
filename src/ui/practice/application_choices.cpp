#include "ui/practice/application_choices.h"

#include <QSettings>
#include <QVariantMap>
#include <exception>

#include "core/database/store.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/qt_text.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

// Names of locked applications that were renamed by their makers; stored choices follow the rename.
const std::map<std::string, std::string> RENAMED_APPS{
    {"Transcribe", "Transcribe!"},
    {"Guitar Pro", "Guitar Pro 8"},
};

}  // namespace

ApplicationChoices::ApplicationChoices(Store& store, QSettings& settings)
    : store_(store), settings_(settings) {
  load_locked_apps();
  load_restore_delays();
}

// ---------------------------------------------------------------------------------------------------
// The library scan

const AppMapping& ApplicationChoices::mapping() {
  ensure_scanned();
  return mapping_;
}

void ApplicationChoices::ensure_scanned() {
  if (scanned_) return;
  scanned_ = true;
  mapping_ = scan_library_for_apps(store_);
}

void ApplicationChoices::rescan() {
  try {
    mapping_ = scan_library_for_apps(store_);
    scanned_ = true;
  } catch (const std::exception& error) {
    log::root()->warn("Scanning the library for applications failed: {}", error.what());
  }
}

std::pair<int, std::set<std::string>> ApplicationChoices::rescan_for_new_file_types() {
  ensure_scanned();
  const std::set<std::string> fresh = get_new_extensions(store_, mapping_);
  if (fresh.empty()) return {0, {}};
  mapping_ = scan_library_for_apps(store_);
  std::set<std::string> unassigned;
  for (const std::string& extension : fresh) {
    const auto mapped = mapping_.find(extension);
    const bool has_app = mapped != mapping_.end() && mapped->second.has_value();
    if (!has_app && !locked_.contains(extension)) unassigned.insert(extension);
  }
  return {static_cast<int>(fresh.size()), unassigned};
}

// ---------------------------------------------------------------------------------------------------
// The musician's choices

void ApplicationChoices::set_locked_apps(LockedApps locked) {
  locked_ = std::move(locked);
  save_locked_apps();
}

bool ApplicationChoices::drop_locks_for_missing_file_types() {
  try {
    std::set<std::string> extensions;
    for (const Asset& asset : store_.list_assets()) {
      if (asset.path.empty() || is_web_address(asset.path)) continue;
      const std::string extension = file_extension(asset.path);
      if (!extension.empty()) extensions.insert(extension);
    }
    const auto removed =
        std::erase_if(locked_, [&](const auto& entry) { return extensions.count(entry.first) == 0; });
    if (removed == 0) return false;
    save_locked_apps();
    return true;
  } catch (const std::exception& error) {
    log::root()->info("Could not tidy the locked applications: {}", error.what());
    return false;
  }
}

void ApplicationChoices::set_restore_delays(AppRestoreDelays delays) {
  delays_ = std::move(delays);
  save_restore_delays();
}

void ApplicationChoices::replace(AppMapping mapping, LockedApps locked, AppRestoreDelays delays) {
  mapping_ = std::move(mapping);
  locked_ = std::move(locked);
  delays_ = std::move(delays);
  save_locked_apps();
  save_restore_delays();
}

std::optional<std::string> ApplicationChoices::app_for_file(const std::string& path) const {
  return get_default_app_for_file(path, &mapping_, &locked_);
}

double ApplicationChoices::restore_delay(const std::string& app_name, double default_seconds) const {
  if (const auto exact = delays_.find(app_name); exact != delays_.end()) return exact->second;
  const std::string key = normalize_app_name_key(app_name);
  for (const auto& [stored, seconds] : delays_) {
    if (normalize_app_name_key(stored) == key) return seconds;
  }
  return default_seconds;
}

// ---------------------------------------------------------------------------------------------------
// Storage

void ApplicationChoices::load_locked_apps() {
  // A stored value that is not a map reads as an empty one.
  const QVariantMap stored = prefs::read(settings_, prefs::locked_apps);
  bool renamed = false;
  locked_.clear();
  for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
    std::string app = it.value().toString().toStdString();
    if (app.empty()) continue;
    if (auto rename = RENAMED_APPS.find(app); rename != RENAMED_APPS.end()) {
      app = rename->second;
      renamed = true;
    }
    locked_[it.key().toStdString()] = app;
  }
  if (renamed) save_locked_apps();
}

void ApplicationChoices::save_locked_apps() {
  QVariantMap map;
  for (const auto& [extension, app] : locked_) map.insert(qstr(extension), qstr(app));
  settings_.setValue(prefs::locked_apps.name, map);
  settings_.sync();
}

void ApplicationChoices::load_restore_delays() {
  delays_ = prefs::read_app_restore_delays(settings_);
  bool wrote = false;
  auto write_default = [&](const auto& key) {
    if (settings_.contains(key.name)) return;
    settings_.setValue(key.name, key.default_value);
    wrote = true;
  };
  write_default(prefs::restore_global_delay_sec);
  write_default(prefs::restore_poll_interval_ms);
  write_default(prefs::restore_stable_polls_required);
  if (wrote) settings_.sync();
}

void ApplicationChoices::save_restore_delays() {
  QVariantMap map;
  for (const auto& [app, seconds] : delays_) map.insert(qstr(app), seconds);
  settings_.setValue(prefs::app_restore_delays.name, map);
  settings_.sync();
}

}  // namespace lumetto
