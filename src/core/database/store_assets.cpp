// Adding, finding, changing and deleting assets.

#include <unordered_set>

#include "core/database/store_internal.h"
#include "core/file_kinds.h"
#include "core/shared_tables.h"

namespace lumetto {

using namespace store_detail;

// Both statements are prepared once and reused for each path. The whole loop is one unit of work,
// so an insert that throws also undoes the assets added before it.
std::vector<Asset> Store::add_assets(const std::vector<std::string>& paths) {
  return write([&](sqlite::Connection& db) {
    std::vector<Asset> added;
    std::unordered_set<std::string> seen;
    auto exists = db.prepare("SELECT 1 FROM assets WHERE path = ?");
    auto insert = db.prepare(
        "INSERT INTO assets (name, path, kind, notes, practice_time, default_bpm, metronome_subdivision, "
        "time_signature, timer_mode) VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?) RETURNING id, created_at");
    for (const std::string& raw : paths) {
      std::string path = normalize_asset_path(raw);
      // Repeats are judged on the normalised path, so two spellings that normalise alike count as
      // one. A path found in the library also stays in the set, which spares its repeats a second
      // query.
      if (!seen.insert(path).second) continue;
      exists.bind(1, path);
      const bool taken = exists.step();
      // A stepped statement must be reset before it can be bound again. Doing it ahead of the skip
      // below leaves the statement ready for the next path on both branches.
      exists.reset();
      if (taken) continue;

      Asset a;
      a.name = asset_name_from_path(path);
      a.kind = detect_kind(path);
      a.practice_time = DEFAULT_PRACTICE_MINUTES;
      a.default_bpm = DEFAULT_BPM;
      a.metronome_subdivision = std::string(DEFAULT_SUBDIVISION);
      a.time_signature = std::string(DEFAULT_TIME_SIGNATURE);
      a.timer_mode = std::string(TIMER_MODE_COUNTDOWN);
      // Eight values for eight placeholders, since notes is a literal NULL in the SQL. The path
      // comes from the local variable because a.path is still empty here.
      insert.bind_all(a.name, path, a.kind, a.practice_time, a.default_bpm, a.metronome_subdivision,
                      a.time_signature, a.timer_mode);
      insert.step();
      // RETURNING makes the insert yield a row, id in column 0 and created_at in column 1. Both
      // must be read before the reset discards that row.
      a.id = insert.int64(0);
      a.created_at = insert.opt_datetime(1);
      insert.reset();
      // Moved only now, because the insert above still needed the text.
      a.path = std::move(path);
      added.push_back(std::move(a));
    }
    return added;
  });
}

std::optional<Asset> Store::add_asset(const std::string& name, const std::string& path,
                                      const std::string& kind, const std::optional<std::string>& notes) {
  return write([&](sqlite::Connection& db) -> std::optional<Asset> {
    {
      // The inner scope ends this lookup before the insert is prepared.
      auto exists = db.prepare("SELECT 1 FROM assets WHERE path = ?");
      exists.bind(1, path);
      if (exists.step()) return std::nullopt;
    }
    auto insert = db.prepare(
        "INSERT INTO assets (name, path, kind, notes, practice_time, default_bpm, metronome_subdivision, "
        "time_signature, timer_mode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind_all(name, path, kind, notes, DEFAULT_PRACTICE_MINUTES, DEFAULT_BPM, DEFAULT_SUBDIVISION,
                    DEFAULT_TIME_SIGNATURE, TIMER_MODE_COUNTDOWN);
    insert.run();
    // Reads the row back so that the record carries its id and created_at. The rowid is that of
    // the connection's latest insert, so no other insert may come in between.
    return load_asset(db, db.last_insert_rowid());
  });
}

// A path given twice yields its id twice, and an unknown one leaves no gap: known, unknown, known
// gives two ids. Results therefore cannot be matched to the input by index.
std::vector<std::int64_t> Store::get_assets_by_paths(const std::vector<std::string>& paths) {
  return read([&](sqlite::Connection& db) {
    std::vector<std::int64_t> ids;
    auto q = db.prepare("SELECT id FROM assets WHERE path = ?");
    for (const std::string& raw : paths) {
      q.bind(1, normalize_asset_path(raw));
      if (q.step()) ids.push_back(q.int64(0));
      q.reset();
    }
    return ids;
  });
}

std::vector<Asset> Store::list_assets() {
  return read([&](sqlite::Connection& db) {
    std::vector<Asset> assets;
    auto q = db.prepare(select_columns(ASSET_COLUMNS, "FROM assets ORDER BY created_at DESC, id DESC"));
    while (q.step()) assets.push_back(read_asset(q));
    return assets;
  });
}

std::int64_t Store::count_assets() {
  return read([&](sqlite::Connection& db) {
    auto q = db.prepare("SELECT count(*) FROM assets");
    // An aggregate without GROUP BY yields one row even for an empty table, so the result of step
    // needs no check.
    q.step();
    return q.int64(0);
  });
}

std::optional<Asset> Store::get_asset(std::int64_t asset_id) {
  return read([&](sqlite::Connection& db) { return load_asset(db, asset_id); });
}

std::optional<Asset> Store::get_asset_by_path(const std::string& path) {
  const std::string wanted = unicode_trimmed(path);
  if (wanted.empty()) return std::nullopt;
  return read([&](sqlite::Connection& db) -> std::optional<Asset> {
    auto q = db.prepare(select_columns(ASSET_COLUMNS, "FROM assets WHERE path = ?"));
    q.bind(1, wanted);
    if (!q.step()) return std::nullopt;
    return read_asset(q);
  });
}

void Store::update_practice_time(std::int64_t asset_id, int minutes) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE assets SET practice_time = ? WHERE id = ?").bind_all(minutes, asset_id).run();
  });
}

