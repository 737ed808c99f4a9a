// Assets and collections: adding and finding files and web links, changing and deleting them,
// collection membership, and the usage reports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/database/store.h"
#include "store_fixture.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These tests drive one store through the StoreTest fixture and check each result twice where it
// matters: in the object handed back, and again through a getter or through raw SQL with scalar
// and query. Ids come from the objects the store returns; numbers such as 4242, 555 and 777 stand
// for rows that do not exist. Where a state cannot be reached through the store, such as a refused
// insert, a fixed creation time or an entry without a target, a short-lived second connection to
// the same database file plants it. UsedAssetTest builds on the same fixture with one shared
// library, whose exact counts and orders its tests rely on.
std::vector<std::string> names_of(const std::vector<Asset>& assets) {
  std::vector<std::string> out;
  for (const auto& a : assets) out.push_back(a.name);
  return out;
}

// Keeps the current directory of the process for the length of one test.
struct CurrentDirectory {
  // The initialiser saves the old folder before the body switches to the new one; the order
  // matters because the current directory is a single value for the whole process.
  explicit CurrentDirectory(const fs::path& dir) : saved(fs::current_path()) { fs::current_path(dir); }
  // Runs on an early return from a failed ASSERT too, so later tests in the process do not inherit
  // the changed folder.
  ~CurrentDirectory() { fs::current_path(saved); }
  fs::path saved;
};

TEST_F(StoreTest, AddAssetsNormalisesPathsNamesFilesAndSkipsWhatIsThere) {
  CurrentDirectory cwd(dir());
  // Read back from the system instead of taken from dir(): the two spellings can differ, for
  // instance through a symbolic link, and relative inputs are expected under the spelling the
  // process sees.
  const std::string here = fs::current_path().string();
  struct Case {
    std::string input;
    std::string stored_path;
    std::string name;
    // Left blank where the loop below should not check the kind.
    std::string kind;
  };
  // The test creates none of these files, so adding must work from the text of the path alone.
  // Only the last extension leaves the name: Etude.final.GP5 becomes "Etude.final", its upper-case
  // GP5 still giving a kind. A leading dot starts no extension, and a trailing dot stays in the
  // name, which a plain stem() would drop.
  const std::vector<Case> cases = {
      {"./a/../b.pdf", here + "/b.pdf", "b", "application/pdf"},
      {here + "//scores///Etude.final.GP5", here + "/scores/Etude.final.GP5", "Etude.final",
       "application/x-guitar-pro"},
      {"/music/./takes/../.hidden", "/music/.hidden", ".hidden", ""},
      {"/music/ends with dot.", "/music/ends with dot.", "ends with dot.", ""},
      {"/music/no extension", "/music/no extension", "no extension", ""},
      {"/music/Song.mp3", "/music/Song.mp3", "Song", "audio/mpeg"},
      {"/music/song.mp3", "/music/song.mp3", "song", "audio/mpeg"},  // differs only in case: a second asset
      {"/music/naïve café 🎸 'quoted' 100%.pdf", "/music/naïve café 🎸 'quoted' 100%.pdf",
       "naïve café 🎸 'quoted' 100%", "application/pdf"},
  };
  std::vector<std::string> inputs;
  for (const auto& c : cases) inputs.push_back(c.input);
  inputs.push_back("b.pdf");               // the first path again, spelled differently
  inputs.push_back(here + "/a/../b.pdf");  // and once more

  // Ten inputs give eight assets: both extra spellings of b.pdf resolve to the first path and are
  // left out of the result. What remains keeps the input order, which is why added[i] can be
  // compared with cases[i].
  const auto added = store().add_assets(inputs);
  ASSERT_EQ(added.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].input);
    const Asset& a = added[i];
    EXPECT_GT(a.id, 0);
    EXPECT_TRUE(a.created_at.has_value());
    EXPECT_EQ(a.path, cases[i].stored_path);
    EXPECT_EQ(a.name, cases[i].name);
    if (!cases[i].kind.empty()) {
      EXPECT_EQ(a.kind, cases[i].kind);
    }
    EXPECT_FALSE(a.notes.has_value());
    EXPECT_EQ(a.practice_time, 10);
    EXPECT_EQ(a.default_bpm, 60);
    EXPECT_EQ(a.metronome_subdivision, "quarter");
    EXPECT_EQ(a.time_signature, "4/4");
    EXPECT_EQ(a.timer_mode, "countdown");
    // What was handed out is what the file holds.
    const auto stored = store().get_asset(a.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->path, a.path);
    EXPECT_EQ(stored->created_at, a.created_at);
  }
  // A second run finds every path present, so it returns nothing and the count stays at eight.
  EXPECT_THAT(store().add_assets(inputs), IsEmpty());
  EXPECT_EQ(store().count_assets(), static_cast<std::int64_t>(cases.size()));
}

