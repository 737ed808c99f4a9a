// The timer window: both forms, the clock, start/stop/reset, the toggles and the space bar.
// The clock is driven by calling its tick handler, never by waiting.

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "core/modules.h"
#include "support/without_module.h"
#include "timer_test_support.h"
#include "ui/timer/alarm_sound.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/clickable_label.h"

namespace lumetto::testing {
namespace {

TEST(TimerFormatTest, WritesMinutesAndSecondsZeroFilled) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{0, "00:00"},  {5, "00:05"},   {59, "00:59"},    {60, "01:00"},
               {65, "01:05"}, {599, "09:59"}, {6000, "100:00"}, {7200, "120:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TimerDialog::format_time(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
  }
}

TEST(TimerFormatTest, BeatsPerMeasureComeFromTheNumberBeforeTheSlash) {
  const struct {
    const char* text;
    int beats;
  } cases[] = {
      {"2/4", 2},   {"3/4", 3},   {"4/4", 4},     {"5/4", 5},   {"6/8", 6}, {"7/8", 7},  // as offered
      {"12/8", 12}, {"9", 9},                                    // lower number ignored
      {"", 4},      {"x/4", 4},   {"/4", 4},      {"3.5/4", 4},  // not an integer
      {"0/4", 1},   {"-2/4", 1},  // the engine plays at least one beat, so the display counts one too
      {"32/4", 32}, {"33/4", 32}, {"3000/4", 32},  // and at most 32, as the engine bounds a measure
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimerDialog::parse_time_signature(QString::fromLatin1(c.text)), c.beats) << c.text;
  }
}

using TimerDialogTest = TimerTest;

TEST_F(TimerDialogTest, ExpandedFormShowsTheItemAndHoldsItsSettings) {
  TimerDialog& dialog = make_timer({.minutes = 25,
                                    .asset_name = QStringLiteral("Bach Prelude"),
                                    .bpm = 92,
                                    .subdivision = QStringLiteral("triplet"),
                                    .time_signature = QStringLiteral("6/8")});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Practice Timer — Bach Prelude"));
  EXPECT_EQ(dialog.size(), QSize(350, 450));
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(named<QLabel>(dialog, "TimerTitle")->text(), QStringLiteral("Bach Prelude"));
  EXPECT_EQ(named<QLabel>(dialog, "TimerTitle")->objectName(), QStringLiteral("TimerTitle"));
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerMinutes")->value(), 25);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerMinutes")->minimum(), 1);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerMinutes")->maximum(), 120);
  EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->text(), QStringLiteral("25:00"));
  EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->property("state").toString(), QStringLiteral("normal"));
  EXPECT_EQ(named<QGroupBox>(dialog, "MetronomeGroup")->title(), QStringLiteral("Metronome"));
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->value(), 92);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->minimum(), 40);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->maximum(), 208);
  EXPECT_EQ(named<QSpinBox>(dialog, "TimerBpm")->suffix(), QStringLiteral(" bpm"));
  QStringList signatures;
  for (int i = 0; i < named<QComboBox>(dialog, "TimerTimeSignature")->count(); ++i)
    signatures << named<QComboBox>(dialog, "TimerTimeSignature")->itemText(i);
  EXPECT_EQ(signatures, QStringList({"2/4", "3/4", "4/4", "5/4", "6/8", "7/8"}));
  EXPECT_EQ(named<QComboBox>(dialog, "TimerTimeSignature")->currentText(), QStringLiteral("6/8"));
  EXPECT_EQ(named<QComboBox>(dialog, "TimerSubdivision")->currentText(), QStringLiteral("Triplets"));
  EXPECT_EQ(dialog.beats_per_measure(), 6);
  EXPECT_EQ(named<QSlider>(dialog, "TimerVolume")->value(), 80);
  EXPECT_EQ(named<QLabel>(dialog, "VolumePercent")->text(), QStringLiteral("80%"));
  EXPECT_EQ(named<QPushButton>(dialog, "CompactModeButton")->text(), QStringLiteral("⬇ Compact"));
  EXPECT_EQ(named<QPushButton>(dialog, "CompactModeButton")->toolTip(),
            QStringLiteral("Switch to compact mode"));
  EXPECT_EQ(named<QPushButton>(dialog, "StartButton")->text(), QStringLiteral("Start"));
  EXPECT_EQ(named<QPushButton>(dialog, "StartMetronomeButton")->text(),
            QStringLiteral("Start with Metronome"));
  EXPECT_EQ(named<QPushButton>(dialog, "StopButton")->text(), QStringLiteral("Stop"));
  EXPECT_EQ(named<QPushButton>(dialog, "ResetButton")->text(), QStringLiteral("Reset"));
  EXPECT_TRUE(named<QWidget>(dialog, "CompactTimerContainer")->isHidden());
  // Top to bottom, all in the window's one column.
  int previous = -1;
  for (QWidget* part : std::initializer_list<QWidget*>{
           named<QLabel>(dialog, "TimerTitle"), named<QWidget>(dialog, "DurationRow"),
           named<QLabel>(dialog, "CountdownLabel"), named<QGroupBox>(dialog, "MetronomeGroup"),
           named<QWidget>(dialog, "CompactTimerContainer"), named<QWidget>(dialog, "TimerButtonRow")}) {
    const int index = dialog.layout()->indexOf(part);
    EXPECT_GT(index, previous) << part->objectName().toStdString();
    previous = index;
  }
  EXPECT_EQ(named<QGroupBox>(dialog, "MetronomeGroup")
                    ->layout()
                    ->indexOf(named<BeatIndicator>(dialog, "TimerBeatIndicator")) >= 0,
            true);
  EXPECT_FALSE(dialog.is_compact() || dialog.is_running() || dialog.metronome_running() ||
               dialog.metronome_enabled());
  // The clock ticks whole seconds on a plain timer; the beat poll is precise.
  EXPECT_EQ(named<QTimer>(dialog, "ClockTimer")->interval(), 1000);
  EXPECT_EQ(named<QTimer>(dialog, "BeatPollTimer")->interval(), 8);
  EXPECT_EQ(named<QTimer>(dialog, "BeatPollTimer")->timerType(), Qt::PreciseTimer);
}

