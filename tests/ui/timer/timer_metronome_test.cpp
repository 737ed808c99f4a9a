// The timer window's metronome: starting and stopping the engine, the beat queue and the beat light,
// time signature, subdivision and tempo changes, volume, and a metronome that cannot sound.
// The engine plays into a hand-cranked output, so each block of audio is rendered when a test says so.

#include <sqlite3.h>

#include <QComboBox>
#include <QEventLoop>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/metronome_render.h"
#include "support/fake_prompts.h"
#include "timer_test_support.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/volume_popup.h"

namespace lumetto::testing {
namespace {

constexpr std::size_t BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;

struct SeenBeat {
  BeatNotification beat;
  QString position;  // the bar's beat position right after the tick was shown
  bool compact_lit = false;
  bool compact_accent = false;
  bool expanded_lit = false;
};

class TimerMetronomeTest : public TimerTest {
 protected:
  // Records every tick the window shows, with what the bar showed at that moment.
  void watch(TimerDialog& dialog) {
    QObject::connect(&dialog, &TimerDialog::beat_processed, &dialog,
                     [this, &dialog](int index, bool downbeat, bool subdivision) {
                       seen.push_back({{index, downbeat, subdivision},
                                       named<QLabel>(dialog, "BeatPosition")->text(),
                                       named<BeatIndicator>(dialog, "CompactBeatIndicator")->is_flashing(),
                                       named<BeatIndicator>(dialog, "CompactBeatIndicator")->is_accent(),
                                       named<BeatIndicator>(dialog, "TimerBeatIndicator")->is_flashing()});
                     });
  }

  // Renders blocks as the audio thread would, polling after each one as the window's timer would.
  void play_blocks(TimerDialog& dialog, int blocks) {
    for (int i = 0; i < blocks; ++i) {
      ASSERT_TRUE(output->pump_into(buffer.data(), BLOCK));
      dialog.poll_beat_queue();
    }
  }

  std::vector<SeenBeat> seen;
  std::vector<float> buffer = std::vector<float>(2 * BLOCK);
};

TEST_F(TimerMetronomeTest, StartTakesTempoAndSubdivisionFromTheControls) {
  TimerDialog& dialog = make_compact_timer(
      {.bpm = 100, .subdivision = QStringLiteral("quarter"), .time_signature = QStringLiteral("5/4")});
  named<QSpinBox>(dialog, "TimerBpm")->setValue(90);
  named<QComboBox>(dialog, "TimerSubdivision")->setCurrentText(QStringLiteral("Eighth Notes"));
  // The practice window retuned an earlier run of the metronome: what it played last does not count.
  dialog.start_metronome();
  dialog.retune_bpm(150);
  dialog.stop_metronome();
  ASSERT_EQ(dialog.current_bpm(), 150);
  dialog.process_beat(3, false, false);
  ASSERT_EQ(dialog.current_beat(), 3);
  dialog.start_metronome();

  EXPECT_TRUE(dialog.metronome_running());
  EXPECT_EQ(dialog.current_bpm(), 90);
  EXPECT_EQ(dialog.current_subdivision(), QStringLiteral("eighth"));
  EXPECT_EQ(dialog.current_beat(), 0);
  EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("1/5"));
  const MetronomeEngine& engine = dialog.metronome_engine();
  EXPECT_TRUE(engine.is_running());
  EXPECT_EQ(engine.bpm(), 90);
  EXPECT_EQ(engine.subdivision(), "eighth");
  EXPECT_EQ(engine.beats_per_measure(), 5);
  EXPECT_TRUE(output->has_started_stream());
  EXPECT_EQ(output->last_format().sample_rate, 44100);
  EXPECT_EQ(output->last_format().frames_per_block, BLOCK);
  EXPECT_TRUE(named<QTimer>(dialog, "BeatPollTimer")->isActive());

