#pragma once

// The generated library the benchmarks run on: 10,000 assets, 500 collections of about 20 members,
// 200 playlists of 50 entries plus one of 500, and 1,000 window layouts. It is written once per
// program with the raw sqlite3 API (fast to build) and kept as a template file; benchmarks that
// change the library work on a fresh copy. The raw helpers also serve the benchmarks' floors.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/database/records.h"
#include "core/database/store.h"
#include "core/file_kinds.h"

namespace lumetto::bench_library {

namespace fs = std::filesystem;
using lumetto::Store;

inline constexpr int kAssets = 10'000;
inline constexpr int kCollections = 500;
inline constexpr int kMembers = 20;
inline constexpr int kPlaylists = 200;
inline constexpr int kEntries = 50;
inline constexpr int kBigPlaylistEntries = 500;
inline constexpr int kLayouts = 1'000;
inline constexpr std::int64_t kHeavyAsset = 1;  // in every collection and every playlist
inline const char* const kExtensions[] = {".pdf", ".gp5", ".mp3", ".pdf", ".xsc"};

// ---- raw sqlite3 helpers, used for building the library and by the floors ----------------------

inline void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

inline sqlite3* open_raw(const fs::path& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
  for (const char* pragma :
       {"PRAGMA foreign_keys=ON", "PRAGMA synchronous=FULL", "PRAGMA journal_mode=DELETE"}) {
    check(sqlite3_exec(db, pragma, nullptr, nullptr, nullptr), db);
  }
  return db;
}

inline void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

inline sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
  return stmt;
}

inline void bind_text(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

inline std::string column_text(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, sqlite3_column_bytes(s, i)) : std::string();
}

inline std::optional<std::string> column_opt_text(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return column_text(s, i);
}

inline std::optional<int> column_opt_int(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int(s, i);
}

inline std::string layout_json(int i) {
  std::string app = (i % 2 == 0) ? "AppA" : "Acrobat.exe";
  char buffer[1024];
  std::snprintf(
      buffer, sizeof buffer,
      R"([{"app": "%s", "title": "Score %d", "x": %d, "y": 40, "width": 900, "height": 700, )"
      R"("index": 0, "process_name": "%s", "process_path": "C:\\Program Files\\%s", )"
      R"("class_name": "Main", "show_cmd": "normal", "normal_rect": [10, 40, 910, 740], )"
      R"("current_rect": [10, 40, 910, 740], "monitor": {}, "dpi": 96}, )"
      R"({"app": "chrome.exe", "title": "Lesson \u00e9t\u00fcde", "x": 920, "y": 0, "width": 1000, )"
      R"("height": 1040, "index": 0}, {"app": "CompactTimer", "app_display": "CompactTimer", )"
      R"("app_id": "name:compacttimer", "title": "Practice Timer", "x": 1600, "y": 20, )"
      R"("width": 300, "height": 60}])",
      app.c_str(), i, i * 3 % 1000, app.c_str(), app.c_str());
  return buffer;
}