TEST_F(TimerDialogTest, AStoredTimeSignatureIsShownAndPlayedEvenWhenNotOffered) {
  const struct {
    const char* stored;
    int beats;        // what plays and what the bar counts
    int list_length;  // the six offered, and the stored one when it is not among them
  } cases[] = {
      {"7/8", 7, 6},
      {"9/8", 9, 7},
      {"3000/4", 32, 7},  // shown as stored, played at the bound
      {"waltz", 4, 7},    // does not parse: four beats
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TimerDialog& dialog = make_compact_timer({.time_signature = QString::fromLatin1(c.stored)});
    EXPECT_EQ(named<QComboBox>(dialog, "TimerTimeSignature")->currentText(), QString::fromLatin1(c.stored));
    EXPECT_EQ(named<QComboBox>(dialog, "TimerTimeSignature")->count(), c.list_length);
    EXPECT_EQ(dialog.current_time_signature(), QString::fromLatin1(c.stored));
    EXPECT_EQ(dialog.beats_per_measure(), c.beats);
    dialog.toggle_compact_metronome_only();
    EXPECT_EQ(dialog.metronome_engine().beats_per_measure(), c.beats);
    EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("1/%1").arg(c.beats));
    dialog.toggle_compact_metronome_only();
  }
}

TEST_F(TimerDialogTest, TheFieldFollowsATimeSignatureSetByThePracticeWindow) {
  TimerDialog& dialog = make_compact_timer({.time_signature = QStringLiteral("4/4")});
  dialog.on_time_signature_changed(QStringLiteral("3/4"));
  EXPECT_EQ(named<QComboBox>(dialog, "TimerTimeSignature")->currentText(), QStringLiteral("3/4"));
  EXPECT_EQ(dialog.beats_per_measure(), 3);
  // And picking in the field still works as before.
  named<QComboBox>(dialog, "TimerTimeSignature")->setCurrentText(QStringLiteral("5/4"));
  EXPECT_EQ(dialog.current_time_signature(), QStringLiteral("5/4"));
  EXPECT_EQ(dialog.beats_per_measure(), 5);
}