  // A second start while running changes nothing; a stop turns everything off.
  dialog.start_metronome();
  EXPECT_EQ(output->opened_count(), 2) << "one opening for each of the two starts";
  dialog.stop_metronome();
  EXPECT_FALSE(dialog.metronome_running() || engine.is_running() ||
               named<QTimer>(dialog, "BeatPollTimer")->isActive());
  EXPECT_FALSE(output->has_started_stream());
}

TEST_F(TimerMetronomeTest, ThreeFourCountsOneToThreeRedOnOneGreenOnTheOthers) {
  TimerDialog& dialog = make_compact_timer({.bpm = 120, .time_signature = QStringLiteral("3/4")});
  watch(dialog);
  dialog.toggle_compact_metronome_only();
  // 120 BPM: a beat every 22050 frames; just over one measure and a beat.
  play_blocks(dialog, int(3 * 22050 / BLOCK) + 2);
  ASSERT_EQ(seen.size(), 4u);
  const char* positions[] = {"1/3", "2/3", "3/3", "1/3"};
  const bool accents[] = {true, false, false, true};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].position, QString::fromLatin1(positions[i]));
    EXPECT_TRUE(seen[i].compact_lit);
    EXPECT_EQ(seen[i].compact_accent, accents[i]);
    EXPECT_FALSE(seen[i].expanded_lit) << "the hidden expanded light stays off while compact";
  }
}

TEST_F(TimerMetronomeTest, EachNotificationKindMovesThePositionAndLightsTheRightLight) {
  TimerDialog& dialog = make_timer({.time_signature = QStringLiteral("4/4")});
  watch(dialog);
  const struct {
    bool compact;
    BeatNotification beat;
    const char* position;
    int current_beat;
    bool accent;
  } steps[] = {
      // In the expanded form the beat is counted and the big light flashes; the bar is left alone.
      {false, {2, false, false}, "1/4", 2, false}, {true, {0, true, false}, "1/4", 0, true},  // downbeat: red
      {true, {0, false, true}, "1/4", 0, false},   // subdivision: green, position kept
      {true, {1, false, false}, "2/4", 1, false},  // beat: green, position moves
      {true, {1, false, true}, "2/4", 1, false},   {true, {3, false, false}, "4/4", 3, false},
  };
  for (const auto& step : steps) {
    if (step.compact && !dialog.is_compact()) dialog.switch_to_compact();
    SCOPED_TRACE(std::to_string(step.beat.beat_index) + (step.beat.is_downbeat ? " down" : "") +
                 (step.beat.is_subdivision ? " sub" : ""));
    seen.clear();
    dialog.process_beat(step.beat.beat_index, step.beat.is_downbeat, step.beat.is_subdivision);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(dialog.current_beat(), step.current_beat);
    EXPECT_EQ(seen[0].position, QString::fromLatin1(step.position));
    BeatIndicator* lit = step.compact ? named<BeatIndicator>(dialog, "CompactBeatIndicator")
                                      : named<BeatIndicator>(dialog, "TimerBeatIndicator");
    BeatIndicator* dark = step.compact ? named<BeatIndicator>(dialog, "TimerBeatIndicator")
                                       : named<BeatIndicator>(dialog, "CompactBeatIndicator");
    EXPECT_TRUE(lit->is_flashing());
    EXPECT_EQ(lit->is_accent(), step.accent);
    EXPECT_FALSE(dark->is_flashing());
    lit->reset();
  }
  dialog.update_beat_position_display();
  EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("4/4"));
}

TEST_F(TimerMetronomeTest, SwitchingToCompactShowsTheBeatBeingPlayedOrBeatOne) {
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "metronome playing" : "metronome off");
    TimerDialog& dialog = make_timer({.time_signature = QStringLiteral("4/4")});
    if (playing) dialog.toggle_compact_metronome_only();
    dialog.process_beat(2, false, false);
    dialog.switch_to_compact();
    EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(),
              playing ? QStringLiteral("3/4") : QStringLiteral("1/4"));
  }
}

TEST_F(TimerMetronomeTest, OnePollDrainsEverythingQueuedInOrder) {
  TimerDialog& dialog = make_compact_timer({.bpm = 120, .subdivision = QStringLiteral("sixteenth")});
  watch(dialog);
  dialog.toggle_compact_metronome_only();
  // A whole 4/4 measure (88200 frames) rendered while the GUI was busy: 16 ticks wait in the queue.
  for (std::size_t rendered = 0; rendered + BLOCK <= 88200; rendered += BLOCK) {
    ASSERT_TRUE(output->pump_into(buffer.data(), BLOCK));
  }
  ASSERT_TRUE(seen.empty());
  dialog.poll_beat_queue();
  ASSERT_EQ(seen.size(), 16u);
  EXPECT_TRUE(dialog.metronome_engine().beat_queue().empty());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].beat.beat_index, int(i / 4));
    EXPECT_EQ(seen[i].beat.is_downbeat, i == 0);
    EXPECT_EQ(seen[i].beat.is_subdivision, i % 4 != 0);
  }
  EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("4/4"));
  EXPECT_FALSE(named<BeatIndicator>(dialog, "CompactBeatIndicator")->is_accent())
      << "the last tick's colour wins";
}

