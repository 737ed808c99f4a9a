// Writer process for the crash-safety test: runs a random mix of Store writes forever and keeps a
// journal of them. Before each call it appends "B<TAB>operation<TAB>arguments..." and after the
// call returns "A", so whoever kills it knows which operations finished and which one was under
// way. Arguments name assets by path and collections and playlists by name, never by id, so the
// journal can be replayed without knowing which ids SQLite handed out.
//
// Usage: store_crash_writer <database> <journal> <seed>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/database/store.h"

namespace {

using lumetto::Store;

int journal_fd = -1;

void journal(const std::string& line) {
  const std::string text = line + "\n";
  // One write per line: a kill can stop the process between lines, never inside one.
  if (::write(journal_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
}

std::string join(const std::vector<std::string>& fields) {
  std::string out;
  for (const auto& f : fields) out += "\t" + f;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: store_crash_writer <database> <journal> <seed>\n");
    return 2;
  }
  const std::string seed = argv[3];
  journal_fd = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (journal_fd < 0) return 2;
  Store store(argv[1]);
  std::mt19937 rng(static_cast<unsigned>(std::stoul(seed)));
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto chance = [&](int percent) { return static_cast<int>(pick(100)) < percent; };
  const std::vector<std::string> playlists = {"P1", "P2", "P3"};
  const std::vector<std::string> tag_pool = {"song",      "exercise", "scales", "lesson", "rhythm",
                                             "technique", "tune",     "drill",  "lick"};
  std::puts("ready");
  std::fflush(stdout);

  for (int n = 0;; ++n) {
    for (const auto& name : playlists) {
      bool exists = false;
      for (const auto& p : store.list_playlists()) exists = exists || p.name == name;
      if (exists) continue;
      journal("B\tcreate_playlist\t" + name);
      store.create_playlist(name);
      journal("A");
    }
    const auto assets = store.list_assets();
    const std::string tag = "s" + seed + "-" + std::to_string(n);
    const int op = static_cast<int>(pick(100));

    if (op < 25 || assets.size() < 3) {
      std::vector<std::string> paths;
      const std::size_t count = 1 + pick(3);
      for (std::size_t j = 0; j < count; ++j)
        paths.push_back("/lib/" + tag + "-" + std::to_string(j) + ".pdf");
      if (!assets.empty() && chance(30)) paths.push_back(assets[pick(assets.size())].path);
      journal("B\tadd_assets" + join(paths));
      store.add_assets(paths);
    } else if (op < 35) {
      std::vector<std::string> paths;
      std::vector<std::int64_t> ids;
      const std::size_t count = 1 + pick(4);
      for (std::size_t j = 0; j < count; ++j) {
        const auto& a = assets[pick(assets.size())];
        paths.push_back(a.path);
        ids.push_back(a.id);
      }
      journal("B\tcreate_collection\tc" + tag + join(paths));
      store.create_collection("c" + tag, ids);
    } else if (op < 55) {
      const auto& playlist_name = playlists[pick(playlists.size())];
      std::int64_t playlist_id = 0;
      for (const auto& p : store.list_playlists()) {
        if (p.name == playlist_name) playlist_id = p.id;
      }
      const auto collections = store.list_collections();
      std::vector<std::string> keys;
      std::vector<std::int64_t> ids;
      if (!collections.empty() && chance(30)) {
        for (std::size_t j = 0, count = 1 + pick(2); j < count; ++j) {
          const auto& c = collections[pick(collections.size())];
          keys.push_back(c.name);
          ids.push_back(c.id);
        }
        journal("B\tadd_to_playlist\t" + playlist_name + "\tcollection" + join(keys));
        store.add_to_playlist(playlist_id, ids, "collection");
      } else {
        for (std::size_t j = 0, count = 1 + pick(3); j < count; ++j) {
          const auto& a = assets[pick(assets.size())];
          keys.push_back(a.path);
          ids.push_back(a.id);
        }
        journal("B\tadd_to_playlist\t" + playlist_name + "\tasset" + join(keys));
        store.add_to_playlist(playlist_id, ids, "asset");
      }
    } else if (op < 67) {
      const auto& a = assets[pick(assets.size())];
      journal("B\tdelete_asset\t" + a.path);
      store.delete_asset(a.id);
    } else if (op < 73) {
      const auto definitions = store.list_tag_definitions();
      const std::string from = definitions[pick(definitions.size())].name;
      const std::string to = tag_pool[pick(tag_pool.size())];
      journal("B\trename_tag\t" + from + "\t" + to);
      try {
        store.rename_tag(from, to);
      } catch (const lumetto::StoreError&) {
        // "already exists": refused, nothing written; the journal replay knows the rule.
      }
    } else if (op < 83) {
      const std::string ref_id = std::to_string(1 + pick(40));
      const std::string data = "[{\"app\": \"App " + tag + "\", \"x\": " + std::to_string(pick(2000)) + "}]";
      journal("B\tsave_window_snapshot\t" + ref_id + "\t" + data);
      store.save_window_snapshot({"asset", std::stoll(ref_id), std::string("default")}, data);
    } else if (op < 91) {
      const auto& a = assets[pick(assets.size())];
      const std::string name = chance(70) ? tag_pool[pick(tag_pool.size())] : "misc";
      journal("B\tadd_asset_tag\t" + a.path + "\t" + name);
      store.add_asset_tag(a.id, name);
    } else if (op < 96) {
      const auto& a = assets[pick(assets.size())];
      const std::string bpm = std::to_string(40 + pick(160));
      journal("B\tupdate_metronome_everywhere\t" + a.path + "\t" + bpm);
      store.update_metronome_everywhere(a.id, std::stoi(bpm), "eighth");
    } else {
      const auto& playlist_name = playlists[pick(playlists.size())];
      std::int64_t playlist_id = 0;
      for (const auto& p : store.list_playlists()) {
        if (p.name == playlist_name) playlist_id = p.id;
      }
      const auto items = store.playlist_items(playlist_id);
      if (items.empty()) continue;
      std::size_t first = pick(items.size());
      std::size_t second = pick(items.size());
      std::vector<std::string> indexes = {std::to_string(first)};
      std::vector<std::int64_t> ids = {items[first].id};
      if (second != first) {
        indexes.push_back(std::to_string(second));
        ids.push_back(items[second].id);
      }
      journal("B\tdelete_playlist_items\t" + playlist_name + join(indexes));
      store.delete_playlist_items(ids);
    }
    journal("A");
  }
}