TEST_F(TimerDialogTest, UnknownSubdivisionShowsQuarterNotes) {
  TimerDialog& dialog = make_timer({.subdivision = QStringLiteral("septuplet")});
  EXPECT_EQ(named<QComboBox>(dialog, "TimerSubdivision")->currentText(), QStringLiteral("Quarter Notes"));
}

TEST_F(TimerDialogTest, CompactBarHasEveryControlWithItsNameTextAndTooltip) {
  TimerDialog& dialog = make_compact_timer({.minutes = 3, .asset_name = QStringLiteral("Scales"), .bpm = 72});
  const struct {
    QWidget* widget;
    const char* object_name;
    const char* text;
    const char* tooltip;
    QSize fixed_size;  // invalid: not fixed
    bool takes_focus;
  } controls[] = {
      // The look's sheet decides this one's exact size.
      {named<QPushButton>(dialog, "WindowLayoutButton"),
       "WindowLayoutButton",
       "💾",
       "Save window layout",
       {},
       false},
      {named<QLabel>(dialog, "CompactNowPlaying"), "CompactNowPlaying", "Scales", "", {}, false},
      {dialog.bar_button(TimerDialog::BarButton::notes), "CompactBtn", "🖊", "", {28, 28}, false},
      {named<QLabel>(dialog, "BeatPosition"), "BeatPosition", "1/4", "", {}, false},
      {named<ClickableLabel>(dialog, "CompactModeArrow"),
       "CompactModeArrow",
       "▼",
       "Countdown mode — click to switch to Stopwatch",
       {},
       false},
      {named<ClickableLabel>(dialog, "CompactCountdown"),
       "CompactCountdown",
       "03:00",
       "Click to edit duration",
       {},
       false},
      {dialog.bar_button(TimerDialog::BarButton::timer),
       "CompactBtn",
       "▶",
       "Start Countdown",
       {28, 28},
       false},
      {named<ClickableLabel>(dialog, "CompactBpmLabel"),
       "CompactBpmLabel",
       "♩72",
       "Click to edit BPM",
       {},
       false},
      {dialog.bar_button(TimerDialog::BarButton::metronome),
       "CompactBtn",
       "▶♪",
       "Start/Stop Timer + Metronome",
       {28, 28},
       false},
      {dialog.bar_button(TimerDialog::BarButton::previous),
       "CompactIconBtn",
       "⏮",
       "Previous playlist item",
       {28, 28},
       false},
      {dialog.bar_button(TimerDialog::BarButton::reset), "CompactIconBtn", "↻", "Reset", {28, 28}, false},
      {dialog.bar_button(TimerDialog::BarButton::next),
       "CompactIconBtn",
       "⏭",
       "Next playlist item",
       {28, 28},
       false},
      {dialog.bar_button(TimerDialog::BarButton::back),
       "CompactIconBtn",
       "⬆",
       "Return to Playlist",
       {28, 28},
       false},
      {dialog.bar_button(TimerDialog::BarButton::volume),
       "CompactIconBtn",
       "🔊",
       "Volume control",
       {28, 28},
       true},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.object_name + std::string(" ") + c.text);
    EXPECT_EQ(c.widget->objectName(), QString::fromUtf8(c.object_name));
    QString text;
    if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(c.widget)) text = button->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_EQ(c.widget->toolTip(), QString::fromUtf8(c.tooltip));
    if (c.fixed_size.isValid()) {
      EXPECT_EQ(c.widget->minimumSize(), c.fixed_size);
      EXPECT_EQ(c.widget->maximumSize(), c.fixed_size);
    }
    if (qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(c.widget->focusPolicy() != Qt::NoFocus, c.takes_focus);
    }
    EXPECT_TRUE(c.widget->isVisibleTo(&dialog));
  }
  EXPECT_EQ(named<QPushButton>(dialog, "WindowLayoutButton")->property("hasSnapshot").toString(),
            QStringLiteral("false"));
  EXPECT_EQ(named<QPushButton>(dialog, "WindowLayoutButton")->minimumSize(),
            named<QPushButton>(dialog, "WindowLayoutButton")->maximumSize());
  // The buttons keep their size through a re-polish (a property change, a new parent).
  repolish(dialog.bar_button(TimerDialog::BarButton::timer));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->size(), QSize(28, 28));
  EXPECT_EQ(named<BeatIndicator>(dialog, "CompactBeatIndicator")->size(), QSize(28, 28));
  EXPECT_EQ(named<QWidget>(dialog, "CompactTimerContainer")->objectName(),
            QStringLiteral("CompactTimerContainer"));
  EXPECT_EQ(named<QWidget>(dialog, "CompactTimerContainer")->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_LE(named<QWidget>(dialog, "CompactTimerContainer")->width(), 450);
  EXPECT_TRUE(
      named<ClickableLabel>(dialog, "CompactModeArrow")->styleSheet().contains(QStringLiteral("#ef4444")));
}

