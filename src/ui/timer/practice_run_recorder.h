#pragma once

// Keeps the practice journal for one timer window: a run starts when the clock first starts for the
// entry, counts the seconds the clock really ran (pauses left out), and is written as one row when it
// ends: stopped, reset, the entry changed, the window closed, or the countdown reached zero (the only
// ending that counts as completed). A run that counted no second leaves no row. Each run is written
// the moment it ends, so a crash loses at most the run under way, and a failed write is logged and
// never interrupts practice.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/database/journal.h"

namespace lumetto {

class Store;

class PracticeRunRecorder {
 public:
  enum class EndReason { Stopped, Reset, EntryChanged, Closed, Completed };

  // UTC "YYYY-MM-DD HH:MM:SS" of now; tests pass their own clock.
  using Clock = std::function<std::string()>;
  explicit PracticeRunRecorder(Clock clock = {});

  // The clock started. Begins a run for the playlist entry unless one is under way (a resume after a
  // pause continues it). Without a library or an entry nothing is recorded. The entry's material and
  // playlist are read from the library now; `shown_name` stands in when the material is gone.
  void clock_started(Store* store, std::optional<std::int64_t> playlist_item_id,
                     const std::string& shown_name);
  // One second of the clock counted.
  void second_counted();
  // Ends the run under way, if any, writing it with the tempo it ended on. True when a row was written.
  bool end(EndReason reason, std::optional<int> tempo);

  bool in_run() const { return run_.has_value(); }
  int seconds() const { return run_ ? run_->seconds : 0; }

 private:
  Clock clock_;
  Store* store_ = nullptr;
  std::optional<PracticeRun> run_;
};

}  // namespace lumetto