TEST_F(TimerMetronomeTest, StoppedMetronomeLeavesTheQueueAndTurnsTheLightsOff) {
  TimerDialog& dialog = make_compact_timer({.bpm = 120});
  watch(dialog);
  dialog.toggle_compact_metronome_only();
  ASSERT_TRUE(output->pump_into(buffer.data(), BLOCK));  // queues the downbeat
  named<BeatIndicator>(dialog, "TimerBeatIndicator")->flash(false);
  named<BeatIndicator>(dialog, "CompactBeatIndicator")->flash(true);

  dialog.toggle_compact_metronome_only();
  EXPECT_FALSE(named<BeatIndicator>(dialog, "TimerBeatIndicator")->is_flashing());
  EXPECT_FALSE(named<BeatIndicator>(dialog, "CompactBeatIndicator")->is_flashing());
  dialog.poll_beat_queue();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(dialog.metronome_engine().beat_queue().size(), 1u);
}

TEST_F(TimerMetronomeTest, TimeSignatureChangeKeepsTheBeatInsideTheNewMeasure) {
  const struct {
    const char* from;
    int beat;
    const char* to;
    int beat_after;
    const char* shown;
  } cases[] = {
      {"7/8", 6, "3/4", 0, "1/3"},  // beat 7 does not exist in 3/4
      {"7/8", 3, "3/4", 0, "1/3"},  // the count equal to the new beats is out of range too
      {"7/8", 2, "3/4", 2, "3/3"},
      {"4/4", 3, "6/8", 3, "4/6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " on beat " + std::to_string(c.beat));
    TimerDialog& dialog = make_compact_timer({.time_signature = QString::fromLatin1(c.from)});
    dialog.process_beat(c.beat, false, false);
    ASSERT_EQ(dialog.current_beat(), c.beat);
    named<QComboBox>(dialog, "TimerTimeSignature")->setCurrentText(QString::fromLatin1(c.to));
    EXPECT_EQ(dialog.current_time_signature(), QString::fromLatin1(c.to));
    EXPECT_EQ(dialog.current_beat(), c.beat_after);
    EXPECT_EQ(dialog.beats_per_measure(), TimerDialog::parse_time_signature(QString::fromLatin1(c.to)));
    EXPECT_EQ(dialog.metronome_engine().beats_per_measure(), dialog.beats_per_measure());
    EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QString::fromLatin1(c.shown));
  }
}

TEST_F(TimerMetronomeTest, TimeSignatureChangeWhileRunningIsHeardAtOnce) {
  TimerDialog& dialog = make_compact_timer({.bpm = 208, .time_signature = QStringLiteral("7/8")});
  watch(dialog);
  dialog.toggle_compact_metronome_only();
  play_blocks(dialog, 60);  // into the measure's middle
  ASSERT_FALSE(seen.empty());
  dialog.on_time_signature_changed(QStringLiteral("3/4"));  // as the practice window calls it
  seen.clear();
  play_blocks(dialog, 300);  // several 3-beat measures
  ASSERT_GE(seen.size(), 6u);
  for (const SeenBeat& beat : seen) {
    EXPECT_LT(beat.beat.beat_index, 3);
    EXPECT_TRUE(beat.position.endsWith(QStringLiteral("/3"))) << beat.position.toStdString();
  }
}