TEST_F(TimerDialogTest, SwitchingToCompactLeavesOnlyTheBarInAFramelessTopWindow) {
  QWidget practice_window;
  practice_window.show();
  auto* dialog = new TimerDialog({.minutes = 2}, &owner, &practice_window, output);
  dialog->show();
  dialog->switch_to_compact();

  EXPECT_TRUE(dialog->is_compact());
  EXPECT_TRUE(dialog->isVisible());
  for (QWidget* part : std::initializer_list<QWidget*>{
           named<QLabel>(*dialog, "TimerTitle"), named<QWidget>(*dialog, "DurationRow"),
           named<QLabel>(*dialog, "CountdownLabel"), named<QGroupBox>(*dialog, "MetronomeGroup"),
           named<QWidget>(*dialog, "TimerButtonRow")}) {
    EXPECT_TRUE(part->isHidden());
  }
  EXPECT_FALSE(named<QWidget>(*dialog, "CompactTimerContainer")->isHidden());
  const Qt::WindowFlags flags = dialog->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(dialog->isWindow());
  // Fixed at the bar's own size, far smaller than the expanded window.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_LT(dialog->height(), 120);
  EXPECT_TRUE(practice_window.isMinimized());
  delete dialog;
}

// ---- clock ----

TEST_F(TimerDialogTest, CountdownRunsToZeroThenRingsTurnsRedAndStopsTheMetronome) {
  write_test_wav(resource_dir / ALARM_FILE_NAME);
  TimerDialog& dialog = make_compact_timer({.minutes = 1});
  ASSERT_TRUE(dialog.alarm_loaded());
  QSignalSpy alarms(&dialog, &TimerDialog::alarm_sounded);
  const QColor normal = text_colour(named<QLabel>(dialog, "CountdownLabel"));

  dialog.toggle_compact_timer(true);
  ASSERT_TRUE(dialog.is_running() && named<QTimer>(dialog, "ClockTimer")->isActive() &&
              dialog.metronome_running());

  tick(dialog, 1);
  EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->text(), QStringLiteral("00:59"));
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:59"));
  tick(dialog, 59);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:00"));
  EXPECT_EQ(alarms.count(), 0) << "the alarm comes one tick after 00:00 is first shown";
  EXPECT_TRUE(named<QTimer>(dialog, "ClockTimer")->isActive());

  tick(dialog, 1);
  EXPECT_EQ(alarms.count(), 1);
  EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_FALSE(dialog.metronome_running());
  EXPECT_FALSE(named<QTimer>(dialog, "BeatPollTimer")->isActive());
  EXPECT_FALSE(output->has_started_stream());
  EXPECT_TRUE(dialog.is_running()) << "expired keeps the running state";
  EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->text(), QStringLiteral("00:00"));
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:00"));
  EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->property("state").toString(), QStringLiteral("warning"));
  EXPECT_EQ(text_colour(named<QLabel>(dialog, "CountdownLabel")), QColor(0xdc, 0x26, 0x26));
  EXPECT_NE(normal, QColor(0xdc, 0x26, 0x26));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("⏸"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("⏸♪"));

  // The next press only pauses; the one after starts again and, with nothing left, rings a second later.
  dialog.bar_button(TimerDialog::BarButton::timer)->click();
  EXPECT_FALSE(dialog.is_running());
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("▶"));
  EXPECT_EQ(alarms.count(), 1);
  dialog.bar_button(TimerDialog::BarButton::timer)->click();
  EXPECT_TRUE(dialog.is_running() && named<QTimer>(dialog, "ClockTimer")->isActive());
  tick(dialog, 1);
  EXPECT_EQ(alarms.count(), 2);
}

