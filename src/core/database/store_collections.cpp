// Collections, their members, and where assets and collections are used.

#include <unordered_set>

#include "core/database/store_internal.h"
#include "core/shared_tables.h"

namespace lumetto {

using namespace store_detail;

namespace {

std::vector<std::string> names_of(sqlite::Statement&& q) {
  std::vector<std::string> names;
  while (q.step()) names.push_back(q.text(0));
  return sorted_names(std::move(names));
}

}  // namespace

Collection Store::create_collection(const std::string& name, const std::vector<std::int64_t>& asset_ids) {
  return write([&](sqlite::Connection& db) {
    db.prepare(
          "INSERT INTO collections (name, notes, practice_time, default_bpm, metronome_subdivision, "
          "time_signature, timer_mode) VALUES (?, NULL, ?, ?, ?, ?, ?)")
        .bind_all(name, DEFAULT_PRACTICE_MINUTES, DEFAULT_BPM, DEFAULT_SUBDIVISION, DEFAULT_TIME_SIGNATURE,
                  TIMER_MODE_COUNTDOWN)
        .run();
    const std::int64_t collection_id = db.last_insert_rowid();
    std::unordered_set<std::int64_t> seen;
    auto insert =
        db.prepare("INSERT INTO collection_items (collection_id, asset_id, position) VALUES (?, ?, ?)");
    int position = 0;
    for (const std::int64_t asset_id : asset_ids) {
      if (!seen.insert(asset_id).second) continue;
      insert.bind_all(collection_id, asset_id, position++);
      insert.run();
      insert.reset();
    }
    return *load_collection(db, collection_id);
  });
}

std::vector<Collection> Store::list_collections() {
  return read([&](sqlite::Connection& db) {
    std::vector<Collection> collections;
    auto q =
        db.prepare(select_columns(COLLECTION_COLUMNS, "FROM collections ORDER BY created_at DESC, id DESC"));
    while (q.step()) collections.push_back(read_collection(q));
    return collections;
  });
}

std::optional<Collection> Store::get_collection(std::int64_t collection_id) {
  return read([&](sqlite::Connection& db) { return load_collection(db, collection_id); });
}

std::optional<Collection> Store::get_collection_by_name(const std::string& name) {
  return read([&](sqlite::Connection& db) -> std::optional<Collection> {
    auto q = db.prepare(select_columns(COLLECTION_COLUMNS, "FROM collections WHERE name = ?"));
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return read_collection(q);
  });
}

std::vector<CollectionItem> Store::get_collection_items(std::int64_t collection_id) {
  return read([&](sqlite::Connection& db) {
    std::vector<CollectionItem> items;
    auto q = db.prepare(
        "SELECT ci.id, ci.collection_id, ci.asset_id, ci.position, a.id, a.name, a.path, a.kind, a.notes, "
        "a.created_at, a.practice_time, a.default_bpm, a.metronome_subdivision, a.time_signature, "
        "a.timer_mode "
        "FROM collection_items ci LEFT JOIN assets a ON a.id = ci.asset_id "
        "WHERE ci.collection_id = ? ORDER BY ci.position, ci.id");
    q.bind(1, collection_id);
    while (q.step()) {
      CollectionItem item;
      item.id = q.int64(0);
      item.collection_id = q.int64(1);
      item.asset_id = q.int64(2);
      item.position = q.integer(3);
      if (!q.is_null(4)) item.asset = read_asset(q, 4);
      items.push_back(std::move(item));
    }
    return items;
  });
}

std::vector<std::pair<std::int64_t, std::int64_t>> Store::list_collection_members() {
  return read([&](sqlite::Connection& db) {
    std::vector<std::pair<std::int64_t, std::int64_t>> members;
    auto q = db.prepare("SELECT collection_id, asset_id FROM collection_items");
    while (q.step()) members.emplace_back(q.int64(0), q.int64(1));
    return members;
  });
}

void Store::add_assets_to_collection(std::int64_t collection_id, const std::vector<std::int64_t>& asset_ids) {
  write([&](sqlite::Connection& db) {
    std::unordered_set<std::int64_t> members;
    int highest = -1;
    {
      auto q = db.prepare("SELECT asset_id, position FROM collection_items WHERE collection_id = ?");
      q.bind(1, collection_id);
      while (q.step()) {
        members.insert(q.int64(0));
        highest = std::max(highest, q.integer(1));
      }
    }
    auto insert =
        db.prepare("INSERT INTO collection_items (collection_id, asset_id, position) VALUES (?, ?, ?)");
    for (const std::int64_t asset_id : asset_ids) {
      if (!members.insert(asset_id).second) continue;
      insert.bind_all(collection_id, asset_id, ++highest);
      insert.run();
      insert.reset();
    }
  });
}

void Store::remove_assets_from_collection(std::int64_t collection_id,
                                          const std::vector<std::int64_t>& asset_ids) {
  write([&](sqlite::Connection& db) {
    auto q = db.prepare("DELETE FROM collection_items WHERE collection_id = ? AND asset_id = ?");
    for (const std::int64_t asset_id : asset_ids) {
      q.bind_all(collection_id, asset_id);
      q.run();
      q.reset();
    }
  });
}

void Store::delete_collection(std::int64_t collection_id) {
  write([&](sqlite::Connection& db) {
    if (!collection_exists(db, collection_id)) return;
    db.prepare("DELETE FROM collection_tags WHERE collection_id = ?").bind(1, collection_id).run();
    db.prepare("DELETE FROM playlist_items WHERE item_type = 'collection' AND item_id = ?")
        .bind(1, collection_id)
        .run();
    // Memberships go with the row, through ON DELETE CASCADE; the member assets stay.
    db.prepare("DELETE FROM collections WHERE id = ?").bind(1, collection_id).run();
  });
}

void Store::update_collection_practice_time(std::int64_t collection_id, int minutes) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE collections SET practice_time = ? WHERE id = ?")
        .bind_all(minutes, collection_id)
        .run();
  });
}

