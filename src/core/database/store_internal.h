#pragma once

// Shared by the Store's implementation files only: the unit-of-work wrappers, row readers and
// loaders, and the small text rules (case folding, trimming, path normalisation).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/database/records.h"
#include "core/database/sqlite.h"
#include "core/database/store.h"

namespace lumetto {

namespace store_detail {
// One unit of work in a transaction of its own (a savepoint when nested), committed when the work
// returns; an exception rolls it back.
template <typename Work>
auto in_transaction(sqlite::Connection& db, sqlite::Transaction::Mode mode, Work& work) {
  sqlite::Transaction tx(db, mode);
  if constexpr (std::is_void_v<decltype(work(db))>) {
    work(db);
    tx.commit();
  } else {
    auto result = work(db);
    tx.commit();
    return result;
  }
}
}  // namespace store_detail

template <typename Work>
auto Store::read(Work&& work) {
  std::lock_guard lock(mutex_);
  return store_detail::in_transaction(connection(), sqlite::Transaction::Mode::Read, work);
}

template <typename Work>
auto Store::write(Work&& work) {
  std::lock_guard lock(mutex_);
  if (writes_stopped_) throw StoreError(WRITES_STOPPED_MESSAGE);
  finish_integrity_check();  // nothing is written into a file that has not passed its check
  return store_detail::in_transaction(connection(), sqlite::Transaction::Mode::Write, work);
}

namespace store_detail {

// Column lists in record order; the readers below expect exactly these, starting at column 0.
inline constexpr const char* ASSET_COLUMNS =
    "id, name, path, kind, notes, created_at, practice_time, default_bpm, metronome_subdivision, "
    "time_signature, timer_mode";
inline constexpr const char* COLLECTION_COLUMNS =
    "id, name, notes, created_at, practice_time, default_bpm, metronome_subdivision, time_signature, "
    "timer_mode";
inline constexpr const char* PLAYLIST_COLUMNS =
    "id, name, description, created_at, archived, archived_at, sort_order";
inline constexpr const char* PLAYLIST_ITEM_COLUMNS =
    "id, playlist_id, item_type, item_id, position, notes, practice_time, bpm, metronome_subdivision, "
    "time_signature";
inline constexpr const char* TAG_COLUMNS = "id, name, color, icon, display_order, is_system, created_at";
inline constexpr const char* SNAPSHOT_COLUMNS =
    "id, ref_type, ref_id, snapshot_name, snapshot_data, created_at, updated_at";

// "SELECT <columns> <rest>". Built by appending: GCC 12 takes a chain of + on a temporary string for an
// out-of-bounds copy (a false -Warray-bounds) once the string headers come precompiled.
inline std::string select_columns(std::string_view columns, std::string_view rest) {
  std::string sql = "SELECT ";
  sql.append(columns).append(" ").append(rest);
  return sql;
}

Asset read_asset(const sqlite::Statement& row, int first = 0);
Collection read_collection(const sqlite::Statement& row, int first = 0);
Playlist read_playlist(const sqlite::Statement& row);
PlaylistItem read_playlist_item(const sqlite::Statement& row);
TagDefinition read_tag_definition(const sqlite::Statement& row);
WindowSnapshot read_window_snapshot(const sqlite::Statement& row);

std::optional<Asset> load_asset(sqlite::Connection& db, std::int64_t asset_id);
std::optional<Collection> load_collection(sqlite::Connection& db, std::int64_t collection_id);
std::optional<Playlist> load_playlist(sqlite::Connection& db, std::int64_t playlist_id);
std::optional<PlaylistItem> load_playlist_item(sqlite::Connection& db, std::int64_t item_id);
// Attaches the entry's asset or collection (left empty when the row is gone).
void attach_target(sqlite::Connection& db, PlaylistItem& item);
bool asset_exists(sqlite::Connection& db, std::int64_t asset_id);
bool collection_exists(sqlite::Connection& db, std::int64_t collection_id);

// Full Unicode lower case, as tag names are stored.
std::string to_lower(std::string_view text);
// Without leading and trailing white space (Unicode white space included).
std::string unicode_trimmed(std::string_view text);
// The names once each, sorted by their lower-case form (ties by the text itself).
std::vector<std::string> sorted_names(std::vector<std::string> names);

// A file path made absolute against the current directory and normalised (redundant separators,
// "." and ".." removed; backslashes on Windows). Web addresses come back unchanged.
std::string normalize_asset_path(std::string_view path);
// The asset name for a file: its last component without its last extension, where the extension
// starts at the last dot unless that dot is the component's first or last character.
std::string asset_name_from_path(std::string_view path);

}  // namespace store_detail
}  // namespace lumetto