TEST_F(TimerDialogTest, CountdownEndsSilentlyWithoutAnAlarmFile) {
  TimerDialog& dialog = make_compact_timer({.minutes = 1});
  EXPECT_FALSE(dialog.alarm_loaded());
  QSignalSpy alarms(&dialog, &TimerDialog::alarm_sounded);
  dialog.toggle_compact_timer(false);
  tick(dialog, 61);
  EXPECT_EQ(alarms.count(), 0);
  EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->property("state").toString(), QStringLiteral("warning"));
}

// The alarm is played by a module of its own; without it the countdown still ends, silently, the
// volume still follows the slider, and the reason is known.
TEST_F(TimerDialogTest, CountdownEndsSilentlyWithoutTheSoundModuleAndSaysWhy) {
  write_test_wav(resource_dir / ALARM_FILE_NAME);
  const WithoutModule without(modules::alarm_sound, modules::alarm_sound_entry);
  TimerDialog& dialog = make_compact_timer({.minutes = 1});
  EXPECT_FALSE(dialog.alarm_loaded());
  QSignalSpy alarms(&dialog, &TimerDialog::alarm_sounded);
  named<QSlider>(dialog, "TimerVolume")->setValue(35);
  EXPECT_FLOAT_EQ(dialog.alarm_sound()->volume(), 0.35f);
  dialog.toggle_compact_timer(false);
  tick(dialog, 61);
  EXPECT_EQ(alarms.count(), 0);
  EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
  QString problem;
  new_alarm_sound(&problem);
  EXPECT_TRUE(problem.startsWith(QDir::toNativeSeparators(module_path(modules::alarm_sound)) +
                                 QStringLiteral(" is missing; installing Lumetto again brings it back")))
      << problem.toStdString();
}

TEST_F(TimerDialogTest, StopwatchCountsUpPastTheDurationWithoutEnd) {
  write_test_wav(resource_dir / ALARM_FILE_NAME);
  TimerDialog& dialog = make_compact_timer({.minutes = 1, .timer_mode = QStringLiteral("stopwatch")});
  QSignalSpy alarms(&dialog, &TimerDialog::alarm_sounded);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:00"));
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactModeArrow")->text(), QStringLiteral("▲"));
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactModeArrow")->toolTip(),
            QStringLiteral("Stopwatch mode — click to switch to Countdown"));
  EXPECT_TRUE(
      named<ClickableLabel>(dialog, "CompactModeArrow")->styleSheet().contains(QStringLiteral("#22c55e")));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->toolTip(), QStringLiteral("Start Stopwatch"));

  dialog.toggle_compact_timer(false);
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->toolTip(), QStringLiteral("Pause Stopwatch"));
  tick(dialog, 1);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("00:01"));
  tick(dialog, 120);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("02:01"));
  EXPECT_EQ(dialog.remaining_seconds(), 60) << "the countdown's time is left alone";
  EXPECT_TRUE(named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_EQ(alarms.count(), 0);
}

