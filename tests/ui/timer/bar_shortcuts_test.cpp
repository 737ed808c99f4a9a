// The bar's controls from keys of the whole desktop and MIDI pedals, through the two seams: which
// keys are taken from the desktop and when (only while a bar is shown), what each control does to the
// bar, refused and unreadable keys, pedals and learning a pedal, and a computer without MIDI.
#include "ui/timer/bar_shortcuts.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <map>
#include <vector>

#include "core/preferences.h"
#include "support/fake_bar_inputs.h"
#include "support/fake_prompts.h"
#include "support/screenshots.h"
#include "timer_owner_fake.h"
#include "timer_test_support.h"

namespace lumetto::testing {
namespace {

using hotkeys::Chord;

constexpr std::uint32_t F13 = 0x0100003c;
constexpr std::uint32_t F14 = 0x0100003d;
constexpr std::uint32_t F15 = 0x0100003e;
constexpr std::uint32_t F16 = 0x0100003f;

class BarShortcutsTest : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    prefs::open(prefs::group::GLOBAL_SHORTCUTS)->clear();
    playlist.store_ptr = &lib.store;
    playlist.load(lib.store, lib.playlist_id);
    shortcuts = fake_bar_shortcuts(keys, midi);
  }
  void TearDown() override {
    shortcuts.reset();
    TimerTest::TearDown();
  }

  static void bind(const prefs::ShortcutKeys& control, const char* key, const char* pedal = "") {
    prefs::write(control.key, QString::fromUtf8(key));
    prefs::write(control.midi, QString::fromUtf8(pedal));
  }

  // A shown bar on the playlist's row `row`, as the practice window launches it.
  TimerDialog& entry_bar(int row) {
    playlist.select_row(row);
    const PlaylistItem& entry = playlist.entries.at(std::size_t(row));
    TimerItemSettings item;
    item.asset_name = QString::fromStdString(entry.asset ? entry.asset->name : entry.collection->name);
    item.playlist_item_id = entry.id;
    item.bpm = 60;
    dialogs.push_back(std::make_unique<TimerDialog>(item, &playlist, nullptr, output));
    TimerDialog& bar = *dialogs.back();
    bar.switch_to_compact();
    bar.show();
    return bar;
  }

  PlaylistLibrary lib;
  PlaylistOwner playlist;
  ScopedFakePrompts answers;
  FakeDesktopKeys keys;
  FakeMidiSystem midi;
  std::unique_ptr<BarShortcuts> shortcuts;
};

TEST_F(BarShortcutsTest, KeysAreTakenOnlyWhileABarIsShownAndGivenBackWhenItGoes) {
  bind(prefs::shortcut_start_pause, "Ctrl+Alt+F13");
  bind(prefs::shortcut_next_entry, "F14");
  bind(prefs::shortcut_tempo_up, "Ctrl+.");
  bind(prefs::shortcut_tap_tempo, "Meta+Shift+P");
  // The chords the desktop is asked for, written out: Qt's key codes, our modifier bits.
  const std::vector<Chord> expected{{F13, hotkeys::CONTROL | hotkeys::ALT},
                                    {F14, 0},
                                    {0x2e, hotkeys::CONTROL},
                                    {0x50, hotkeys::META | hotkeys::SHIFT}};
  const auto held = [this] {
    std::vector<Chord> chords;
    for (const auto& [id, chord] : keys.grabbed) chords.push_back(chord);
    return chords;
  };

  TimerDialog& bar = entry_bar(0);
  EXPECT_TRUE(keys.grabbed.empty()) << "no bar attached yet: nothing is held";
  bar.hide();
  shortcuts->attach(&bar);
  EXPECT_TRUE(keys.grabbed.empty()) << "a hidden bar holds nothing";
  bar.show();
  EXPECT_EQ(held(), expected);
  bar.hide();  // the musician closed the bar
  EXPECT_TRUE(keys.grabbed.empty());
  bar.show();  // Resume
  EXPECT_EQ(held(), expected);
  shortcuts->set_suspended(true);  // Preferences open
  EXPECT_TRUE(keys.grabbed.empty());
  shortcuts->set_suspended(false);
  EXPECT_EQ(held(), expected);
  dialogs.clear();  // the bar goes
  EXPECT_TRUE(keys.grabbed.empty());
  EXPECT_EQ(shortcuts->bar(), nullptr);
  shortcuts->perform(BarAction::start_pause);  // nothing to act on: nothing happens
}

