// Playlists and their entries.

#include <algorithm>

#include "core/database/store_internal.h"
#include "core/shared_tables.h"

namespace lumetto {

using namespace store_detail;

namespace {

// Entries with their target attached in one pass: the asset's columns start at 10, the
// collection's at 21.
constexpr const char* ENTRY_WITH_TARGET =
    "SELECT pi.id, pi.playlist_id, pi.item_type, pi.item_id, pi.position, pi.notes, pi.practice_time, "
    "pi.bpm, "
    "pi.metronome_subdivision, pi.time_signature, "
    "a.id, a.name, a.path, a.kind, a.notes, a.created_at, a.practice_time, a.default_bpm, "
    "a.metronome_subdivision, a.time_signature, a.timer_mode, "
    "c.id, c.name, c.notes, c.created_at, c.practice_time, c.default_bpm, c.metronome_subdivision, "
    "c.time_signature, c.timer_mode "
    "FROM playlist_items pi "
    "LEFT JOIN assets a ON pi.item_type = 'asset' AND a.id = pi.item_id "
    "LEFT JOIN collections c ON pi.item_type = 'collection' AND c.id = pi.item_id ";

PlaylistItem read_entry_with_target(const sqlite::Statement& q) {
  PlaylistItem item = read_playlist_item(q);
  if (!q.is_null(10)) item.asset = read_asset(q, 10);
  if (!q.is_null(21)) item.collection = read_collection(q, 21);
  return item;
}

// Writes positions 0, 1, 2, ... in the order given, touching only rows whose position changes.
void renumber(sqlite::Connection& db, const std::vector<std::pair<std::int64_t, int>>& entries) {
  auto q = db.prepare("UPDATE playlist_items SET position = ? WHERE id = ?");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].second == static_cast<int>(i)) continue;
    q.bind_all(static_cast<int>(i), entries[i].first);
    q.run();
    q.reset();
  }
}

}  // namespace

Playlist Store::create_playlist(const std::string& name, const std::string& description) {
  return write([&](sqlite::Connection& db) {
    db.prepare(
          "INSERT INTO playlists (name, description, archived, archived_at, sort_order) "
          "VALUES (?, ?, 0, NULL, NULL)")
        .bind_all(name, description)
        .run();
    return *load_playlist(db, db.last_insert_rowid());
  });
}

bool Store::rename_playlist(std::int64_t playlist_id, const std::optional<std::string>& new_name) {
  const std::string name = unicode_trimmed(new_name.value_or(std::string()));
  if (name.empty()) return false;
  return write([&](sqlite::Connection& db) {
    if (!load_playlist(db, playlist_id)) return false;
    {
      // SQLite's lower() folds ASCII letters only; that is the rule for "the same name" here.
      auto clash = db.prepare("SELECT 1 FROM playlists WHERE lower(name) = lower(?) AND id <> ?");
      clash.bind_all(name, playlist_id);
      if (clash.step()) return false;
    }
    db.prepare("UPDATE playlists SET name = ? WHERE id = ?").bind_all(name, playlist_id).run();
    return true;
  });
}

void Store::delete_playlist(std::int64_t playlist_id) {
  write([&](sqlite::Connection& db) {
    // The entries' foreign key has no ON DELETE action, so they go first.
    db.prepare("DELETE FROM playlist_items WHERE playlist_id = ?").bind(1, playlist_id).run();
    db.prepare("DELETE FROM playlists WHERE id = ?").bind(1, playlist_id).run();
  });
}

std::vector<Playlist> Store::list_playlists() {
  return read([&](sqlite::Connection& db) {
    std::vector<Playlist> playlists;
    auto q = db.prepare(select_columns(PLAYLIST_COLUMNS,
                                       "FROM playlists WHERE archived = 0 "
                                       "ORDER BY sort_order NULLS LAST, created_at DESC, id DESC"));
    while (q.step()) playlists.push_back(read_playlist(q));
    return playlists;
  });
}

