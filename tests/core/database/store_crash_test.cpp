// Crash safety: a writer process runs a random mix of Store writes and is killed with SIGKILL at
// random moments. After every kill the file must pass SQLite's integrity check, every operation
// the writer saw return must be there, and the one under way must be there wholly or not at all.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/database/sqlite.h"
#include "core/database/store.h"
#include "support/test_environment.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;

// What the library should hold, keyed by path and name (ids are SQLite's business).
struct Model {
  std::map<std::string, int> assets;                            // path -> default tempo
  std::map<std::string, std::vector<std::string>> collections;  // name -> member paths
  struct Entry {
    std::string type, key;
    int bpm;
  };
  std::map<std::string, std::vector<Entry>> playlists;
  std::set<std::pair<std::string, std::string>> asset_tags;  // (path, tag)
  std::set<std::string> tags = {"song", "exercise", "scales", "lesson", "rhythm", "technique"};
  std::map<std::string, std::string> layouts;  // ref id -> JSON

  void apply(const std::vector<std::string>& f) {
    const std::string& op = f.at(0);
    if (op == "create_playlist") {
      playlists[f.at(1)];
    } else if (op == "add_assets") {
      for (std::size_t i = 1; i < f.size(); ++i) assets.emplace(f[i], 60);
    } else if (op == "create_collection") {
      std::vector<std::string> members;
      for (std::size_t i = 2; i < f.size(); ++i) {
        if (std::find(members.begin(), members.end(), f[i]) == members.end()) members.push_back(f[i]);
      }
      collections[f.at(1)] = members;
    } else if (op == "add_to_playlist") {
      auto& entries = playlists[f.at(1)];
      for (std::size_t i = 3; i < f.size(); ++i) {
        entries.push_back({f.at(2), f[i], f.at(2) == "asset" ? assets.at(f[i]) : 60});
      }
    } else if (op == "delete_asset") {
      const std::string& path = f.at(1);
      assets.erase(path);
      for (auto& [name, members] : collections) std::erase(members, path);
      for (auto& [name, entries] : playlists) {
        std::erase_if(entries, [&](const Entry& e) { return e.type == "asset" && e.key == path; });
      }
      std::erase_if(asset_tags, [&](const auto& t) { return t.first == path; });
    } else if (op == "rename_tag") {
      const std::string &from = f.at(1), &to = f.at(2);
      if (from == to || tags.count(to) != 0) return;  // refused: nothing written
      std::set<std::pair<std::string, std::string>> renamed;
      for (const auto& [path, tag] : asset_tags) renamed.emplace(path, tag == from ? to : tag);
      asset_tags = renamed;
      if (tags.erase(from) != 0) tags.insert(to);
    } else if (op == "save_window_snapshot") {
      layouts[f.at(1)] = f.at(2);
    } else if (op == "add_asset_tag") {
      asset_tags.emplace(f.at(1), f.at(2));
    } else if (op == "update_metronome_everywhere") {
      const int bpm = std::stoi(f.at(2));
      assets.at(f.at(1)) = bpm;
      for (auto& [name, entries] : playlists) {
        for (auto& e : entries) {
          if (e.type == "asset" && e.key == f.at(1)) e.bpm = bpm;
        }
      }
    } else if (op == "delete_playlist_items") {
      auto& entries = playlists.at(f.at(1));
      std::set<std::size_t> gone;
      for (std::size_t i = 2; i < f.size(); ++i) gone.insert(std::stoul(f[i]));
      std::vector<Entry> kept;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (gone.count(i) == 0) kept.push_back(entries[i]);
      }
      entries = kept;
    } else {
      throw std::runtime_error("unknown journal operation " + op);
    }
  }

  std::string describe() const {
    std::ostringstream out;
    for (const auto& [path, bpm] : assets) out << "asset " << path << " " << bpm << "\n";
    for (const auto& [name, members] : collections) {
      out << "collection " << name << ":";
      for (const auto& m : members) out << " " << m;
      out << "\n";
    }
    for (const auto& [name, entries] : playlists) {
      out << "playlist " << name << ":";
      for (const auto& e : entries) out << " " << e.type << "/" << e.key << "/" << e.bpm;
      out << "\n";
    }
    for (const auto& [path, tag] : asset_tags) out << "tagged " << path << " " << tag << "\n";
    for (const auto& tag : tags) out << "tag " << tag << "\n";
    for (const auto& [id, data] : layouts) out << "layout " << id << " " << data << "\n";
    return out.str();
  }
};

