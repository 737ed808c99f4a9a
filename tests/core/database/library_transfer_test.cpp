// Export and import of the library file: what arrives is a whole, healthy library; whatever is
// refused leaves the library byte for byte as it was.

#include <gtest/gtest.h>

#include <QDateTime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include "core/database/library_transfer.h"
#include "core/database/store.h"
#include "core/library_instance.h"
#include "store_fixture.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;

// A library holding one playlist named `playlist` and `assets` files.
void fill_library(Store& store, const std::string& playlist, int assets) {
  const Playlist p = store.create_playlist(playlist);
  std::vector<std::string> paths;
  for (int i = 0; i < assets; ++i)
    paths.push_back("/music/" + playlist + "/piece-" + std::to_string(i) + ".pdf");
  std::vector<std::int64_t> ids;
  for (const Asset& a : store.add_assets(paths)) ids.push_back(a.id);
  store.add_to_playlist(p.id, ids);
}

std::vector<std::string> playlist_names(Store& store) {
  std::vector<std::string> names;
  for (const Playlist& p : store.list_playlists()) names.push_back(p.name);
  return names;
}

// Every file in the folder, by name.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class LibraryTransferTest : public StoreTest {
 protected:
  QDateTime noon() const { return QDateTime(QDate(2026, 3, 9), QTime(12, 0, 5)); }
};

TEST_F(LibraryTransferTest, ExportedLibraryImportsBackAndTheReplacedOneIsKept) {
  fill_library(store(), "Warm-ups", 3);
  const fs::path out_dir = make_temp_dir("exports");
  const fs::path exported = out_dir / "library_backup.sqlite3";
  export_library(store(), exported.string());
  EXPECT_NO_THROW(check_library_file(exported.string()));
  EXPECT_EQ(files_in(out_dir), std::vector<std::string>{"library_backup.sqlite3"}) << "no partial file left";

  // The library moves on after the export ...
  fill_library(store(), "Later", 2);
  ASSERT_EQ(store().count_assets(), 5);

  // ... and the import brings back the exported state, for the running Store too.
  const std::string backup = import_library(store(), exported.string(), noon());
  EXPECT_EQ(backup, (dir() / "library_before_import_2026-03-09_120005.sqlite3").string());
  EXPECT_EQ(store().count_assets(), 3);
  EXPECT_EQ(playlist_names(store()), std::vector<std::string>{"Warm-ups"});
  EXPECT_EQ(query("SELECT count(*) FROM playlist_items"), (std::vector<std::vector<std::string>>{{"3"}}));
  EXPECT_EQ(query_file(backup, "SELECT count(*) FROM assets"),
            (std::vector<std::vector<std::string>>{{"5"}}));
  EXPECT_EQ(files_in(dir()),
            (std::vector<std::string>{"library.sqlite3", "library_before_import_2026-03-09_120005.sqlite3"}));
  // The imported library is used as it is and keeps working.
  EXPECT_NO_THROW(store().create_playlist("After import"));
  Store reopened(db_path().string());
  EXPECT_EQ(reopened.count_assets(), 3);

  // A second import in the same second does not overwrite the first backup.
  const std::string second = import_library(store(), exported.string(), noon());
  EXPECT_EQ(second, (dir() / "library_before_import_2026-03-09_120005-2.sqlite3").string());
}

// A library the musician protected against changes stays as it is: an import does not replace it,
// and one that is writable keeps exactly its permissions.
TEST_F(LibraryTransferTest, ImportKeepsTheLibrarysPermissions) {
  const fs::path elsewhere = make_temp_dir("chosen");
  const fs::path chosen = elsewhere / "chosen.sqlite3";
  {
    Store other(chosen.string());
    fill_library(other, "Chosen", 2);
  }
  fill_library(store(), "Mine", 1);
  store().close_connections();
  using fs::perms;
  struct Case {
    const char* name;
    perms library;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"write-protected", perms::owner_read | perms::group_read, false},
      {"writable for the owner only", perms::owner_read | perms::owner_write, true},
      {"readable by the group", perms::owner_read | perms::owner_write | perms::group_read, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = make_temp_dir("protected");
    const fs::path library = folder / "library.sqlite3";
    fs::copy_file(db_path(), library);
    fs::permissions(library, c.library);
    const std::string before = read_file(library);
    FilePermissionsHold hold;
    Store store_on_it(library.string());
    try {
      import_library(store_on_it, chosen.string(), noon());
      EXPECT_TRUE(c.replaced) << "a write-protected library was replaced";
    } catch (const TransferError& e) {
      EXPECT_FALSE(c.replaced) << e.what();
      EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::status(library).permissions(), c.library);
    if (c.replaced) {
      EXPECT_EQ(playlist_names(store_on_it), std::vector<std::string>{"Chosen"});
    } else {
      EXPECT_TRUE(read_file(library) == before) << "the library's bytes changed";
      EXPECT_EQ(files_in(folder), std::vector<std::string>{"library.sqlite3"});
    }
  }
}

