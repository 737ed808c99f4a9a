// Opening the library file: the tables as written into the file, the sort_order migration, the
// default tags, refusal of files that are not (healthy) databases, connection reopening, Session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "core/database/store.h"
#include "core/shared_tables.h"
#include "store_fixture.h"
#include "support/damaged_library.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// "name TYPE [NOT NULL] [DEFAULT x] [PK]" for every column, from the file itself.
std::vector<std::string> columns_of(const fs::path& db, const std::string& table) {
  std::vector<std::string> out;
  for (const auto& row : query_file(db, "PRAGMA table_info(" + table + ")")) {
    std::string text = row[1] + " " + row[2];
    if (row[3] == "1") text += " NOT NULL";
    if (row[4] != "NULL") text += " DEFAULT " + row[4];
    // The pk cell holds the column's place within the primary key, counted from 1, and 0 for a
    // column outside it. Testing for anything but 0 would therefore mark the later columns of a
    // compound key as well.
    if (row[5] != "0") text += " PK";
    out.push_back(text);
  }
  return out;
}

// The table's CREATE text with runs of white space folded to one blank.
std::string table_sql(const fs::path& db, const std::string& table) {
  const auto rows =
      query_file(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
  // An absent table yields an empty string instead of an access to rows[0]. The caller checks the
  // length before it cuts the text, so a missing table shows up as a failed assertion.
  return rows.empty() ? std::string() : std::regex_replace(rows[0][0], std::regex("\\s+"), " ");
}

// The expected schema is written out in full, so any change to a table in the program has to be
// repeated here. Columns are compared one by one through table_info. Constraints do not appear
// there as text, so they are compared as the tail of the stored CREATE statement, in the exact
// order and spelling given in ending.
TEST_F(StoreTest, NewFileHasExactlyTheTwelveTablesWithTheirColumnsAndConstraints) {
  struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::string ending;  // constraints, in order
  };
  const std::string ts = " DEFAULT CURRENT_TIMESTAMP";
  const std::vector<Table> tables = {
      {"assets",
       {"id INTEGER NOT NULL PK", "name VARCHAR NOT NULL", "path TEXT NOT NULL", "kind VARCHAR", "notes TEXT",
        "created_at DATETIME" + ts, "practice_time INTEGER", "default_bpm INTEGER",
        "metronome_subdivision VARCHAR", "time_signature VARCHAR", "timer_mode VARCHAR"},
       "PRIMARY KEY (id), UNIQUE (path) )"},
      {"collections",
       {"id INTEGER NOT NULL PK", "name VARCHAR NOT NULL", "notes TEXT", "created_at DATETIME" + ts,
        "practice_time INTEGER", "default_bpm INTEGER", "metronome_subdivision VARCHAR",
        "time_signature VARCHAR", "timer_mode VARCHAR"},
       "PRIMARY KEY (id), UNIQUE (name) )"},
      {"collection_items",
       {"id INTEGER NOT NULL PK", "collection_id INTEGER NOT NULL", "asset_id INTEGER NOT NULL",
        "position INTEGER NOT NULL"},
       "PRIMARY KEY (id), FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE CASCADE, "
       "FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE CASCADE )"},
      {"playlists",
       {"id INTEGER NOT NULL PK", "name VARCHAR NOT NULL", "description TEXT", "created_at DATETIME" + ts,
        "archived BOOLEAN NOT NULL", "archived_at DATETIME", "sort_order INTEGER"},
       "PRIMARY KEY (id), UNIQUE (name) )"},
      {"playlist_items",
       {"id INTEGER NOT NULL PK", "playlist_id INTEGER NOT NULL", "item_type VARCHAR NOT NULL",
        "item_id INTEGER NOT NULL", "position INTEGER NOT NULL", "notes TEXT", "practice_time INTEGER",
        "bpm INTEGER", "metronome_subdivision VARCHAR", "time_signature VARCHAR"},
       "PRIMARY KEY (id), FOREIGN KEY(playlist_id) REFERENCES playlists (id) )"},
      {"window_snapshots",
       {"id INTEGER NOT NULL PK", "ref_type VARCHAR NOT NULL", "ref_id INTEGER NOT NULL",
        "snapshot_name VARCHAR", "snapshot_data TEXT NOT NULL", "created_at DATETIME" + ts,
        "updated_at DATETIME" + ts},
       "PRIMARY KEY (id) )"},
      {"app_launch_identity",
       {"id INTEGER NOT NULL PK", "configured_app_key VARCHAR NOT NULL", "identity_data TEXT NOT NULL",
        "created_at DATETIME" + ts, "last_confirmed_at DATETIME" + ts},
       "PRIMARY KEY (id), UNIQUE (configured_app_key) )"},
      {"tag_definitions",
       {"id INTEGER NOT NULL PK", "name VARCHAR NOT NULL", "color VARCHAR", "icon VARCHAR",
        "display_order INTEGER", "is_system INTEGER", "created_at DATETIME" + ts},
       "PRIMARY KEY (id), UNIQUE (name) )"},
      {"asset_tags",
       {"id INTEGER NOT NULL PK", "asset_id INTEGER NOT NULL", "tag_name VARCHAR NOT NULL",
        "created_at DATETIME" + ts},
       "PRIMARY KEY (id), FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE CASCADE )"},
      {"collection_tags",
       {"id INTEGER NOT NULL PK", "collection_id INTEGER NOT NULL", "tag_name VARCHAR NOT NULL",
        "created_at DATETIME" + ts},
       "PRIMARY KEY (id), FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE CASCADE )"},
      {"tempo_trainer",
       {"id INTEGER NOT NULL PK", "asset_id INTEGER", "collection_id INTEGER", "step_bpm INTEGER NOT NULL",
        "every_bars INTEGER NOT NULL", "target_bpm INTEGER NOT NULL", "enabled INTEGER NOT NULL DEFAULT 1"},
       "PRIMARY KEY (id), UNIQUE (asset_id), UNIQUE (collection_id), CHECK ((asset_id IS NULL) <> "
       "(collection_id IS NULL)), FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE CASCADE, "
       "FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE CASCADE )"},
      {"practice_runs",
       {"id INTEGER NOT NULL PK", "asset_id INTEGER", "collection_id INTEGER", "playlist_id INTEGER",
        "entry_type VARCHAR NOT NULL", "entry_name VARCHAR NOT NULL", "started_at DATETIME NOT NULL",
        "seconds INTEGER NOT NULL", "tempo INTEGER", "completed BOOLEAN NOT NULL"},
       "PRIMARY KEY (id), FOREIGN KEY(asset_id) REFERENCES assets (id) ON DELETE SET NULL, "
       "FOREIGN KEY(collection_id) REFERENCES collections (id) ON DELETE SET NULL, "
       "FOREIGN KEY(playlist_id) REFERENCES playlists (id) ON DELETE SET NULL )"},
  };

  // Both lists are put in byte order before they are compared, so tables may be listed above in a
  // readable order. The comparison is exact: an extra table fails as surely as a missing one, and
  // that includes sqlite_sequence, which SQLite would add if an id column were declared
  // AUTOINCREMENT.
  std::vector<std::string> expected_names;
  for (const auto& t : tables) expected_names.push_back(t.name);
  std::sort(expected_names.begin(), expected_names.end());
  std::vector<std::string> names;
  for (const auto& row : query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
    names.push_back(row[0]);
  EXPECT_EQ(names, expected_names);

  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    EXPECT_THAT(columns_of(db_path(), t.name), ElementsAreArray(t.columns));
    const std::string sql = table_sql(db_path(), t.name);
    // The sizes are unsigned, so with a text shorter than the ending the subtraction below would
    // wrap round and substr would throw. Stopping here gives a readable failure under the table's
    // name instead.
    ASSERT_GE(sql.size(), t.ending.size());
    EXPECT_EQ(sql.substr(sql.size() - t.ending.size()), t.ending);
  }
  // The indexes SQLite makes for the UNIQUE constraints, and the journal's own three.
  const std::vector<std::vector<std::string>> journal_indexes = {
      {"ix_practice_runs_asset_id", "practice_runs"},
      {"ix_practice_runs_collection_id", "practice_runs"},
      {"ix_practice_runs_started_at", "practice_runs"},
  };
  // Leaving out the sqlite_autoindex names keeps the check to indexes that were created by a
  // statement of their own. ORDER BY name matches the alphabetical order of the expected list.
  EXPECT_EQ(query("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                  "'sqlite_autoindex_%' ORDER BY name"),
            journal_indexes);
  EXPECT_EQ(scalar("SELECT sql FROM sqlite_master WHERE name = 'ix_practice_runs_started_at'"),
            "CREATE INDEX ix_practice_runs_started_at ON practice_runs (started_at)");
  // The id columns are rowid aliases: ids are handed out by SQLite.
  EXPECT_EQ(scalar("SELECT count(*) FROM tag_definitions WHERE id = rowid"), "6");
}

TEST_F(StoreTest, NewFileIsSeededWithTheSixDefaultTagsInOrder) {
  const std::vector<std::vector<std::string>> expected = {
      {"song", "#3b82f6", "🎵", "1", "0"},
      {"exercise", "#10b981", "💪", "2", "0"},
      {"scales", "#8b5cf6", "🎼", "3", "0"},
      {"lesson", "#6366f1", "\U0001F468\U0001F3EB", "4", "0"},  // man, school: two code points
      {"rhythm", "#ef4444", "🥁", "5", "0"},
      {"technique", "#14b8a6", "🎯", "6", "0"},
  };
  // Sorting by id shows the order of insertion, while display_order is compared as a value. The
  // numbers are expected as text because query returns each cell as a string.
  EXPECT_EQ(query("SELECT name, color, icon, display_order, is_system FROM tag_definitions ORDER BY id"),
            expected);
  EXPECT_FALSE(store().is_read_only());
}

TEST(StoreOpen, SeedsAgainOnlyWhenNoTagDefinitionIsLeft) {
  struct Case {
    const char* name;
    const char* change;
    std::vector<std::string> tags_after_reopen;
  };
  // The two cases sit on either side of the rule. With no row left, all six defaults return. With
  // a single row left, nothing is added, even though after the rename not one default name is
  // present, so the decision cannot rest on looking for the default names.
  const std::vector<Case> cases = {
      {"all deleted",
       "DELETE FROM tag_definitions",
       {"song", "exercise", "scales", "lesson", "rhythm", "technique"}},
      {"one renamed tag left",
       "DELETE FROM tag_definitions WHERE name <> 'song'; "
       "UPDATE tag_definitions SET name = 'warm up'",
       {"warm up"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path db = make_temp_dir("seed") / "library.sqlite3";
    { Store first(db.string()); }
    // The Store above has left its scope, so seeding is finished before this edit. The temporary
    // connection closes at the end of the statement, and the next Store finds the change already
    // in the file.
    sqlite::Connection(db.string()).exec(c.change);
    Store reopened(db.string());
    std::vector<std::string> names;
    for (const auto& tag : reopened.list_tag_definitions()) names.push_back(tag.name);
    EXPECT_EQ(names, c.tags_after_reopen);
  }
}

TEST(StoreOpen, OlderFileGainsSortOrderAndItsPlaylistsListNewestFirst) {
  const fs::path db = make_temp_dir("migrate") / "library.sqlite3";
  {
    // The five tables every library has had, playlists still without its manual order; the rest of
    // today's schema came later.
    sqlite::Connection old(db.string());
    old.exec(
        "CREATE TABLE assets (id INTEGER NOT NULL, name VARCHAR NOT NULL, path TEXT NOT NULL, kind VARCHAR, "
        "notes TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, practice_time INTEGER, default_bpm "
        "INTEGER, metronome_subdivision VARCHAR, time_signature VARCHAR, timer_mode VARCHAR, "
        "PRIMARY KEY (id), UNIQUE (path));"
        "CREATE TABLE collections (id INTEGER NOT NULL, name VARCHAR NOT NULL, notes TEXT, created_at "
        "DATETIME DEFAULT CURRENT_TIMESTAMP, practice_time INTEGER, default_bpm INTEGER, "
        "metronome_subdivision VARCHAR, time_signature VARCHAR, timer_mode VARCHAR, PRIMARY KEY (id), "
        "UNIQUE (name));"
        "CREATE TABLE collection_items (id INTEGER NOT NULL, collection_id INTEGER NOT NULL, "
        "asset_id INTEGER NOT NULL, position INTEGER NOT NULL, PRIMARY KEY (id));"
        "CREATE TABLE playlist_items (id INTEGER NOT NULL, playlist_id INTEGER NOT NULL, item_type VARCHAR "
        "NOT NULL, item_id INTEGER NOT NULL, position INTEGER NOT NULL, notes TEXT, practice_time INTEGER, "
        "bpm INTEGER, metronome_subdivision VARCHAR, time_signature VARCHAR, PRIMARY KEY (id));"
        "CREATE TABLE playlists (id INTEGER NOT NULL, name VARCHAR NOT NULL, description TEXT, "
        "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, archived BOOLEAN NOT NULL, archived_at DATETIME, "
        "PRIMARY KEY (id), UNIQUE (name));"
        "INSERT INTO playlists (name, description, created_at, archived) VALUES "
        "('Older', '', '2023-01-01 10:00:00', 0), ('Newer', '', '2024-01-01 10:00:00', 0);");
  }
  Store store(db.string());
  EXPECT_EQ(
      query_file(db, "SELECT count(*) FROM pragma_table_info('playlists') WHERE name = 'sort_order'")[0][0],
      "1");
  const auto playlists = store.list_playlists();
  ASSERT_EQ(playlists.size(), 2u);
  EXPECT_EQ(playlists[0].name, "Newer");
  EXPECT_EQ(playlists[1].name, "Older");
  EXPECT_FALSE(playlists[0].sort_order.has_value());
  // The rest of the schema is created beside the old table.
  EXPECT_EQ(query_file(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'")[0][0], "12");
  // Opening again keeps working although the column now exists.
  EXPECT_NO_THROW(Store again(db.string()));
}

// A library from before the journal, opened while another copy of the program is in the middle of a
// write: the upgrade waits for the other writer as every write does, instead of giving up at once. The
// other writer holds the file longer than one wait (5 s), so the first look at the file gives up on
// it, and lets go before a second wait would end.
TEST(StoreOpen, UpgradeOfAnOlderFileWaitsForAnotherWriter) {
  const fs::path db = make_temp_dir("busy") / "library.sqlite3";
  {
    Store first(db.string());
    first.add_assets({"/music/etude.pdf"});
  }
  // Dropping the table also drops its three indexes and leaves a file that is healthy but
  // incomplete. The next opening therefore has something to write, and without a write it would
  // have no reason to wait for the other connection.
  sqlite::Connection(db.string()).exec("DROP TABLE practice_runs");

  sqlite::Connection other(db.string());
  // BEGIN IMMEDIATE takes the write lock at once, before any change is made. In rollback journal
  // mode others can still read the file but cannot write to it, so the opening below gets as far
  // as its own write and meets the lock there.
  other.exec("BEGIN IMMEDIATE");
  // The lock has to be released from a second thread because the Store constructor blocks this
  // one. The main thread leaves the other connection alone until join, so the two threads do not
  // use it at the same time. The 6.5 s lie between the end of one 5 s wait and the end of a second
  // at 10 s.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    other.exec("COMMIT");
  });
  // A DatabaseError is turned into a test failure here so that control still reaches join.
  // Destroying a thread that has not been joined ends the whole process through std::terminate,
  // and the results of the remaining tests would be lost.
  try {
    Store store(db.string());
    EXPECT_EQ(store.count_assets(), 1);
  } catch (const DatabaseError& e) {
    ADD_FAILURE() << "the upgrade did not wait: " << e.what();
  }
  release.join();
  EXPECT_EQ(query_file(db, "SELECT count(*) FROM sqlite_master WHERE name = 'practice_runs'")[0][0], "1");
}

// Every file in the folder with its bytes. SQLite's shared-memory index of a write-ahead log ("-shm")
// is left out: any reader of a file in WAL mode may create it, and it holds nothing of its own.
std::map<std::string, std::string> files_with_contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.substr(name.size() - 4) != "-shm") files[name] = read_file(entry.path());
  }
  return files;
}