TEST_F(TimerMetronomeTest, SubdivisionChangeRetunesOnlyARunningMetronome) {
  TimerDialog& dialog = make_compact_timer({.subdivision = QStringLiteral("quarter")});
  named<QComboBox>(dialog, "TimerSubdivision")->setCurrentText(QStringLiteral("Triplets"));
  EXPECT_EQ(dialog.current_subdivision(), QStringLiteral("triplet")) << "taken at once, for storing";
  EXPECT_EQ(dialog.metronome_engine().subdivision(), "quarter");

  dialog.toggle_compact_metronome_only();
  EXPECT_EQ(dialog.metronome_engine().subdivision(), "triplet");
  named<QComboBox>(dialog, "TimerSubdivision")->setCurrentText(QStringLiteral("Sixteenth Notes"));
  EXPECT_EQ(dialog.current_subdivision(), QStringLiteral("sixteenth"));
  EXPECT_EQ(dialog.metronome_engine().subdivision(), "sixteenth");

  // The tempo field does not retune a running engine; the next start takes it.
  named<QSpinBox>(dialog, "TimerBpm")->setValue(150);
  EXPECT_EQ(dialog.metronome_engine().bpm(), 60);
  dialog.toggle_compact_metronome_only();
  dialog.toggle_compact_metronome_only();
  EXPECT_EQ(dialog.metronome_engine().bpm(), 150);
}

TEST_F(TimerMetronomeTest, TempoAndSubdivisionEditsAreStoredForTheItemsMaterial) {
  for (const bool collection : {false, true}) {
    SCOPED_TRACE(collection ? "collection entry" : "asset entry");
    TestLibrary library;
    owner.store_ptr = &library.store;
    owner.refreshes = 0;
    const std::int64_t entry_id = collection ? library.collection_entry_id : library.asset_entry_id;
    TimerDialog& dialog = make_timer({.playlist_item_id = entry_id, .bpm = 60});
    auto stored = [&] {
      if (collection) {
        const Collection c = *library.store.get_collection(library.collection_id);
        return std::make_pair(c.default_bpm, c.metronome_subdivision);
      }
      const Asset a = *library.store.get_asset(library.asset_id);
      return std::make_pair(a.default_bpm, a.metronome_subdivision);
    };

    named<QSpinBox>(dialog, "TimerBpm")->setValue(96);
    EXPECT_EQ(stored(), std::make_pair(std::optional<int>(96), std::optional<std::string>("quarter")));
    EXPECT_EQ(library.store.get_playlist_item(entry_id)->bpm, 96) << "the entry follows its material";
    named<QComboBox>(dialog, "TimerSubdivision")->setCurrentText(QStringLiteral("Eighth Notes"));
    EXPECT_EQ(stored(), std::make_pair(std::optional<int>(96), std::optional<std::string>("eighth")));
    EXPECT_EQ(owner.refreshes, 2);
    owner.store_ptr = nullptr;
  }
}

// The user picks a subdivision and then a tempo: the tempo is stored beside the subdivision the
// field shows, whether or not the metronome has played since.
TEST_F(TimerMetronomeTest, ATempoChangeAfterASubdivisionChangeKeepsTheNewSubdivision) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "metronome running" : "metronome stopped");
    TestLibrary library;
    owner.store_ptr = &library.store;
    TimerDialog& dialog = make_compact_timer(
        {.playlist_item_id = library.asset_entry_id, .bpm = 60, .subdivision = QStringLiteral("quarter")});
    if (running) dialog.toggle_compact_metronome_only();
    named<QComboBox>(dialog, "TimerSubdivision")->setCurrentText(QStringLiteral("Sixteenth Notes"));
    named<QSpinBox>(dialog, "TimerBpm")->setValue(84);
    const Asset asset = *library.store.get_asset(library.asset_id);
    EXPECT_EQ(asset.default_bpm, std::optional<int>(84));
    EXPECT_EQ(asset.metronome_subdivision, std::optional<std::string>("sixteenth"));
    EXPECT_EQ(library.store.get_playlist_item(library.asset_entry_id)->metronome_subdivision,
              std::optional<std::string>("sixteenth"));
    dialogs.clear();
    owner.store_ptr = nullptr;
  }
}

TEST_F(TimerMetronomeTest, WithoutAPlaylistItemNothingIsStored) {
  TestLibrary library;
  owner.store_ptr = &library.store;
  TimerDialog& dialog = make_timer({.bpm = 60});
  named<QSpinBox>(dialog, "TimerBpm")->setValue(130);
  named<QComboBox>(dialog, "TimerSubdivision")->setCurrentText(QStringLiteral("Triplets"));
  EXPECT_EQ(owner.refreshes, 0);
  EXPECT_NE(library.store.get_asset(library.asset_id)->default_bpm, std::optional<int>(130));
}