TEST_F(StoreTest, AddAssetsWritesAllOrNothing) {
  // A trigger stands in for a failure half-way through the list (a full disk, a locked file).
  add_file("first.pdf");
  // The temporary connection closes at the end of the statement, while the trigger stays in the
  // file and acts on the store's own inserts. RAISE(ABORT) undoes only the failing statement, not
  // earlier ones of the same transaction, so a list written row by row needs a rollback by the
  // store to lose ok1 as well.
  sqlite::Connection(db_path().string())
      .exec(
          "CREATE TRIGGER refuse AFTER INSERT ON assets WHEN NEW.name = 'bad' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(store().add_assets({"/m/ok1.pdf", "/m/bad.pdf", "/m/ok2.pdf"}), DatabaseError);
  // The one asset left is first.pdf, added before the trigger existed.
  EXPECT_EQ(store().count_assets(), 1);
}

TEST_F(StoreTest, FindingAssetsByPath) {
  CurrentDirectory cwd(dir());
  const auto added = store().add_assets({"one.pdf", "two.pdf"});
  const std::string here = fs::current_path().string();
  // This lookup does normalise relative paths. Unknown ones are skipped without leaving a gap, and
  // the ids follow the order of the request, not the order of adding: two.pdf comes first.
  EXPECT_THAT(store().get_assets_by_paths({"./two.pdf", "missing.pdf", here + "/one.pdf"}),
              ElementsAre(added[1].id, added[0].id));

  struct Case {
    std::string text;
    std::optional<std::int64_t> id;
  };
  const std::vector<Case> cases = {
      {here + "/one.pdf", added[0].id},  {"  " + here + "/two.pdf\n", added[1].id},  // trimmed
      {"one.pdf", std::nullopt},  // not normalised: exact text only
      {here + "/ONE.pdf", std::nullopt}, {"", std::nullopt},
      {"   \t", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = store().get_asset_by_path(c.text);
    // Has to stop the test on a mismatch: past this point a found asset implies an expected id, so
    // *c.id below is valid.
    ASSERT_EQ(found.has_value(), c.id.has_value());
    if (found) {
      EXPECT_EQ(found->id, *c.id);
    }
  }
}

TEST_F(StoreTest, WebLinksAreStoredExactlyAndNeverTwice) {
  const std::string url = "https://example.com/lesson?a=1&b='2'%20\\x";
  const auto link = store().add_asset("Lesson", url, "url", "Web link: " + url);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->path, url);
  EXPECT_EQ(link->kind, "url");
  EXPECT_EQ(link->notes, "Web link: " + url);
  EXPECT_EQ(link->practice_time, 10);
  // The path alone decides what is a duplicate; a new name does not help. A refusal is an empty
  // result, not an exception.
  EXPECT_FALSE(store().add_asset("Again", url).has_value());
  // No trimming either: the same address with a blank is a different path.
  EXPECT_TRUE(store().add_asset("Blank", " " + url).has_value());
  EXPECT_EQ(store().get_asset_by_path(url)->name, "Lesson");
  // Web addresses given to add_assets are not turned into file paths.
  const auto added = store().add_assets({"www.example.com/tabs"});
  ASSERT_EQ(added.size(), 1u);
  // The address has no scheme, yet it is recognised; taken for a relative file it would have come
  // back with the current folder in front.
  EXPECT_EQ(added[0].path, "www.example.com/tabs");
}

TEST_F(StoreTest, TextsWithQuotesPercentBackslashesEmojiAndNewlinesRoundTrip) {
  const std::vector<std::string> texts = {
      "it's \"fine\"",
      "100% _under_ %s",
      "C:\\Scores\\new\\tab",
      "🎸🎵 ünïcödé",
      "line 1\nline 2\r\n",
      "'); DROP TABLE assets; --",
      "",
  };
  const Asset a = add_file("notes.pdf");
  const Collection c = store().create_collection("it's 100% \\ 🎵");
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    store().update_asset_notes(a.id, text);
    // The getter's optional is compared with the text itself, and an absent value equals no
    // string, so this also proves that a note was stored. Clearing a note takes nullopt, as after
    // the loop.
    EXPECT_EQ(store().get_asset(a.id)->notes, text);
    store().update_collection_notes(c.id, text);
    EXPECT_EQ(store().get_collection(c.id)->notes, text);
  }
  store().update_asset_notes(a.id, std::nullopt);
  EXPECT_FALSE(store().get_asset(a.id)->notes.has_value());
  EXPECT_EQ(store().get_collection_by_name("it's 100% \\ 🎵")->id, c.id);
  EXPECT_FALSE(store().get_collection_by_name("IT'S 100% \\ 🎵").has_value());
  // The table is still there with its single row, so the text with DROP TABLE was kept as data and
  // never run as SQL.
  EXPECT_EQ(scalar("SELECT count(*) FROM assets"), "1");
}