TEST(StoreOpen, RefusesFilesThatAreNotHealthyDatabasesAndLeavesThemUntouched) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // writes the file (and whatever belongs beside it)
    const char* reason;
  };
  const auto page_size = [](const fs::path& p) {
    return std::stoul(query_file(p, "PRAGMA page_size")[0][0]);
  };
  const auto assets_root = [](const fs::path& p) {
    return std::stoul(query_file(p, "SELECT rootpage FROM sqlite_master WHERE name = 'assets'")[0][0]);
  };
  const std::vector<Case> cases = {
      {"plain text",
       [](const fs::path& p) { write_file(p, "These are my practice notes, not a database.\n"); },
       "file is not a database"},
      {"database header over garbage",
       [](const fs::path& p) {
         write_file(p, healthy_library_bytes(p).substr(0, 100) + std::string(4000, '\x5a'));
       },
       ""},
      {"damaged page inside a healthy file",
       [&](const fs::path& p) {
         std::string bytes = healthy_library_bytes(p);
         damage_assets_root(bytes, page_size(p), assets_root(p));
         write_file(p, bytes);
       },
       "database disk image is malformed"},
      {"damaged file in WAL mode, with changes still in its log",
       [&](const fs::path& p) {
         const fs::path source = make_temp_dir("wal-source") / "library.sqlite3";
         healthy_library_bytes(source);
         const std::size_t size = page_size(source), root = assets_root(source);
         {
           // Copied while the writer is still open: closing it would fold the log into the file.
           sqlite::Connection writer(source.string());
           writer.exec(
               "PRAGMA journal_mode=WAL; "
               "INSERT INTO playlists (name, description, archived) VALUES ('Daily', '', 0)");
           fs::copy_file(source.string() + "-wal", p.string() + "-wal");
           fs::copy_file(source, p);
         }
         ASSERT_GT(fs::file_size(p.string() + "-wal"), 0u);
         std::string bytes = read_file(p);
         damage_assets_root(bytes, size, root);
         write_file(p, bytes);
       },
       "database disk image is malformed"},
  };
  // Checked first, the file is refused by the opening; checked alongside (start-up), a damaged library
  // may open, but the first write and the verdict fail with the same reason, and nothing was written.
  for (const auto& c : cases) {
    for (const Store::IntegrityCheck check :
         {Store::IntegrityCheck::first, Store::IntegrityCheck::alongside}) {
      SCOPED_TRACE(std::string(c.name) +
                   (check == Store::IntegrityCheck::first ? ", checked first" : ", alongside"));
      const fs::path dir = make_temp_dir("bad");
      const fs::path db = dir / "library.sqlite3";
      c.make(db);
      const auto before = files_with_contents(dir);
      try {
        Store store(db.string(), check);
        ASSERT_EQ(check, Store::IntegrityCheck::alongside) << "opened a file it should refuse";
        try {
          store.create_playlist("Daily");
          ADD_FAILURE() << "wrote into a file that failed its check";
        } catch (const DatabaseError& e) {
          EXPECT_THAT(e.what(), HasSubstr(c.reason));
        }
        store.finish_integrity_check();
        ADD_FAILURE() << "the check passed a file it should refuse";
      } catch (const DatabaseError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.reason));
        EXPECT_FALSE(std::string(e.what()).empty());
      }
      // The same files with the same bytes: nothing folded in, nothing deleted, no journal left.
      EXPECT_EQ(files_with_contents(dir), before);
    }
  }
}