TEST_F(BarShortcutsTest, EachKeyWorksItsControlOnTheBar) {
  bind(prefs::shortcut_start_pause, "F13");
  bind(prefs::shortcut_metronome, "F14");
  bind(prefs::shortcut_tempo_up, "F15");
  bind(prefs::shortcut_tempo_down, "F16");
  bind(prefs::shortcut_tap_tempo, "Ctrl+T");
  prefs::write(prefs::shortcut_tempo_step, 4);
  TimerDialog& bar = entry_bar(0);
  std::int64_t now = 0;
  bar.set_tap_clock([&now] { return now; });
  shortcuts->attach(&bar);

  ASSERT_TRUE(keys.press({F13, 0}));
  EXPECT_TRUE(bar.is_running());
  EXPECT_TRUE(keys.press({F13, 0}, /*repeat=*/true));
  EXPECT_TRUE(bar.is_running()) << "a held start key does not pause again";
  keys.press({F13, 0});
  EXPECT_FALSE(bar.is_running());

  keys.press({F14, 0});
  EXPECT_TRUE(bar.metronome_running());
  EXPECT_FALSE(bar.is_running()) << "the metronome alone";
  keys.press({F14, 0});
  EXPECT_FALSE(bar.metronome_running());

  keys.press({F15, 0});
  keys.press({F15, 0}, /*repeat=*/true);  // held: the tempo goes on climbing
  EXPECT_EQ(bar.current_bpm(), 68);
  keys.press({F16, 0});
  EXPECT_EQ(bar.current_bpm(), 64);
  EXPECT_EQ(named<ClickableLabel>(bar, "CompactBpmLabel")->text(), QStringLiteral("♩ 64"));
  EXPECT_EQ(lib.store.playlist_items(lib.playlist_id).at(0).bpm, std::optional<int>(64))
      << "stored as a typed tempo";

  for (const std::int64_t at : {10'000, 10'500, 11'000}) {
    now = at;
    keys.press({'T', hotkeys::CONTROL});
  }
  EXPECT_EQ(bar.current_bpm(), 120);
}

TEST_F(BarShortcutsTest, NextAndPreviousMoveThroughThePlaylist) {
  bind(prefs::shortcut_next_entry, "F13");
  bind(prefs::shortcut_previous_entry, "F14");
  TimerDialog& bar = entry_bar(1);
  shortcuts->attach(&bar);

  keys.press({F13, 0});
  EXPECT_TRUE(playlist.launches.empty()) << "the move waits for the key's event to end";
  ASSERT_TRUE(wait_for([&] { return playlist.launches.size() == 1; }));
  EXPECT_EQ(playlist.current_row, 2);
  EXPECT_TRUE(keys.grabbed.empty()) << "the bar that moved on is hidden: the next one takes the keys";

  TimerDialog& next = entry_bar(2);
  shortcuts->attach(&next);
  keys.press({F14, 0});
  ASSERT_TRUE(wait_for([&] { return playlist.launches.size() == 2; }));
  EXPECT_EQ(playlist.current_row, 1);
}

TEST_F(BarShortcutsTest, ARefusedKeyIsReportedAndTheOthersStillWork) {
  bind(prefs::shortcut_start_pause, "Ctrl+Alt+F13");
  bind(prefs::shortcut_metronome, "F14");
  keys.refused = {{F13, hotkeys::CONTROL | hotkeys::ALT}};
  TimerDialog& bar = entry_bar(0);
  shortcuts->attach(&bar);

  const std::map<BarAction, hotkeys::GrabResult> refused{{BarAction::start_pause, hotkeys::GrabResult::taken}};
  EXPECT_EQ(shortcuts->refused(), refused);
  EXPECT_FALSE(keys.holds({F13, hotkeys::CONTROL | hotkeys::ALT}));
  ASSERT_TRUE(keys.press({F14, 0}));
  EXPECT_TRUE(bar.metronome_running());
}

TEST_F(BarShortcutsTest, AnUnreadableStoredKeyOrPedalIsIgnoredAndKeptAsItWas) {
  bind(prefs::shortcut_start_pause, "Ctrl+Banana", "cc 99 64");
  bind(prefs::shortcut_metronome, "F14");
  TimerDialog& bar = entry_bar(0);
  shortcuts->attach(&bar);

  ASSERT_EQ(keys.grabbed.size(), 1u);
  EXPECT_TRUE(keys.holds({F14, 0}));
  EXPECT_FALSE(midi.open) << "no readable pedal: the MIDI system is left alone";
  EXPECT_EQ(prefs::read(prefs::shortcut_start_pause.key), QStringLiteral("Ctrl+Banana"));
  EXPECT_EQ(prefs::read(prefs::shortcut_start_pause.midi), QStringLiteral("cc 99 64"));
}

TEST_F(BarShortcutsTest, PedalsWorkTheBarWhileItIsShown) {
  bind(prefs::shortcut_start_pause, "", "cc 1 64");
  bind(prefs::shortcut_tempo_up, "", "note 10 36");
  TimerDialog& bar = entry_bar(0);
  EXPECT_FALSE(midi.open);
  shortcuts->attach(&bar);
  ASSERT_TRUE(midi.open);
  EXPECT_TRUE(keys.grabbed.empty());

  midi.send({0xB0, 0x40, 0x7F});  // down
  EXPECT_TRUE(bar.is_running());
  midi.send({0x40, 0x00});  // up, running status
  midi.send({0x40, 0x7F});  // down again
  EXPECT_FALSE(bar.is_running());
  midi.send({0xB1, 0x40, 0x7F});  // the same controller on another channel is another pedal
  EXPECT_FALSE(bar.is_running());
  midi.send({0x99, 0x24, 0x64, 0x24, 0x00});  // the note pedal: on, off
  EXPECT_EQ(bar.current_bpm(), 65);

  bar.hide();
  EXPECT_FALSE(midi.open);
  bar.show();
  EXPECT_TRUE(midi.open);
  dialogs.clear();
  EXPECT_FALSE(midi.open);
}

TEST_F(BarShortcutsTest, LearningTakesTheNextPedalPressInsteadOfTheBar) {
  bind(prefs::shortcut_start_pause, "", "cc 6 66");
  TimerDialog& bar = entry_bar(0);
  shortcuts->attach(&bar);
  std::vector<midi::Binding> learned;
  ASSERT_TRUE(shortcuts->start_learning([&learned](const midi::Binding& b) { learned.push_back(b); }));

  midi.send({0xB5, 0x42, 0x00});  // a release is no press
  midi.send({0xB5, 0x42, 0x7F});
  midi.send({0xB5, 0x42, 0x00, 0x42, 0x7F});  // after learning: the bar again
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned[0], (midi::Binding{midi::Binding::Kind::control_change, 6, 66}));
  EXPECT_FALSE(shortcuts->learning());
  EXPECT_TRUE(bar.is_running()) << "only the press after learning reached the bar";
}

TEST_F(BarShortcutsTest, WithoutAMidiSystemKeysStillWork) {
  midi.available = false;
  bind(prefs::shortcut_start_pause, "F13", "cc 1 64");
  TimerDialog& bar = entry_bar(0);
  shortcuts->attach(&bar);
  EXPECT_FALSE(shortcuts->start_learning([](const midi::Binding&) {}));
  EXPECT_EQ(midi.opens, 0);
  ASSERT_TRUE(keys.press({F13, 0}));
  EXPECT_TRUE(bar.is_running());
}

}  // namespace
}  // namespace lumetto::testing
