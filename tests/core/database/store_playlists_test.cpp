// Playlists and their entries, and the practice settings an entry is practised with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/database/practice_settings.h"
#include "core/database/store.h"
#include "store_fixture.h"

namespace lumetto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class PlaylistTest : public StoreTest {
 protected:
  std::vector<std::string> active_names() {
    std::vector<std::string> out;
    for (const auto& p : store().list_playlists()) out.push_back(p.name);
    return out;
  }
  // Creation times a second apart are not worth waiting for: set them directly.
  void set_created(const Playlist& p, const std::string& when) {
    sqlite::Connection(db_path().string())
        .prepare("UPDATE playlists SET created_at = ? WHERE id = ?")
        .bind_all(when, p.id)
        .run();
  }
  // (item_id, position) of the playlist's entries in order.
  std::vector<std::pair<std::int64_t, int>> entries(const Playlist& p) {
    std::vector<std::pair<std::int64_t, int>> out;
    for (const auto& item : store().playlist_items(p.id)) out.emplace_back(item.item_id, item.position);
    return out;
  }
  // Files with the ids 1 to n in a new library, for entries that only need targets that exist.
  void add_files_up_to(int n) {
    std::vector<std::string> paths;
    for (int i = 1; i <= n; ++i) paths.push_back((dir() / ("piece" + std::to_string(i) + ".pdf")).string());
    store().add_assets(paths);
  }
  std::vector<std::int64_t> entry_ids(const Playlist& p) {
    std::vector<std::int64_t> out;
    for (const auto& item : store().playlist_items(p.id)) out.push_back(item.id);
    return out;
  }
};

using P = std::pair<std::int64_t, int>;

TEST_F(PlaylistTest, ManualOrderFirstThenNeverReorderedNewestFirst) {
  const Playlist a = store().create_playlist("A");
  const Playlist b = store().create_playlist("B", "second");
  const Playlist c = store().create_playlist("C");
  set_created(a, "2024-01-01 00:00:01");
  set_created(b, "2024-01-01 00:00:02");
  set_created(c, "2024-01-01 00:00:03");
  EXPECT_EQ(b.description, "second");
  EXPECT_EQ(a.description, "");
  EXPECT_FALSE(a.archived);
  EXPECT_FALSE(a.sort_order.has_value());
  EXPECT_THAT(active_names(), ElementsAre("C", "B", "A"));

  store().reorder_playlists({c.id, a.id, b.id, 4242});
  EXPECT_THAT(active_names(), ElementsAre("C", "A", "B"));
  const Playlist d = store().create_playlist("D");
  const Playlist e = store().create_playlist("E");
  set_created(d, "2025-01-01 00:00:00");
  set_created(e, "2025-01-02 00:00:00");
  EXPECT_THAT(active_names(), ElementsAre("C", "A", "B", "E", "D"));

  // Archived playlists leave the list and come back to their place.
  store().archive_playlist(a.id);
  EXPECT_THAT(active_names(), ElementsAre("C", "B", "E", "D"));
  const auto archived = store().list_archived_playlists();
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_TRUE(archived[0].archived);
  EXPECT_TRUE(archived[0].archived_at.has_value());
  store().restore_playlist(a.id);
  EXPECT_THAT(active_names(), ElementsAre("C", "A", "B", "E", "D"));
  EXPECT_FALSE(store().get_playlist(a.id)->archived_at.has_value());
  EXPECT_THAT(store().list_archived_playlists(), IsEmpty());
}

TEST_F(PlaylistTest, ArchivedListIsMostRecentlyArchivedFirst) {
  const Playlist a = store().create_playlist("A");
  const Playlist b = store().create_playlist("B");
  store().archive_playlist(b.id);
  store().archive_playlist(a.id);
  sqlite::Connection(db_path().string())
      .exec(
          "UPDATE playlists SET archived_at = CASE name WHEN 'A' THEN '2024-01-01 00:00:00' "
          "ELSE '2024-06-01 00:00:00' END");
  const auto archived = store().list_archived_playlists();
  ASSERT_EQ(archived.size(), 2u);
  EXPECT_EQ(archived[0].name, "B");
}