TEST_F(StoreTest, UpdateAssetUrl) {
  const Asset video = *store().add_asset("Video", "https://v.example/1");
  const Asset other = *store().add_asset("Other's lesson", "https://v.example/2");
  struct Case {
    const char* name;
    std::optional<std::string> new_url;
    std::string stored_after;
    std::string error;
  };
  // The cases share one asset and run in order. The first sets the address ending in /3, the next
  // four must leave it alone, and the last replaces it. Passing the current address shows that an
  // asset does not clash with itself, while a blank or absent address is ignored without an error.
  const std::vector<Case> cases = {
      {"blanks trimmed", "  https://v.example/3 \n", "https://v.example/3", ""},
      {"the current address", "https://v.example/3", "https://v.example/3", ""},
      {"blank", "   ", "https://v.example/3", ""},
      {"absent", std::nullopt, "https://v.example/3", ""},
      {"another asset's address", " https://v.example/2", "https://v.example/3",
       "URL already exists in library as 'Other's lesson'."},
      {"not tested to be a web address", "/local/file.pdf", "/local/file.pdf", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error.empty()) {
      EXPECT_NO_THROW(store().update_asset_url(video.id, c.new_url));
    } else {
      try {
        store().update_asset_url(video.id, c.new_url);
        ADD_FAILURE() << "no error";
      } catch (const StoreError& e) {
        // The message names the asset that holds the address, and its apostrophe must come through
        // unchanged. The checks after this block then show that the refused update wrote nothing.
        EXPECT_EQ(e.what(), c.error);
      }
    }
    const Asset now = *store().get_asset(video.id);
    EXPECT_EQ(now.path, c.stored_after);
    EXPECT_EQ(now.name, "Video");
    // The kind stays "url" even after the last case has stored a local path: changing the address
    // does not work out the kind again.
    EXPECT_EQ(now.kind, "url");
  }
  EXPECT_EQ(store().get_asset(other.id)->path, "https://v.example/2");
  EXPECT_FALSE(store().update_asset_url(4242, "https://v.example/9"));  // gone: nothing written, and said
}

// A small library in which one asset is used everywhere.
class UsedAssetTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    used = add_file("used.pdf");
    other = add_file("other.pdf");
    gamma = store().create_collection("gamma", {used.id, other.id});
    alpha = store().create_collection("alpha", {other.id, used.id});
    beta = store().create_collection("Beta", {other.id});
    p_beta = store().create_playlist("Beta");
    p_alpha = store().create_playlist("alpha");
    p_gamma = store().create_playlist("gamma");
    p_archived = store().create_playlist("Archived");
    for (const auto& p : {p_gamma, p_alpha, p_beta, p_archived}) {
      store().add_to_playlist(p.id, {used.id, other.id, used.id});
    }
    store().add_to_playlist(p_beta.id, {gamma.id, alpha.id, beta.id}, "collection");
    store().add_to_playlist(p_archived.id, {alpha.id}, "collection");
    store().archive_playlist(p_archived.id);
    store().add_asset_tag(used.id, "song");
    store().add_asset_tag(other.id, "song");
    store().save_window_snapshot({"asset", used.id, "default"}, "[]");
  }

  Asset used, other;
  Collection gamma, alpha, beta;
  Playlist p_beta, p_alpha, p_gamma, p_archived;
};

