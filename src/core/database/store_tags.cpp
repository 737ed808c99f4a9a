// Tag definitions and the tagging of assets and collections. Tag assignments refer to a tag by its
// name; there is no foreign key to the definitions.

#include "core/database/store_internal.h"

namespace lumetto {

using namespace store_detail;

namespace {

std::optional<TagDefinition> load_tag(sqlite::Connection& db, const std::string& name) {
  auto q = db.prepare(select_columns(TAG_COLUMNS, "FROM tag_definitions WHERE name = ?"));
  q.bind(1, name);
  if (!q.step()) return std::nullopt;
  return read_tag_definition(q);
}

// Moves every assignment of `old_name` in one assignment table to `new_name`. A target that already
// carries the new name keeps that one assignment instead of getting a second.
void rename_assignments(sqlite::Connection& db, const std::string& table, const std::string& owner,
                        const std::string& old_name, const std::string& new_name) {
  db.prepare("DELETE FROM " + table + " WHERE tag_name = ? AND " + owner + " IN (SELECT " + owner + " FROM " +
             table + " WHERE tag_name = ?)")
      .bind_all(old_name, new_name)
      .run();
  db.prepare("UPDATE " + table + " SET tag_name = ? WHERE tag_name = ?").bind_all(new_name, old_name).run();
}

}  // namespace

std::vector<TagDefinition> Store::list_tag_definitions() {
  return read([&](sqlite::Connection& db) {
    std::vector<TagDefinition> tags;
    auto q = db.prepare(select_columns(TAG_COLUMNS, "FROM tag_definitions ORDER BY display_order, id"));
    while (q.step()) tags.push_back(read_tag_definition(q));
    return tags;
  });
}

std::optional<TagDefinition> Store::get_tag_definition(const std::string& name) {
  return read([&](sqlite::Connection& db) { return load_tag(db, name); });
}

TagDefinition Store::add_tag_definition(const std::string& name, const std::optional<std::string>& color,
                                        const std::optional<std::string>& icon,
                                        std::optional<int> display_order) {
  return write([&](sqlite::Connection& db) {
    int order = 1;
    if (display_order) {
      order = *display_order;
    } else {
      auto q = db.prepare("SELECT coalesce(max(display_order), 0) + 1 FROM tag_definitions");
      q.step();
      order = q.integer(0);
    }
    const std::string lower_name = to_lower(name);
    db.prepare(
          "INSERT INTO tag_definitions (name, color, icon, display_order, is_system) VALUES (?, ?, ?, ?, 0)")
        .bind_all(lower_name, color.value_or("#999999"), icon, order)
        .run();
    return *load_tag(db, lower_name);
  });
}

void Store::update_tag_definition(const std::string& name, const std::optional<std::string>& color,
                                  const std::optional<std::string>& icon, std::optional<int> display_order) {
  write([&](sqlite::Connection& db) {
    db.prepare(
          "UPDATE tag_definitions SET color = coalesce(?, color), icon = coalesce(?, icon), "
          "display_order = coalesce(?, display_order) WHERE name = ?")
        .bind_all(color, icon, display_order, name)
        .run();
  });
}

void Store::delete_tag_definition(const std::string& name) {
  write([&](sqlite::Connection& db) {
    const std::optional<TagDefinition> tag = load_tag(db, name);
    if (!tag || tag->is_system.value_or(0) != 0) return;
    // Collection assignments of the name stay, as tags without a definition.
    db.prepare("DELETE FROM asset_tags WHERE tag_name = ?").bind(1, name).run();
    db.prepare("DELETE FROM tag_definitions WHERE id = ?").bind(1, tag->id).run();
  });
}

void Store::rename_tag(const std::string& old_name, const std::string& new_name) {
  const std::string from = to_lower(old_name);
  const std::string to = to_lower(new_name);
  if (from == to) return;
  write([&](sqlite::Connection& db) {
    if (load_tag(db, to)) throw StoreError("Tag '" + to + "' already exists.");
    rename_assignments(db, "asset_tags", "asset_id", from, to);
    rename_assignments(db, "collection_tags", "collection_id", from, to);
    db.prepare("UPDATE tag_definitions SET name = ? WHERE name = ?").bind_all(to, from).run();
  });
}

void Store::add_asset_tag(std::int64_t asset_id, const std::string& name) {
  const std::string tag = to_lower(name);
  write([&](sqlite::Connection& db) {
    {
      auto q = db.prepare("SELECT 1 FROM asset_tags WHERE asset_id = ? AND tag_name = ?");
      q.bind_all(asset_id, tag);
      if (q.step()) return;
    }
    db.prepare("INSERT INTO asset_tags (asset_id, tag_name) VALUES (?, ?)").bind_all(asset_id, tag).run();
  });
}

void Store::remove_asset_tag(std::int64_t asset_id, const std::string& name) {
  const std::string tag = to_lower(name);
  write([&](sqlite::Connection& db) {
    db.prepare("DELETE FROM asset_tags WHERE asset_id = ? AND tag_name = ?").bind_all(asset_id, tag).run();
  });
}

std::vector<std::string> Store::get_asset_tags(std::int64_t asset_id) {
  return read([&](sqlite::Connection& db) {
    std::vector<std::string> names;
    auto q = db.prepare("SELECT tag_name FROM asset_tags WHERE asset_id = ? ORDER BY id");
    q.bind(1, asset_id);
    while (q.step()) names.push_back(q.text(0));
    return names;
  });
}

std::vector<Asset> Store::get_assets_by_tag(const std::string& name) {
  const std::string tag = to_lower(name);
  return read([&](sqlite::Connection& db) {
    std::vector<Asset> assets;
    auto q = db.prepare(select_columns(
        ASSET_COLUMNS,
        "FROM assets WHERE id IN (SELECT asset_id FROM asset_tags WHERE tag_name = ?) ORDER BY id"));
    q.bind(1, tag);
    while (q.step()) assets.push_back(read_asset(q));
    return assets;
  });
}

void Store::add_collection_tag(std::int64_t collection_id, const std::string& name) {
  write([&](sqlite::Connection& db) {
    {
      auto q = db.prepare("SELECT 1 FROM collection_tags WHERE collection_id = ? AND tag_name = ?");
      q.bind_all(collection_id, name);
      if (q.step()) return;
    }
    db.prepare("INSERT INTO collection_tags (collection_id, tag_name) VALUES (?, ?)")
        .bind_all(collection_id, name)
        .run();
  });
}

void Store::remove_collection_tag(std::int64_t collection_id, const std::string& name) {
  write([&](sqlite::Connection& db) {
    db.prepare("DELETE FROM collection_tags WHERE collection_id = ? AND tag_name = ?")
        .bind_all(collection_id, name)
        .run();
  });
}

std::vector<std::string> Store::get_collection_tags(std::int64_t collection_id) {
  return read([&](sqlite::Connection& db) {
    std::vector<std::string> names;
    auto q = db.prepare("SELECT tag_name FROM collection_tags WHERE collection_id = ? ORDER BY id");
    q.bind(1, collection_id);
    while (q.step()) names.push_back(q.text(0));
    return names;
  });
}

std::vector<Collection> Store::get_collections_by_tag(const std::string& name) {
  return read([&](sqlite::Connection& db) {
    std::vector<Collection> collections;
    auto q =
        db.prepare(select_columns(COLLECTION_COLUMNS,
                                  "FROM collections WHERE id IN (SELECT collection_id FROM collection_tags "
                                  "WHERE tag_name = ?) ORDER BY id"));
    q.bind(1, name);
    while (q.step()) collections.push_back(read_collection(q));
    return collections;
  });
}

}  // namespace lumetto