TEST_F(TimerDialogTest, ResetOnTheBarStopsEverythingAndShowsTheFullTimeAgain) {
  const struct {
    const char* mode;
    int ticks;
    const char* shown_after_reset;
  } cases[] = {
      {"countdown", 30, "01:00"},
      {"countdown", 61, "01:00"},  // from the expired, red state
      {"stopwatch", 75, "00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " after " + std::to_string(c.ticks) + " s");
    TimerDialog& dialog = make_compact_timer({.minutes = 1, .timer_mode = QString::fromLatin1(c.mode)});
    dialog.toggle_compact_timer(true);
    tick(dialog, c.ticks);
    dialog.bar_button(TimerDialog::BarButton::reset)->click();

    EXPECT_FALSE(dialog.is_running());
    EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
    EXPECT_FALSE(dialog.metronome_running());
    EXPECT_EQ(dialog.remaining_seconds(), 60);
    if (c.mode == std::string("stopwatch")) {
      EXPECT_EQ(dialog.elapsed_seconds(), 0);
    }
    EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->text(), QString::fromLatin1(c.shown_after_reset));
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(),
              QString::fromLatin1(c.shown_after_reset));
    EXPECT_EQ(named<QLabel>(dialog, "CountdownLabel")->property("state").toString(),
              QStringLiteral("normal"));
    EXPECT_NE(text_colour(named<QLabel>(dialog, "CountdownLabel")), QColor(0xdc, 0x26, 0x26));
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("▶"));
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("▶♪"));
    EXPECT_TRUE(dialog.isVisible()) << "the bar stays";
    EXPECT_EQ(owner.practice_window_shows, 0);
  }
}

TEST_F(TimerDialogTest, StopOrResetInTheExpandedFormReturnsToThePracticeWindow) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "Reset" : "Stop");
    owner.practice_window_shows = 0;
    TimerDialog& dialog = make_timer({.minutes = 5});
    dialog.show();
    dialog.toggle_compact_metronome_only();
    ASSERT_TRUE(dialog.metronome_running());
    (reset ? named<QPushButton>(dialog, "ResetButton") : named<QPushButton>(dialog, "StopButton"))->click();
    EXPECT_FALSE(dialog.metronome_running());
    EXPECT_FALSE(output->has_started_stream());
    EXPECT_EQ(owner.practice_window_shows, 1);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST_F(TimerDialogTest, StopOnTheBarPausesButKeepsTheTime) {
  TimerDialog& dialog = make_compact_timer({.minutes = 2});
  dialog.toggle_compact_timer(true);
  tick(dialog, 10);
  dialog.stop_timer();
  EXPECT_FALSE(dialog.is_running() || dialog.metronome_running() ||
               named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("01:50"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("▶"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("▶♪"));
  EXPECT_TRUE(dialog.isVisible());
}

// ---- starting from the expanded form ----

TEST_F(TimerDialogTest, StartButtonsSwitchToTheBarWithoutStartingTheClock) {
  for (const bool with_metronome : {false, true}) {
    SCOPED_TRACE(with_metronome ? "Start with Metronome" : "Start");
    TimerDialog& dialog = make_timer({.minutes = 10});
    dialog.show();
    (with_metronome ? named<QPushButton>(dialog, "StartMetronomeButton")
                    : named<QPushButton>(dialog, "StartButton"))
        ->click();
    EXPECT_TRUE(dialog.is_compact());
    EXPECT_EQ(dialog.metronome_enabled(), with_metronome);
    EXPECT_FALSE(dialog.is_running() || named<QTimer>(dialog, "ClockTimer")->isActive() ||
                 dialog.metronome_running());
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("10:00"));
    // Space bar in "timer_and_metronome" mode then starts the clock, with the metronome as chosen.
    prefs::write(prefs::compact_spacebar_mode, QStringLiteral("timer_and_metronome"));
    QTest::keyClick(&dialog, Qt::Key_Space);
    EXPECT_TRUE(dialog.is_running());
    EXPECT_EQ(dialog.metronome_running(), with_metronome);
  }
}

TEST_F(TimerDialogTest, ChangedDurationIsAppliedAndStoredOnTheEntryWhenStarting) {
  TestLibrary library;
  owner.store_ptr = &library.store;
  const std::optional<int> asset_minutes = library.store.get_asset(library.asset_id)->practice_time;
  TimerDialog& dialog = make_timer({.minutes = 10, .playlist_item_id = library.asset_entry_id});
  dialog.show();
  named<QSpinBox>(dialog, "TimerMinutes")->setValue(15);
  EXPECT_EQ(owner.refreshes, 0) << "the field alone stores nothing";
  named<QPushButton>(dialog, "StartButton")->click();

  EXPECT_EQ(dialog.total_seconds(), 900);
  EXPECT_EQ(dialog.remaining_seconds(), 900);
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("15:00"));
  EXPECT_EQ(library.store.get_playlist_item(library.asset_entry_id)->practice_time, 15);
  EXPECT_EQ(library.store.get_asset(library.asset_id)->practice_time, asset_minutes)
      << "the entry's own minutes";
  EXPECT_EQ(owner.refreshes, 1);
}

