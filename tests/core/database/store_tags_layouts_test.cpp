// Tag definitions and assignments, saved window layouts, the application rename in layouts, and
// learned application identities.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/database/store.h"
#include "store_fixture.h"

namespace lumetto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<std::string> tag_names(Store& store) {
  std::vector<std::string> out;
  for (const auto& t : store.list_tag_definitions()) out.push_back(t.name);
  return out;
}

TEST_F(StoreTest, AddingTagDefinitions) {
  const TagDefinition warm = store().add_tag_definition("Warm Up");
  EXPECT_EQ(warm.name, "warm up");
  EXPECT_EQ(warm.color, "#999999");
  EXPECT_FALSE(warm.icon.has_value());
  EXPECT_EQ(warm.display_order, 7);  // after the six seeded tags
  EXPECT_EQ(warm.is_system, 0);
  try {
    store().add_tag_definition("warm up");
    ADD_FAILURE() << "no error";
  } catch (const DatabaseConstraintError& e) {
    EXPECT_STREQ(e.what(), "UNIQUE constraint failed: tag_definitions.name");
  }
  const TagDefinition placed =
      store().add_tag_definition("ÉTUDE", std::string("#123456"), std::string("🎼"), 0);
  EXPECT_EQ(placed.name, "étude");
  EXPECT_EQ(placed.icon, "🎼");
  EXPECT_EQ(tag_names(store()).front(), "étude");
  EXPECT_EQ(store().get_tag_definition("étude")->color, "#123456");
  EXPECT_FALSE(store().get_tag_definition("ÉTUDE").has_value());

  sqlite::Connection(db_path().string()).exec("DELETE FROM tag_definitions");
  EXPECT_EQ(store().add_tag_definition("first").display_order, 1);
}

TEST_F(StoreTest, UpdatingATagDefinitionChangesOnlyWhatIsPassed) {
  store().update_tag_definition("song", std::nullopt, std::string("🎹"), std::nullopt);
  TagDefinition song = *store().get_tag_definition("song");
  EXPECT_EQ(song.color, "#3b82f6");
  EXPECT_EQ(song.icon, "🎹");
  EXPECT_EQ(song.display_order, 1);
  store().update_tag_definition("song", std::string("#000000"), std::nullopt, 9);
  song = *store().get_tag_definition("song");
  EXPECT_EQ(song.color, "#000000");
  EXPECT_EQ(song.icon, "🎹");
  EXPECT_EQ(song.display_order, 9);
  EXPECT_EQ(tag_names(store()).back(), "song");
  EXPECT_NO_THROW(store().update_tag_definition("missing", std::string("#fff")));
}

TEST_F(StoreTest, AssetTagsAreLowerCaseAndOnceEach) {
  const Asset a = add_file("a.pdf");
  const Asset b = add_file("b.pdf");
  store().add_asset_tag(a.id, "Song");
  store().add_asset_tag(a.id, "song");
  store().add_asset_tag(a.id, "Ear Training");
  store().add_asset_tag(b.id, "SONG");
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("song", "ear training"));
  std::vector<std::int64_t> tagged;
  for (const auto& asset : store().get_assets_by_tag("Song")) tagged.push_back(asset.id);
  EXPECT_THAT(tagged, ElementsAre(a.id, b.id));
  store().remove_asset_tag(a.id, "SONG");
  store().remove_asset_tag(a.id, "not there");
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("ear training"));
  EXPECT_THROW(store().add_asset_tag(4242, "song"), DatabaseConstraintError);
  EXPECT_THAT(store().get_asset_tags(4242), IsEmpty());
}

