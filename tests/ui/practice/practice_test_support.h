#pragma once

// Shared by the practice window's tests: a recording window manager, a small library on disk with a
// second connection to check what was written, and a window built on them with a hand-cranked
// audio output, scripted prompts and no real commands (the library scan asks the desktop nothing).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/database/store.h"
#include "core/preferences.h"
#include "support/app_style.h"
#include "support/fake_audio_output.h"
#include "support/fake_bar_inputs.h"
#include "support/fake_prompts.h"
#include "support/qt_print.h"
#include "support/sqlite_peek.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/practice/practice_window.h"
#include "ui/style.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/manager.h"
#include "window_management/support/fake_commands.h"

namespace lumetto::testing {

// Records the clean-ups it is asked for; everything else is a desktop on which nothing runs.
class RecordingWindowManager : public WindowManager {
 public:
  struct Cleanup {
    std::vector<std::string> apps;
    double timeout = 0;
  };
  std::vector<Cleanup> cleanups;

  CleanupResult cleanup_previous_item(const std::vector<std::string>& app_names, double timeout) override {
    cleanups.push_back({app_names, timeout});
    return {app_names, app_names, {}};
  }
  LaunchResult launch_and_restore(const PracticeItem&, const AppMapping*, const LockedApps*,
                                  double) override {
    return {};
  }
  RestoreResult wait_for_apps_and_restore(const LayoutInput&, double) override { return {}; }
  void minimize_browser_if_not_needed(const PracticeItem&) override {}
  void close_apps(const std::vector<std::string>&) override {}
  bool is_app_running(const std::string&) override { return false; }
  bool check_accessibility_permissions() override { return true; }
  std::vector<std::string> get_running_apps() override { return {}; }
  std::vector<LiveWindow> get_app_windows(const std::string&) override { return {}; }
  RestoreResult restore_snapshot(const WindowLayout&, bool, const WindowRestoredCallback&) override {
    return {};
  }
  SelectiveRestoreResult restore_moved_windows(const WindowLayout&, int, bool,
                                               const WindowRestoredCallback&) override {
    return {};
  }
  WindowLayout capture_snapshot(const std::vector<std::string>&) override { return WindowLayout::array(); }
  LaunchBaseline snapshot_before_launch() override { return std::nullopt; }
  std::optional<std::string> resolve_app_identity(const std::string&, Store*,
                                                  const LaunchBaseline&) override {
    return std::nullopt;
  }
};

// A library with two playlists:
//   "Daily": the asset "Etude" (pdf), the collection "Warm-up" (Etude and "Scales"), the asset "Tab"
//   "Evening": "Etude" again
class PracticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apply_app_style_once();
    // Every test starts from a fresh preferences group.
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
    etude = add_file("Etude.pdf");
    scales = add_file("Scales.mp3");
    tab = add_file("Tab.gp5");
    warm_up = store.create_collection("Warm-up", {etude, scales}).id;
    daily = store.create_playlist("Daily").id;
    evening = store.create_playlist("Evening").id;
    store.add_to_playlist(daily, {etude});
    store.add_to_playlist(daily, {warm_up}, std::string(ITEM_TYPE_COLLECTION));
    store.add_to_playlist(daily, {tab});
    store.add_to_playlist(evening, {etude});
    const auto entries = store.playlist_items(daily);
    etude_entry = entries.at(0).id;
    warm_up_entry = entries.at(1).id;
    tab_entry = entries.at(2).id;
    evening_entry = store.playlist_items(evening).at(0).id;
  }

  void TearDown() override { window.reset(); }

  std::int64_t add_file(const std::string& name) {
    const auto file = dir / name;
    write_file(file, "x");
    return store.add_assets({file.string()}).at(0).id;
  }

  PracticeWindow& make_window() {
    window = std::make_unique<PracticeWindow>(store, &wm, output);
    // The desktop's keys and the MIDI system are stand-ins: what the machine has never matters.
    window->set_bar_shortcuts(fake_bar_shortcuts(bar_keys, bar_midi));
    return *window;
  }

  std::optional<long long> number(const std::string& sql) { return peek.number(sql); }
  std::optional<std::string> text(const std::string& sql) { return peek.text(sql); }
  std::optional<long long> entry_value(const char* column, std::int64_t entry) {
    return number("SELECT " + std::string(column) +
                  " FROM playlist_items WHERE id = " + std::to_string(entry));
  }

  std::filesystem::path dir = make_temp_dir("library");
  std::string db_path = (dir / "library.sqlite3").string();
  Store store{db_path};
  SqlitePeek peek{db_path};
  FakeCommandRunner commands;
  ScopedCommandRunner scoped_commands{commands};
  ScopedFakePrompts prompts;
  RecordingWindowManager wm;
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  FakeDesktopKeys bar_keys;
  FakeMidiSystem bar_midi;
  std::unique_ptr<PracticeWindow> window;

  std::int64_t etude = 0, scales = 0, tab = 0, warm_up = 0, daily = 0, evening = 0;
  std::int64_t etude_entry = 0, warm_up_entry = 0, tab_entry = 0, evening_entry = 0;
};