// A healthy library checked alongside opens and is used as ever, the first write waiting for the
// check's verdict.
TEST(StoreOpen, AHealthyLibraryCheckedAlongsideOpensAndTakesWrites) {
  const fs::path db = make_temp_dir("alongside") / "library.sqlite3";
  healthy_library_bytes(db);
  {
    Store store(db.string(), Store::IntegrityCheck::alongside);
    EXPECT_EQ(store.count_assets(), 400);
    store.create_playlist("Daily");
    store.finish_integrity_check();
    store.finish_integrity_check();
  }
  Store reopened(db.string());
  ASSERT_EQ(reopened.list_playlists().size(), 1u);
  EXPECT_EQ(reopened.list_playlists()[0].name, "Daily");
}

TEST(StoreOpen, RefusesAnotherProgramsDatabaseAndLeavesItUntouched) {
  struct Case {
    const char* name;
    bool library_first;  // the SQL goes into a library made by the program
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"tables with rows", false,
       "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT); CREATE INDEX by_name ON contacts (name); "
       "INSERT INTO contacts (name) VALUES ('Ada'), ('Grace')"},
      {"a view alone", false, "CREATE VIEW today AS SELECT date('now') AS day"},
      {"one table of the library's names beside its own", false,
       "CREATE TABLE assets (id INTEGER PRIMARY KEY, path TEXT); CREATE TABLE invoices (id INTEGER)"},
      {"four of the five tables a library always had", false,
       "CREATE TABLE assets (id INTEGER); CREATE TABLE collections (id INTEGER); "
       "CREATE TABLE collection_items (id INTEGER); CREATE TABLE playlists (id INTEGER)"},
      // Objects that would run inside the program's own later edits.
      {"a library with a trigger", true,
       "CREATE TRIGGER spread AFTER INSERT ON playlists BEGIN "
       "INSERT INTO assets (name, path) VALUES ('x', new.name); END"},
      {"a library with a view", true, "CREATE VIEW everything AS SELECT * FROM assets"},
      {"a library with an index of someone else's", true, "CREATE INDEX by_name ON assets (lower(name))"},
      {"a library with a unique index of someone else's", true,
       "CREATE UNIQUE INDEX one_per_kind ON assets (kind)"},
  };
  for (const auto& [name, library_first, sql] : cases) {
    SCOPED_TRACE(name);
    const fs::path dir = make_temp_dir("foreign");
    const fs::path db = dir / "contacts.db";
    if (library_first) Store(db.string()).add_assets({"/music/etude.pdf"});
    sqlite::Connection(db.string()).exec(sql);
    const auto before = files_with_contents(dir);
    try {
      Store store(db.string());
      ADD_FAILURE() << "took another program's database for a library";
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), "it is not a Lumetto library");
    }
    EXPECT_EQ(files_with_contents(dir), before);
  }
}