TEST_F(StoreTest, CollectionTagsUseTheNameAsPassed) {
  const Collection c = store().create_collection("Set");
  store().add_collection_tag(c.id, "song");
  store().add_collection_tag(c.id, "song");
  store().add_collection_tag(c.id, "Song");
  EXPECT_THAT(store().get_collection_tags(c.id), ElementsAre("song", "Song"));
  EXPECT_EQ(store().get_collections_by_tag("Song").size(), 1u);
  EXPECT_THAT(store().get_collections_by_tag("SONG"), IsEmpty());
  store().remove_collection_tag(c.id, "Song");
  store().remove_collection_tag(c.id, "song");
  EXPECT_THAT(store().get_collection_tags(c.id), IsEmpty());
  EXPECT_THROW(store().add_collection_tag(4242, "song"), DatabaseConstraintError);
}

TEST_F(StoreTest, DeletingATagDefinition) {
  const Asset a = add_file("a.pdf");
  const Collection c = store().create_collection("Set");
  store().add_asset_tag(a.id, "song");
  store().add_asset_tag(a.id, "scales");
  store().add_collection_tag(c.id, "song");
  store().delete_tag_definition("song");
  EXPECT_FALSE(store().get_tag_definition("song").has_value());
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("scales"));
  EXPECT_THAT(store().get_collection_tags(c.id), ElementsAre("song"));

  // Protected definitions, and names that differ from the stored one, are left alone.
  sqlite::Connection(db_path().string())
      .exec("UPDATE tag_definitions SET is_system = 1 WHERE name = 'scales'");
  store().delete_tag_definition("scales");
  store().delete_tag_definition("EXERCISE");
  store().delete_tag_definition("missing");
  EXPECT_TRUE(store().get_tag_definition("scales").has_value());
  EXPECT_TRUE(store().get_tag_definition("exercise").has_value());
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("scales"));
}

TEST_F(StoreTest, RenamingATagMovesEveryAssignmentAtOnce) {
  const Asset a = add_file("a.pdf");
  const Asset b = add_file("b.pdf");
  const Collection c = store().create_collection("Set");
  store().add_asset_tag(a.id, "song");
  store().add_asset_tag(b.id, "song");
  store().add_collection_tag(c.id, "song");

  store().rename_tag("Song", "Tune");
  EXPECT_FALSE(store().get_tag_definition("song").has_value());
  const TagDefinition tune = *store().get_tag_definition("tune");
  EXPECT_EQ(tune.display_order, 1);
  EXPECT_EQ(tune.color, "#3b82f6");
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("tune"));
  EXPECT_THAT(store().get_asset_tags(b.id), ElementsAre("tune"));
  EXPECT_THAT(store().get_collection_tags(c.id), ElementsAre("tune"));

  try {
    store().rename_tag("tune", "Exercise");
    ADD_FAILURE() << "no error";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Tag 'exercise' already exists.");
  }
  EXPECT_TRUE(store().get_tag_definition("tune").has_value());
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("tune"));

  EXPECT_NO_THROW(store().rename_tag("tune", "TUNE"));
  EXPECT_TRUE(store().get_tag_definition("tune").has_value());
}

TEST_F(StoreTest, RenamingATagOntoAnAssignmentWithoutDefinitionLeavesOneAssignment) {
  const Asset a = add_file("a.pdf");
  const Collection c = store().create_collection("Set");
  // "lick" is assigned but has no definition (its definition was deleted earlier).
  store().add_asset_tag(a.id, "lick");
  store().add_collection_tag(c.id, "lick");
  store().add_asset_tag(a.id, "song");
  store().add_collection_tag(c.id, "song");
  store().add_collection_tag(c.id, "orphan");
  store().rename_tag("song", "lick");
  EXPECT_THAT(store().get_asset_tags(a.id), ElementsAre("lick"));
  EXPECT_THAT(store().get_collection_tags(c.id), ElementsAre("lick", "orphan"));
  EXPECT_TRUE(store().get_tag_definition("lick").has_value());
  // Assignments follow even when the old name has no definition.
  store().rename_tag("orphan", "stray");
  EXPECT_THAT(store().get_collection_tags(c.id), ElementsAre("lick", "stray"));
}