TEST_F(UsedAssetTest, UsageListsAreSortedIgnoringCaseAndLeaveArchivedPlaylistsOut) {
  const AssetUsage usage = store().get_asset_usage(used.id);
  EXPECT_THAT(usage.collections, ElementsAre("alpha", "gamma"));
  // Each playlist holds the asset twice but is named once.
  EXPECT_THAT(usage.playlists, ElementsAre("alpha", "Beta", "gamma"));
  // Only "Beta" among the active playlists contains collections. It reaches this asset through
  // both gamma and alpha, yet is listed once.
  EXPECT_THAT(store().get_asset_playlists_via_collections(used.id), ElementsAre("Beta"));
  EXPECT_THAT(store().get_asset_playlists_via_collections(other.id), ElementsAre("Beta"));
  EXPECT_THAT(store().get_collection_playlists(alpha.id), ElementsAre("Beta"));
  store().restore_playlist(p_archived.id);
  EXPECT_THAT(store().get_collection_playlists(alpha.id), ElementsAre("Archived", "Beta"));

  // An unknown id gives empty lists instead of an error.
  const AssetUsage none = store().get_asset_usage(4242);
  EXPECT_THAT(none.collections, IsEmpty());
  EXPECT_THAT(none.playlists, IsEmpty());
}

