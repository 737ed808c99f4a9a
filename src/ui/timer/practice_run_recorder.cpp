/*
 * Keeps at most one run in memory: clock_started fills run_, second_counted adds to it and end
 * empties it. The store pointer is held from start to write, so the store must outlive the run.
 */
#include "ui/timer/practice_run_recorder.h"

#include <QDateTime>
#include <exception>

#include "core/database/store.h"
#include "core/logging.h"

namespace lumetto {

namespace {

std::string utc_now() {
  return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

}  // namespace

// Calling an empty std::function throws, so utc_now takes its place.
PracticeRunRecorder::PracticeRunRecorder(Clock clock) : clock_(clock ? std::move(clock) : Clock(utc_now)) {}

void PracticeRunRecorder::clock_started(Store* store, std::optional<std::int64_t> playlist_item_id,
                                        const std::string& shown_name) {
  if (run_ || store == nullptr || !playlist_item_id) return;
  PracticeRun run;
  // These values stand if the entry is missing or reading it throws.
  run.entry_type = std::string(ITEM_TYPE_ASSET);
  run.entry_name = shown_name;
  run.started_at = clock_();
  try {
    if (const std::optional<PlaylistItem> entry = store->get_playlist_item_by_id(*playlist_item_id)) {
      run.playlist_id = entry->playlist_id;
      run.entry_type = entry->item_type;
      if (entry->asset) {
        run.asset_id = entry->asset->id;
        run.entry_name = entry->asset->name;
      } else if (entry->collection) {
        run.collection_id = entry->collection->id;
        run.entry_name = entry->collection->name;
      }
    }
  } catch (const std::exception& error) {
    // The run is still kept, under the name the timer shows.
    log::get(log::TIMER_LOGGER)->warn("Practice journal could not read the entry: {}", error.what());
  }
  // Set together with run_, so end() can use store_ without a null check.
  store_ = store;
  run_ = std::move(run);
}

void PracticeRunRecorder::second_counted() {
  // Ticks without a run, as when the clock started with no library, are dropped.
  if (run_) ++run_->seconds;
}

bool PracticeRunRecorder::end(EndReason reason, std::optional<int> tempo) {
  // The countdown calls this at zero and again one tick later; the second call stops here.
  if (!run_) return false;
  PracticeRun run = std::move(*run_);
  // Cleared before writing, so a failed write is not retried and the next start begins afresh.
  run_.reset();
  if (run.seconds <= 0) return false;
  run.tempo = tempo;
  run.completed = reason == EndReason::Completed;
  try {
    store_->record_practice_run(run);
    return true;
  } catch (const std::exception& error) {
    log::get(log::TIMER_LOGGER)
        ->error("Practice journal could not record the run of '{}' ({} s): {}", run.entry_name, run.seconds,
                error.what());
    return false;
  }
}

}  // namespace lumetto
