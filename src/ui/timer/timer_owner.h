#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <QString>

#include "core/database/records.h"
#include "core/default_apps.h"

class QProgressDialog;
class QWidget;

namespace lumetto {

class Store;
class WindowManager;

// The two choices the practice window makes for every timer it launches.
struct TimerLaunchPreferences {
  bool with_metronome = false;
  bool start_immediately = false;
};

// What the timer window needs of the window that launched it (the practice window). Kept to the calls
// the timer actually makes, so the practice window stays free to change everything else and tests
// can stand in for it with a few lines. Everything past the first three has a harmless default, so a
// stand-in only writes what its test needs.
class TimerOwner {
 public:
  virtual ~TimerOwner() = default;

  // The library the timer writes the item's edited values to; null when there is none.
  virtual Store* store() = 0;
  // Re-reads the playlist table after the timer changed one of its entries.
  virtual void refresh_playlist_table() = 0;
  // Brings the practice window back (shown normally, raised, active) when the user leaves the timer.
  virtual void show_practice_window() = 0;

  // ---- moving between items ----
  // False when the owner has no playlist to move through (the timer then does nothing on ◀ / ▶).
  virtual bool can_navigate() const { return false; }
  // Selects the entry `offset` rows away (-1 or +1) and makes it current.
  virtual void navigate_playlist_relative(int /*offset*/) {}
  // Name of the entry `offset` rows away; empty when there is none.
  virtual std::optional<QString> get_playlist_item_name(int /*offset*/) const { return std::nullopt; }
  virtual std::optional<std::int64_t> owner_current_playlist_id() const { return std::nullopt; }
  virtual std::optional<std::int64_t> owner_current_playlist_item_id() const { return std::nullopt; }
  virtual std::optional<PlaylistItem> owner_current_item() const { return std::nullopt; }
  // Replaces what the owner holds as its current entry (after a timer-mode save or a web-address switch).
  virtual void set_owner_current_item(const std::optional<PlaylistItem>& /*item*/) {}
  // The applications the previous item opened and that are still open (wording of the navigation text).
  virtual std::set<std::string> owner_last_opened_apps() const { return {}; }
  virtual TimerLaunchPreferences timer_launch_preferences() const { return {}; }
  // Launches the current item and a new timer window, which replaces the asking one. `progress` is an
  // already visible progress window, or null.
  virtual void launch_timer(bool /*with_metronome*/, bool /*start_immediately*/,
                            QProgressDialog* /*progress*/) {}
  virtual void load_playlist(std::int64_t /*playlist_id*/, bool /*preserve_selection*/) {}
  // Selects the playlist table's row for `playlist_item_id`, when the entry is shown.
  virtual void select_playlist_item(std::int64_t /*playlist_item_id*/) {}
  // Set while the timer closes itself to move to another item, so the close does not restore the
  // selection it had.
  virtual void set_navigation_in_progress(bool /*in_progress*/) {}
  virtual bool navigation_in_progress() const { return false; }

  // ---- window layouts ----
  // The window manager the layouts are captured with; null when the desktop has none.
  virtual WindowManager* window_manager() { return nullptr; }
  // The musician's chosen application per extension and which of them are locked.
  virtual AppMapping owner_app_mapping() const { return {}; }
  virtual LockedApps owner_locked_apps() const { return {}; }
  // The practice window itself, minimised before navigating and shown again on return; null when none.
  virtual QWidget* owner_widget() { return nullptr; }
};

}  // namespace lumetto
