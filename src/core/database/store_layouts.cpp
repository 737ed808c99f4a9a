// Saved window layouts and learned application identities.

#include <unordered_set>

#include "core/database/store_internal.h"
#include "core/file_kinds.h"
#include "core/json_text.h"

namespace lumetto {

using namespace store_detail;

namespace {

constexpr const char* FIND_SNAPSHOT =
    "SELECT id, ref_type, ref_id, snapshot_name, snapshot_data, created_at, updated_at FROM window_snapshots "
    "WHERE ref_type = ? AND ref_id = ? AND snapshot_name IS ? ORDER BY id LIMIT 1";

// `IS` rather than `=`: an absent name is a name of its own and matches only rows whose name is NULL.
std::optional<WindowSnapshot> find_snapshot(sqlite::Connection& db, const std::string& ref_type,
                                            std::int64_t ref_id, const std::optional<std::string>& name) {
  auto q = db.prepare(FIND_SNAPSHOT);
  q.bind_all(ref_type, ref_id, name);
  if (!q.step()) return std::nullopt;
  return read_window_snapshot(q);
}

}  // namespace

WindowSnapshot Store::save_window_snapshot(const WindowSnapshotKey& key, const std::string& snapshot_data) {
  const std::string& ref_type = key.ref_type;
  const std::int64_t ref_id = key.ref_id;
  const std::optional<std::string>& snapshot_name = key.snapshot_name;
  return write([&](sqlite::Connection& db) {
    std::int64_t id = 0;
    if (const auto existing = find_snapshot(db, ref_type, ref_id, snapshot_name)) {
      id = existing->id;
      db.prepare("UPDATE window_snapshots SET snapshot_data = ?, updated_at = CURRENT_TIMESTAMP WHERE id = ?")
          .bind_all(snapshot_data, id)
          .run();
    } else {
      db.prepare(
            "INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, snapshot_data) VALUES (?, ?, ?, "
            "?)")
          .bind_all(ref_type, ref_id, snapshot_name, snapshot_data)
          .run();
      id = db.last_insert_rowid();
    }
    auto q = db.prepare(select_columns(SNAPSHOT_COLUMNS, "FROM window_snapshots WHERE id = ?"));
    q.bind(1, id);
    q.step();
    return read_window_snapshot(q);
  });
}

std::optional<WindowSnapshot> Store::get_window_snapshot(const std::string& ref_type, std::int64_t ref_id,
                                                         const std::optional<std::string>& snapshot_name) {
  return read([&](sqlite::Connection& db) { return find_snapshot(db, ref_type, ref_id, snapshot_name); });
}

void Store::delete_window_snapshot(const std::string& ref_type, std::int64_t ref_id,
                                   const std::optional<std::string>& snapshot_name) {
  write([&](sqlite::Connection& db) {
    if (const auto existing = find_snapshot(db, ref_type, ref_id, snapshot_name)) {
      db.prepare("DELETE FROM window_snapshots WHERE id = ?").bind(1, existing->id).run();
    }
  });
}

int Store::rename_app_in_snapshots(const std::string& old_app, const std::string& new_app,
                                   const std::string& extension) {
  const std::string wanted = to_lower(extension);
  return write([&](sqlite::Connection& db) {
    // Which assets and collections have a file of that extension, worked out once for all layouts.
    std::unordered_set<std::int64_t> assets;
    {
      auto q = db.prepare("SELECT id, path FROM assets");
      while (q.step()) {
        if (file_extension(q.text(1)) == wanted) assets.insert(q.int64(0));
      }
    }
    std::unordered_set<std::int64_t> collections;
    {
      auto q = db.prepare("SELECT collection_id, asset_id FROM collection_items");
      while (q.step()) {
        if (assets.count(q.int64(1)) != 0) collections.insert(q.int64(0));
      }
    }

    std::vector<std::pair<std::int64_t, std::string>> rewritten;
    {
      auto q = db.prepare("SELECT id, ref_type, ref_id, snapshot_data FROM window_snapshots ORDER BY id");
      while (q.step()) {
        const std::string ref_type = q.text(1);
        const std::int64_t ref_id = q.int64(2);
        const bool qualifies = (ref_type == ITEM_TYPE_ASSET && assets.count(ref_id) != 0) ||
                               (ref_type == ITEM_TYPE_COLLECTION && collections.count(ref_id) != 0);
        if (!qualifies) continue;
        // A layout that cannot be read is skipped; the others are still rewritten.
        nlohmann::ordered_json layout = nlohmann::ordered_json::parse(q.text(3), nullptr, false);
        if (layout.is_discarded() || !layout.is_array()) continue;
        bool changed = false;
        for (auto& entry : layout) {
          if (!entry.is_object()) continue;
          const auto app = entry.find("app");
          if (app != entry.end() && app->is_string() && app->get_ref<const std::string&>() == old_app) {
            *app = new_app;
            changed = true;
          }
        }
        if (changed) rewritten.emplace_back(q.int64(0), to_json_text(layout));
      }
    }
    auto update = db.prepare(
        "UPDATE window_snapshots SET snapshot_data = ?, updated_at = CURRENT_TIMESTAMP WHERE id = ?");
    for (const auto& [id, text] : rewritten) {
      update.bind_all(text, id);
      update.run();
      update.reset();
    }
    return static_cast<int>(rewritten.size());
  });
}

std::optional<nlohmann::ordered_json> Store::get_app_identity(const std::string& configured_app_key) {
  const std::optional<std::string> text = read([&](sqlite::Connection& db) -> std::optional<std::string> {
    auto q = db.prepare("SELECT identity_data FROM app_launch_identity WHERE configured_app_key = ?");
    q.bind(1, configured_app_key);
    if (!q.step()) return std::nullopt;
    return q.text(0);
  });
  if (!text) return std::nullopt;
  nlohmann::ordered_json identity;
  try {
    identity = nlohmann::ordered_json::parse(*text);
  } catch (const nlohmann::ordered_json::parse_error& e) {
    throw StoredJsonError(e.what());
  }
  if (!identity.is_object()) {
    throw StoredJsonError("The learned identity of '" + configured_app_key + "' is not a JSON object.");
  }
  return identity;
}

void Store::save_app_identity(const std::string& configured_app_key, const nlohmann::ordered_json& identity) {
  const std::string text = to_json_text(identity);
  write([&](sqlite::Connection& db) {
    db.prepare(
          "UPDATE app_launch_identity SET identity_data = ?, last_confirmed_at = CURRENT_TIMESTAMP "
          "WHERE configured_app_key = ?")
        .bind_all(text, configured_app_key)
        .run();
    if (db.changes() > 0) return;
    db.prepare("INSERT INTO app_launch_identity (configured_app_key, identity_data) VALUES (?, ?)")
        .bind_all(configured_app_key, text)
        .run();
  });
}

}  // namespace lumetto
