#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/database/store.h"
#include "support/test_environment.h"
#include "window_management/support/fake_desktop.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto {
namespace {

using testing::FakeDesktop;

class StoreBackedTest : public ::testing::Test {
 protected:
  std::string db_path = (testing::make_temp_dir("wmstore") / "library.sqlite3").string();
  Store store{db_path};
  FakeDesktop desk;
  WindowsWindowManager wm{desk};
  WindowManager& manager = wm;
};

TEST_F(StoreBackedTest, LearnedIdentitiesLiveInTheLibrary) {
  desk.add_process("AcroRd32.exe");
  EXPECT_EQ(manager.resolve_app_identity("C:\\Readers\\Acrobat Reader", &store), "AcroRd32.exe");
  const auto stored = store.get_app_identity("Acrobat Reader");  // keyed by the last path component
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["process_name"], "AcroRd32.exe");
  EXPECT_EQ((*stored)["source"], "alias_match");
}

TEST_F(StoreBackedTest, AnUnreadableLearnedIdentityReachesTheCaller) {
  desk.add_process("vlc.exe");
  store.save_app_identity("vlc",
                          nlohmann::ordered_json{{"process_name", "vlc.exe"}, {"source", "name_match"}});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE app_launch_identity SET identity_data = '{broken'", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  EXPECT_ANY_THROW(manager.resolve_app_identity("vlc", &store));
}

TEST_F(StoreBackedTest, PracticeItemsBringTheirMembersAndLayout) {
  const auto assets = store.add_assets({"/scores/a.pdf", "/audio/b.mp3"});
  ASSERT_EQ(assets.size(), 2u);
  const auto web = store.add_asset("lesson", "https://example.com/lesson");
  ASSERT_TRUE(web);
  const Collection collection = store.create_collection("Etudes", {assets[1].id, web->id, assets[0].id});
  store.save_window_snapshot({"collection", collection.id, "default"},
                             R"([{"app": "vlc.exe", "title": "VLC"}])");
  store.save_window_snapshot({"collection", collection.id, "compact_timer"}, R"({"compact_x": 1})");

  PlaylistItem entry;
  entry.item_type = ITEM_TYPE_COLLECTION;
  entry.item_id = collection.id;
  const PracticeItem item = practice_item_for(entry, store);
  ASSERT_TRUE(item.collection);
  ASSERT_EQ(item.collection_assets.size(), 3u);
  EXPECT_EQ(item.collection_assets[0].path, "/audio/b.mp3");
  EXPECT_EQ(item.collection_assets[1].path, "https://example.com/lesson");
  ASSERT_TRUE(item.window_layout);
  EXPECT_EQ(item.window_layout->snapshot_name, "default");
  EXPECT_TRUE(item_needs_browser(item));

  entry.item_type = ITEM_TYPE_ASSET;
  entry.item_id = assets[0].id;
  const PracticeItem single = practice_item_for(entry, store);
  ASSERT_TRUE(single.asset);
  EXPECT_FALSE(single.window_layout);
  EXPECT_FALSE(item_needs_browser(single));

  entry.item_id = 9999;  // gone: an empty item
  const PracticeItem gone = practice_item_for(entry, store);
  EXPECT_FALSE(gone.asset);
  EXPECT_FALSE(gone.collection);
}

}  // namespace
}  // namespace lumetto
