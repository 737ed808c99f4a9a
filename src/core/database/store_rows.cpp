// Row readers, single-row loaders and the text rules shared by the Store's implementation files.

#include <QString>
#include <algorithm>
#include <filesystem>

#include "core/database/store_internal.h"
#include "core/file_kinds.h"

namespace lumetto::store_detail {

Asset read_asset(const sqlite::Statement& row, int first) {
  Asset a;
  a.id = row.int64(first);
  a.name = row.text(first + 1);
  a.path = row.text(first + 2);
  a.kind = row.opt_text(first + 3);
  a.notes = row.opt_text(first + 4);
  a.created_at = row.opt_datetime(first + 5);
  a.practice_time = row.opt_int(first + 6);
  a.default_bpm = row.opt_int(first + 7);
  a.metronome_subdivision = row.opt_text(first + 8);
  a.time_signature = row.opt_text(first + 9);
  a.timer_mode = row.opt_text(first + 10);
  return a;
}

Collection read_collection(const sqlite::Statement& row, int first) {
  Collection c;
  c.id = row.int64(first);
  c.name = row.text(first + 1);
  c.notes = row.opt_text(first + 2);
  c.created_at = row.opt_datetime(first + 3);
  c.practice_time = row.opt_int(first + 4);
  c.default_bpm = row.opt_int(first + 5);
  c.metronome_subdivision = row.opt_text(first + 6);
  c.time_signature = row.opt_text(first + 7);
  c.timer_mode = row.opt_text(first + 8);
  return c;
}

Playlist read_playlist(const sqlite::Statement& row) {
  Playlist p;
  p.id = row.int64(0);
  p.name = row.text(1);
  p.description = row.opt_text(2);
  p.created_at = row.opt_datetime(3);
  p.archived = row.int64(4) != 0;
  p.archived_at = row.opt_datetime(5);
  p.sort_order = row.opt_int(6);
  return p;
}

PlaylistItem read_playlist_item(const sqlite::Statement& row) {
  PlaylistItem i;
  i.id = row.int64(0);
  i.playlist_id = row.int64(1);
  i.item_type = row.text(2);
  i.item_id = row.int64(3);
  i.position = row.integer(4);
  i.notes = row.opt_text(5);
  i.practice_time = row.opt_int(6);
  i.bpm = row.opt_int(7);
  i.metronome_subdivision = row.opt_text(8);
  i.time_signature = row.opt_text(9);
  return i;
}

TagDefinition read_tag_definition(const sqlite::Statement& row) {
  TagDefinition t;
  t.id = row.int64(0);
  t.name = row.text(1);
  t.color = row.opt_text(2);
  t.icon = row.opt_text(3);
  t.display_order = row.opt_int(4);
  t.is_system = row.opt_int(5);
  t.created_at = row.opt_datetime(6);
  return t;
}

WindowSnapshot read_window_snapshot(const sqlite::Statement& row) {
  WindowSnapshot s;
  s.id = row.int64(0);
  s.ref_type = row.text(1);
  s.ref_id = row.int64(2);
  s.snapshot_name = row.opt_text(3);
  s.snapshot_data = row.text(4);
  s.created_at = row.opt_datetime(5);
  s.updated_at = row.opt_datetime(6);
  return s;
}

std::optional<Asset> load_asset(sqlite::Connection& db, std::int64_t asset_id) {
  auto q = db.prepare(select_columns(ASSET_COLUMNS, "FROM assets WHERE id = ?"));
  q.bind(1, asset_id);
  if (!q.step()) return std::nullopt;
  return read_asset(q);
}

std::optional<Collection> load_collection(sqlite::Connection& db, std::int64_t collection_id) {
  auto q = db.prepare(select_columns(COLLECTION_COLUMNS, "FROM collections WHERE id = ?"));
  q.bind(1, collection_id);
  if (!q.step()) return std::nullopt;
  return read_collection(q);
}

std::optional<Playlist> load_playlist(sqlite::Connection& db, std::int64_t playlist_id) {
  auto q = db.prepare(select_columns(PLAYLIST_COLUMNS, "FROM playlists WHERE id = ?"));
  q.bind(1, playlist_id);
  if (!q.step()) return std::nullopt;
  return read_playlist(q);
}

std::optional<PlaylistItem> load_playlist_item(sqlite::Connection& db, std::int64_t item_id) {
  auto q = db.prepare(select_columns(PLAYLIST_ITEM_COLUMNS, "FROM playlist_items WHERE id = ?"));
  q.bind(1, item_id);
  if (!q.step()) return std::nullopt;
  return read_playlist_item(q);
}

void attach_target(sqlite::Connection& db, PlaylistItem& item) {
  if (item.item_type == ITEM_TYPE_ASSET) {
    item.asset = load_asset(db, item.item_id);
  } else if (item.item_type == ITEM_TYPE_COLLECTION) {
    item.collection = load_collection(db, item.item_id);
  }
}

bool asset_exists(sqlite::Connection& db, std::int64_t asset_id) {
  auto q = db.prepare("SELECT 1 FROM assets WHERE id = ?");
  q.bind(1, asset_id);
  return q.step();
}

bool collection_exists(sqlite::Connection& db, std::int64_t collection_id) {
  auto q = db.prepare("SELECT 1 FROM collections WHERE id = ?");
  q.bind(1, collection_id);
  return q.step();
}

std::string to_lower(std::string_view text) {
  // Plain ASCII needs no Unicode tables; tag names almost always are.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

std::string unicode_trimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

std::vector<std::string> sorted_names(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& name : names) keyed.emplace_back(to_lower(name), std::move(name));
  // UTF-8 byte order is code-point order, so comparing the bytes sorts like comparing characters.
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> out;
  out.reserve(keyed.size());
  for (auto& [key, name] : keyed) out.push_back(std::move(name));
  return out;
}

std::string normalize_asset_path(std::string_view path) {
  if (is_web_address(path)) return std::string(path);
#ifdef _WIN32
  namespace fs = std::filesystem;
  std::u8string u8(reinterpret_cast<const char8_t*>(path.data()), path.size());
  fs::path p = fs::absolute(fs::path(u8)).lexically_normal();
  p.make_preferred();
  std::u8string out = p.u8string();
  while (out.size() > 3 && (out.back() == u8'\\' || out.back() == u8'/')) out.pop_back();
  return std::string(out.begin(), out.end());
#else
  std::string absolute;
  if (!path.empty() && path.front() == '/') {
    absolute = std::string(path);
  } else {
    absolute = std::filesystem::current_path().string() + "/" + std::string(path);
  }
  // Lexical clean-up only: symbolic links are kept as the user chose them.
  std::vector<std::string_view> parts;
  std::string_view rest(absolute);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const auto& part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
#endif
}

std::string asset_name_from_path(std::string_view path) {
#ifdef _WIN32
  const std::size_t sep = path.find_last_of("/\\");
#else
  const std::size_t sep = path.rfind('/');
#endif
  const std::string_view component = sep == std::string_view::npos ? path : path.substr(sep + 1);
  const std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size()) return std::string(component);
  return std::string(component.substr(0, dot));
}

}  // namespace lumetto::store_detail