// Builds the generated library once and keeps it as a template for every benchmark.
inline const fs::path& template_library() {
  static const fs::path path = [] {
    char pattern[] = "/tmp/lumetto-store-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    // Removed when the program ends.
    static const struct Cleanup {
      fs::path dir;
      ~Cleanup() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
      }
    } cleanup{dir};
    const fs::path file = dir / "template.sqlite3";
    { Store create(file.string()); }
    sqlite3* db = open_raw(file);
    exec(db, "BEGIN");
    sqlite3_stmt* asset = prepare(db,
                                  "INSERT INTO assets (name, path, kind, practice_time, default_bpm, "
                                  "metronome_subdivision, time_signature, timer_mode) "
                                  "VALUES (?, ?, ?, 10, 60, 'quarter', '4/4', 'countdown')");
    for (int i = 1; i <= kAssets; ++i) {
      const std::string name = "Piece " + std::to_string(i);
      const std::string asset_path = "/home/player/library/scores/" + name + kExtensions[i % 5];
      bind_text(asset, 1, name);
      bind_text(asset, 2, asset_path);
      bind_text(asset, 3, lumetto::detect_kind(asset_path));
      sqlite3_step(asset);
      sqlite3_reset(asset);
    }
    sqlite3_finalize(asset);
    sqlite3_stmt* collection = prepare(db,
                                       "INSERT INTO collections (name, practice_time, default_bpm, "
                                       "metronome_subdivision, time_signature, timer_mode) "
                                       "VALUES (?, 10, 60, 'quarter', '4/4', 'countdown')");
    sqlite3_stmt* member =
        prepare(db, "INSERT INTO collection_items (collection_id, asset_id, position) VALUES (?, ?, ?)");
    for (int c = 1; c <= kCollections; ++c) {
      bind_text(collection, 1, "Collection " + std::to_string(c));
      sqlite3_step(collection);
      sqlite3_reset(collection);
      for (int j = 0; j < kMembers; ++j) {
        const std::int64_t asset_id = j == 0 ? kHeavyAsset : 2 + (c * 37 + j * 101) % (kAssets - 1);
        sqlite3_bind_int64(member, 1, c);
        sqlite3_bind_int64(member, 2, asset_id);
        sqlite3_bind_int(member, 3, j);
        sqlite3_step(member);
        sqlite3_reset(member);
      }
    }
    sqlite3_finalize(collection);
    sqlite3_finalize(member);
    sqlite3_stmt* playlist =
        prepare(db, "INSERT INTO playlists (name, description, archived) VALUES (?, '', ?)");
    sqlite3_stmt* entry =
        prepare(db,
                "INSERT INTO playlist_items (playlist_id, item_type, item_id, position, practice_time, "
                "bpm, metronome_subdivision) VALUES (?, ?, ?, ?, 10, 60, 'quarter')");
    auto add_playlist = [&](int id, const std::string& name, int entries, bool archived) {
      bind_text(playlist, 1, name);
      sqlite3_bind_int(playlist, 2, archived ? 1 : 0);
      sqlite3_step(playlist);
      sqlite3_reset(playlist);
      for (int e = 0; e < entries; ++e) {
        const bool is_collection = e % 5 == 4;
        const std::int64_t target = e % 10 == 0     ? kHeavyAsset
                                    : is_collection ? 1 + (id * 13 + e) % kCollections
                                                    : 2 + (id * 211 + e * 17) % (kAssets - 1);
        sqlite3_bind_int(entry, 1, id);
        sqlite3_bind_text(entry, 2, is_collection ? "collection" : "asset", -1, SQLITE_STATIC);
        sqlite3_bind_int64(entry, 3, target);
        sqlite3_bind_int(entry, 4, e);
        sqlite3_step(entry);
        sqlite3_reset(entry);
      }
    };
    for (int p = 1; p <= kPlaylists; ++p)
      add_playlist(p, "Playlist " + std::to_string(p), kEntries, p % 10 == 0);
    add_playlist(kPlaylists + 1, "Big", kBigPlaylistEntries, false);
    sqlite3_finalize(playlist);
    sqlite3_finalize(entry);
    sqlite3_stmt* tag = prepare(db, "INSERT INTO asset_tags (asset_id, tag_name) VALUES (?, ?)");
    for (const char* name : {"song", "exercise", "scales", "lesson", "rhythm", "technique"}) {
      sqlite3_bind_int64(tag, 1, kHeavyAsset);
      sqlite3_bind_text(tag, 2, name, -1, SQLITE_STATIC);
      sqlite3_step(tag);
      sqlite3_reset(tag);
    }
    sqlite3_finalize(tag);
    sqlite3_stmt* layout =
        prepare(db,
                "INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, snapshot_data) "
                "VALUES (?, ?, 'default', ?)");
    for (int i = 0; i < kLayouts; ++i) {
      const bool for_collection = i % 5 == 0;
      sqlite3_bind_text(layout, 1, for_collection ? "collection" : "asset", -1, SQLITE_STATIC);
      sqlite3_bind_int64(layout, 2, for_collection ? 1 + i / 5 : 2 + i * 9);
      bind_text(layout, 3, layout_json(i));
      sqlite3_step(layout);
      sqlite3_reset(layout);
    }
    sqlite3_finalize(layout);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return file;
  }();
  return path;
}

// A private copy of the template for benchmarks that change the library.
inline fs::path fresh_copy() {
  const fs::path copy = template_library().parent_path() / "work.sqlite3";
  fs::copy_file(template_library(), copy, fs::copy_options::overwrite_existing);
  return copy;
}

inline std::int64_t big_playlist_id() { return kPlaylists + 1; }

}  // namespace lumetto::bench_library
