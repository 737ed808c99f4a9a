// The practice window's control row: what Save stores for an asset or a collection, changes that
// are heard but not stored, the window's own metronome (through a hand-cranked output) and a running
// timer window that follows the controls.

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <algorithm>
#include <cmath>

#include "audio/metronome_engine.h"
#include "practice_test_support.h"
#include "support/wait_for.h"
#include "ui/practice/deferred_audio_output.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto::testing {
namespace {

class PracticeControls : public PracticeTest {
 protected:
  PracticeWindow& window_on_daily(int row) {
    PracticeWindow& w = make_window();
    w.load_playlist(daily);
    central<QTableView>(w, "PlaylistItemsView")
        ->setCurrentIndex(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(row, 0));
    return w;
  }
  std::optional<std::string> column_of(const char* table, const char* column, std::int64_t id) {
    return text("SELECT " + std::string(column) + " FROM " + table + " WHERE id = " + std::to_string(id));
  }
};

TEST_F(PracticeControls, SaveStoresTheMetronomeSettingsForTheAssetOrCollection) {
  struct Case {
    int row;
    const char* table;
    std::int64_t target;
    std::vector<std::int64_t> entries;  // every entry that points at the target
  };
  const Case cases[] = {
      {0, "assets", etude, {etude_entry, evening_entry}},
      {1, "collections", warm_up, {warm_up_entry}},
  };
  PracticeWindow& w = window_on_daily(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    central<QTableView>(w, "PlaylistItemsView")
        ->setCurrentIndex(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(c.row, 0));
    const auto stored_before = column_of(c.table, "default_bpm", c.target);
    central<QSpinBox>(w, "PracticeBpm")->setValue(96);
    central<QComboBox>(w, "PracticeSubdivision")->setCurrentText(QStringLiteral("Sixteenth Notes"));
    central<QComboBox>(w, "PracticeTimeSignature")->setCurrentText(QStringLiteral("6/8"));
    // Changing the controls stores nothing.
    EXPECT_EQ(column_of(c.table, "default_bpm", c.target), stored_before);
    EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
              QStringLiteral("true"));

    central<QPushButton>(w, "MetronomeSaveBtn")->click();
    EXPECT_EQ(column_of(c.table, "default_bpm", c.target), "96");
    EXPECT_EQ(column_of(c.table, "metronome_subdivision", c.target), "sixteenth");
    EXPECT_EQ(column_of(c.table, "time_signature", c.target), "6/8");
    for (std::int64_t entry : c.entries) {
      EXPECT_EQ(entry_value("bpm", entry), 96);
      EXPECT_EQ(text("SELECT metronome_subdivision FROM playlist_items WHERE id = " + std::to_string(entry)),
                "sixteenth");
      EXPECT_EQ(text("SELECT time_signature FROM playlist_items WHERE id = " + std::to_string(entry)), "6/8");
    }
    EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->text(), QStringLiteral("Saved ✓"));
    EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
              QStringLiteral("false"));
    // The table shows the stored tempo, and the entry stays selected with its stored settings.
    EXPECT_EQ(named<PracticePlaylistModel>(w, "PlaylistItemsModel")
                  ->data(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(c.row, 2))
                  .toString(),
              QStringLiteral("96"));
    EXPECT_EQ(central<QTableView>(w, "PlaylistItemsView")->currentIndex().row(), c.row);
    EXPECT_EQ(central<QComboBox>(w, "PracticeTimeSignature")->currentText(), QStringLiteral("6/8"));
  }
  EXPECT_TRUE(wait_for(
      [&] { return central<QPushButton>(w, "MetronomeSaveBtn")->text() == QStringLiteral("Save"); }, 10000));
  // The third entry was never touched.
  EXPECT_EQ(entry_value("bpm", tab_entry), 60);
  EXPECT_EQ(text("SELECT time_signature FROM playlist_items WHERE id = " + std::to_string(tab_entry)),
            std::nullopt);
}

TEST_F(PracticeControls, SaveWithoutAnEntryStoresNothing) {
  PracticeWindow& w = make_window();  // no playlist loaded
  central<QSpinBox>(w, "PracticeBpm")->setValue(100);
  central<QPushButton>(w, "MetronomeSaveBtn")->click();
  EXPECT_EQ(number("SELECT COUNT(*) FROM assets WHERE default_bpm <> 60"), 0);
  EXPECT_EQ(number("SELECT COUNT(*) FROM playlist_items WHERE bpm <> 60"), 0);
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->text(), QStringLiteral("Save"));
}