// A library whose tables lack a column the program reads or writes would fail in the middle of some
// later window, and opening it would already have written to it (the missing tables, the seed): it is
// refused as a whole, before anything is written.
TEST(StoreOpen, RefusesALibraryMissingAColumnItReadsAndLeavesItUntouched) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"assets without notes", "ALTER TABLE assets DROP COLUMN notes"},
      {"collections without timer_mode", "ALTER TABLE collections DROP COLUMN timer_mode"},
      {"playlist_items without bpm", "ALTER TABLE playlist_items DROP COLUMN bpm"},
      {"tag_definitions without icon", "ALTER TABLE tag_definitions DROP COLUMN icon"},
      // Tables that came later are held to their columns as well, once they are there.
      {"practice_runs without tempo", "ALTER TABLE practice_runs DROP COLUMN tempo"},
      {"tempo_trainer without target_bpm", "ALTER TABLE tempo_trainer DROP COLUMN target_bpm"},
      {"assets whose name may be empty",
       "DROP TABLE assets; CREATE TABLE assets (id INTEGER NOT NULL, name VARCHAR, path TEXT NOT NULL, "
       "kind VARCHAR, notes TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, practice_time INTEGER, "
       "default_bpm INTEGER, metronome_subdivision VARCHAR, time_signature VARCHAR, timer_mode VARCHAR, "
       "PRIMARY KEY (id), UNIQUE (path))"},
  };
  for (const auto& [name, sql] : cases) {
    SCOPED_TRACE(name);
    const fs::path dir = make_temp_dir("short");
    const fs::path db = dir / "library.sqlite3";
    {
      Store store(db.string());
      store.create_playlist("Daily");
    }
    sqlite::Connection(db.string()).exec(sql);
    const auto before = files_with_contents(dir);
    try {
      Store store(db.string());
      ADD_FAILURE() << "opened a library it cannot read";
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), "it is not a Lumetto library");
    }
    EXPECT_EQ(files_with_contents(dir), before);
  }
}

