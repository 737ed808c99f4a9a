#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <string>

// Every preference the program keeps, in one place: the groups (each its own QSettings "application"
// under the organisation "Lumetto"), their keys, types and defaults. Library data never goes here.
namespace lumetto::prefs {

inline constexpr const char* ORGANIZATION = "Lumetto";

namespace group {
inline constexpr const char* PRACTICE_WINDOW = "PracticeWindow";
inline constexpr const char* LIBRARY_WINDOW = "LibraryWindow";
inline constexpr const char* TIMER_SETTINGS = "TimerSettings";
inline constexpr const char* TIMER_POSITION = "TimerPosition";
inline constexpr const char* UPDATES = "Updates";
inline constexpr const char* GLOBAL_SHORTCUTS = "GlobalShortcuts";
}  // namespace group

// A key with its group, type and default. Optional<T> keys have no default: a missing key is absent.
template <class T>
struct Key {
  const char* group;
  const char* name;
  T default_value;
};

// A number the settings dialog edits within a range. The settings file can be edited by hand, so a
// stored value outside the range reads as the nearest end of it, and one that is no finite number
// reads as the default.
template <class T>
struct RangedKey {
  const char* group;
  const char* name;
  T default_value;
  T minimum;
  T maximum;
};

// PracticeWindow
inline const Key<bool> minimize_on_launch{group::PRACTICE_WINDOW, "minimize_on_launch", true};
inline const Key<bool> accessibility_prompt_shown{group::PRACTICE_WINDOW, "accessibility_prompt_shown",
                                                  false};
inline const Key<int> last_playlist_id{group::PRACTICE_WINDOW, "last_playlist_id", 0};
inline const Key<QVariantMap> locked_apps{group::PRACTICE_WINDOW, "locked_apps", {}};
inline const Key<QVariantMap> app_restore_delays{group::PRACTICE_WINDOW, "app_restore_delays", {}};
inline const RangedKey<double> restore_global_delay_sec{group::PRACTICE_WINDOW, "restore_global_delay_sec",
                                                        2.0, 0.0, 10.0};
inline const RangedKey<int> restore_poll_interval_ms{group::PRACTICE_WINDOW, "restore_poll_interval_ms", 500,
                                                     100, 2000};
inline const RangedKey<int> restore_stable_polls_required{group::PRACTICE_WINDOW,
                                                          "restore_stable_polls_required", 2, 1, 10};
inline const Key<bool> desktop_cleanup_enabled{group::PRACTICE_WINDOW, "desktop_cleanup_enabled", true};
inline const Key<bool> timer_auto_start_on_item_launch{group::PRACTICE_WINDOW,
                                                       "timer_auto_start_on_item_launch", false};
inline const Key<bool> timer_auto_start_with_metronome{group::PRACTICE_WINDOW,
                                                       "timer_auto_start_with_metronome", false};
inline constexpr const char* SPACEBAR_METRONOME_ONLY = "metronome_only";
inline constexpr const char* SPACEBAR_TIMER_AND_METRONOME = "timer_and_metronome";
// One accented bar of clicks before the timer's clock starts.
inline const Key<bool> count_in_enabled{group::PRACTICE_WINDOW, "count_in_enabled", false};
inline const Key<QString> compact_spacebar_mode{group::PRACTICE_WINDOW, "compact_spacebar_mode",
                                                SPACEBAR_METRONOME_ONLY};
inline const Key<std::optional<QByteArray>> practice_window_geometry{group::PRACTICE_WINDOW,
                                                                     "window_geometry", std::nullopt};
inline const Key<std::optional<QByteArray>> practice_splitter_state{group::PRACTICE_WINDOW, "splitter_state",
                                                                    std::nullopt};
// An application without its own restore delay waits this long.
inline constexpr double DEFAULT_APP_RESTORE_DELAY_SEC = 2.0;
// The range of one application's own restore delay, in seconds.
inline constexpr double APP_RESTORE_DELAY_MIN_SEC = 0.0;
inline constexpr double APP_RESTORE_DELAY_MAX_SEC = 15.0;

// LibraryWindow
inline const Key<std::optional<QByteArray>> library_window_geometry{group::LIBRARY_WINDOW, "window_geometry",
                                                                    std::nullopt};
inline const Key<std::optional<QByteArray>> library_splitter_state{group::LIBRARY_WINDOW, "splitter_state",
                                                                   std::nullopt};

// TimerSettings
inline const Key<int> metronome_volume{group::TIMER_SETTINGS, "metronome_volume", 80};

// TimerPosition (positions of a timer window that has no playlist item)
inline const Key<std::optional<int>> compact_x{group::TIMER_POSITION, "compact_x", std::nullopt};
inline const Key<std::optional<int>> compact_y{group::TIMER_POSITION, "compact_y", std::nullopt};
inline const Key<std::optional<int>> expanded_x{group::TIMER_POSITION, "expanded_x", std::nullopt};
inline const Key<std::optional<int>> expanded_y{group::TIMER_POSITION, "expanded_y", std::nullopt};

// Updates
inline const Key<std::optional<QString>> last_check_date{group::UPDATES, "last_check_date", std::nullopt};
inline const Key<QString> last_notified_update_version{group::UPDATES, "last_notified_update_version", ""};
inline const Key<QString> last_notified_upgrade_version{group::UPDATES, "last_notified_upgrade_version", ""};

// GlobalShortcuts: the timer bar's controls from the keyboard and foot pedals while another program
// has the focus. Per control a key ("Ctrl+Alt+F13", the toolkit's portable key text; empty: none) and
// a MIDI pedal ("cc 1 64", "note 10 36"; empty: none). None is set at first.
struct ShortcutKeys {
  Key<QString> key;
  Key<QString> midi;
};
inline const ShortcutKeys shortcut_start_pause{{group::GLOBAL_SHORTCUTS, "start_pause_key", ""},
                                               {group::GLOBAL_SHORTCUTS, "start_pause_midi", ""}};
inline const ShortcutKeys shortcut_metronome{{group::GLOBAL_SHORTCUTS, "metronome_key", ""},
                                             {group::GLOBAL_SHORTCUTS, "metronome_midi", ""}};
inline const ShortcutKeys shortcut_next_entry{{group::GLOBAL_SHORTCUTS, "next_entry_key", ""},
                                              {group::GLOBAL_SHORTCUTS, "next_entry_midi", ""}};
inline const ShortcutKeys shortcut_previous_entry{{group::GLOBAL_SHORTCUTS, "previous_entry_key", ""},
                                                  {group::GLOBAL_SHORTCUTS, "previous_entry_midi", ""}};
inline const ShortcutKeys shortcut_tempo_up{{group::GLOBAL_SHORTCUTS, "tempo_up_key", ""},
                                            {group::GLOBAL_SHORTCUTS, "tempo_up_midi", ""}};
inline const ShortcutKeys shortcut_tempo_down{{group::GLOBAL_SHORTCUTS, "tempo_down_key", ""},
                                              {group::GLOBAL_SHORTCUTS, "tempo_down_midi", ""}};
inline const ShortcutKeys shortcut_tap_tempo{{group::GLOBAL_SHORTCUTS, "tap_tempo_key", ""},
                                             {group::GLOBAL_SHORTCUTS, "tap_tempo_midi", ""}};
// How far one press of tempo up / down moves the tempo, in BPM.
inline const RangedKey<int> shortcut_tempo_step{group::GLOBAL_SHORTCUTS, "tempo_step_bpm", 5, 1, 20};

// The preferences store of one group, opened for this use.
std::unique_ptr<QSettings> open(const char* group);

// Typed reads: a missing key, or a value that does not convert, yields the default. Booleans written
// as "true"/"false" text (some platforms' stores keep only text) read back as booleans.
bool read(const Key<bool>& key);
int read(const Key<int>& key);
double read(const Key<double>& key);
QString read(const Key<QString>& key);
QVariantMap read(const Key<QVariantMap>& key);
std::optional<int> read(const Key<std::optional<int>>& key);
std::optional<QString> read(const Key<std::optional<QString>>& key);
std::optional<QByteArray> read(const Key<std::optional<QByteArray>>& key);

int read(const RangedKey<int>& key);
double read(const RangedKey<double>& key);

// The same reads on a store the caller keeps open (the practice window keeps its group open).
bool read(QSettings& settings, const Key<bool>& key);
int read(QSettings& settings, const Key<int>& key);
double read(QSettings& settings, const Key<double>& key);
QString read(QSettings& settings, const Key<QString>& key);
QVariantMap read(QSettings& settings, const Key<QVariantMap>& key);
std::optional<int> read(QSettings& settings, const Key<std::optional<int>>& key);
std::optional<QString> read(QSettings& settings, const Key<std::optional<QString>>& key);
std::optional<QByteArray> read(QSettings& settings, const Key<std::optional<QByteArray>>& key);
int read(QSettings& settings, const RangedKey<int>& key);
double read(QSettings& settings, const RangedKey<double>& key);

// The applications' own restore delays (app_restore_delays), in seconds, each within the range above;
// an entry that is no finite number is left out, so that application waits the default.
std::map<std::string, double> read_app_restore_delays(QSettings& settings);

// Writes one key (and syncs, so the value survives a crash).
template <class K, class V>
void write(const K& key, const V& value) {
  auto settings = open(key.group);
  settings->setValue(key.name, QVariant::fromValue(value));
  settings->sync();
}

// Removes one key, so it reads as its default again.
template <class K>
void remove(const K& key) {
  auto settings = open(key.group);
  settings->remove(key.name);
  settings->sync();
}

// Interprets a stored value as a boolean the way every platform's store may have kept it.
std::optional<bool> to_bool(const QVariant& value);

}  // namespace lumetto::prefs