// The same description, read from the file through its own connection.
std::string describe_file(const fs::path& db_path) {
  sqlite::Connection db(db_path.string());
  Model m;
  m.tags.clear();
  {
    auto q = db.prepare("SELECT path, default_bpm FROM assets");
    while (q.step()) m.assets[q.text(0)] = q.integer(1);
  }
  {
    auto q = db.prepare("SELECT name FROM collections");
    while (q.step()) m.collections[q.text(0)];
    auto members = db.prepare(
        "SELECT c.name, a.path FROM collection_items ci JOIN collections c ON c.id = ci.collection_id "
        "JOIN assets a ON a.id = ci.asset_id ORDER BY ci.position, ci.id");
    while (members.step()) m.collections[members.text(0)].push_back(members.text(1));
  }
  {
    auto q = db.prepare("SELECT name FROM playlists");
    while (q.step()) m.playlists[q.text(0)];
    auto entries = db.prepare(
        "SELECT p.name, pi.item_type, coalesce(a.path, c.name, '<missing target>'), pi.bpm "
        "FROM playlist_items pi JOIN playlists p ON p.id = pi.playlist_id "
        "LEFT JOIN assets a ON pi.item_type = 'asset' AND a.id = pi.item_id "
        "LEFT JOIN collections c ON pi.item_type = 'collection' AND c.id = pi.item_id "
        "ORDER BY pi.position, pi.id");
    while (entries.step()) {
      m.playlists[entries.text(0)].push_back({entries.text(1), entries.text(2), entries.integer(3)});
    }
  }
  {
    auto q = db.prepare(
        "SELECT coalesce(a.path, '<missing asset>'), t.tag_name FROM asset_tags t "
        "LEFT JOIN assets a ON a.id = t.asset_id");
    while (q.step()) m.asset_tags.emplace(q.text(0), q.text(1));
  }
  {
    auto q = db.prepare("SELECT name FROM tag_definitions");
    while (q.step()) m.tags.insert(q.text(0));
  }
  {
    auto q = db.prepare(
        "SELECT ref_id, snapshot_data FROM window_snapshots WHERE ref_type = 'asset' AND snapshot_name = "
        "'default'");
    while (q.step()) m.layouts[q.text(0)] = q.text(1);
  }
  return m.describe();
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

TEST(StoreCrashSafety, KilledWriterNeverLeavesHalfAnOperation) {
  const fs::path dir = make_temp_dir("crash");
  const fs::path db = dir / "library.sqlite3";
  const fs::path journal = dir / "journal.txt";
  { Store create(db.string()); }  // the file exists before the first kill

  std::mt19937 rng(20240601);
  constexpr int kKills = 60;
  Model model;  // every operation known to be in the file
  std::size_t journal_read = 0;
  int unfinished_seen = 0;
  int operations = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);

  for (int kill = 0; kill < kKills; ++kill) {
    QProcess writer;
    writer.start(QString::fromUtf8(STORE_CRASH_WRITER),
                 {QString::fromStdString(db.string()), QString::fromStdString(journal.string()),
                  QString::number(kill + 1)});
    ASSERT_TRUE(writer.waitForStarted(10000));
    // Mostly mid-way through the writes; now and then while the file is still being opened.
    if (rng() % 10 != 0) {
      ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().toStdString();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % 200));
    writer.kill();  // SIGKILL
    ASSERT_TRUE(writer.waitForFinished(10000));
    // Killed, not stopped by a failure of its own (which would also print to standard error).
    const std::string errors = writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << errors;
    ASSERT_EQ(errors, "");

    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    {
      sqlite::Connection check(db.string());
      auto q = check.prepare("PRAGMA integrity_check");
      ASSERT_TRUE(q.step());
      ASSERT_EQ(q.text(0), "ok");
      auto fk = check.prepare("PRAGMA foreign_key_check");
      EXPECT_FALSE(fk.step()) << "a row points at a parent that is gone";
    }

    // Replay what the writer finished; keep the operation it was in the middle of aside.
    const std::string text = read_file(journal);
    std::vector<std::string> pending;
    std::size_t pos = journal_read;
    while (pos < text.size()) {
      const std::size_t end = text.find('\n', pos);
      ASSERT_NE(end, std::string::npos) << "torn journal line";
      const std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (line == "A") {
        ASSERT_FALSE(pending.empty());
        model.apply(pending);
        pending.clear();
        ++operations;
      } else {
        ASSERT_EQ(line.rfind("B\t", 0), 0u) << line;
        ASSERT_TRUE(pending.empty());
        pending = split_tabs(line.substr(2));
      }
    }
    journal_read = pos;

    const std::string actual = describe_file(db);
    if (actual == model.describe()) {
      if (!pending.empty()) {
        // The operation under way left no trace; drop it from the journal.
        write_file(journal, text + "X\n");
        journal_read += 2;
      }
      // "X" lines are skipped by the next replay.
    } else {
      ASSERT_FALSE(pending.empty()) << "the file lost finished operations:\nexpected\n"
                                    << model.describe() << "\nactual\n"
                                    << actual;
      Model with_pending = model;
      with_pending.apply(pending);
      ASSERT_EQ(actual, with_pending.describe()) << "half of '" << pending[0] << "' is in the file";
      model = with_pending;
      ++unfinished_seen;
      write_file(journal, text + "A\n");
      journal_read += 2;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ASSERT_GE(kill + 1, 50) << "too slow to reach 50 kills";
      break;
    }
  }
  // The run must have exercised something worth the name.
  EXPECT_GT(operations, 2 * kKills);
  std::printf("%d operations finished, %d committed but killed before acknowledging\n", operations,
              unfinished_seen);
}

}  // namespace
}  // namespace lumetto::testing
