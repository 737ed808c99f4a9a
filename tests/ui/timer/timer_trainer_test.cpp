// The timer window's count-in, tap tempo and tempo trainer, with the engine playing into a
// hand-cranked output and taps timed on a clock the test sets.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "timer_test_support.h"
#include "ui/timer/beat_indicator.h"

namespace lumetto::testing {
namespace {

constexpr std::size_t ENGINE_BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;

class TimerTrainerTest : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    prefs::remove(prefs::count_in_enabled);
  }
  void TearDown() override {
    prefs::remove(prefs::count_in_enabled);
    TimerTest::TearDown();
  }

  // Renders blocks as the audio thread would, polling after each one as the window's timer would.
  // Returns whether any block had sound.
  bool play_blocks(TimerDialog& dialog, int blocks) {
    bool sound = false;
    for (int i = 0; i < blocks; ++i) {
      EXPECT_TRUE(output->pump_into(buffer.data(), ENGINE_BLOCK));
      sound = sound || std::any_of(buffer.begin(), buffer.end(), [](float s) { return s != 0.0f; });
      dialog.poll_beat_queue();
    }
    return sound;
  }

  std::vector<float> buffer = std::vector<float>(2 * ENGINE_BLOCK);
};

// ---- count-in ------------------------------------------------------------------------------------

TEST_F(TimerTrainerTest, TheClockStartsOnTheFirstBeatAfterTheCountIn) {
  prefs::write(prefs::count_in_enabled, true);
  // At 60 BPM in 4/4 the count-in bar is 176400 frames: the bar line falls in block 344 (0-based).
  for (const bool with_metronome : {false, true}) {
    SCOPED_TRACE(with_metronome ? "timer and metronome" : "timer only");
    TimerDialog& dialog = make_compact_timer({.minutes = 1, .bpm = 60});
    dialog.toggle_compact_timer(with_metronome);
    EXPECT_TRUE(dialog.is_running());
    EXPECT_TRUE(dialog.counting_in());
    EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
    EXPECT_TRUE(dialog.metronome_engine().counting_in());

    play_blocks(dialog, 1);
    EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("−4"))
        << "beats left to the start";
    EXPECT_TRUE(play_blocks(dialog, 343)) << "the count-in is heard";
    EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("−1"));
    EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive()) << "still counting in";
    EXPECT_EQ(dialog.remaining_seconds(), 60);

    play_blocks(dialog, 1);
    EXPECT_FALSE(dialog.counting_in());
    EXPECT_TRUE(named<QTimer>(dialog, "ClockTimer")->isActive());
    EXPECT_EQ(dialog.metronome_running(), with_metronome);
    EXPECT_EQ(dialog.metronome_engine().is_running(), with_metronome);
    EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("1/4"));
    if (with_metronome) {
      EXPECT_TRUE(play_blocks(dialog, 100)) << "the metronome plays on";
    }
  }
}