TEST_F(PlaylistTest, CreatingATakenNameFailsWithSqlitesMessage) {
  store().create_playlist("Warmups");
  try {
    store().create_playlist("Warmups");
    ADD_FAILURE() << "no error";
  } catch (const DatabaseConstraintError& e) {
    EXPECT_STREQ(e.what(), "UNIQUE constraint failed: playlists.name");
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM playlists"), "1");
}

TEST_F(PlaylistTest, Rename) {
  struct Case {
    const char* name;
    std::optional<std::string> other;  // another playlist's name
    bool other_archived;
    std::optional<std::string> new_name;
    bool result;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"other differs in case", "WARMUPS", false, "  warmups ", false, "Warmups"},
      {"only itself has the name", std::nullopt, false, "  warmups ", true, "warmups"},
      {"exact duplicate", "Scales", false, "Scales", false, "Warmups"},
      {"archived duplicate", "Etudes", true, "etudes", false, "Warmups"},
      {"blank", std::nullopt, false, " \t ", false, "Warmups"},
      {"absent", std::nullopt, false, std::nullopt, false, "Warmups"},
      {"non-ASCII letters are not folded", "ÉTUDES", false, "études", true, "études"},
      {"new name", "Scales", false, "Arpeggios", true, "Arpeggios"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sqlite::Connection(db_path().string()).exec("DELETE FROM playlists");
    const Playlist p = store().create_playlist("Warmups");
    if (c.other) {
      const Playlist other = store().create_playlist(*c.other);
      if (c.other_archived) store().archive_playlist(other.id);
    }
    EXPECT_EQ(store().rename_playlist(p.id, c.new_name), c.result);
    EXPECT_EQ(store().get_playlist(p.id)->name, c.stored);
  }
  EXPECT_FALSE(store().rename_playlist(4242, "Anything"));
}

TEST_F(PlaylistTest, EntriesCopyTheirTargetsSettingsWhenAdded) {
  const Asset a = add_file("a.pdf");
  store().update_practice_time(a.id, 12);
  store().update_metronome_everywhere(a.id, 84, "eighth");
  store().update_asset_time_signature(a.id, "3/4");
  const Asset bare = add_file("bare.pdf");
  sqlite::Connection(db_path().string())
      .prepare(
          "UPDATE assets SET practice_time = NULL, default_bpm = NULL, metronome_subdivision = '' WHERE id = "
          "?")
      .bind(1, bare.id)
      .run();
  const Collection c = store().create_collection("Set", {a.id});
  store().update_collection_metronome(c.id, 72, "triplet");
  const Playlist p = store().create_playlist("P");

  store().add_to_playlist(p.id, {a.id, a.id, bare.id, 4242});
  store().add_to_playlist(p.id, {c.id}, "collection");
  store().add_to_playlist(p.id, {a.id}, "neither");
  // Ids that name nothing here (4242 above, and these) get no entry.
  store().add_to_playlist(p.id, {4242, a.id + 1000}, "collection");
  store().add_to_playlist(p.id, {c.id + 1000});

  const auto rows = query(
      "SELECT item_type, item_id, position, practice_time, bpm, metronome_subdivision, time_signature, notes "
      "FROM playlist_items ORDER BY position");
  const auto id = [](std::int64_t v) { return std::to_string(v); };
  EXPECT_THAT(rows,
              ElementsAre(ElementsAre("asset", id(a.id), "0", "12", "84", "eighth", "NULL", "NULL"),
                          ElementsAre("asset", id(a.id), "1", "12", "84", "eighth", "NULL", "NULL"),
                          ElementsAre("asset", id(bare.id), "2", "10", "60", "quarter", "NULL", "NULL"),
                          ElementsAre("collection", id(c.id), "3", "10", "72", "triplet", "NULL", "NULL")));

  // Changing a target's minutes later leaves existing entries alone.
  store().update_practice_time(a.id, 40);
  EXPECT_EQ(store().playlist_items(p.id)[0].practice_time, 12);
}

TEST_F(PlaylistTest, AppendingToAMissingPlaylistFailsAndWritesNothing) {
  const Asset a = add_file("a.pdf");
  EXPECT_THROW(store().add_to_playlist(4242, {a.id}), StoreError);
  EXPECT_THROW(store().add_to_playlist(4242, {}), StoreError);
  EXPECT_EQ(scalar("SELECT count(*) FROM playlist_items"), "0");
}

TEST_F(PlaylistTest, ReadingEntriesAttachesTargetsAndFillsMissingMinutes) {
  const Asset a = add_file("a.pdf");
  const Asset gone = add_file("gone.pdf");
  const Collection c = store().create_collection("Set", {a.id});
  const Playlist p = store().create_playlist("P");
  store().add_to_playlist(p.id, {a.id, gone.id});
  store().add_to_playlist(p.id, {c.id}, "collection");
  store().update_practice_time(a.id, 17);
  store().update_collection_practice_time(c.id, 23);
  // Entries written by other tools may lack minutes.
  sqlite::Connection(db_path().string()).exec("UPDATE playlist_items SET practice_time = NULL");
  sqlite::Connection(db_path().string())
      .prepare("DELETE FROM assets WHERE id = ?")
      .bind(1, gone.id)
      .run();  // an entry left pointing at nothing

  const auto items = store().playlist_items(p.id);
  ASSERT_EQ(items.size(), 3u);
  ASSERT_TRUE(items[0].asset.has_value());
  EXPECT_EQ(items[0].asset->name, "a");
  EXPECT_FALSE(items[0].collection.has_value());
  EXPECT_EQ(items[0].practice_time, 17);
  EXPECT_FALSE(items[1].asset.has_value());
  EXPECT_FALSE(items[1].practice_time.has_value());
  ASSERT_TRUE(items[2].collection.has_value());
  EXPECT_EQ(items[2].collection->name, "Set");
  EXPECT_EQ(items[2].practice_time, 23);
  EXPECT_EQ(scalar("SELECT count(*) FROM playlist_items WHERE practice_time IS NOT NULL"), "0");

  // The single-entry readers: with the target but without filled minutes, or bare.
  const auto with_target = store().get_playlist_item_by_id(items[0].id);
  ASSERT_TRUE(with_target.has_value());
  EXPECT_TRUE(with_target->asset.has_value());
  EXPECT_FALSE(with_target->practice_time.has_value());
  const auto bare = store().get_playlist_item(items[2].id);
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->collection.has_value());
  EXPECT_EQ(bare->item_type, "collection");
  EXPECT_FALSE(store().get_playlist_item(4242).has_value());
  EXPECT_FALSE(store().get_playlist_item_by_id(4242).has_value());
  EXPECT_THAT(store().playlist_items(4242), IsEmpty());
}