TEST_F(TimerDialogTest, UnchangedDurationStoresNothingAndKeepsTheTimeLeft) {
  TestLibrary library;
  owner.store_ptr = &library.store;
  TimerDialog& dialog = make_timer({.minutes = 10, .playlist_item_id = library.asset_entry_id});
  dialog.set_remaining_seconds(321);  // a resumed timer keeps its time
  dialog.start_with_metronome();
  EXPECT_EQ(dialog.remaining_seconds(), 321);
  EXPECT_EQ(owner.refreshes, 0);
}

// ---- toggles ----

TEST_F(TimerDialogTest, MetronomeButtonStartsBothAndTimerButtonPausesBoth) {
  TimerDialog& dialog = make_compact_timer({.minutes = 5});
  dialog.bar_button(TimerDialog::BarButton::metronome)->click();
  EXPECT_TRUE(dialog.is_running() && dialog.metronome_running() && dialog.metronome_enabled());
  EXPECT_TRUE(output->has_started_stream());
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("⏸"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->toolTip(), QStringLiteral("Pause Countdown"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("⏸♪"));

  dialog.bar_button(TimerDialog::BarButton::timer)->click();
  EXPECT_FALSE(dialog.is_running() || dialog.metronome_running());
  EXPECT_FALSE(output->has_started_stream());
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->text(), QStringLiteral("▶"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::timer)->toolTip(), QStringLiteral("Start Countdown"));
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("▶♪"));

  // Starting again with the timer button runs the clock alone, yet the metronome button shows pause.
  dialog.bar_button(TimerDialog::BarButton::timer)->click();
  EXPECT_TRUE(dialog.is_running() && named<QTimer>(dialog, "ClockTimer")->isActive());
  EXPECT_FALSE(dialog.metronome_running());
  EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("⏸♪"));
  // Either button pauses a running clock.
  dialog.bar_button(TimerDialog::BarButton::metronome)->click();
  EXPECT_FALSE(dialog.is_running());
}

TEST_F(TimerDialogTest, MetronomeAloneLeavesTheClockAsItIs) {
  for (const bool clock_running : {false, true}) {
    SCOPED_TRACE(clock_running ? "clock running" : "clock stopped");
    TimerDialog& dialog = make_compact_timer({.minutes = 5});
    if (clock_running) dialog.toggle_compact_timer(false);

    dialog.toggle_compact_metronome_only();
    EXPECT_TRUE(dialog.metronome_running() && dialog.metronome_enabled());
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("⏸♪"));
    EXPECT_EQ(dialog.is_running(), clock_running);
    EXPECT_EQ(named<QTimer>(dialog, "ClockTimer")->isActive(), clock_running);

    dialog.toggle_compact_metronome_only();
    EXPECT_FALSE(dialog.metronome_running() || dialog.metronome_enabled());
    EXPECT_EQ(dialog.bar_button(TimerDialog::BarButton::metronome)->text(), QStringLiteral("▶♪"));
    EXPECT_EQ(dialog.is_running(), clock_running);
    EXPECT_EQ(named<QTimer>(dialog, "ClockTimer")->isActive(), clock_running);
  }
}

// ---- space bar ----

