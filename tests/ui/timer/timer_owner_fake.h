#pragma once

// A stand-in for the practice window that keeps a playlist of its own, moves through it as the real
// one does, and records every launch, reload and selection the timer asks of it.

#include <QProgressDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "timer_test_support.h"

namespace lumetto::testing {

class PlaylistOwner : public FakeTimerOwner {
 public:
  struct Launch {
    bool with_metronome = false;
    bool start_immediately = false;
    bool had_progress = false;
    QString progress_title;
    QString progress_text;
    bool progress_visible = false;
    bool progress_application_modal = false;
    bool navigation_flag = false;  // what the owner was told while the launch ran
  };

  std::optional<std::int64_t> playlist_id;
  std::vector<PlaylistItem> entries;  // the table's rows
  int current_row = -1;
  std::optional<PlaylistItem> current_item;
  std::set<std::string> last_opened;
  TimerLaunchPreferences preferences;
  WindowManager* wm = nullptr;
  AppMapping mapping;
  LockedApps locked;

  std::vector<Launch> launches;
  std::vector<std::pair<std::int64_t, bool>> loads;
  std::vector<std::int64_t> selections;
  bool navigation_flag = false;

  // Reads the playlist's rows from the library, as the practice window's table holds them.
  void load(Store& library, std::int64_t id) {
    playlist_id = id;
    entries = library.playlist_items(id);
  }
  void select_row(int row) {
    current_row = row;
    current_item = row >= 0 ? std::optional<PlaylistItem>(entries.at(std::size_t(row))) : std::nullopt;
  }

  bool can_navigate() const override { return playlist_id.has_value(); }
  void navigate_playlist_relative(int offset) override {
    const int target = current_row + offset;
    if (target >= 0 && target < int(entries.size())) select_row(target);
  }
  std::optional<QString> get_playlist_item_name(int offset) const override {
    const int target = current_row + offset;
    if (current_row < 0 || target < 0 || target >= int(entries.size())) return std::nullopt;
    const PlaylistItem& entry = entries.at(std::size_t(target));
    return QString::fromStdString(entry.asset ? entry.asset->name : entry.collection->name);
  }
  std::optional<std::int64_t> owner_current_playlist_id() const override { return playlist_id; }
  std::optional<std::int64_t> owner_current_playlist_item_id() const override {
    return current_item ? std::optional<std::int64_t>(current_item->id) : std::nullopt;
  }
  std::optional<PlaylistItem> owner_current_item() const override { return current_item; }
  void set_owner_current_item(const std::optional<PlaylistItem>& item) override { current_item = item; }
  std::set<std::string> owner_last_opened_apps() const override { return last_opened; }
  TimerLaunchPreferences timer_launch_preferences() const override { return preferences; }
  void launch_timer(bool with_metronome, bool start_immediately, QProgressDialog* progress) override {
    Launch launch;
    launch.with_metronome = with_metronome;
    launch.start_immediately = start_immediately;
    launch.had_progress = progress != nullptr;
    launch.navigation_flag = navigation_flag;
    if (progress != nullptr) {
      launch.progress_title = progress->windowTitle();
      launch.progress_text = progress->labelText();
      launch.progress_visible = progress->isVisible();
      launch.progress_application_modal = progress->windowModality() == Qt::ApplicationModal;
      progress->close();  // the launch holds it last
    }
    launches.push_back(launch);
  }
  void load_playlist(std::int64_t id, bool preserve_selection) override {
    loads.emplace_back(id, preserve_selection);
  }
  void select_playlist_item(std::int64_t id) override { selections.push_back(id); }
  void set_navigation_in_progress(bool in_progress) override { navigation_flag = in_progress; }
  bool navigation_in_progress() const override { return navigation_flag; }
  WindowManager* window_manager() override { return wm; }
  AppMapping owner_app_mapping() const override { return mapping; }
  LockedApps owner_locked_apps() const override { return locked; }
};

// A library with a playlist of three entries: an asset, a web address and a collection.
struct PlaylistLibrary {
  std::filesystem::path dir = make_temp_dir("playlist-library");
  std::string db_path = (dir / "library.sqlite3").string();
  Store store{db_path};
  Asset score;
  Asset lesson;
  Collection warm_up;
  std::int64_t playlist_id = 0;
  std::int64_t other_playlist_id = 0;
  std::vector<PlaylistItem> entries;

  PlaylistLibrary() {
    const std::filesystem::path pdf = dir / "etude.pdf";
    write_file(pdf, "%PDF-1.4\n");
    score = store.add_assets({pdf.string()}).at(0);
    lesson = *store.add_asset("Video lesson", "https://example.com/lesson");
    warm_up = store.create_collection("Warm-up", {score.id});
    playlist_id = store.create_playlist("Daily").id;
    store.add_to_playlist(playlist_id, {score.id});
    store.add_to_playlist(playlist_id, {lesson.id});
    store.add_to_playlist(playlist_id, {warm_up.id}, std::string(ITEM_TYPE_COLLECTION));
    entries = store.playlist_items(playlist_id);
    other_playlist_id = store.create_playlist("Weekly").id;
    store.add_to_playlist(other_playlist_id, {score.id});
  }

  // What another program would read from the file now: a connection of its own.
  std::unique_ptr<Store> second_connection() const { return std::make_unique<Store>(db_path); }
};

}  // namespace lumetto::testing
