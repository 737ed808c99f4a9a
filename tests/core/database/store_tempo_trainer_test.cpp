// Tempo trainer settings per asset and per collection, checked in the file through a second
// connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/store.h"
#include "store_fixture.h"

namespace lumetto::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST_F(StoreTest, TempoTrainerSettingsAreKeptPerAssetAndPerCollectionAndReplacedOnSave) {
  const Asset asset = add_file("etude.pdf");
  // The collection is made from the asset, so both exist before either trainer is saved.
  const Collection collection = store().create_collection("Scales", {asset.id});
  // If the two ids differed, the reads below could succeed by number alone, so the test stops here
  // instead of passing for the wrong reason.
  ASSERT_EQ(asset.id, collection.id);  // the same number must still name two different trainers

  EXPECT_FALSE(store().get_tempo_trainer("asset", asset.id).has_value());
  store().save_tempo_trainer("asset", asset.id, {4, 2, 96, true});
  store().save_tempo_trainer("collection", collection.id, {10, 8, 60, false});
  // This second save for the asset must change its row in place. A delete followed by an insert
  // would give it a later id, and ORDER BY id would then list it after the collection's row.
  store().save_tempo_trainer("asset", asset.id, {6, 4, 120, true});

  // The four settings map in order to step_bpm, every_bars, target_bpm and enabled, so {6, 4, 120,
  // true} reads back as 6, 4, 120, 1. The owner column that does not apply stays NULL.
  EXPECT_EQ(
      query("SELECT asset_id, collection_id, step_bpm, every_bars, target_bpm, enabled FROM tempo_trainer "
            "ORDER BY id"),
      (Rows{{std::to_string(asset.id), "NULL", "6", "4", "120", "1"},
            {"NULL", std::to_string(collection.id), "10", "8", "60", "0"}}));
  EXPECT_EQ(store().get_tempo_trainer("asset", asset.id), (TempoTrainerSettings{6, 4, 120, true}));
  EXPECT_EQ(store().get_tempo_trainer("collection", collection.id), (TempoTrainerSettings{10, 8, 60, false}));

  // The collection's trainer has the same number, so a delete that matched the id without its type
  // would remove both rows.
  store().delete_tempo_trainer("asset", asset.id);
  EXPECT_EQ(scalar("SELECT count(*) FROM tempo_trainer WHERE asset_id IS NOT NULL"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM tempo_trainer WHERE collection_id IS NOT NULL"), "1");
}

TEST_F(StoreTest, TempoTrainerSettingsGoWithTheirAssetOrCollection) {
  const Asset asset = add_file("etude.pdf");
  const Asset other = add_file("song.pdf");
  const Collection collection = store().create_collection("Scales", {asset.id});
  store().save_tempo_trainer("asset", asset.id, {4, 2, 96, true});
  // The second asset is the control: its row has to outlive both deletions.
  store().save_tempo_trainer("asset", other.id, {4, 2, 96, true});
  store().save_tempo_trainer("collection", collection.id, {4, 2, 96, true});

  store().delete_collection(collection.id);
  store().delete_asset(asset.id);
  EXPECT_EQ(query("SELECT asset_id, collection_id FROM tempo_trainer"),
            (Rows{{std::to_string(other.id), "NULL"}}));
}

TEST_F(StoreTest, BadTempoTrainerSettingsAreRefusedAndTheStoredOnesStay) {
  const Asset asset = add_file("etude.pdf");
  store().save_tempo_trainer("asset", asset.id, {4, 2, 96, true});

  struct Case {
    const char* what;
    std::string ref_type;
    std::int64_t ref_id;
    TempoTrainerSettings settings;
    const char* message;  // empty: a constraint error from the file
  };
  // The numeric cases sit just outside the accepted ranges: 0 for step and bars, 19 and 301 for a
  // target of 20 to 300. The last case has valid settings and an id that was never created, so
  // only the file can refuse it.
  const std::vector<Case> cases{
      {"unknown type",
       "playlist",
       asset.id,
       {4, 2, 96, true},
       "Unknown item type 'playlist' for a tempo trainer."},
      {"type that is SQL",
       "asset_id = 1; DROP TABLE assets; --",
       asset.id,
       {4, 2, 96, true},
       "Unknown item type 'asset_id = 1; DROP TABLE assets; --' for a tempo trainer."},
      {"no step",
       "asset",
       asset.id,
       {0, 2, 96, true},
       "A tempo trainer needs a step of at least 1 BPM every 1 bar or more."},
      {"no bars",
       "asset",
       asset.id,
       {4, 0, 96, true},
       "A tempo trainer needs a step of at least 1 BPM every 1 bar or more."},
      {"target too slow",
       "asset",
       asset.id,
       {4, 2, 19, true},
       "The target tempo must lie between 20 and 300 BPM."},
      {"target too fast",
       "asset",
       asset.id,
       {4, 2, 301, true},
       "The target tempo must lie between 20 and 300 BPM."},
      {"missing asset", "asset", asset.id + 100, {4, 2, 96, true}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.message != '\0') {
      try {
        store().save_tempo_trainer(c.ref_type, c.ref_id, c.settings);
        // Reached only when the save did not throw.
        ADD_FAILURE() << "accepted";
      } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), c.message);
      }
    } else {
      EXPECT_THROW(store().save_tempo_trainer(c.ref_type, c.ref_id, c.settings), DatabaseConstraintError);
    }
    // Comparing the whole table after each case catches both an extra row and a changed value in
    // the stored one.
    EXPECT_EQ(query("SELECT asset_id, step_bpm, every_bars, target_bpm FROM tempo_trainer"),
              (Rows{{std::to_string(asset.id), "4", "2", "96"}}));
  }
  EXPECT_THROW(store().get_tempo_trainer("playlist", 1), StoreError);
  // The asset table still answers, so the type that contains SQL was never run as a statement.
  EXPECT_EQ(scalar("SELECT count(*) FROM assets"), "1");
}

TEST_F(StoreTest, ALibraryFromABuildWithoutTheTrainerGetsItsTableAndKeepsEverythingElse) {
  const Asset asset = add_file("etude.pdf");
  // The store lets go of the file before another connection changes its schema.
  store().close_connections();
  {
    // The block destroys this connection before the store is opened again on the same file.
    sqlite::Connection db(db_path().string());
    db.exec("DROP TABLE tempo_trainer");
  }
  Store reopened(db_path().string());
  reopened.save_tempo_trainer("asset", asset.id, {4, 2, 96, true});
  EXPECT_EQ(reopened.get_tempo_trainer("asset", asset.id), (TempoTrainerSettings{4, 2, 96, true}));
  EXPECT_EQ(scalar("SELECT path FROM assets"), asset.path);
}

}  // namespace
}  // namespace lumetto::testing