TEST_F(PracticeControls, OwnMetronomeStartsRetunesAndStops) {
  PracticeWindow& w = window_on_daily(1);  // Warm-up: 60 BPM, quarters, 4/4
  MetronomeEngine& engine = *w.metronome_engine();
  EXPECT_FALSE(output->has_started_stream());

  central<QPushButton>(w, "MetronomePlayBtn")->click();
  EXPECT_TRUE(w.metronome_running());
  EXPECT_TRUE(output->has_started_stream());
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->text(), QStringLiteral("⏸"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->property("playing").toString(),
            QStringLiteral("true"));
  EXPECT_EQ(engine.bpm(), 60);
  EXPECT_EQ(engine.beats_per_measure(), 4);
  EXPECT_FLOAT_EQ(engine.volume(), 0.8f);
  const std::vector<float> block = output->pump(MetronomeEngine::FRAMES_PER_BLOCK);
  EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](float s) { return std::fabs(s) > 0.01f; }))
      << "the first block holds the downbeat click";

  // Changes are heard at once.
  central<QSpinBox>(w, "PracticeBpm")->setValue(132);
  central<QComboBox>(w, "PracticeSubdivision")->setCurrentText(QStringLiteral("Triplets"));
  central<QComboBox>(w, "PracticeTimeSignature")->setCurrentText(QStringLiteral("7/8"));
  central<QSlider>(w, "PracticeVolume")->setValue(40);
  EXPECT_EQ(engine.bpm(), 132);
  EXPECT_EQ(engine.subdivision(), "triplet");
  EXPECT_EQ(engine.beats_per_measure(), 7);
  EXPECT_FLOAT_EQ(engine.volume(), 0.4f);
  EXPECT_EQ(central<QLabel>(w, "VolumePercent")->text(), QStringLiteral("40%"));
  EXPECT_TRUE(output->has_started_stream());

  central<QPushButton>(w, "MetronomePlayBtn")->click();
  EXPECT_FALSE(w.metronome_running());
  EXPECT_FALSE(output->has_started_stream());
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->text(), QStringLiteral("▶"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->property("playing").toString(),
            QStringLiteral("false"));
  // Nothing of this was stored.
  EXPECT_EQ(entry_value("bpm", warm_up_entry), 60);
}

TEST_F(PracticeControls, TheAudioSystemIsSetUpOnlyWhenTheMetronomeFirstPlays) {
  int set_ups = 0;
  auto deferred = std::make_shared<DeferredAudioOutput>([&] {
    ++set_ups;
    return std::shared_ptr<AudioOutput>(output);
  });
  window = std::make_unique<PracticeWindow>(store, &wm, deferred);
  window->load_playlist(daily);
  EXPECT_EQ(set_ups, 0);
  central<QPushButton>(*window, "MetronomePlayBtn")->click();
  EXPECT_EQ(set_ups, 1);
  EXPECT_TRUE(output->has_started_stream());
  central<QPushButton>(*window, "MetronomePlayBtn")->click();
  central<QPushButton>(*window, "MetronomePlayBtn")->click();
  EXPECT_EQ(set_ups, 1);
}

TEST_F(PracticeControls, AMetronomeThatCannotSoundDoesNotLookAsIfItPlays) {
  output->fail_start_with(std::string("Device unavailable"));
  PracticeWindow& w = window_on_daily(0);
  central<QPushButton>(w, "MetronomePlayBtn")->click();
  EXPECT_FALSE(w.metronome_running());
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->text(), QStringLiteral("▶"));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, QStringLiteral("No Audio Output"));
  EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("Device unavailable")));
  output->fail_start_with(std::nullopt);
  central<QPushButton>(w, "MetronomePlayBtn")->click();
  EXPECT_TRUE(w.metronome_running());
}

TEST_F(PracticeControls, ARunningTimerMetronomeFollowsTheControls) {
  PracticeWindow& w = window_on_daily(0);
  auto* timer = new TimerDialog(TimerItemSettings{}, &w, &w, output);
  w.attach_timer(timer);
  timer->start_metronome();
  ASSERT_TRUE(timer->metronome_running());
  const int timer_box_bpm = named<QSpinBox>(*timer, "TimerBpm")->value();

  central<QSpinBox>(w, "PracticeBpm")->setValue(144);
  central<QComboBox>(w, "PracticeSubdivision")->setCurrentText(QStringLiteral("Eighth Notes"));
  central<QComboBox>(w, "PracticeTimeSignature")->setCurrentText(QStringLiteral("5/4"));
  central<QSlider>(w, "PracticeVolume")->setValue(30);
  EXPECT_EQ(timer->current_bpm(), 144);
  EXPECT_EQ(timer->metronome_engine().bpm(), 144);
  EXPECT_EQ(timer->current_subdivision(), QStringLiteral("eighth"));
  EXPECT_EQ(timer->metronome_engine().subdivision(), "eighth");
  EXPECT_EQ(timer->beats_per_measure(), 5);
  EXPECT_EQ(timer->metronome_engine().beats_per_measure(), 5);
  EXPECT_EQ(named<QSlider>(*timer, "TimerVolume")->value(), 30);
  EXPECT_EQ(named<QSpinBox>(*timer, "TimerBpm")->value(),
            timer_box_bpm);  // its own controls stay as they were

  // A stopped timer metronome is left alone.
  timer->stop_metronome();
  central<QSpinBox>(w, "PracticeBpm")->setValue(90);
  EXPECT_EQ(timer->current_bpm(), 144);
}

}  // namespace
}  // namespace lumetto::testing
