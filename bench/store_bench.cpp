// The library store on a generated library of realistic size (10,000 assets, 500 collections of
// about 20 members, 200 playlists of 50 entries plus one of 500, 1,000 window layouts). Each
// operation is measured beside the same work written directly against the sqlite3 C API in one
// transaction with prepared statements (the "_floor"). Writes commit with synchronous=FULL, so both
// sides pay the same fsync.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/store.h"
#include "core/file_kinds.h"
#include "core/json_text.h"
#include "support/generated_library.h"

namespace {

namespace fs = std::filesystem;
using lumetto::Asset;
using lumetto::Store;

using namespace lumetto::bench_library;

// Reads the asset columns starting at `first`, as a caller of the raw API would.
Asset read_asset(sqlite3_stmt* s, int first) {
  Asset a;
  a.id = sqlite3_column_int64(s, first);
  a.name = column_text(s, first + 1);
  a.path = column_text(s, first + 2);
  a.kind = column_opt_text(s, first + 3);
  a.notes = column_opt_text(s, first + 4);
  if (auto t = column_opt_text(s, first + 5)) a.created_at = lumetto::DateTime::parse(*t);
  a.practice_time = column_opt_int(s, first + 6);
  a.default_bpm = column_opt_int(s, first + 7);
  a.metronome_subdivision = column_opt_text(s, first + 8);
  a.time_signature = column_opt_text(s, first + 9);
  a.timer_mode = column_opt_text(s, first + 10);
  return a;
}

std::vector<std::string> new_paths() {
  std::vector<std::string> paths;
  for (int i = 0; i < kAssets; ++i) {
    paths.push_back("/home/player/new material/Exercise " + std::to_string(i) + kExtensions[i % 5]);
  }
  return paths;
}

// ---- add_assets ----------------------------------------------------------------------------------

void add_assets(benchmark::State& state) {
  const auto paths = new_paths();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<Store>(fresh_copy().string());
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->add_assets(paths));
  }
}

void add_assets_floor(benchmark::State& state) {
  // The floor gets its names and kinds computed in advance: only the database work is timed.
  const auto paths = new_paths();
  std::vector<std::string> names, kinds;
  for (const auto& p : paths) {
    names.push_back(fs::path(p).stem().string());
    kinds.push_back(lumetto::detect_kind(p));
  }
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = open_raw(fresh_copy());
    state.ResumeTiming();
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* exists = prepare(db, "SELECT 1 FROM assets WHERE path = ?");
    sqlite3_stmt* insert = prepare(db,
                                   "INSERT INTO assets (name, path, kind, notes, practice_time, default_bpm, "
                                   "metronome_subdivision, time_signature, timer_mode) "
                                   "VALUES (?, ?, ?, NULL, 10, 60, 'quarter', '4/4', 'countdown') "
                                   "RETURNING id, created_at");
    std::vector<Asset> added;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      bind_text(exists, 1, paths[i]);
      const bool taken = sqlite3_step(exists) == SQLITE_ROW;
      sqlite3_reset(exists);
      if (taken) continue;
      bind_text(insert, 1, names[i]);
      bind_text(insert, 2, paths[i]);
      bind_text(insert, 3, kinds[i]);
      check(sqlite3_step(insert), db);
      Asset a;
      a.id = sqlite3_column_int64(insert, 0);
      a.created_at = lumetto::DateTime::parse(column_text(insert, 1));
      a.name = names[i];
      a.path = paths[i];
      a.kind = kinds[i];
      sqlite3_reset(insert);
      added.push_back(std::move(a));
    }
    sqlite3_finalize(exists);
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    benchmark::DoNotOptimize(added);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
}

// ---- list_assets ---------------------------------------------------------------------------------

void list_assets(benchmark::State& state) {
  Store store(template_library().string());
  for (auto _ : state) benchmark::DoNotOptimize(store.list_assets());
}