void Store::reorder_playlists(const std::vector<std::int64_t>& playlist_ids) {
  write([&](sqlite::Connection& db) {
    auto q = db.prepare("UPDATE playlists SET sort_order = ? WHERE id = ?");
    for (std::size_t i = 0; i < playlist_ids.size(); ++i) {
      q.bind_all(static_cast<int>(i), playlist_ids[i]);
      q.run();
      q.reset();
    }
  });
}

std::vector<Playlist> Store::list_archived_playlists() {
  return read([&](sqlite::Connection& db) {
    std::vector<Playlist> playlists;
    auto q = db.prepare(select_columns(
        PLAYLIST_COLUMNS, "FROM playlists WHERE archived <> 0 ORDER BY archived_at DESC, id DESC"));
    while (q.step()) playlists.push_back(read_playlist(q));
    return playlists;
  });
}

void Store::archive_playlist(std::int64_t playlist_id) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE playlists SET archived = 1, archived_at = CURRENT_TIMESTAMP WHERE id = ?")
        .bind(1, playlist_id)
        .run();
  });
}

void Store::restore_playlist(std::int64_t playlist_id) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE playlists SET archived = 0, archived_at = NULL WHERE id = ?")
        .bind(1, playlist_id)
        .run();
  });
}

std::optional<Playlist> Store::get_playlist(std::int64_t playlist_id) {
  return read([&](sqlite::Connection& db) { return load_playlist(db, playlist_id); });
}

void Store::add_to_playlist(std::int64_t playlist_id, const std::vector<std::int64_t>& item_ids,
                            const std::string& item_type) {
  write([&](sqlite::Connection& db) {
    if (!load_playlist(db, playlist_id)) throw StoreError("Playlist not found.");
    if (item_type != ITEM_TYPE_ASSET && item_type != ITEM_TYPE_COLLECTION) return;
    int position = 0;
    {
      auto q = db.prepare("SELECT coalesce(max(position), -1) + 1 FROM playlist_items WHERE playlist_id = ?");
      q.bind(1, playlist_id);
      q.step();
      position = q.integer(0);
    }
    auto target =
        db.prepare(item_type == ITEM_TYPE_ASSET
                       ? "SELECT practice_time, default_bpm, metronome_subdivision FROM assets WHERE id = ?"
                       : "SELECT practice_time, default_bpm, metronome_subdivision FROM collections "
                         "WHERE id = ?");
    auto insert = db.prepare(
        "INSERT INTO playlist_items (playlist_id, item_type, item_id, position, notes, practice_time, bpm, "
        "metronome_subdivision, time_signature) VALUES (?, ?, ?, ?, NULL, ?, ?, ?, NULL)");
    for (const std::int64_t item_id : item_ids) {
      // Only a target that exists gets an entry: an entry for nothing would only show as a blank row,
      // and an id from elsewhere (another library's drag, a stale view) may name nothing here.
      int minutes = DEFAULT_PRACTICE_MINUTES;
      int bpm = DEFAULT_BPM;
      std::string subdivision(DEFAULT_SUBDIVISION);
      target.bind(1, item_id);
      if (!target.step()) {
        target.reset();
        continue;
      }
      if (const auto m = target.opt_int(0)) minutes = *m;
      if (const auto b = target.opt_int(1)) bpm = *b;
      if (auto s = target.opt_text(2); s && !s->empty()) subdivision = std::move(*s);
      target.reset();
      insert.bind_all(playlist_id, item_type, item_id, position++, minutes, bpm, subdivision);
      insert.run();
      insert.reset();
    }
  });
}

std::vector<PlaylistItem> Store::playlist_items(std::int64_t playlist_id) {
  return read([&](sqlite::Connection& db) {
    std::vector<PlaylistItem> items;
    if (!load_playlist(db, playlist_id)) return items;
    auto q =
        db.prepare(std::string(ENTRY_WITH_TARGET) + "WHERE pi.playlist_id = ? ORDER BY pi.position, pi.id");
    q.bind(1, playlist_id);
    while (q.step()) {
      PlaylistItem item = read_entry_with_target(q);
      // Handed out only, never written back: an entry without minutes practises its target's.
      if (!item.practice_time) {
        if (item.asset) {
          item.practice_time = item.asset->practice_time.value_or(DEFAULT_PRACTICE_MINUTES);
        } else if (item.collection) {
          item.practice_time = item.collection->practice_time.value_or(DEFAULT_PRACTICE_MINUTES);
        }
      }
      items.push_back(std::move(item));
    }
    return items;
  });
}