TEST_F(StoreTest, WindowLayoutsAreOnePerAddress) {
  const WindowSnapshot first = store().save_window_snapshot({"asset", 7, "default"}, R"([{"app": "A"}])");
  EXPECT_EQ(first.snapshot_name, "default");
  EXPECT_EQ(first.created_at, first.updated_at);
  sqlite::Connection(db_path().string())
      .exec(
          "UPDATE window_snapshots SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 "
          "00:00:00'");
  const WindowSnapshot second = store().save_window_snapshot({"asset", 7, "default"}, R"([{"app": "B"}])");
  EXPECT_EQ(second.id, first.id);
  EXPECT_EQ(second.snapshot_data, R"([{"app": "B"}])");
  EXPECT_EQ(second.created_at->to_string(), "2020-01-01 00:00:00");
  EXPECT_GT(*second.updated_at, *second.created_at);
  EXPECT_EQ(scalar("SELECT count(*) FROM window_snapshots"), "1");

  // Name absent, "compact_timer", another type: each an address of its own.
  store().save_window_snapshot({"asset", 7, std::nullopt}, "[]");
  store().save_window_snapshot({"asset", 7, "compact_timer"}, R"({"compact_x": 1})");
  store().save_window_snapshot({"collection", 7, "default"}, "[]");
  EXPECT_EQ(scalar("SELECT count(*) FROM window_snapshots"), "4");
  EXPECT_EQ(store().get_window_snapshot("asset", 7)->snapshot_data, "[]");
  EXPECT_FALSE(store().get_window_snapshot("asset", 7)->snapshot_name.has_value());
  EXPECT_EQ(store().get_window_snapshot("asset", 7, "default")->snapshot_data, R"([{"app": "B"}])");
  EXPECT_FALSE(store().get_window_snapshot("asset", 8, "default").has_value());

  store().delete_window_snapshot("asset", 7);
  EXPECT_FALSE(store().get_window_snapshot("asset", 7).has_value());
  EXPECT_TRUE(store().get_window_snapshot("asset", 7, "default").has_value());
  store().delete_window_snapshot("asset", 7, "nothing");
  EXPECT_EQ(scalar("SELECT count(*) FROM window_snapshots"), "3");
}

TEST_F(StoreTest, RenamingAnApplicationInSavedLayouts) {
  const Asset pdf = add_file("Score.Final.pdf");
  const Asset png = add_file("cover.png");
  const Asset hidden = add_file(".pdf");  // a name whose only dot is its first character
  const Collection with_pdf = store().create_collection("With pdf", {png.id, pdf.id});
  const Collection without = store().create_collection("Without", {png.id});

  // A layout as another writer may have stored it: other members, their order, non-ASCII text.
  const std::string pdf_layout =
      R"([{"app": "X", "title": "Sc\u00f6re \"1\"", "x": 10, "y": -5, "width": 800, "height": 600, )"
      R"("normal_rect": [1, 2, 3, 4], "monitor": {}}, {"app": "Xylophone", "title": "t"}, )"
      R"({"app": "CompactTimer", "app_display": "CompactTimer", "title": "Practice Timer"}, "odd", 5])";
  store().save_window_snapshot({"asset", pdf.id, "default"}, pdf_layout);
  store().save_window_snapshot({"asset", pdf.id, "compact_timer"}, R"({"compact_x": 1, "app": "X"})");
  store().save_window_snapshot({"asset", png.id, "default"}, R"([{"app": "X"}])");
  store().save_window_snapshot({"asset", hidden.id, "default"}, R"([{"app": "X"}])");
  store().save_window_snapshot({"collection", with_pdf.id, "default"}, R"([{"title": "é", "app": "X"}])");
  store().save_window_snapshot({"collection", without.id, "default"}, R"([{"app": "X"}])");
  store().save_window_snapshot({"playlist_item", pdf.id, "default"}, R"([{"app": "X"}])");
  store().save_window_snapshot({"asset", 4242, "default"}, R"([{"app": "X"}])");
  // An unreadable layout is skipped without stopping the others.
  sqlite::Connection(db_path().string())
      .prepare(
          "INSERT INTO window_snapshots (ref_type, ref_id, snapshot_name, snapshot_data) VALUES (?, ?, ?, ?)")
      .bind_all("asset", pdf.id, "broken", "[{\"app\": \"X\"")
      .run();

  EXPECT_EQ(store().rename_app_in_snapshots("X", "Y", ".PDF"), 2);
  EXPECT_EQ(
      store().get_window_snapshot("asset", pdf.id, "default")->snapshot_data,
      R"([{"app": "Y", "title": "Sc\u00f6re \"1\"", "x": 10, "y": -5, "width": 800, "height": 600, )"
      R"("normal_rect": [1, 2, 3, 4], "monitor": {}}, {"app": "Xylophone", "title": "t"}, )"
      R"({"app": "CompactTimer", "app_display": "CompactTimer", "title": "Practice Timer"}, "odd", 5])");
  EXPECT_EQ(store().get_window_snapshot("collection", with_pdf.id, "default")->snapshot_data,
            R"([{"title": "\u00e9", "app": "Y"}])");
  // Every other layout still names X.
  EXPECT_EQ(scalar("SELECT count(*) FROM window_snapshots WHERE snapshot_data LIKE '%\"Y\"%'"), "2");

  // The compact-timer entry is renamed only when it is the application asked for.
  EXPECT_EQ(store().rename_app_in_snapshots("CompactTimer", "Other", ".pdf"), 1);
  EXPECT_THAT(store().get_window_snapshot("asset", pdf.id, "default")->snapshot_data,
              HasSubstr(R"({"app": "Other", "app_display": "CompactTimer")"));
  EXPECT_EQ(store().rename_app_in_snapshots("Nobody", "Y", ".pdf"), 0);
}

