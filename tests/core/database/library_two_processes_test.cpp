// Two Lumettos on one library, killed at random moments: one imports libraries in turn while the other
// adds entries and records practice runs, each only while it holds the library's lock. After every
// round the library is healthy, holds one whole library, and keeps everything the writer committed
// since the last import began.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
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


std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string count_of(const fs::path& db, const std::string& sql) { return query_file(db, sql).at(0).at(0); }

TEST(LibraryTwoProcesses, ImporterAndWriterKilledAtRandomLeaveAWholeLibraryAndLoseNoCommittedWrite) {
  const fs::path dir = make_temp_dir("two-processes");
  const fs::path sources = make_temp_dir("two-processes-sources");
  const fs::path library = dir / "library.sqlite3";
  const fs::path log = dir / "contenders.log";
  const std::map<std::string, int> expected = {{"Original", 200}, {"First", 1500}, {"Second", 2500}};
  make_library(library, "Original", 200);
  make_library(sources / "first.sqlite3", "First", 1500);
  make_library(sources / "second.sqlite3", "Second", 2500);

  std::mt19937 rng(20261216);
  std::set<std::string> seen;
  int writes_checked = 0;
  constexpr int kRounds = 32;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    QProcess importer, writer;
    importer.start(QString::fromUtf8(LIBRARY_CONTENDER),
                   {"import", QString::fromStdString(library.string()), QString::fromStdString(log.string()),
                    QString::fromStdString((sources / "first.sqlite3").string()),
                    QString::fromStdString((sources / "second.sqlite3").string())});
    writer.start(QString::fromUtf8(LIBRARY_CONTENDER),
                 {"write", QString::fromStdString(library.string()), QString::fromStdString(log.string())});
    ASSERT_TRUE(importer.waitForReadyRead(10000)) << importer.readAllStandardError().toStdString();
    ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 600));
    // Both sides die, in either order, the survivor working on for a moment.
    QProcess* first = rng() % 2 == 0 ? &importer : &writer;
    QProcess* second = first == &importer ? &writer : &importer;
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 300));
    second->kill();
    ASSERT_TRUE(second->waitForFinished(10000));
    for (QProcess* p : {&importer, &writer}) {
      ASSERT_EQ(p->exitStatus(), QProcess::CrashExit) << p->readAllStandardError().toStdString();
      ASSERT_EQ(p->readAllStandardError().toStdString(), "");
    }

    ASSERT_EQ(query_file(library, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
    // One whole library: one of the three, all of its entries, whatever the writer added besides.
    const auto playlists = query_file(library, "SELECT name FROM playlists");
    ASSERT_EQ(playlists.size(), 1u);
    const std::string name = playlists[0][0];
    ASSERT_EQ(expected.count(name), 1u) << name;
    seen.insert(name);
    const std::string whole = std::to_string(expected.at(name));
    EXPECT_EQ(count_of(library, "SELECT count(*) FROM assets WHERE path NOT LIKE '/written/%'"), whole);
    EXPECT_EQ(count_of(library, "SELECT count(*) FROM playlist_items"), whole);

    // Every write logged after the last import began is in the file, with its practice run: the
    // import cannot have replaced it, since the writer held the library while writing.
    const auto lines = read_lines(log);
    std::size_t since = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("I-begin ", 0) == 0) since = i + 1;
    for (std::size_t i = since; i < lines.size(); ++i) {
      if (lines[i].rfind("W ", 0) != 0) continue;
      const std::string path = lines[i].substr(2);
      SCOPED_TRACE(path);
      EXPECT_EQ(count_of(library, "SELECT count(*) FROM assets WHERE path = '" + path + "'"), "1");
      EXPECT_EQ(count_of(library, "SELECT count(*) FROM practice_runs WHERE entry_name = '" + path + "'"),
                "1");
      ++writes_checked;
    }
    // The program opens what is left, as it would at its next start.
    ASSERT_NO_THROW(Store reopened(library.string()));
  }
  // Imports and writes really happened between kills.
  EXPECT_GE(seen.count("First") + seen.count("Second"), 1u);
  EXPECT_GT(writes_checked, 0);
  const auto lines = read_lines(log);
  EXPECT_GT(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("I-end", 0) == 0; }),
            2);
}

}  // namespace
}  // namespace lumetto::testing