TEST_F(PlaylistTest, DeletingEntriesRenumbersEveryPlaylist) {
  add_files_up_to(9);
  const Playlist p = store().create_playlist("P");
  const Playlist q = store().create_playlist("Q");
  store().add_to_playlist(p.id, {1, 2, 3});
  store().add_to_playlist(q.id, {7, 8, 9});
  // Q has a gap left by an earlier deletion of its target.
  sqlite::Connection(db_path().string()).exec("DELETE FROM playlist_items WHERE item_id = 8");
  const auto p_ids = entry_ids(p);
  store().delete_playlist_items({p_ids[1], 4242});
  EXPECT_THAT(entries(p), ElementsAre(P{1, 0}, P{3, 1}));
  EXPECT_THAT(entries(q), ElementsAre(P{7, 0}, P{9, 1}));
  store().delete_playlist_items({});
  EXPECT_THAT(entries(p), ElementsAre(P{1, 0}, P{3, 1}));
}

TEST_F(PlaylistTest, MovingAnEntry) {
  struct Case {
    int to;
    std::vector<std::int64_t> order;
  };
  // Entry for target 2 moved within [1, 2, 3, 4].
  const std::vector<Case> cases = {
      {0, {2, 1, 3, 4}}, {1, {1, 2, 3, 4}}, {3, {1, 3, 4, 2}}, {99, {1, 3, 4, 2}}, {-5, {2, 1, 3, 4}},
  };
  add_files_up_to(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    sqlite::Connection(db_path().string()).exec("DELETE FROM playlist_items; DELETE FROM playlists");
    const Playlist p = store().create_playlist("P");
    const Playlist other = store().create_playlist("Other");
    store().add_to_playlist(p.id, {1, 2, 3, 4});
    store().add_to_playlist(other.id, {5});
    store().reorder_playlist_item(entry_ids(p)[1], c.to);
    std::vector<std::pair<std::int64_t, int>> expected;
    for (std::size_t i = 0; i < c.order.size(); ++i) expected.emplace_back(c.order[i], static_cast<int>(i));
    EXPECT_THAT(entries(p), ElementsAreArray(expected));
    EXPECT_THAT(entries(other), ElementsAre(P{5, 0}));
  }
  EXPECT_NO_THROW(store().reorder_playlist_item(4242, 0));
}

TEST_F(PlaylistTest, ReassigningAnEntryToAnotherAsset) {
  const Asset a = add_file("a.pdf");
  const Asset b = add_file("b.pdf");
  const Collection c = store().create_collection("Set");
  const Playlist p = store().create_playlist("P");
  store().add_to_playlist(p.id, {a.id});
  store().add_to_playlist(p.id, {c.id}, "collection");
  const auto ids = entry_ids(p);
  store().update_playlist_item_time(ids[0], 33);
  store().update_playlist_item_notes(ids[0], "keep me");

  struct Case {
    const char* name;
    std::int64_t entry;
    std::int64_t asset;
    bool result;
  };
  const std::vector<Case> cases = {
      {"collection entry", ids[1], b.id, false},
      {"missing asset", ids[0], 4242, false},
      {"missing entry", 4242, b.id, false},
      {"asset entry", ids[0], b.id, true},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(store().reassign_playlist_item_asset(each.entry, each.asset), each.result);
  }
  const PlaylistItem moved = *store().get_playlist_item(ids[0]);
  EXPECT_EQ(moved.item_id, b.id);
  EXPECT_EQ(moved.practice_time, 33);
  EXPECT_EQ(moved.notes, "keep me");
  EXPECT_EQ(moved.position, 0);
  EXPECT_EQ(store().get_playlist_item(ids[1])->item_id, c.id);
}