TEST_F(UsedAssetTest, DeletingAnAssetRemovesEveryReferenceButItsLayouts) {
  store().delete_asset(used.id);
  EXPECT_FALSE(store().get_asset(used.id).has_value());
  for (const auto& p : {p_gamma, p_alpha, p_beta, p_archived}) {
    for (const auto& item : store().playlist_items(p.id)) {
      // Both conditions are needed: item_id points into a different table for each item_type, so a
      // collection may carry the same number as the deleted asset.
      EXPECT_FALSE(item.item_type == "asset" && item.item_id == used.id) << p.name;
    }
  }
  // Remaining positions are not renumbered.
  std::vector<int> positions;
  for (const auto& item : store().playlist_items(p_alpha.id)) positions.push_back(item.position);
  // The deleted asset stood at 0 and 2; the other one keeps position 1 and does not move up to 0.
  EXPECT_THAT(positions, ElementsAre(1));
  EXPECT_EQ(scalar("SELECT count(*) FROM collection_items WHERE asset_id = " + std::to_string(used.id)), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM asset_tags WHERE asset_id = " + std::to_string(used.id)), "0");
  EXPECT_THAT(store().get_asset_tags(other.id), ElementsAre("song"));
  EXPECT_TRUE(store().get_window_snapshot("asset", used.id, "default").has_value());
  EXPECT_EQ(store().get_collection_items(gamma.id).size(), 1u);
}

TEST_F(UsedAssetTest, DeletingAMissingAssetOrCollectionWritesNothing) {
  // Entries that point at an id without a row stay until that id is deleted for real.
  sqlite::Connection(db_path().string())
      .prepare(
          "INSERT INTO playlist_items (playlist_id, item_type, item_id, position) "
          "VALUES (?1, 'asset', 777, 10), (?1, 'collection', 778, 11)")
      .bind(1, p_alpha.id)
      .run();
  // Counted after the two planted entries are in, so a delete that cleared references without
  // checking that its row exists would show as a lower number.
  const std::string before = scalar("SELECT count(*) FROM playlist_items");
  store().delete_asset(777);
  store().delete_collection(778);
  EXPECT_EQ(scalar("SELECT count(*) FROM playlist_items"), before);
}

TEST_F(UsedAssetTest, DeletingACollectionKeepsItsAssets) {
  store().add_collection_tag(alpha.id, "song");
  store().delete_collection(alpha.id);
  EXPECT_FALSE(store().get_collection(alpha.id).has_value());
  EXPECT_TRUE(store().get_asset(used.id).has_value());
  EXPECT_EQ(scalar("SELECT count(*) FROM collection_items WHERE collection_id = " + std::to_string(alpha.id)),
            "0");
  // The tag added at the start of this test is the only one on a collection, so the whole table
  // must end up empty.
  EXPECT_EQ(scalar("SELECT count(*) FROM collection_tags"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM playlist_items WHERE item_type = 'collection' AND item_id = " +
                   std::to_string(alpha.id)),
            "0");  // archived playlist included
  // Six entries less the one for alpha; the asset entries and the other two collections stay.
  EXPECT_EQ(store().playlist_items(p_beta.id).size(), 5u);
}

TEST_F(StoreTest, CollectionMembership) {
  const Asset a = add_file("a.pdf");
  const Asset b = add_file("b.pdf");
  const Asset c = add_file("c.pdf");
  const Asset d = add_file("d.pdf");
  // A repeated asset counts once, at its first place: a, b, a becomes a at 0 and b at 1.
  const Collection set = store().create_collection("Set", {a.id, b.id, a.id});
  EXPECT_EQ(set.practice_time, 10);
  EXPECT_EQ(set.default_bpm, 60);
  EXPECT_EQ(set.timer_mode, "countdown");
  EXPECT_FALSE(set.notes.has_value());

  // Reads the membership afresh on every call and checks on the way that each item carries the
  // asset row its id names.
  auto members = [&] {
    std::vector<std::pair<std::int64_t, int>> out;
    for (const auto& item : store().get_collection_items(set.id)) {
      EXPECT_TRUE(item.asset.has_value());
      EXPECT_EQ(item.asset->id, item.asset_id);
      out.emplace_back(item.asset_id, item.position);
    }
    return out;
  };
  using P = std::pair<std::int64_t, int>;
  EXPECT_THAT(members(), ElementsAre(P{a.id, 0}, P{b.id, 1}));

  store().remove_assets_from_collection(set.id, {a.id});
  EXPECT_THAT(members(), ElementsAre(P{b.id, 1}));
  // New members go after the highest position, not at the member count: with only b left at 1, the
  // count would put c on 1 as well. Members already present and repeats in the list are skipped,
  // so c gets 2 and d gets 3.
  store().add_assets_to_collection(set.id, {c.id, b.id, d.id, c.id});
  EXPECT_THAT(members(), ElementsAre(P{b.id, 1}, P{c.id, 2}, P{d.id, 3}));

  const Collection empty = store().create_collection("Empty");
  store().add_assets_to_collection(empty.id, {d.id, a.id});
  ASSERT_EQ(store().get_collection_items(empty.id).size(), 2u);
  // With no highest position to follow, numbering starts at 0.
  EXPECT_EQ(store().get_collection_items(empty.id)[0].position, 0);
  EXPECT_THAT(store().get_collection_items(4242), IsEmpty());
}

TEST_F(StoreTest, CollectionFailuresWriteNothing) {
  const Asset a = add_file("a.pdf");
  const Collection set = store().create_collection("Set", {a.id});
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  // The messages are SQLite's own texts passed on unchanged. SQLite checks foreign keys only on
  // connections that switch this on, so the last three cases also show that the store's connection
  // does.
  const std::vector<Case> cases = {
      {"taken name", [&] { store().create_collection("Set", {a.id}); },
       "UNIQUE constraint failed: collections.name"},
      {"unknown asset",
       [&] {
         store().create_collection("New", {a.id, 4242});
       },
       "FOREIGN KEY constraint failed"},
      {"unknown asset appended", [&] { store().add_assets_to_collection(set.id, {4242}); },
       "FOREIGN KEY constraint failed"},
      {"unknown collection", [&] { store().add_assets_to_collection(4242, {a.id}); },
       "FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const DatabaseConstraintError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // Checked after each failure. It matters most for the "New" collection, which is valid in
    // itself and must vanish along with its refused member.
    EXPECT_EQ(scalar("SELECT count(*) FROM collections"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM collection_items"), "1");
  }
  // Names are compared exactly.
  EXPECT_NO_THROW(store().create_collection("set"));
}

TEST_F(StoreTest, ListsAreNewestFirst) {
  // Rows written in the same second tie on created_at; fix the times to see the order itself.
  add_file("old.pdf");
  add_file("new.pdf");
  add_file("middle.pdf");
  sqlite::Connection(db_path().string())
      .exec(
          "UPDATE assets SET created_at = CASE name WHEN 'old' THEN '2020-01-01 00:00:00' "
          "WHEN 'middle' THEN '2021-01-01 00:00:00' ELSE '2022-01-01 00:00:00' END");
  // Files were added as old, new, middle, so neither the order of adding nor its reverse gives
  // this result; only created_at does.
  EXPECT_THAT(names_of(store().list_assets()), ElementsAre("new", "middle", "old"));

  store().create_collection("B");
  store().create_collection("A");
  sqlite::Connection(db_path().string())
      .exec(
          "UPDATE collections SET created_at = CASE name WHEN 'A' THEN '2020-01-01 00:00:00' "
          "ELSE '2024-01-01 00:00:00' END");
  const auto collections = store().list_collections();
  ASSERT_EQ(collections.size(), 2u);
  // B was created first but has the later time, so sorting by newest id would put A here.
  EXPECT_EQ(collections[0].name, "B");
}

TEST_F(StoreTest, PracticeSettingsOfAssetsAndCollectionsReachTheirEntries) {
  const Asset a = add_file("a.pdf");
  const Collection c = store().create_collection("Set", {a.id});
  const Playlist live = store().create_playlist("Live");
  const Playlist old = store().create_playlist("Old");
  store().add_to_playlist(live.id, {a.id});
  store().add_to_playlist(live.id, {c.id}, "collection");
  store().add_to_playlist(old.id, {a.id});
  store().add_to_playlist(old.id, {c.id}, "collection");
  // Filled first and then archived, so the checks below also cover entries of an archived
  // playlist.
  store().archive_playlist(old.id);

  // Practice minutes change only on the asset or collection itself, while tempo, subdivision and
  // time signature are also copied to its entries.
  store().update_practice_time(a.id, 25);
  store().update_collection_practice_time(c.id, 35);
  store().update_metronome_everywhere(a.id, 96, "triplet");
  store().update_collection_metronome(c.id, 132, "sixteenth");
  store().update_asset_time_signature(a.id, "6/8");
  store().update_collection_time_signature(c.id, "7/8");

  EXPECT_EQ(store().get_asset(a.id)->practice_time, 25);
  EXPECT_EQ(store().get_asset(a.id)->default_bpm, 96);
  EXPECT_EQ(store().get_collection(c.id)->metronome_subdivision, "sixteenth");
  // Reads all four entries straight from the table, with no filter on archived playlists.
  for (const auto& row : query("SELECT item_type, practice_time, bpm, metronome_subdivision, time_signature "
                               "FROM playlist_items")) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(row[1], "10");  // minutes stay per entry
    if (row[0] == "asset") {
      EXPECT_THAT(row, ElementsAre("asset", "10", "96", "triplet", "6/8"));
    } else {
      EXPECT_THAT(row, ElementsAre("collection", "10", "132", "sixteenth", "7/8"));
    }
  }

  // Entries follow even when their target row is gone.
  sqlite::Connection(db_path().string())
      .prepare(
          "INSERT INTO playlist_items (playlist_id, item_type, item_id, position) VALUES (?, 'asset', 555, "
          "9)")
      .bind(1, live.id)
      .run();
  // Unlike delete_asset, which leaves entries alone when the asset is missing, these updates reach
  // entries by their id whether or not the asset exists.
  store().update_metronome_everywhere(555, 150, "eighth");
  store().update_asset_time_signature(555, "5/4");
  EXPECT_THAT(
      query("SELECT bpm, metronome_subdivision, time_signature FROM playlist_items WHERE item_id = 555"),
      ElementsAre(ElementsAre("150", "eighth", "5/4")));
}

}  // namespace
}  // namespace lumetto::testing
