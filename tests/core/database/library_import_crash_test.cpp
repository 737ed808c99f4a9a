// Crash safety of an import: a child process imports two libraries in turn over a library and is
// killed with SIGKILL at random moments. After every kill the library must be one of the three whole
// libraries (the first one or either import), healthy, and open in the Store.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/database/store.h"
#include "store_fixture.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;


TEST(LibraryImportCrashSafety, KilledImportLeavesAWholeLibrary) {
  const fs::path dir = make_temp_dir("import-crash");
  const fs::path sources = make_temp_dir("import-sources");
  const fs::path library = dir / "library.sqlite3";
  // Playlist name -> number of assets: which library is in the file, and is all of it there.
  const std::map<std::string, std::string> expected = {
      {"Original", "300"}, {"First", "3000"}, {"Second", "5000"}};
  make_library(library, "Original", 300);
  make_library(sources / "first.sqlite3", "First", 3000);
  make_library(sources / "second.sqlite3", "Second", 5000);

  std::mt19937 rng(20261215);
  std::set<std::string> seen;
  constexpr int kKills = 30;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    QProcess child;
    child.start(QString::fromUtf8(LIBRARY_IMPORT_CHILD),
                {QString::fromStdString(library.string()),
                 QString::fromStdString((sources / "first.sqlite3").string()),
                 QString::fromStdString((sources / "second.sqlite3").string())});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % 300));
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    const std::string errors = child.readAllStandardError().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << errors;
    ASSERT_EQ(errors, "");

    {
      const auto integrity = query_file(library, "PRAGMA integrity_check");
      ASSERT_EQ(integrity, (std::vector<std::vector<std::string>>{{"ok"}}));
      const auto playlists = query_file(library, "SELECT name FROM playlists");
      ASSERT_EQ(playlists.size(), 1u);
      const std::string name = playlists[0][0];
      ASSERT_EQ(expected.count(name), 1u) << name;
      EXPECT_EQ(query_file(library, "SELECT count(*) FROM assets"),
                (std::vector<std::vector<std::string>>{{expected.at(name)}}));
      EXPECT_EQ(query_file(library, "SELECT count(*) FROM playlist_items"),
                (std::vector<std::vector<std::string>>{{expected.at(name)}}));
      seen.insert(name);
    }
    // The program opens what is left, as it would at its next start.
    ASSERT_NO_THROW(Store reopened(library.string()));
  }
  // Both imports really happened between kills.
  EXPECT_EQ(seen.count("First") + seen.count("Second"), 2u);
}

}  // namespace
}  // namespace lumetto::testing
