#pragma once

// The settings a playlist entry is practised with. An entry's own value wins, else its asset's or
// collection's, else the program's defaults (shared_tables.h: 10 minutes, 60 BPM, "quarter", "4/4",
// "countdown").
// Tempo, subdivision and time signature are only ever written per target (into the target and all
// its entries at once), so an entry's value, when set, equals its target's; minutes are per entry.
// Timer mode belongs to the target alone. The entry's notes and the target's notes are two texts.

#include <optional>
#include <string>

#include "core/database/records.h"
#include "core/shared_tables.h"

namespace lumetto {

struct PracticeSettings {
  int minutes = DEFAULT_PRACTICE_MINUTES;
  int bpm = DEFAULT_BPM;
  std::string subdivision{DEFAULT_SUBDIVISION};
  std::string time_signature{DEFAULT_TIME_SIGNATURE};
  std::string timer_mode{TIMER_MODE_COUNTDOWN};
  std::optional<std::string> entry_notes;   // the entry's own notes
  std::optional<std::string> target_notes;  // the asset's or collection's notes, shared by every entry
};

// Uses the target attached to the entry (item.asset or item.collection, as Store::playlist_items and
// Store::get_playlist_item_by_id hand it out); without one, the entry's values and the defaults.
// Empty texts count as unset.
PracticeSettings effective_practice_settings(const PlaylistItem& item);

// The same rule for a target practised on its own (no entry).
PracticeSettings effective_practice_settings(const Asset& asset);
PracticeSettings effective_practice_settings(const Collection& collection);

}  // namespace lumetto
