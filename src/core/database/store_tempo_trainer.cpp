// The tempo trainer's settings per asset and per collection.

#include <fmt/format.h>

#include "core/database/store_internal.h"
#include "core/shared_tables.h"

namespace lumetto {

using namespace store_detail;

namespace {

// The column that points at the asset or the collection. Only these two names ever reach the SQL.
const char* ref_column(const std::string& ref_type) {
  if (ref_type == ITEM_TYPE_ASSET) return "asset_id";
  if (ref_type == ITEM_TYPE_COLLECTION) return "collection_id";
  throw StoreError(fmt::format("Unknown item type '{}' for a tempo trainer.", ref_type));
}

}  // namespace

std::optional<TempoTrainerSettings> Store::get_tempo_trainer(const std::string& ref_type,
                                                             std::int64_t ref_id) {
  const std::string column = ref_column(ref_type);
  return read([&](sqlite::Connection& db) -> std::optional<TempoTrainerSettings> {
    auto q = db.prepare("SELECT step_bpm, every_bars, target_bpm, enabled FROM tempo_trainer WHERE " +
                        column + " = ?");
    q.bind(1, ref_id);
    if (!q.step()) return std::nullopt;
    return TempoTrainerSettings{static_cast<int>(q.int64(0)), static_cast<int>(q.int64(1)),
                                static_cast<int>(q.int64(2)), q.int64(3) != 0};
  });
}

void Store::save_tempo_trainer(const std::string& ref_type, std::int64_t ref_id,
                               const TempoTrainerSettings& settings) {
  const std::string column = ref_column(ref_type);
  if (settings.step_bpm < 1 || settings.every_bars < 1) {
    throw StoreError("A tempo trainer needs a step of at least 1 BPM every 1 bar or more.");
  }
  if (settings.target_bpm < BPM_ENGINE_MIN || settings.target_bpm > BPM_ENGINE_MAX) {
    throw StoreError(
        fmt::format("The target tempo must lie between {} and {} BPM.", BPM_ENGINE_MIN, BPM_ENGINE_MAX));
  }
  write([&](sqlite::Connection& db) {
    db.prepare("INSERT INTO tempo_trainer (" + column +
               ", step_bpm, every_bars, target_bpm, enabled) VALUES (?, ?, ?, ?, ?) ON CONFLICT(" + column +
               ") DO UPDATE SET step_bpm = excluded.step_bpm, every_bars = excluded.every_bars, "
               "target_bpm = excluded.target_bpm, enabled = excluded.enabled")
        .bind_all(ref_id, settings.step_bpm, settings.every_bars, settings.target_bpm, settings.enabled)
        .run();
  });
}

void Store::delete_tempo_trainer(const std::string& ref_type, std::int64_t ref_id) {
  const std::string column = ref_column(ref_type);
  write([&](sqlite::Connection& db) {
    db.prepare("DELETE FROM tempo_trainer WHERE " + column + " = ?").bind(1, ref_id).run();
  });
}

}  // namespace lumetto