TEST_F(TimerDialogTest, SpaceBarFollowsTheChosenMode) {
  struct Step {
    bool clock;
    bool metronome;
  };
  const struct {
    const char* mode;  // nullptr: the preference is not set
    bool start_with_metronome;
    std::vector<Step> after_each_press;
  } cases[] = {
      // Default and "metronome_only": the metronome alone; a running clock keeps running.
      {nullptr, false, {{true, true}, {true, false}, {true, true}}},
      {"metronome_only", false, {{true, true}, {true, false}}},
      {"something else", false, {{true, true}, {true, false}}},
      // "timer_and_metronome": pause and resume the clock, the metronome with it when the last start had it.
      {"timer_and_metronome", true, {{false, false}, {true, true}, {false, false}}},
      {"timer_and_metronome", false, {{false, false}, {true, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "(unset)");
    if (c.mode) {
      prefs::write(prefs::compact_spacebar_mode, QString::fromLatin1(c.mode));
    } else {
      prefs::remove(prefs::compact_spacebar_mode);
    }
    TimerDialog& dialog = make_compact_timer({.minutes = 5});
    dialog.toggle_compact_timer(c.start_with_metronome);  // clock running before the first press
    for (std::size_t i = 0; i < c.after_each_press.size(); ++i) {
      QTest::keyClick(&dialog, Qt::Key_Space);
      EXPECT_EQ(dialog.is_running(), c.after_each_press[i].clock) << "press " << i + 1;
      EXPECT_EQ(dialog.metronome_running(), c.after_each_press[i].metronome) << "press " << i + 1;
    }
  }
}

TEST_F(TimerDialogTest, SpaceBarDoesNothingInTheExpandedForm) {
  prefs::write(prefs::compact_spacebar_mode, QStringLiteral("timer_and_metronome"));
  TimerDialog& dialog = make_timer();
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Space);
  EXPECT_FALSE(dialog.is_running() || dialog.metronome_running());
}

TEST_F(TimerDialogTest, ClosingTheBarSilencesItWhicheverWayItCloses) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "close()");
    TimerDialog& dialog = make_compact_timer({.minutes = 5});
    dialog.toggle_compact_timer(true);
    ASSERT_TRUE(output->has_started_stream());
    if (escape) {
      QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
      dialog.close();
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.is_running() || named<QTimer>(dialog, "ClockTimer")->isActive() ||
                 dialog.metronome_running());
    EXPECT_FALSE(output->has_started_stream());
    // Kept, with its time, for the practice window to show again.
    EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("05:00"));
  }
}

// ---- item name ----

TEST_F(TimerDialogTest, LongItemNameSlidesToItsEndRestsAndSlidesBack) {
  QString name;
  for (int i = 0; i < 60; ++i) name += QChar(u'A' + i % 26);
  TimerDialog& dialog = make_timer({.asset_name = name});
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name) << "whole name first";
  EXPECT_TRUE(named<QTimer>(dialog, "NameScrollTimer")->isActive())
      << "scrolls from construction, bar hidden or not";
  EXPECT_EQ(named<QTimer>(dialog, "NameScrollTimer")->interval(), 150);

  dialog.scroll_playlist_text();
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name.mid(1, 52));
  EXPECT_EQ(named<QTimer>(dialog, "NameScrollTimer")->interval(), 150);
  for (int i = 0; i < 7; ++i) dialog.scroll_playlist_text();
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name.mid(8, 52));
  EXPECT_EQ(named<QTimer>(dialog, "NameScrollTimer")->interval(), 800) << "rests at the end";
  for (int i = 0; i < 7; ++i) dialog.scroll_playlist_text();
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name.mid(1, 52));
  EXPECT_EQ(named<QTimer>(dialog, "NameScrollTimer")->interval(), 150);
  dialog.scroll_playlist_text();
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name.left(52));
  EXPECT_EQ(named<QTimer>(dialog, "NameScrollTimer")->interval(), 800) << "rests at the start";
  dialog.scroll_playlist_text();
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name.mid(1, 52));

  dialog.close();
  EXPECT_FALSE(named<QTimer>(dialog, "NameScrollTimer")->isActive());
}

TEST_F(TimerDialogTest, NameThatFitsNeverScrolls) {
  const QString name(52, QChar(u'x'));
  TimerDialog& dialog = make_timer({.asset_name = name});
  EXPECT_FALSE(named<QTimer>(dialog, "NameScrollTimer")->isActive());
  EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text(), name);
}

}  // namespace
}  // namespace lumetto::testing