// What a newer build adds (a table with its index, a column of an existing table) is left as it is, and
// the library opens and is used as before.
TEST(StoreOpen, LibraryOfANewerBuildWithTablesAndColumnsOfItsOwnOpens) {
  const fs::path db = make_temp_dir("newer") / "library.sqlite3";
  {
    Store store(db.string());
    store.add_assets({"/music/etude.pdf"});
  }
  sqlite::Connection(db.string())
      .exec(
          "ALTER TABLE assets ADD COLUMN rating INTEGER; UPDATE assets SET rating = 5;"
          "CREATE TABLE setlists (id INTEGER PRIMARY KEY, title TEXT NOT NULL, asset_id INTEGER "
          "REFERENCES assets (id) ON DELETE CASCADE);"
          "CREATE INDEX ix_setlists_title ON setlists (title);"
          "INSERT INTO setlists (title, asset_id) VALUES ('Gig', 1)");
  Store store(db.string());
  EXPECT_FALSE(store.is_read_only());
  ASSERT_EQ(store.list_assets().size(), 1u);
  const Asset added = store.add_assets({"/music/sonata.pdf"}).at(0);
  store.update_asset_notes(added.id, "slowly");
  store.create_playlist("Daily");
  EXPECT_EQ(
      query_file(db, "SELECT path, rating FROM assets ORDER BY id"),
      (std::vector<std::vector<std::string>>{{"/music/etude.pdf", "5"}, {"/music/sonata.pdf", "NULL"}}));
  EXPECT_EQ(query_file(db, "SELECT title, asset_id FROM setlists"),
            (std::vector<std::vector<std::string>>{{"Gig", "1"}}));
}