void list_assets_floor(benchmark::State& state) {
  sqlite3* db = open_raw(template_library());
  sqlite3_stmt* q = prepare(db,
                            "SELECT id, name, path, kind, notes, created_at, practice_time, default_bpm, "
                            "metronome_subdivision, time_signature, timer_mode FROM assets "
                            "ORDER BY created_at DESC, id DESC");
  for (auto _ : state) {
    exec(db, "BEGIN");
    std::vector<Asset> assets;
    while (sqlite3_step(q) == SQLITE_ROW) assets.push_back(read_asset(q, 0));
    sqlite3_reset(q);
    exec(db, "COMMIT");
    benchmark::DoNotOptimize(assets);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
}

// ---- playlist_items ------------------------------------------------------------------------------

void playlist_items(benchmark::State& state) {
  Store store(template_library().string());
  for (auto _ : state) benchmark::DoNotOptimize(store.playlist_items(big_playlist_id()));
}

void playlist_items_floor(benchmark::State& state) {
  sqlite3* db = open_raw(template_library());
  sqlite3_stmt* q =
      prepare(db,
              "SELECT pi.id, pi.playlist_id, pi.item_type, pi.item_id, pi.position, pi.notes, "
              "pi.practice_time, pi.bpm, "
              "pi.metronome_subdivision, pi.time_signature, "
              "a.id, a.name, a.path, a.kind, a.notes, a.created_at, a.practice_time, a.default_bpm, "
              "a.metronome_subdivision, a.time_signature, a.timer_mode, "
              "c.id, c.name, c.notes, c.created_at, c.practice_time, c.default_bpm, c.metronome_subdivision, "
              "c.time_signature, c.timer_mode "
              "FROM playlist_items pi "
              "LEFT JOIN assets a ON pi.item_type = 'asset' AND a.id = pi.item_id "
              "LEFT JOIN collections c ON pi.item_type = 'collection' AND c.id = pi.item_id "
              "WHERE pi.playlist_id = ? ORDER BY pi.position, pi.id");
  for (auto _ : state) {
    exec(db, "BEGIN");
    std::vector<lumetto::PlaylistItem> items;
    sqlite3_bind_int64(q, 1, big_playlist_id());
    while (sqlite3_step(q) == SQLITE_ROW) {
      lumetto::PlaylistItem item;
      item.id = sqlite3_column_int64(q, 0);
      item.playlist_id = sqlite3_column_int64(q, 1);
      item.item_type = column_text(q, 2);
      item.item_id = sqlite3_column_int64(q, 3);
      item.position = sqlite3_column_int(q, 4);
      item.notes = column_opt_text(q, 5);
      item.practice_time = column_opt_int(q, 6);
      item.bpm = column_opt_int(q, 7);
      item.metronome_subdivision = column_opt_text(q, 8);
      item.time_signature = column_opt_text(q, 9);
      if (sqlite3_column_type(q, 10) != SQLITE_NULL) item.asset = read_asset(q, 10);
      if (sqlite3_column_type(q, 21) != SQLITE_NULL) {
        lumetto::Collection c;
        c.id = sqlite3_column_int64(q, 21);
        c.name = column_text(q, 22);
        c.notes = column_opt_text(q, 23);
        if (auto t = column_opt_text(q, 24)) c.created_at = lumetto::DateTime::parse(*t);
        c.practice_time = column_opt_int(q, 25);
        c.default_bpm = column_opt_int(q, 26);
        c.metronome_subdivision = column_opt_text(q, 27);
        c.time_signature = column_opt_text(q, 28);
        c.timer_mode = column_opt_text(q, 29);
        item.collection = std::move(c);
      }
      items.push_back(std::move(item));
    }
    sqlite3_reset(q);
    exec(db, "COMMIT");
    benchmark::DoNotOptimize(items);
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
}

// ---- get_asset_usage -----------------------------------------------------------------------------

void get_asset_usage(benchmark::State& state) {
  Store store(template_library().string());
  for (auto _ : state) benchmark::DoNotOptimize(store.get_asset_usage(kHeavyAsset));
}

void get_asset_usage_floor(benchmark::State& state) {
  sqlite3* db = open_raw(template_library());
  sqlite3_stmt* collections =
      prepare(db,
              "SELECT DISTINCT c.name FROM collections c JOIN collection_items ci "
              "ON ci.collection_id = c.id WHERE ci.asset_id = ? ORDER BY lower(c.name)");
  sqlite3_stmt* playlists =
      prepare(db,
              "SELECT DISTINCT p.name FROM playlists p JOIN playlist_items pi "
              "ON pi.playlist_id = p.id WHERE pi.item_type = 'asset' AND pi.item_id = ? "
              "AND p.archived = 0 ORDER BY lower(p.name)");
  for (auto _ : state) {
    exec(db, "BEGIN");
    lumetto::AssetUsage usage;
    for (auto [stmt, out] :
         {std::pair{collections, &usage.collections}, std::pair{playlists, &usage.playlists}}) {
      sqlite3_bind_int64(stmt, 1, kHeavyAsset);
      while (sqlite3_step(stmt) == SQLITE_ROW) out->push_back(column_text(stmt, 0));
      sqlite3_reset(stmt);
    }
    exec(db, "COMMIT");
    benchmark::DoNotOptimize(usage);
  }
  sqlite3_finalize(collections);
  sqlite3_finalize(playlists);
  sqlite3_close(db);
}

// ---- delete_asset --------------------------------------------------------------------------------

void delete_asset(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<Store>(fresh_copy().string());
    state.ResumeTiming();
    store->delete_asset(kHeavyAsset);
  }
}

void delete_asset_floor(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = open_raw(fresh_copy());
    state.ResumeTiming();
    exec(db, "BEGIN IMMEDIATE");
    for (const char* sql : {"DELETE FROM asset_tags WHERE asset_id = ?",
                            "DELETE FROM playlist_items WHERE item_type = 'asset' AND item_id = ?",
                            "DELETE FROM assets WHERE id = ?"}) {
      sqlite3_stmt* s = prepare(db, sql);
      sqlite3_bind_int64(s, 1, kHeavyAsset);
      check(sqlite3_step(s), db);
      sqlite3_finalize(s);
    }
    exec(db, "COMMIT");
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
}

// ---- rename_app_in_snapshots ---------------------------------------------------------------------

// Each pass renames AppA to AppB or back, so every pass rewrites the same layouts.
void rename_app_in_snapshots(benchmark::State& state) {
  Store store(fresh_copy().string());
  bool forward = true;
  int rewritten = 0;
  for (auto _ : state) {
    rewritten = store.rename_app_in_snapshots(forward ? "AppA" : "AppB", forward ? "AppB" : "AppA", ".pdf");
    forward = !forward;
  }
  state.counters["layouts"] = rewritten;
}

void rename_app_in_snapshots_floor(benchmark::State& state) {
  sqlite3* db = open_raw(fresh_copy());
  // Layouts of .pdf assets, and of collections with a .pdf member, in one query each way.
  sqlite3_stmt* select =
      prepare(db,
              "SELECT s.id, s.snapshot_data FROM window_snapshots s WHERE "
              "(s.ref_type = 'asset' AND EXISTS (SELECT 1 FROM assets a WHERE a.id = s.ref_id "
              "AND lower(a.path) LIKE '%.pdf')) OR (s.ref_type = 'collection' AND EXISTS "
              "(SELECT 1 FROM collection_items ci JOIN assets a ON a.id = ci.asset_id "
              "WHERE ci.collection_id = s.ref_id AND lower(a.path) LIKE '%.pdf')) ORDER BY s.id");
  sqlite3_stmt* update =
      prepare(db,
              "UPDATE window_snapshots SET snapshot_data = ?, updated_at = CURRENT_TIMESTAMP "
              "WHERE id = ?");
  bool forward = true;
  for (auto _ : state) {
    const std::string from = forward ? "AppA" : "AppB";
    const std::string to = forward ? "AppB" : "AppA";
    forward = !forward;
    exec(db, "BEGIN IMMEDIATE");
    std::vector<std::pair<std::int64_t, std::string>> changed;
    while (sqlite3_step(select) == SQLITE_ROW) {
      auto layout = nlohmann::ordered_json::parse(column_text(select, 1), nullptr, false);
      if (!layout.is_array()) continue;
      bool any = false;
      for (auto& entry : layout) {
        auto app = entry.find("app");
        if (app != entry.end() && app->is_string() && *app == from) {
          *app = to;
          any = true;
        }
      }
      if (any) changed.emplace_back(sqlite3_column_int64(select, 0), lumetto::to_json_text(layout));
    }
    sqlite3_reset(select);
    for (const auto& [id, text] : changed) {
      bind_text(update, 1, text);
      sqlite3_bind_int64(update, 2, id);
      check(sqlite3_step(update), db);
      sqlite3_reset(update);
    }
    exec(db, "COMMIT");
  }
  sqlite3_finalize(select);
  sqlite3_finalize(update);
  sqlite3_close(db);
}

// ---- opening ---------------------------------------------------------------------------------------

// Opening the generated library, file checks included (no reference: shown for information).
void open_library(benchmark::State& state) {
  for (auto _ : state) Store store(template_library().string());
}

}  // namespace

BENCHMARK(add_assets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(add_assets_floor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(list_assets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(list_assets_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(playlist_items)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(playlist_items_floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(get_asset_usage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(get_asset_usage_floor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(delete_asset)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(delete_asset_floor)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(rename_app_in_snapshots)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rename_app_in_snapshots_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(open_library)->Unit(benchmark::kMillisecond)->UseRealTime();