TEST_F(TimerMetronomeTest, FailedStoreIsReportedAndTheWindowCarriesOn) {
  TestLibrary library;
  owner.store_ptr = &library.store;
  {
    // Another writer's rule makes every change to assets fail.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((library.dir / "library.sqlite3").string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER no_asset_updates BEFORE UPDATE ON assets "
                           "BEGIN SELECT RAISE(ABORT, 'assets are read-only today'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  TimerDialog& dialog = make_compact_timer({.playlist_item_id = library.asset_entry_id, .bpm = 60});
  ::testing::internal::CaptureStdout();
  named<QSpinBox>(dialog, "TimerBpm")->setValue(100);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error saving metronome settings: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("assets are read-only today"), std::string::npos) << printed;
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->value(), 100);
  EXPECT_EQ(owner.refreshes, 0);
  dialog.toggle_compact_timer(true);
  EXPECT_EQ(dialog.metronome_engine().bpm(), 100);
}

// ---- volume ----

TEST_F(TimerMetronomeTest, VolumeSetsEngineAndAlarmAndIsRememberedForTheNextWindow) {
  // No alarm file here: once a sound is loaded, QSoundEffect reports the device's level instead of
  // the one it was given, and a test machine may have no device.
  TimerDialog& first = make_timer();
  EXPECT_FLOAT_EQ(first.metronome_engine().volume(), 0.8f);
  EXPECT_FLOAT_EQ(first.alarm_sound()->volume(), 0.8f);

  named<QSlider>(first, "TimerVolume")->setValue(35);
  EXPECT_EQ(named<QLabel>(first, "VolumePercent")->text(), QStringLiteral("35%"));
  EXPECT_FLOAT_EQ(first.metronome_engine().volume(), 0.35f);
  EXPECT_FLOAT_EQ(first.alarm_sound()->volume(), 0.35f);
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 35);
  EXPECT_EQ(prefs::open(prefs::group::TIMER_SETTINGS)->value("metronome_volume").toInt(), 35);

  TimerDialog& second = make_timer();
  EXPECT_EQ(named<QSlider>(second, "TimerVolume")->value(), 35);
  EXPECT_EQ(named<QLabel>(second, "VolumePercent")->text(), QStringLiteral("35%"));
  EXPECT_FLOAT_EQ(second.metronome_engine().volume(), 0.35f);
  EXPECT_FLOAT_EQ(second.alarm_sound()->volume(), 0.35f);
}

TEST_F(TimerMetronomeTest, VolumePopupOpensUnderTheButtonAndDrivesTheVolume) {
  TimerDialog& dialog = make_compact_timer();
  dialog.bar_button(TimerDialog::BarButton::volume)->click();
  QPointer<VolumePopup> popup = dialog.volume_popup();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_FALSE(popup->isModal());
  EXPECT_EQ(popup->windowTitle(), QStringLiteral("Volume"));
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(popup->parentWidget(), &dialog);
  const QPoint button_corner =
      dialog.bar_button(TimerDialog::BarButton::volume)
          ->mapToGlobal(QPoint(0, dialog.bar_button(TimerDialog::BarButton::volume)->height()));
  EXPECT_EQ(popup->pos(), button_corner + QPoint(-80, 5));
  EXPECT_EQ(popup->slider()->value(), 80);
  EXPECT_EQ(popup->slider()->minimum(), 0);
  EXPECT_EQ(popup->slider()->maximum(), 100);
  EXPECT_GE(popup->slider()->minimumWidth(), 200);
  EXPECT_EQ(popup->value_label()->text(), QStringLiteral("80%"));
  EXPECT_EQ(popup->value_label()->objectName(), QStringLiteral("PopupValue"));
  auto* title = popup->findChild<QLabel*>(QStringLiteral("PopupTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Metronome Volume"));

  popup->slider()->setValue(55);
  EXPECT_EQ(popup->value_label()->text(), QStringLiteral("55%"));
  EXPECT_EQ(named<QSlider>(dialog, "TimerVolume")->value(), 55);
  EXPECT_FLOAT_EQ(dialog.metronome_engine().volume(), 0.55f);
  EXPECT_EQ(prefs::read(prefs::metronome_volume), 55);

  QPushButton* done = nullptr;
  for (auto* button : popup->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Done")) done = button;
  }
  ASSERT_NE(done, nullptr);
  done->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull()) << "deleted when closed";
}

