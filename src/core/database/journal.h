#pragma once

// The practice journal's rows and the small calendar rules its window is built on. Days are the
// musician's local calendar days, written "YYYY-MM-DD"; stored times are UTC like every other time in
// the library file.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetto {

// One practice run: from the moment the clock first started for an entry to the moment the run ended.
struct PracticeRun {
  std::int64_t id = 0;
  std::optional<std::int64_t> asset_id;       // cleared when the asset is deleted
  std::optional<std::int64_t> collection_id;  // cleared when the collection is deleted
  std::optional<std::int64_t> playlist_id;    // cleared when the playlist is deleted
  std::string entry_type;                     // "asset" or "collection"
  std::string entry_name;                     // the material's name when the run was recorded
  std::string started_at;                     // UTC, "YYYY-MM-DD HH:MM:SS"
  int seconds = 0;                            // clock running time, pauses left out
  std::optional<int> tempo;                   // the metronome tempo when the run ended
  bool completed = false;                     // the countdown reached zero
  // Filled when reading, never written: the start in local time and the playlist's current name.
  std::string started_local;
  std::string playlist_name;
};

// Local calendar days, both ends included.
struct JournalRange {
  std::string first_day;
  std::string last_day;
};

// The range of `days` days that ends with `today` (a "YYYY-MM-DD" local day).
JournalRange journal_last_days(int days, const std::string& today);

struct JournalDay {
  std::string day;
  std::int64_t seconds = 0;
};

// Every day of the range in order, with the seconds of the days that have some and 0 for the rest.
std::vector<JournalDay> journal_day_series(const JournalRange& range,
                                           const std::vector<JournalDay>& practised);

// Days in a row with practice, counted back from today. A today without practice yet does not break
// the streak: the day is not over. `days` are the practised days, any order, repeats allowed.
int journal_current_streak(const std::vector<std::string>& days, const std::string& today);
// The same rule asking `practised(day)` for one day at a time, from today backwards.
int journal_current_streak(const std::function<bool(const std::string&)>& practised,
                           const std::string& today);

// The material a journal row belongs to: the asset or collection while it exists; once it is deleted,
// the rows that kept the same type and name stay together.
struct JournalEntryKey {
  std::optional<std::int64_t> asset_id;
  std::optional<std::int64_t> collection_id;
  std::string entry_type;
  std::string name;  // its current name (the kept one for deleted material)
  bool operator==(const JournalEntryKey&) const = default;
};

struct JournalEntryTotal {
  JournalEntryKey entry;
  std::int64_t seconds = 0;
  int runs = 0;
};

struct JournalTagTotal {
  std::string tag;
  std::int64_t seconds = 0;
  int runs = 0;
};

// The tempo an entry ended the day on: that of its last run of the day.
struct JournalTempoPoint {
  std::string day;
  int tempo = 0;
};

// The runs as a CSV table for a spreadsheet or a teacher: a header row, then one row per run in the
// order given, in RFC 4180 form (UTF-8 with a byte-order mark, CRLF line ends); a name that a
// spreadsheet would take for a formula starts with ' (spreadsheet_text).
std::string journal_csv(const std::vector<PracticeRun>& runs);

}  // namespace lumetto
