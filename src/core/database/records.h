#pragma once

// The rows of the library database as plain values. Nullable columns are std::optional, so an absent
// value never looks like 0 or "". Records handed out by the Store are detached copies: changing one
// changes nothing in the file. Nothing here depends on Qt, so the window-management code can use
// these types on every platform.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetto {

// A stored time: UTC, whole seconds, no zone, as SQLite's CURRENT_TIMESTAMP writes it
// ("YYYY-MM-DD HH:MM:SS"). Ordering follows the stored text.
struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  // Reads "YYYY-MM-DD HH:MM:SS" (a "T" separator and trailing fractions are accepted, fractions are
  // dropped). Absent for anything else.
  static std::optional<DateTime> parse(std::string_view text);
  // "YYYY-MM-DD HH:MM:SS".
  std::string to_string() const;

  auto operator<=>(const DateTime&) const = default;
};

// One library entry: a local file or a web address.
struct Asset {
  std::int64_t id = 0;
  std::string name;
  std::string path;
  std::optional<std::string> kind;
  std::optional<std::string> notes;
  std::optional<DateTime> created_at;
  std::optional<int> practice_time;
  std::optional<int> default_bpm;
  std::optional<std::string> metronome_subdivision;
  std::optional<std::string> time_signature;
  std::optional<std::string> timer_mode;
};

// A named, ordered group of assets practised as one item.
struct Collection {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> notes;
  std::optional<DateTime> created_at;
  std::optional<int> practice_time;
  std::optional<int> default_bpm;
  std::optional<std::string> metronome_subdivision;
  std::optional<std::string> time_signature;
  std::optional<std::string> timer_mode;
};

// Membership of one asset in one collection.
struct CollectionItem {
  std::int64_t id = 0;
  std::int64_t collection_id = 0;
  std::int64_t asset_id = 0;
  int position = 0;
  // Filled by Store::get_collection_items; absent when the asset row is gone.
  std::optional<Asset> asset;
};

struct Playlist {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  std::optional<DateTime> created_at;
  bool archived = false;
  std::optional<DateTime> archived_at;
  std::optional<int> sort_order;
};

inline constexpr std::string_view ITEM_TYPE_ASSET = "asset";
inline constexpr std::string_view ITEM_TYPE_COLLECTION = "collection";

// One entry of a playlist, pointing at an asset or a collection, with its own practice settings.
struct PlaylistItem {
  std::int64_t id = 0;
  std::int64_t playlist_id = 0;
  std::string item_type{ITEM_TYPE_ASSET};
  std::int64_t item_id = 0;
  int position = 0;
  std::optional<std::string> notes;
  std::optional<int> practice_time;
  std::optional<int> bpm;
  std::optional<std::string> metronome_subdivision;
  std::optional<std::string> time_signature;
  // Never stored. Filled by Store::playlist_items and Store::get_playlist_item_by_id only, and left
  // empty when the target row no longer exists.
  std::optional<Asset> asset;
  std::optional<Collection> collection;
};

inline constexpr std::string_view SNAPSHOT_DEFAULT = "default";
inline constexpr std::string_view SNAPSHOT_COMPACT_TIMER = "compact_timer";

// A saved window layout ("default") or timer position record ("compact_timer") of an asset or
// collection. An absent snapshot_name is a name of its own.
struct WindowSnapshot {
  std::int64_t id = 0;
  std::string ref_type;
  std::int64_t ref_id = 0;
  std::optional<std::string> snapshot_name;
  std::string snapshot_data;
  std::optional<DateTime> created_at;
  std::optional<DateTime> updated_at;
};

// The learned run-time identity of a configured application.
struct AppLaunchIdentity {
  std::int64_t id = 0;
  std::string configured_app_key;
  std::string identity_data;
  std::optional<DateTime> created_at;
  std::optional<DateTime> last_confirmed_at;
};

struct TagDefinition {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> color;
  std::optional<std::string> icon;
  std::optional<int> display_order;
  std::optional<int> is_system;
  std::optional<DateTime> created_at;
};

struct AssetTag {
  std::int64_t id = 0;
  std::int64_t asset_id = 0;
  std::string tag_name;
  std::optional<DateTime> created_at;
};

struct CollectionTag {
  std::int64_t id = 0;
  std::int64_t collection_id = 0;
  std::string tag_name;
  std::optional<DateTime> created_at;
};

// Where an asset is used: names free of repeats, sorted by their lower-case form.
struct AssetUsage {
  std::vector<std::string> collections;  // every collection that contains the asset
  std::vector<std::string> playlists;    // active playlists that list the asset directly
};

}  // namespace lumetto