void Store::update_collection_metronome(std::int64_t collection_id, int bpm, const std::string& subdivision) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE collections SET default_bpm = ?, metronome_subdivision = ? WHERE id = ?")
        .bind_all(bpm, subdivision, collection_id)
        .run();
    // Entries follow even when the collection row is gone, so no entry keeps a stale tempo.
    db.prepare(
          "UPDATE playlist_items SET bpm = ?, metronome_subdivision = ? "
          "WHERE item_type = 'collection' AND item_id = ?")
        .bind_all(bpm, subdivision, collection_id)
        .run();
  });
}

void Store::update_collection_time_signature(std::int64_t collection_id, const std::string& time_signature) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE collections SET time_signature = ? WHERE id = ?")
        .bind_all(time_signature, collection_id)
        .run();
    db.prepare("UPDATE playlist_items SET time_signature = ? WHERE item_type = 'collection' AND item_id = ?")
        .bind_all(time_signature, collection_id)
        .run();
  });
}

void Store::update_collection_timer_mode(std::int64_t collection_id, const std::string& timer_mode) {
  try {
    write([&](sqlite::Connection& db) {
      db.prepare("UPDATE collections SET timer_mode = ? WHERE id = ?")
          .bind_all(timer_mode, collection_id)
          .run();
    });
  } catch (...) {
    close_connections();
    throw;
  }
  close_connections();
}

void Store::update_collection_notes(std::int64_t collection_id, const std::optional<std::string>& notes) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE collections SET notes = ? WHERE id = ?").bind_all(notes, collection_id).run();
  });
}

AssetUsage Store::get_asset_usage(std::int64_t asset_id) {
  return read([&](sqlite::Connection& db) {
    AssetUsage usage;
    usage.collections = names_of(std::move(
        db.prepare("SELECT c.name FROM collections c JOIN collection_items ci ON ci.collection_id = c.id "
                   "WHERE ci.asset_id = ?")
            .bind(1, asset_id)));
    usage.playlists = names_of(
        std::move(db.prepare("SELECT p.name FROM playlists p JOIN playlist_items pi ON pi.playlist_id = p.id "
                             "WHERE pi.item_type = 'asset' AND pi.item_id = ? AND p.archived = 0")
                      .bind(1, asset_id)));
    return usage;
  });
}

std::vector<std::string> Store::get_asset_playlists_via_collections(std::int64_t asset_id) {
  return read([&](sqlite::Connection& db) {
    return names_of(std::move(
        db.prepare("SELECT p.name FROM playlists p "
                   "JOIN playlist_items pi ON pi.playlist_id = p.id AND pi.item_type = 'collection' "
                   "JOIN collection_items ci ON ci.collection_id = pi.item_id "
                   "WHERE ci.asset_id = ? AND p.archived = 0")
            .bind(1, asset_id)));
  });
}

std::vector<std::string> Store::get_collection_playlists(std::int64_t collection_id) {
  return read([&](sqlite::Connection& db) {
    return names_of(
        std::move(db.prepare("SELECT p.name FROM playlists p JOIN playlist_items pi ON pi.playlist_id = p.id "
                             "WHERE pi.item_type = 'collection' AND pi.item_id = ? AND p.archived = 0")
                      .bind(1, collection_id)));
  });
}

}  // namespace lumetto