// ---- no sound ----

TEST_F(TimerMetronomeTest, MetronomeThatCannotOpenTheOutputTellsTheUserOnceAndTheClockRuns) {
  for (const bool fail_on_open : {true, false}) {
    SCOPED_TRACE(fail_on_open ? "open fails" : "start fails");
    ScopedFakePrompts prompts;
    output = std::make_shared<FakeAudioOutput>();
    if (fail_on_open) {
      output->fail_open_with("Invalid device");
    } else {
      output->fail_start_with("Device unavailable");
    }
    TimerDialog& dialog = make_compact_timer({.minutes = 1});
    dialog.bar_button(TimerDialog::BarButton::metronome)->click();

    EXPECT_TRUE(dialog.is_running() && named<QTimer>(dialog, "ClockTimer")->isActive());
    EXPECT_TRUE(dialog.metronome_running()) << "the buttons keep their meaning";
    EXPECT_FALSE(named<QTimer>(dialog, "BeatPollTimer")->isActive());
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("⏸♪"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("No Audio Output"));
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
    EXPECT_TRUE(prompts.messages[0].text.contains(fail_on_open ? "Invalid device" : "Device unavailable"));
    tick(dialog, 1);
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:59"));

    dialog.bar_button(TimerDialog::BarButton::metronome)->click();  // pause
    EXPECT_FALSE(dialog.is_running() || dialog.metronome_running());
    dialog.bar_button(TimerDialog::BarButton::metronome)->click();  // again: no second message
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(named<QTimer>(dialog, "ClockTimer")->isActive());
  }
}

TEST_F(TimerMetronomeTest, WithoutAnyAudioLibraryTheMetronomeCountsSilently) {
  ScopedFakePrompts prompts;
  output->set_available(false);
  TimerDialog& dialog = make_compact_timer({.time_signature = QStringLiteral("3/4")});
  dialog.toggle_compact_metronome_only();
  EXPECT_TRUE(dialog.metronome_running());
  EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("1/3"));
  EXPECT_EQ(output->opened_count(), 0);
  EXPECT_TRUE(prompts.messages.empty());
}

// ---- the light keeps up with the sound ----