void Store::update_asset_notes(std::int64_t asset_id, const std::optional<std::string>& notes) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE assets SET notes = ? WHERE id = ?").bind_all(notes, asset_id).run();
  });
}

bool Store::update_asset_url(std::int64_t asset_id, const std::optional<std::string>& new_url) {
  return write([&](sqlite::Connection& db) {
    const std::optional<Asset> asset = load_asset(db, asset_id);
    if (!asset) return false;
    const std::string url = unicode_trimmed(new_url.value_or(std::string()));
    if (url.empty() || url == asset->path) return true;
    {
      auto other = db.prepare("SELECT name FROM assets WHERE path = ? AND id <> ?");
      other.bind_all(url, asset_id);
      if (other.step()) throw StoreError("URL already exists in library as '" + other.text(0) + "'.");
    }
    try {
      db.prepare("UPDATE assets SET path = ? WHERE id = ?").bind_all(url, asset_id).run();
    } catch (const DatabaseConstraintError&) {
      throw StoreError("URL already exists in library.");
    }
    return true;
  });
}

void Store::update_asset_time_signature(std::int64_t asset_id, const std::string& time_signature) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE assets SET time_signature = ? WHERE id = ?").bind_all(time_signature, asset_id).run();
    // Asset and collection ids can be the same number, so item_type must be tested too: without
    // it, changing asset 7 would also change the entries of collection 7. Sharing one transaction
    // keeps the asset and its entries in step.
    db.prepare("UPDATE playlist_items SET time_signature = ? WHERE item_type = 'asset' AND item_id = ?")
        .bind_all(time_signature, asset_id)
        .run();
  });
}

void Store::update_asset_timer_mode(std::int64_t asset_id, const std::string& timer_mode) {
  // The timer-mode updates hand the file back entirely when they are done: the next operation
  // opens a fresh connection.
  try {
    write([&](sqlite::Connection& db) {
      db.prepare("UPDATE assets SET timer_mode = ? WHERE id = ?").bind_all(timer_mode, asset_id).run();
    });
  } catch (...) {
    // The failed write has already unwound here, so the connection can be dropped before the
    // original exception goes on to the caller.
    close_connections();
    throw;
  }
  // Inside an open Session this leaves the connection alone, as the Session's transaction still
  // needs it.
  close_connections();
}

void Store::delete_asset(std::int64_t asset_id) {
  write([&](sqlite::Connection& db) {
    if (!asset_exists(db, asset_id)) return;
    db.prepare("DELETE FROM asset_tags WHERE asset_id = ?").bind(1, asset_id).run();
    // Entries of a collection with the same number are spared by the item_type test. The remaining
    // entries are not renumbered here: deleting the middle one of positions 0, 1, 2 leaves 0 and
    // 2.
    db.prepare("DELETE FROM playlist_items WHERE item_type = 'asset' AND item_id = ?")
        .bind(1, asset_id)
        .run();
    // Collection memberships go with the row, through ON DELETE CASCADE.
    db.prepare("DELETE FROM assets WHERE id = ?").bind(1, asset_id).run();
  });
}

}  // namespace lumetto