TEST_F(StoreTest, LearnedIdentities) {
  EXPECT_FALSE(store().get_app_identity("vlc.exe").has_value());
  nlohmann::ordered_json identity;
  identity["process_name"] = "vlc.exe";
  identity["source"] = "name_match";
  store().save_app_identity("VLC.exe", identity);
  EXPECT_EQ(scalar("SELECT identity_data FROM app_launch_identity"),
            R"({"process_name": "vlc.exe", "source": "name_match"})");
  EXPECT_EQ(*store().get_app_identity("VLC.exe"), identity);
  EXPECT_FALSE(store().get_app_identity("vlc.exe").has_value());

  sqlite::Connection(db_path().string())
      .exec(
          "UPDATE app_launch_identity SET created_at = '2020-01-01 00:00:00', "
          "last_confirmed_at = '2020-01-01 00:00:00'");
  identity["source"] = "window_diff";
  identity["note"] = "Ünïcode";
  store().save_app_identity("VLC.exe", identity);
  EXPECT_THAT(query("SELECT count(*), created_at, last_confirmed_at > created_at, identity_data "
                    "FROM app_launch_identity"),
              ElementsAre(ElementsAre(
                  "1", "2020-01-01 00:00:00", "1",
                  R"({"process_name": "vlc.exe", "source": "window_diff", "note": "\u00dcn\u00efcode"})")));
  EXPECT_EQ((*store().get_app_identity("VLC.exe"))["note"], "Ünïcode");
}

TEST_F(StoreTest, UnreadableIdentitiesFailWithTheParsersMessage) {
  sqlite::Connection(db_path().string())
      .exec(
          "INSERT INTO app_launch_identity (configured_app_key, identity_data) VALUES "
          "('broken', '{\"process_name\": '), ('list', '[1, 2]')");
  try {
    store().get_app_identity("broken");
    ADD_FAILURE() << "no error";
  } catch (const StoredJsonError& e) {
    EXPECT_THAT(e.what(), HasSubstr("parse error"));
  }
  EXPECT_THROW(store().get_app_identity("list"), StoredJsonError);
}

}  // namespace
}  // namespace lumetto::testing