// A library another Lumetto has open is never replaced: that program's next write would go to the old
// file and be lost. Once that program is gone (even killed), the import goes ahead.
TEST_F(LibraryTransferTest, ImportRefusesALibraryAnotherLumettoHasOpen) {
  const fs::path chosen = make_temp_dir("chosen") / "chosen.sqlite3";
  {
    Store other(chosen.string());
    fill_library(other, "Chosen", 2);
  }
  fill_library(store(), "Mine", 1);
  store().close_connections();
  const std::string before = read_file(db_path());

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    LibraryInstance running(db_path().string());
    const char taken = running.claim(0) == LibraryInstance::Claim::first ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 'y');
  try {
    import_library(store(), chosen.string(), noon());
    ADD_FAILURE() << "replaced a library another Lumetto has open";
  } catch (const TransferError& e) {
    EXPECT_NE(std::string(e.what()).find("is open in another Lumetto"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(read_file(db_path()) == before) << "the library changed";
  EXPECT_EQ(files_in(dir()), (std::vector<std::string>{"library.sqlite3", "library.sqlite3.lock"}));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  import_library(store(), chosen.string(), noon());
  EXPECT_EQ(playlist_names(store()), std::vector<std::string>{"Chosen"});

  // This process holding the library itself (as the running program does) imports as before.
  LibraryInstance running(db_path().string());
  ASSERT_EQ(running.claim(0), LibraryInstance::Claim::first);
  import_library(store(), chosen.string(), noon());
  EXPECT_EQ(playlist_names(store()), std::vector<std::string>{"Chosen"});
}

TEST_F(LibraryTransferTest, ExportCopiesOnlyWhatIsCommitted) {
  const Asset a = add_file("etude.pdf");
  auto session = store().session();
  Asset renamed = *session.get_asset(a.id);
  renamed.name = "not yet saved";
  session.save(renamed);
  const fs::path exported = make_temp_dir("exports") / "copy.sqlite3";
  export_library(store(), exported.string());
  session.rollback();
  EXPECT_EQ(query_file(exported, "SELECT name FROM assets"),
            (std::vector<std::vector<std::string>>{{a.name}}));
}

TEST_F(LibraryTransferTest, ExportRefusesTheLibraryItselfAndFoldersThatAreNotThere) {
  fill_library(store(), "Warm-ups", 2);
  store().close_connections();
  const std::string before = read_file(db_path());
  for (const fs::path& target :
       {db_path(), dir() / "." / "library.sqlite3", dir() / "missing-folder" / "copy.sqlite3"}) {
    SCOPED_TRACE(target.string());
    EXPECT_THROW(export_library(store(), target.string()), TransferError);
    EXPECT_EQ(read_file(db_path()), before);
  }
  EXPECT_EQ(files_in(dir()), std::vector<std::string>{"library.sqlite3"});
}

TEST_F(LibraryTransferTest, ImportRefusesWhatIsNotAHealthyLibraryAndChangesNothing) {
  fill_library(store(), "Mine", 2);
  const fs::path elsewhere = make_temp_dir("chosen");

  // A library big enough that cutting it in half cuts through its tables.
  const fs::path whole = elsewhere / "whole.sqlite3";
  {
    Store big(whole.string());
    fill_library(big, "Big", 400);
  }
  const std::string whole_bytes = read_file(whole);

  struct Case {
    std::string name;
    std::function<fs::path()> make;
    std::string reason;  // part of the message
  };
  const std::vector<Case> cases = {
      {"text file",
       [&] {
         write_file(elsewhere / "notes.txt", "Practice scales every day.\n");
         return elsewhere / "notes.txt";
       },
       "is not a usable database"},
      {"empty file",
       [&] {
         write_file(elsewhere / "empty.sqlite3", "");
         return elsewhere / "empty.sqlite3";
       },
       "is not a Lumetto library"},
      {"truncated library",
       [&] {
         write_file(elsewhere / "cut.sqlite3", whole_bytes.substr(0, whole_bytes.size() / 2));
         return elsewhere / "cut.sqlite3";
       },
       ""},
      {"another program's database",
       [&] {
         const fs::path other = elsewhere / "other.sqlite3";
         sqlite::Connection db(other.string());
         db.exec(
             "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO contacts VALUES (1, "
             "'x')");
         return other;
       },
       "is not a Lumetto library"},
      {"a library with a trigger of someone else's",
       [&] {
         const fs::path rigged = elsewhere / "rigged.sqlite3";
         Store(rigged.string()).create_playlist("Shared");
         sqlite::Connection(rigged.string())
             .exec("CREATE TRIGGER spread AFTER DELETE ON assets BEGIN DELETE FROM playlists; END");
         return rigged;
       },
       "is not a Lumetto library"},
      {"a library with a view",
       [&] {
         const fs::path viewed = elsewhere / "viewed.sqlite3";
         Store(viewed.string()).create_playlist("Shared");
         sqlite::Connection(viewed.string()).exec("CREATE VIEW everything AS SELECT * FROM assets");
         return viewed;
       },
       "is not a Lumetto library"},
      {"a library missing a column it reads",
       [&] {
         const fs::path short_of = elsewhere / "short.sqlite3";
         Store(short_of.string()).create_playlist("Shared");
         sqlite::Connection(short_of.string()).exec("ALTER TABLE playlist_items DROP COLUMN bpm");
         return short_of;
       },
       "is not a Lumetto library"},
      {"the library itself", [&] { return db_path(); }, "cannot be imported over itself"},
      {"the library by another name", [&] { return dir() / "." / "library.sqlite3"; },
       "cannot be imported over itself"},
      {"no file", [&] { return elsewhere / "gone.sqlite3"; }, "is not a file"},
  };
  store().close_connections();
  const std::string before = read_file(db_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path chosen = c.make();
    std::error_code ec;
    const std::string chosen_before = fs::is_regular_file(chosen, ec) ? read_file(chosen) : std::string();
    try {
      import_library(store(), chosen.string(), noon());
      ADD_FAILURE() << "imported";
    } catch (const TransferError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(db_path()), before);
    if (fs::is_regular_file(chosen, ec)) {
      EXPECT_EQ(read_file(chosen), chosen_before) << "the chosen file changed";
    }
    EXPECT_EQ(files_in(dir()), std::vector<std::string>{"library.sqlite3"}) << "no backup, no partial file";
    EXPECT_EQ(playlist_names(store()), std::vector<std::string>{"Mine"});
    store().close_connections();
  }
}

}  // namespace
}  // namespace lumetto::testing