TEST_F(TimerTrainerTest, WithoutTheCountInOrWithTheMetronomeAlreadyPlayingTheClockStartsAtOnce) {
  TimerDialog& dialog = make_compact_timer({.bpm = 60});
  dialog.toggle_compact_timer(true);
  EXPECT_TRUE(named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_FALSE(dialog.counting_in());
  EXPECT_FALSE(dialog.metronome_engine().counting_in());
  dialog.toggle_compact_timer();  // pause

  prefs::write(prefs::count_in_enabled, true);
  dialog.toggle_compact_metronome_only();  // the pulse is already there
  dialog.toggle_compact_timer();
  EXPECT_TRUE(named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_FALSE(dialog.counting_in());
}

TEST_F(TimerTrainerTest, PausingDuringTheCountInCancelsItAndTheClockStaysStill) {
  prefs::write(prefs::count_in_enabled, true);
  TimerDialog& dialog = make_compact_timer({.bpm = 120});
  dialog.toggle_compact_timer(true);
  play_blocks(dialog, 20);
  dialog.toggle_compact_timer();
  EXPECT_FALSE(dialog.is_running());
  EXPECT_FALSE(dialog.counting_in());
  EXPECT_FALSE(dialog.metronome_running());
  EXPECT_FALSE(dialog.metronome_engine().is_running());
  EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("1/4"));
  dialog.poll_beat_queue();
  EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
}

// ---- tap tempo -----------------------------------------------------------------------------------

TEST_F(TimerTrainerTest, TappingTSetsAndStoresTheTempoLikeATypedOne) {
  TestLibrary lib;
  owner.store_ptr = &lib.store;
  TimerDialog& dialog = make_compact_timer({.playlist_item_id = lib.asset_entry_id, .bpm = 60});
  std::int64_t now = 10'000;
  dialog.set_tap_clock([&now] { return now; });
  dialog.start_metronome();

  // The metronome plays the tapped tempo at once.
  for (const std::int64_t at : {10'000, 10'400, 10'800}) {
    now = at;
    QTest::keyClick(&dialog, Qt::Key_T);
  }
  EXPECT_EQ(dialog.current_bpm(), 150);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->value(), 150);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactBpmLabel")->text(), QStringLiteral("♩ 150"));
  EXPECT_EQ(dialog.metronome_engine().bpm(), 150);
  EXPECT_EQ(lib.store.get_asset(lib.asset_id)->default_bpm, std::optional<int>(150));
  EXPECT_EQ(lib.store.get_playlist_item(lib.asset_entry_id)->bpm, std::optional<int>(150));

  // Beyond the window's own field, as the bar's tempo prompt allows; clamped to the engine's range.
  for (const std::int64_t at : {20'000, 20'100, 20'200}) {
    now = at;
    QTest::keyClick(&dialog, Qt::Key_T);
  }
  EXPECT_EQ(dialog.metronome_engine().bpm(), MetronomeEngine::MAX_BPM);
  EXPECT_EQ(lib.store.get_asset(lib.asset_id)->default_bpm, std::optional<int>(300));
}

TEST_F(TimerTrainerTest, TIsOnlyALetterWhileATextFieldHasTheFocus) {
  TimerDialog& dialog = make_compact_timer({.bpm = 60});
  std::int64_t now = 0;
  dialog.set_tap_clock([&now] { return now; });
  named<QSpinBox>(dialog, "TimerBpm")->setFocus();
  for (const std::int64_t at : {0, 500, 1000, 1500}) {
    now = at;
    QTest::keyClick(named<QSpinBox>(dialog, "TimerBpm"), Qt::Key_T);
    QTest::keyClick(&dialog, Qt::Key_T);
  }
  EXPECT_EQ(dialog.current_bpm(), 60);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->value(), 60);
}

// ---- tempo trainer -------------------------------------------------------------------------------

TEST_F(TimerTrainerTest, TheStoredTrainerStepsTheTempoOnBarLinesAndTheBarShowsIt) {
  TestLibrary lib;
  owner.store_ptr = &lib.store;
  lib.store.save_tempo_trainer("collection", lib.collection_id, {30, 1, 120, true});
  TimerDialog& dialog = make_compact_timer({.playlist_item_id = lib.collection_entry_id, .bpm = 60});
  dialog.toggle_compact_timer(true);
  ASSERT_TRUE(dialog.metronome_engine().tempo_ramp());

  play_blocks(dialog, 344);  // the first bar at 60 ends in block 344
  EXPECT_EQ(dialog.current_bpm(), 60);
  play_blocks(dialog, 1);
  EXPECT_EQ(dialog.current_bpm(), 90);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactBpmLabel")->text(), QStringLiteral("♩90"));
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->value(), 90);
  play_blocks(dialog, 230);  // a bar at 90 is 117600 frames
  EXPECT_EQ(dialog.current_bpm(), 120);
  play_blocks(dialog, 400);
  EXPECT_EQ(dialog.current_bpm(), 120) << "the target is where it stays";
  // The steps are practice, not a new tempo for the collection.
  EXPECT_EQ(lib.store.get_collection(lib.collection_id)->default_bpm.value_or(60), 60);
}

TEST_F(TimerTrainerTest, TheTrainerWindowStoresItsSettingsForTheItemAndARunningMetronomeTakesThem) {
  TestLibrary lib;
  owner.store_ptr = &lib.store;
  TimerDialog& dialog = make_compact_timer({.playlist_item_id = lib.asset_entry_id, .bpm = 100});
  dialog.toggle_compact_timer(true);
  EXPECT_FALSE(dialog.metronome_engine().tempo_ramp());

  dialog.show_tempo_trainer();
  QDialog* trainer = dialog.tempo_trainer_dialog();
  ASSERT_NE(trainer, nullptr);
  EXPECT_FALSE(trainer->findChild<QCheckBox*>(QStringLiteral("TrainerEnabled"))->isChecked());
  EXPECT_EQ(trainer->findChild<QSpinBox*>(QStringLiteral("TrainerTarget"))->value(), 120);
  trainer->findChild<QCheckBox*>(QStringLiteral("TrainerEnabled"))->setChecked(true);
  trainer->findChild<QSpinBox*>(QStringLiteral("TrainerStep"))->setValue(4);
  trainer->findChild<QSpinBox*>(QStringLiteral("TrainerEvery"))->setValue(2);
  trainer->findChild<QSpinBox*>(QStringLiteral("TrainerTarget"))->setValue(80);
  trainer->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

  EXPECT_EQ(lib.store.get_tempo_trainer("asset", lib.asset_id), (TempoTrainerSettings{4, 2, 80, true}));
  EXPECT_EQ(dialog.metronome_engine().tempo_ramp(), (MetronomeEngine::TempoRamp{4, 2, 80}));

  // Opened again, it shows what is stored; cancelling changes nothing.
  QTest::qWait(0);
  dialog.show_tempo_trainer();
  trainer = dialog.tempo_trainer_dialog();
  ASSERT_NE(trainer, nullptr);
  EXPECT_EQ(trainer->findChild<QSpinBox*>(QStringLiteral("TrainerStep"))->value(), 4);
  trainer->findChild<QSpinBox*>(QStringLiteral("TrainerStep"))->setValue(9);
  trainer->reject();
  EXPECT_EQ(lib.store.get_tempo_trainer("asset", lib.asset_id), (TempoTrainerSettings{4, 2, 80, true}));
}

}  // namespace
}  // namespace lumetto::testing