// The end-to-end tests' library: a warm-up score on its own ("scales"), then a piece, the collection
// "Etude in A" of its score and a recording ("etude", "take"), in the playlist "Today".
struct MusiciansPlaylist {
  std::int64_t playlist = 0;
  std::int64_t piece = 0;
};
inline MusiciansPlaylist add_musicians_playlist(Store& store, const std::string& scales, const std::string& etude,
                                                const std::string& take) {
  const auto assets = store.add_assets({scales, etude, take});
  if (assets.size() != 3u) throw std::runtime_error("the material was not added");
  const auto piece = store.create_collection("Etude in A", {assets[1].id, assets[2].id});
  const auto playlist = store.create_playlist("Today").id;
  store.add_to_playlist(playlist, {assets[0].id});
  store.add_to_playlist(playlist, {piece.id}, std::string(ITEM_TYPE_COLLECTION));
  return {playlist, piece.id};
}

// The musician's earlier choices in Preferences: which program opens each kind of file (extension to
// program), quick restores, and whether the bar's clock starts with the entry.
inline void choose_quick_practice(const std::map<QString, QString>& programs, bool timer_auto_start) {
  QVariantMap locked;
  QVariantMap delays;
  for (const auto& [extension, program] : programs) {
    locked.insert(extension, program);
    delays.insert(program, 0.5);
  }
  auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
  settings->clear();
  settings->setValue("locked_apps", locked);
  settings->setValue("app_restore_delays", delays);
  settings->setValue("restore_poll_interval_ms", 250);
  settings->setValue("restore_global_delay_sec", 0.5);
  if (timer_auto_start) settings->setValue("timer_auto_start_on_item_launch", true);
  settings->sync();
}

// The practice window the end-to-end tests practise in: on `store` and `manager`, with a hand-cranked
// audio output, shown with `playlist` loaded.
inline std::unique_ptr<PracticeWindow> shown_practice_window(Store& store, WindowManager* manager,
                                                             std::int64_t playlist) {
  auto window = std::make_unique<PracticeWindow>(store, manager, std::make_shared<FakeAudioOutput>());
  window->show();
  window->load_playlist(playlist);
  return window;
}

// The practice window's timer bar button that shows `text` (⏮, ⏭, ...); null while there is none.
inline QPushButton* timer_bar_button(const PracticeWindow& window, const QString& text) {
  if (!window.timer_dialog()) return nullptr;
  for (QPushButton* button : window.timer_dialog()->findChildren<QPushButton*>()) {
    if (button->text() == text && button->isVisible()) return button;
  }
  return nullptr;
}

}  // namespace lumetto::testing