void Store::delete_playlist_items(const std::vector<std::int64_t>& item_ids) {
  if (item_ids.empty()) return;
  // Deletion and renumbering share one transaction, so a crash between them cannot leave the
  // positions half-renumbered.
  write([&](sqlite::Connection& db) {
    auto q = db.prepare("DELETE FROM playlist_items WHERE id = ?");
    for (const std::int64_t item_id : item_ids) {
      q.bind(1, item_id);
      q.run();
      q.reset();
    }
    db.prepare(
          "UPDATE playlist_items SET position = ranked.new_position FROM ("
          "SELECT id, row_number() OVER (PARTITION BY playlist_id ORDER BY position, id) - 1 AS new_position "
          "FROM playlist_items) AS ranked "
          "WHERE playlist_items.id = ranked.id AND playlist_items.position <> ranked.new_position")
        .run();
  });
}

std::optional<PlaylistItem> Store::get_playlist_item_by_id(std::int64_t item_id) {
  return read([&](sqlite::Connection& db) -> std::optional<PlaylistItem> {
    auto q = db.prepare(std::string(ENTRY_WITH_TARGET) + "WHERE pi.id = ?");
    q.bind(1, item_id);
    if (!q.step()) return std::nullopt;
    return read_entry_with_target(q);
  });
}

std::optional<PlaylistItem> Store::get_playlist_item(std::int64_t item_id) {
  return read([&](sqlite::Connection& db) { return load_playlist_item(db, item_id); });
}

void Store::reorder_playlist_item(std::int64_t item_id, int new_position) {
  write([&](sqlite::Connection& db) {
    const std::optional<PlaylistItem> moving = load_playlist_item(db, item_id);
    if (!moving) return;
    std::vector<std::pair<std::int64_t, int>> order;  // (id, stored position)
    {
      auto q =
          db.prepare("SELECT id, position FROM playlist_items WHERE playlist_id = ? ORDER BY position, id");
      q.bind(1, moving->playlist_id);
      while (q.step()) {
        if (q.int64(0) != item_id) order.emplace_back(q.int64(0), q.integer(1));
      }
    }
    const int target = std::clamp(new_position, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + target, {item_id, moving->position});
    renumber(db, order);
  });
}

bool Store::reassign_playlist_item_asset(std::int64_t item_id, std::int64_t asset_id) {
  return write([&](sqlite::Connection& db) {
    const std::optional<PlaylistItem> item = load_playlist_item(db, item_id);
    if (!item || item->item_type != ITEM_TYPE_ASSET || !asset_exists(db, asset_id)) return false;
    db.prepare("UPDATE playlist_items SET item_id = ? WHERE id = ?").bind_all(asset_id, item_id).run();
    return true;
  });
}

void Store::update_playlist_item_time(std::int64_t item_id, int minutes) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE playlist_items SET practice_time = ? WHERE id = ?").bind_all(minutes, item_id).run();
  });
}

void Store::update_playlist_item_notes(std::int64_t item_id, const std::optional<std::string>& notes) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE playlist_items SET notes = ? WHERE id = ?").bind_all(notes, item_id).run();
  });
}

void Store::update_metronome_everywhere(std::int64_t asset_id, int bpm, const std::string& subdivision) {
  write([&](sqlite::Connection& db) {
    db.prepare("UPDATE assets SET default_bpm = ?, metronome_subdivision = ? WHERE id = ?")
        .bind_all(bpm, subdivision, asset_id)
        .run();
    db.prepare(
          "UPDATE playlist_items SET bpm = ?, metronome_subdivision = ? WHERE item_type = 'asset' AND "
          "item_id = ?")
        .bind_all(bpm, subdivision, asset_id)
        .run();
  });
}

}  // namespace lumetto