TEST_F(PlaylistTest, EntryMinutesAndNotesAreTheEntrysOwn) {
  const Asset a = add_file("a.pdf");
  const Playlist p = store().create_playlist("P");
  store().add_to_playlist(p.id, {a.id, a.id});
  const auto ids = entry_ids(p);
  store().update_playlist_item_time(ids[0], 15);
  store().update_playlist_item_time(ids[1], 45);
  store().update_playlist_item_notes(ids[1], "second take\nslower");
  const auto items = store().playlist_items(p.id);
  EXPECT_EQ(items[0].practice_time, 15);
  EXPECT_EQ(items[1].practice_time, 45);
  EXPECT_FALSE(items[0].notes.has_value());
  EXPECT_EQ(items[1].notes, "second take\nslower");
  EXPECT_EQ(store().get_asset(a.id)->practice_time, 10);
  store().update_playlist_item_notes(ids[1], std::nullopt);
  EXPECT_FALSE(store().get_playlist_item(ids[1])->notes.has_value());
}

TEST_F(PlaylistTest, DeletingAPlaylistTakesItsEntries) {
  add_files_up_to(9);
  const Playlist p = store().create_playlist("P");
  const Playlist q = store().create_playlist("Q");
  store().add_to_playlist(p.id, {1, 2});
  store().add_to_playlist(q.id, {3});
  store().delete_playlist(p.id);
  EXPECT_FALSE(store().get_playlist(p.id).has_value());
  EXPECT_EQ(scalar("SELECT count(*) FROM playlist_items"), "1");
  EXPECT_NO_THROW(store().delete_playlist(4242));
}

TEST(EffectivePracticeSettings, EntryThenTargetThenDefaults) {
  Asset asset;
  asset.practice_time = 20;
  asset.default_bpm = 90;
  asset.metronome_subdivision = "eighth";
  asset.time_signature = "3/4";
  asset.timer_mode = "stopwatch";
  asset.notes = "asset notes";
  Collection collection;
  collection.time_signature = "7/8";

  struct Case {
    const char* name;
    PlaylistItem item;
    PracticeSettings expected;
  };
  PlaylistItem own;
  own.practice_time = 5;
  own.bpm = 120;
  own.metronome_subdivision = "triplet";
  own.time_signature = "5/4";
  own.notes = "entry notes";
  own.asset = asset;
  PlaylistItem unset;
  unset.asset = asset;
  PlaylistItem empty_texts;
  empty_texts.metronome_subdivision = "";
  empty_texts.time_signature = "";
  empty_texts.asset = asset;
  PlaylistItem of_collection;
  of_collection.item_type = "collection";
  of_collection.collection = collection;
  PlaylistItem orphan;
  orphan.practice_time = 0;

  const std::vector<Case> cases = {
      {"entry wins", own, {5, 120, "triplet", "5/4", "stopwatch", "entry notes", "asset notes"}},
      {"target fills in", unset, {20, 90, "eighth", "3/4", "stopwatch", std::nullopt, "asset notes"}},
      {"empty texts count as unset",
       empty_texts,
       {20, 90, "eighth", "3/4", "stopwatch", std::nullopt, "asset notes"}},
      {"collection target",
       of_collection,
       {10, 60, "quarter", "7/8", "countdown", std::nullopt, std::nullopt}},
      {"no target", orphan, {0, 60, "quarter", "4/4", "countdown", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PracticeSettings s = effective_practice_settings(c.item);
    EXPECT_EQ(s.minutes, c.expected.minutes);
    EXPECT_EQ(s.bpm, c.expected.bpm);
    EXPECT_EQ(s.subdivision, c.expected.subdivision);
    EXPECT_EQ(s.time_signature, c.expected.time_signature);
    EXPECT_EQ(s.timer_mode, c.expected.timer_mode);
    EXPECT_EQ(s.entry_notes, c.expected.entry_notes);
    EXPECT_EQ(s.target_notes, c.expected.target_notes);
  }
  EXPECT_EQ(effective_practice_settings(asset).time_signature, "3/4");
  EXPECT_EQ(effective_practice_settings(collection).bpm, 60);
}

TEST_F(PlaylistTest, ANewEntryPractisesInItsTargetsTimeSignature) {
  const Asset a = add_file("waltz.pdf");
  store().update_asset_time_signature(a.id, "3/4");
  const Playlist p = store().create_playlist("P");
  store().add_to_playlist(p.id, {a.id});
  const PlaylistItem item = store().playlist_items(p.id).at(0);
  EXPECT_FALSE(item.time_signature.has_value());
  EXPECT_EQ(effective_practice_settings(item).time_signature, "3/4");
}

}  // namespace
}  // namespace lumetto::testing