// The engine queues a tick when it renders the block that holds it, one block or more before it is
// heard; the window must show it by its next poll. Here a thread renders blocks at the device's pace
// while the window's own 8 ms poll runs in the event loop, and every poll is checked: whatever was
// queued before it started must have reached the beat light when it ends. The delays are printed.
TEST_F(TimerMetronomeTest, EveryQueuedTickReachesTheBeatLightWithinOnePoll) {
  using Clock = std::chrono::steady_clock;
  constexpr int BPM = 208;
  constexpr int BEATS = 7;
  constexpr int BLOCKS = 200;  // about 2.3 s of audio
  TimerDialog& dialog = make_compact_timer(
      {.bpm = BPM, .subdivision = QStringLiteral("sixteenth"), .time_signature = QStringLiteral("7/8")});

  // Which ticks each block queues, from the same measure the engine renders.
  const RenderedMeasure measure = build_render_data(44100, BPM, "sixteenth", BEATS, synthesise_clicks(44100));
  std::vector<int> queued_by_block(BLOCKS);
  std::vector<int> block_of_tick;
  std::vector<int> expected_beats;
  for (int b = 0; b < BLOCKS; ++b) {
    const std::int64_t start = (std::int64_t(b) * BLOCK) % measure.n;
    std::vector<std::pair<std::int64_t, int>> in_block;  // (offset in the block, beat), heard in offset order
    for (const TickPosition& tick : measure.tick_positions) {
      const std::int64_t offset = (((tick.position - start) % measure.n) + measure.n) % measure.n;
      if (offset < std::int64_t(BLOCK)) in_block.emplace_back(offset, tick.beat_index);
    }
    std::sort(in_block.begin(), in_block.end());
    for (const auto& [offset, beat] : in_block) {
      block_of_tick.push_back(b);
      expected_beats.push_back(beat);
    }
    queued_by_block[b] = int(block_of_tick.size());
  }

  struct Poll {
    Clock::time_point start;
    int shown_at_end = 0;
  };
  std::vector<Poll> polls;
  std::vector<Clock::time_point> shown_at;
  std::vector<int> shown_beats;
  polls.reserve(4096);
  shown_at.reserve(block_of_tick.size());

  // A poll starts when its timer event arrives (seen here before the timer emits) and ends when the
  // window's handler, connected first, has returned.
  struct PollStart : QObject {
    std::vector<Poll>* polls;
    explicit PollStart(std::vector<Poll>* p) : polls(p) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Timer) polls->push_back({Clock::now(), -1});
      return false;
    }
  } poll_start(&polls);
  named<QTimer>(dialog, "BeatPollTimer")->installEventFilter(&poll_start);
  QObject::connect(named<QTimer>(dialog, "BeatPollTimer"), &QTimer::timeout, &dialog, [&] {
    if (!polls.empty()) polls.back().shown_at_end = int(shown_at.size());
  });
  QObject::connect(&dialog, &TimerDialog::beat_processed, &dialog, [&](int index, bool, bool) {
    shown_at.push_back(Clock::now());
    shown_beats.push_back(index);
  });

  dialog.toggle_compact_metronome_only();
  ASSERT_TRUE(named<QTimer>(dialog, "BeatPollTimer")->isActive());

  std::vector<Clock::time_point> block_done(BLOCKS);
  std::atomic<bool> finished{false};
  std::thread audio([&] {
    std::vector<float> out(2 * BLOCK);
    const auto period = std::chrono::nanoseconds(std::int64_t(1e9 * double(BLOCK) / 44100.0));
    auto next = Clock::now();
    for (int b = 0; b < BLOCKS; ++b) {
      output->pump_into(out.data(), BLOCK);
      block_done[b] = Clock::now();
      next += period;
      std::this_thread::sleep_until(next);
    }
    finished = true;
  });
  // A plain event loop, as the program runs (QTest::qWait sleeps between its rounds).
  QEventLoop loop;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, &loop, [&] {
    if (finished) loop.quit();
  });
  watcher.start(20);
  loop.exec();
  audio.join();
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  dialog.toggle_compact_metronome_only();

  ASSERT_EQ(shown_beats, expected_beats) << "every tick shown once, in order";

  int late = 0;
  for (int b = 0; b < BLOCKS; ++b) {
    if (b > 0 && queued_by_block[b] == queued_by_block[b - 1]) continue;  // nothing queued
    const auto first_after = std::find_if(polls.begin(), polls.end(), [&](const Poll& poll) {
      return poll.start >= block_done[b] && poll.shown_at_end >= 0;
    });
    ASSERT_NE(first_after, polls.end()) << "no poll after block " << b;
    if (first_after->shown_at_end < queued_by_block[b]) {
      ++late;
      ADD_FAILURE() << "block " << b << ": " << queued_by_block[b] << " ticks queued, only "
                    << first_after->shown_at_end << " shown by the next poll";
    }
  }
  EXPECT_EQ(late, 0);

  // The figures, for the record.
  std::vector<double> delays_ms;
  for (std::size_t k = 0; k < shown_at.size(); ++k) {
    const auto delay = shown_at[k] - block_done[block_of_tick[k]];
    delays_ms.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(delay).count()));
  }
  std::vector<double> gaps_ms;
  for (std::size_t i = 1; i < polls.size(); ++i) {
    gaps_ms.push_back(std::chrono::duration<double, std::milli>(polls[i].start - polls[i - 1].start).count());
  }
  std::sort(delays_ms.begin(), delays_ms.end());
  std::sort(gaps_ms.begin(), gaps_ms.end());
  auto at = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0.0 : v[std::size_t(q * (v.size() - 1))];
  };
  std::printf(
      "ticks %zu, queue-to-light delay ms: median %.2f, 95%% %.2f, max %.2f; poll gap ms: median %.2f, max "
      "%.2f\n",
      delays_ms.size(), at(delays_ms, 0.5), at(delays_ms, 0.95), at(delays_ms, 1.0), at(gaps_ms, 0.5),
      at(gaps_ms, 1.0));
  RecordProperty("median_delay_us", int(at(delays_ms, 0.5) * 1000));
  RecordProperty("max_delay_us", int(at(delays_ms, 1.0) * 1000));
}

}  // namespace
}  // namespace lumetto::testing
