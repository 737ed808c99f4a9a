#pragma once

// Shared by the timer window's tests: a stand-in for the practice window, a hand-cranked audio
// output, a small library on disk, and helpers to make a timer window and look at it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/preferences.h"
#include "support/app_style.h"
#include "support/fake_audio_output.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/style.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"
#include "ui/timer/timer_resources.h"

// Tests name only the settings that matter to them ({.minutes = 1}); g++ 12 would warn about every
// member left to its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumetto::testing {

class FakeTimerOwner : public TimerOwner {
 public:
  Store* store_ptr = nullptr;
  int refreshes = 0;
  int practice_window_shows = 0;

  Store* store() override { return store_ptr; }
  void refresh_playlist_table() override { ++refreshes; }
  void show_practice_window() override { ++practice_window_shows; }
};

// A short, valid 16-bit mono WAV, enough for the alarm to load.
inline void write_test_wav(const std::filesystem::path& file) {
  const std::uint32_t rate = 8000;
  const std::uint32_t samples = 800;
  const std::uint32_t data_bytes = samples * 2;
  std::string bytes;
  auto u32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&bytes](std::uint16_t v) {
    bytes.push_back(char(v & 0xFF));
    bytes.push_back(char(v >> 8));
  };
  bytes += "RIFF";
  u32(36 + data_bytes);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(data_bytes);
  for (std::uint32_t i = 0; i < samples; ++i) u16(std::uint16_t(i % 64 < 32 ? 6000 : -6000));
  write_file(file, bytes);
}

// A temporary library with one asset, one collection and a playlist holding both.
struct TestLibrary {
  std::filesystem::path dir = make_temp_dir("library");
  Store store{(dir / "library.sqlite3").string()};
  std::int64_t asset_id = 0;
  std::int64_t collection_id = 0;
  std::int64_t asset_entry_id = 0;
  std::int64_t collection_entry_id = 0;

  TestLibrary() {
    const std::filesystem::path score = dir / "etude.pdf";
    write_file(score, "%PDF-1.4\n");
    asset_id = store.add_assets({score.string()}).at(0).id;
    collection_id = store.create_collection("Warm-up", {asset_id}).id;
    const Playlist playlist = store.create_playlist("Daily");
    store.add_to_playlist(playlist.id, {asset_id});
    store.add_to_playlist(playlist.id, {collection_id}, std::string(ITEM_TYPE_COLLECTION));
    const auto entries = store.playlist_items(playlist.id);
    asset_entry_id = entries.at(0).id;
    collection_entry_id = entries.at(1).id;
  }
};

// Base fixture: fresh preferences, no alarm file unless a test provides one, the application's
// look applied (so style-sheet states can be checked), and a hand-cranked audio output.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apply_app_style_once();
    prefs::remove(prefs::metronome_volume);
    prefs::remove(prefs::compact_spacebar_mode);
    resource_dir = make_temp_dir("resources");
    set_timer_resource_dir(QString::fromStdString(resource_dir.string()));
  }

  void TearDown() override {
    dialogs.clear();
    set_timer_resource_dir({});
  }

  TimerDialog& make_timer(const TimerItemSettings& item = {}) {
    dialogs.push_back(std::make_unique<TimerDialog>(item, &owner, nullptr, output));
    return *dialogs.back();
  }

  TimerDialog& make_compact_timer(const TimerItemSettings& item = {}) {
    TimerDialog& dialog = make_timer(item);
    dialog.switch_to_compact();
    return dialog;
  }

  static void tick(TimerDialog& dialog, int seconds) {
    for (int i = 0; i < seconds; ++i) dialog.update_countdown();
  }

  std::filesystem::path resource_dir;
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  FakeTimerOwner owner;
  std::vector<std::unique_ptr<TimerDialog>> dialogs;
};

// The colour the style sheet gives a label's text, as it would be drawn.
inline QColor text_colour(QLabel* label) {
  label->ensurePolished();
  return label->palette().color(label->foregroundRole());
}

}  // namespace lumetto::testing