TEST(StoreOpen, NewPathOrEmptyFileBecomesANewLibrary) {
  // The third case writes a header field and no table, which gives a file that is not empty but
  // has an empty schema. It must be treated like a new path: what counts is whether the schema
  // holds anything, not the length of the file.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"new path", [](const fs::path&) {}},
      {"empty file", [](const fs::path& p) { write_file(p, ""); }},
      {"database with nothing in it",
       [](const fs::path& p) { sqlite::Connection(p.string()).exec("PRAGMA user_version = 3"); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    const fs::path db = make_temp_dir("new") / "library.sqlite3";
    make(db);
    Store store(db.string());
    EXPECT_EQ(query_file(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'")[0][0], "12");
    EXPECT_EQ(store.list_tag_definitions().size(), 6u);
    EXPECT_FALSE(store.is_read_only());
  }
}

TEST(StoreOpen, LibraryLeftWithTheJournalOfAnInterruptedWriteOpensAtItsLastCommit) {
  const fs::path source = make_temp_dir("crash-source") / "library.sqlite3";
  {
    Store store(source.string());
    store.add_assets({"/music/kept.pdf"});
  }
  const fs::path db = make_temp_dir("crashed") / "library.sqlite3";
  {
    // A write big enough to spill into the file before it commits, caught half-way as a crash would
    // leave it: the changed file and the journal that can undo it.
    sqlite::Connection writer(source.string());
    // With a cache of two pages, 2000 rows cannot be held in memory, so SQLite writes changed
    // pages to the file before the commit. It must first save their old content in the journal.
    // The transaction is left open on purpose; closing the connection rolls it back in the source,
    // after the copies have been made.
    writer.exec(
        "PRAGMA cache_size = 2; BEGIN; "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO assets (name, path) SELECT 'lost', '/music/lost ' || i || '.pdf' FROM n");
    // The journal has to exist at this point, otherwise the copy would be an ordinary library and
    // the test would prove nothing. It is copied under the new file's name plus -journal, since
    // that is where SQLite looks for it.
    ASSERT_TRUE(fs::exists(source.string() + "-journal"));
    fs::copy_file(source.string() + "-journal", db.string() + "-journal");
    fs::copy_file(source, db);
  }
  Store store(db.string());
  // The one asset is the committed one; rows named lost that had already reached the file are
  // undone from the journal. Once the rollback is complete the journal is removed, which the last
  // check confirms.
  EXPECT_EQ(store.count_assets(), 1);
  EXPECT_FALSE(store.is_read_only());
  EXPECT_FALSE(fs::exists(db.string() + "-journal"));
}

TEST(StoreOpen, WriteProtectedLibraryOpensForReadingAndSaysSo) {
  struct Case {
    const char* name;
    bool wal;  // left in WAL mode by another tool
    fs::perms file, folder;
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms r = fs::perms::owner_read;
  const fs::perms rwx = fs::perms::owner_all;
  const fs::perms rx = fs::perms::owner_read | fs::perms::owner_exec;
  // Either restriction is enough to prevent writing. With a protected folder the file itself could
  // be changed, but SQLite cannot create the journal it needs beside it. The WAL case keeps the
  // folder writable because reading such a file may require an index file next to it.
  const std::vector<Case> cases = {
      {"write-protected file", false, r, rwx},
      {"write-protected folder", false, rw, rx},
      {"write-protected file in WAL mode", true, r, rwx},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = make_temp_dir("protected");
    const fs::path db = dir / "library.sqlite3";
    {
      Store store(db.string());
      EXPECT_FALSE(store.is_read_only());
      store.add_assets({"/music/etude.pdf"});
      store.create_playlist("Daily");
      // No tag left: a library that could be written would be seeded again at the next opening.
      for (const auto& tag : store.list_tag_definitions()) store.delete_tag_definition(tag.name);
    }
    if (c.wal) sqlite::Connection(db.string()).exec("PRAGMA journal_mode=WAL");
    // The bytes are taken after the switch to WAL, which itself changes the file, and before the
    // permissions are narrowed.
    const std::string before = read_file(db);
    fs::permissions(db, c.file);
    fs::permissions(dir, c.folder);
    {
      // Declared before the Store and therefore destroyed after it, so it covers the opening, the
      // checks and the closing.
      FilePermissionsHold hold;
      Store store(db.string());
      EXPECT_TRUE(store.is_read_only());
      EXPECT_EQ(store.count_assets(), 1);
      ASSERT_EQ(store.list_playlists().size(), 1u);
      EXPECT_TRUE(store.list_tag_definitions().empty());  // nothing seeded or created
      try {
        // Reading works on such a library, so the refusal must come from the write itself, as a
        // DatabaseError carrying SQLite's text. Returning normally would let a user believe that
        // the playlist had been saved.
        store.create_playlist("Evening");
        ADD_FAILURE() << "a change was accepted";
      } catch (const DatabaseError& e) {
        EXPECT_THAT(e.what(), HasSubstr("readonly database"));
      }
      EXPECT_EQ(read_file(db), before);
    }
    // Entries of a folder without write permission cannot be deleted, so the rights are given back
    // before the next case begins.
    fs::permissions(dir, rwx);
    fs::permissions(db, rw);
  }

  // An empty write-protected file cannot become a library: refused with SQLite's reason.
  const fs::path dir = make_temp_dir("protected-empty");
  const fs::path empty = dir / "library.sqlite3";
  write_file(empty, "");
  fs::permissions(empty, r);
  {
    FilePermissionsHold hold;
    try {
      Store store(empty.string());
      ADD_FAILURE() << "opened a library it cannot create";
    } catch (const DatabaseError& e) {
      EXPECT_THAT(e.what(), HasSubstr("readonly database"));
    }
  }
  EXPECT_EQ(fs::file_size(empty), 0u);
  fs::permissions(empty, rw);
}

TEST(StoreOpen, FailsWhenTheFolderDoesNotExist) {
  // The parent folder is missing as well as the file. SQLite creates files but not folders, so the
  // opening has to fail, and the last check shows that the path was not made on the way.
  const fs::path db = make_temp_dir("nofolder") / "missing" / "library.sqlite3";
  EXPECT_THROW(Store store(db.string()), DatabaseError);
  EXPECT_FALSE(fs::exists(db));
}

TEST(StoreOpen, EveryConnectionPutsTheFileInRollbackJournalMode) {
  const fs::path source = make_temp_dir("wal-source") / "library.sqlite3";
  { Store first(source.string()); }
  const fs::path db = make_temp_dir("wal") / "library.sqlite3";
  {
    // A healthy library that another tool switched to WAL mode, with a change still in the log.
    sqlite::Connection other_tool(source.string());
    // The playlist is in the log and not yet in the database file when the two are copied. If the
    // log were thrown away instead of folded in, the library would open without it, so the
    // playlist's name is the proof that nothing was lost.
    other_tool.exec(
        "PRAGMA journal_mode=WAL; "
        "INSERT INTO playlists (name, description, archived) VALUES ('From the log', '', 0)");
    fs::copy_file(source.string() + "-wal", db.string() + "-wal");
    fs::copy_file(source, db);
  }
  Store store(db.string());
  // SQLite calls the rollback journal mode "delete", after what happens to the journal at the end
  // of a transaction. Leaving WAL mode folds the log into the file and removes it, hence the check
  // that no -wal is left.
  EXPECT_EQ(query_file(db, "PRAGMA journal_mode")[0][0], "delete");
  EXPECT_FALSE(fs::exists(db.string() + "-wal"));
  ASSERT_EQ(store.list_playlists().size(), 1u);
  EXPECT_EQ(store.list_playlists()[0].name, "From the log");
}

// Whatever a library file's schema holds runs with the rights of plain SQL only: no connection of ours
// lets SQL rewrite the schema text, and the schema may not call functions with side effects.
TEST(StoreOpen, ConnectionsAreDefensive) {
  const fs::path db = make_temp_dir("defensive") / "library.sqlite3";
  { Store store(db.string()); }
  sqlite::Connection connection(db.string());
  try {
    connection.exec(
        "PRAGMA writable_schema = ON; "
        "UPDATE sqlite_master SET sql = replace(sql, 'path TEXT NOT NULL', 'path TEXT') WHERE name = "
        "'assets'");
    ADD_FAILURE() << "the schema text was rewritten";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("may not be modified"));
  }
  // trusted_schema belongs to a connection and is not stored in the file, so the 0 describes the
  // connection that query_file runs on.
  EXPECT_EQ(query_file(db, "PRAGMA trusted_schema")[0][0], "0");
}

TEST_F(StoreTest, StoredTimesAreUtcWholeSeconds) {
  const auto before = std::chrono::system_clock::now();
  const Asset asset = add_file("timing.pdf");
  const std::string stored = scalar("SELECT created_at FROM assets WHERE id = " + std::to_string(asset.id));
  // The pattern must match the whole text, so a fraction of a second or a zone suffix would fail.
  EXPECT_TRUE(std::regex_match(stored, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << stored;
  ASSERT_TRUE(asset.created_at.has_value());
  EXPECT_EQ(asset.created_at->to_string(), stored);

  const std::time_t now = std::chrono::system_clock::to_time_t(before);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // std::tm counts years from 1900 and months from 0, while DateTime holds them as they are
  // written. March 2024 arrives as 124 and 2 and becomes 2024 and 3.
  const DateTime expected{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                          utc.tm_hour,        utc.tm_min,     utc.tm_sec};
  // Turns a time into seconds counted within its month, enough to compare two times in the same
  // month across midnight. Day 2 at 00:00:01 gives 172801 and day 1 at 23:59:59 gives 172799, a
  // difference of 2.
  const auto seconds = [](const DateTime& t) {
    return ((t.day * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
  };
  EXPECT_EQ(asset.created_at->year, expected.year);
  // Five seconds leave room for a slow machine. A local time stored by mistake would be off by its
  // whole distance from UTC and exceed that by far.
  EXPECT_LE(std::abs(seconds(*asset.created_at) - seconds(expected)), 5);
}

TEST(DateTimeText, ReadsStoredFormsAndRefusesOthers) {
  struct Case {
    const char* text;
    std::optional<std::string> read_as;
  };
  // A T between date and time, a fraction and a missing time are accepted and come back in the one
  // stored form. Refused are a month of 13, a time without seconds and a zone suffix, so a time
  // marked as being in some zone is not silently taken for a plain one.
  const std::vector<Case> cases = {
      {"2024-03-05 07:08:09", "2024-03-05 07:08:09"},
      {"2024-03-05T07:08:09", "2024-03-05 07:08:09"},
      {"2024-03-05 07:08:09.123456", "2024-03-05 07:08:09"},
      {"2024-03-05", "2024-03-05 00:00:00"},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2024-13-05 07:08:09", std::nullopt},
      {"2024-03-05 07:08", std::nullopt},
      {"2024-03-05 07:08:09Z", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = DateTime::parse(c.text);
    // Stops before either optional is read when only one of them holds a value. The dereference of
    // read_as below relies on this.
    ASSERT_EQ(parsed.has_value(), c.read_as.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->to_string(), *c.read_as);
    }
  }
}

TEST_F(StoreTest, TimerModeUpdatesReopenTheFileWithForeignKeysStillOn) {
  const Asset a = add_file("a.pdf");
  const Collection c = store().create_collection("Set", {a.id});
  // Each of the two updates is followed by a fresh connection to the file. SQLite has foreign keys
  // switched off on a new connection unless told otherwise, so a reopening that forgot the setting
  // would go unnoticed until rows were left behind.
  store().update_asset_timer_mode(a.id, "stopwatch");
  store().update_collection_timer_mode(c.id, "stopwatch");
  EXPECT_EQ(store().get_asset(a.id)->timer_mode, "stopwatch");
  EXPECT_EQ(store().get_collection(c.id)->timer_mode, "stopwatch");

  // The fresh connection enforces foreign keys: deleting the asset cascades to its membership, and
  // an unknown member is refused.
  store().delete_asset(a.id);
  EXPECT_TRUE(store().get_collection_items(c.id).empty());
  EXPECT_THROW(store().create_collection("Broken", {9999}), DatabaseConstraintError);
}

TEST_F(StoreTest, AfterATimerModeUpdateTheNextOperationSeesAFileReplacedOnDisk) {
  // What an import does: another library file is moved over the path.
  const fs::path other = dir() / "other.sqlite3";
  {
    // The other library is closed at the end of this scope, so the file that is moved later is
    // complete and not in use.
    Store other_store(other.string());
    other_store.add_assets({"/x/1.pdf", "/x/2.pdf", "/x/3.pdf"});
  }
  add_file("mine.pdf");
  // The asset just added is the first of this library and has id 1. The update makes the store let
  // go of its connection. One that stayed open would keep reading the replaced file and count 1
  // asset instead of 3.
  store().update_asset_timer_mode(1, "countdown");
  fs::rename(other, db_path());
  EXPECT_EQ(store().count_assets(), 3);
}

TEST_F(StoreTest, SessionWritesOnlyWhenCommitted) {
  const Asset a = add_file("etude.pdf");
  {
    auto session = store().session();
    // get_asset hands back a value, so changing edited has no effect on the library until save
    // writes it. Leaving the scope without commit must undo even that, and the name read
    // afterwards is still the one taken from the file name without its ending.
    Asset edited = *session.get_asset(a.id);
    edited.name = "Not kept";
    session.save(edited);
  }  // dropped without commit
  EXPECT_EQ(store().get_asset(a.id)->name, "etude");

  const Collection c = store().create_collection("Warm-ups");
  {
    auto session = store().session();
    Asset asset = *session.get_asset(a.id);
    asset.name = "Etude in E";
    asset.practice_time = 25;
    asset.notes = "slow first";
    session.save(asset);
    Collection collection = *session.get_collection(c.id);
    collection.notes = std::nullopt;
    collection.practice_time = 7;
    session.save(collection);
    // An unknown id gives an empty optional instead of an exception, and asking for it does not
    // spoil the session: the commit that follows keeps both saved records.
    EXPECT_FALSE(session.get_asset(4242).has_value());
    session.commit();
  }
  const Asset stored = *store().get_asset(a.id);
  EXPECT_EQ(stored.name, "Etude in E");
  EXPECT_EQ(stored.practice_time, 25);
  EXPECT_EQ(stored.notes, "slow first");
  EXPECT_EQ(store().get_collection(c.id)->practice_time, 7);
}

TEST_F(StoreTest, OperationsCalledDuringASessionBelongToIt) {
  const Asset a = add_file("a.pdf");
  {
    // While the session lives, the store's own operations run inside its transaction. The session
    // therefore sees the note at once, and dropping it undoes the note and the timer mode
    // together, back to the "countdown" a new asset has.
    auto session = store().session();
    store().update_asset_notes(a.id, "inside");
    store().update_asset_timer_mode(a.id, "stopwatch");  // must not close the session's connection
    EXPECT_EQ(session.get_asset(a.id)->notes, "inside");
  }  // rolled back, with everything done inside it
  const Asset after = *store().get_asset(a.id);
  EXPECT_FALSE(after.notes.has_value());
  EXPECT_EQ(after.timer_mode, "countdown");
  // With the session gone, operations commit by themselves again. The note is read back by a
  // separate query, which needs no id because the library holds a single asset.
  store().update_asset_notes(a.id, "outside");
  EXPECT_EQ(scalar("SELECT notes FROM assets"), "outside");
}

TEST_F(StoreTest, SessionSurfacesConstraintErrorsAndKeepsNothingOfTheFailedUnit) {
  store().create_collection("Taken");
  const Collection c = store().create_collection("Mine");
  auto session = store().session();
  Collection renamed = *session.get_collection(c.id);
  renamed.practice_time = 99;
  // This first save succeeds and is left pending. It gives the unit something to lose, so the
  // final check can tell a full rollback from one that undoes just the statement that failed.
  session.save(renamed);
  renamed.name = "Taken";
  try {
    session.save(renamed);
    ADD_FAILURE() << "no constraint error";
  } catch (const DatabaseConstraintError& e) {
    EXPECT_STREQ(e.what(), "UNIQUE constraint failed: collections.name");
  }
  // After the failed save the session is still usable and is ended explicitly. The practice time
  // is then the 10 the collection was created with, and the 99 saved before the error is gone.
  session.rollback();
  EXPECT_EQ(store().get_collection(c.id)->practice_time, 10);
}

}  // namespace
}  // namespace lumetto::testing
