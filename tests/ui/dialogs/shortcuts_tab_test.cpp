// The Preferences tab of the bar's keys and pedals: the press-the-key field, the clashes shown under
// each control (another of our controls, Lumetto's own menu keys, keys the desktop refuses), what a
// desktop without global keys and a computer without MIDI say, learning a pedal, and OK storing
// everything while Cancel stores nothing. The bar's keys go back to the desktop while the dialog is
// open, so the fields get them.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "support/dialog_script.h"
#include "support/screenshots.h"
#include "ui/dialogs/settings_actions.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/shortcuts_tab.h"
#include "ui/practice/practice_test_support.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto::testing {
namespace {

constexpr std::uint32_t F15 = 0x0100003e;

class ShortcutsTabTest : public PracticeTest {
 protected:
  void SetUp() override {
    PracticeTest::SetUp();
    prefs::open(prefs::group::GLOBAL_SHORTCUTS)->clear();
  }

  // Opens the settings on the Shortcuts tab and hands it to `step`; OK when it returns true.
  void with_tab(const std::function<bool(SettingsDialog&, ShortcutsTab&)>& step) {
    DialogScript script;
    script.then<SettingsDialog>([&step](SettingsDialog& d) {
      d.tabs->setCurrentWidget(d.shortcuts_tab);
      (step(d, *d.shortcuts_tab) ? d.ok_button : d.cancel_button)->click();
      return d.result();
    });
    show_settings(*window);
    EXPECT_TRUE(script.done());
  }

  static QString conflict(const ShortcutsTab::Row& row) {
    return row.conflict_label->isHidden() ? QString() : row.conflict_label->text();
  }
};

TEST_F(ShortcutsTabTest, TheKeyFieldTakesTheCombinationPressed) {
  make_window();
  with_tab([](SettingsDialog&, ShortcutsTab& shortcuts) {
    KeyCaptureField* field = shortcuts.row(BarAction::start_pause).key_field;
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      const char* shown;  // afterwards
    } presses[] = {
        {Qt::Key_F13, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+F13"},
        {Qt::Key_Control, Qt::ControlModifier, "Ctrl+Alt+F13"},  // a modifier alone waits for a key
        {Qt::Key_Escape, Qt::NoModifier, "Ctrl+Alt+F13"},        // leaves it as it was
        {Qt::Key_MediaNext, Qt::NoModifier, "Media Next"},
        {Qt::Key_PageDown, Qt::ShiftModifier, "Shift+PgDown"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},  // empties it
    };
    for (const auto& press : presses) {
      QTest::keyClick(field, press.key, press.modifiers);
      EXPECT_EQ(field->text(), QString::fromUtf8(press.shown)) << press.shown;
    }
    return false;
  });
}

TEST_F(ShortcutsTabTest, ClashesAreShownUnderTheControlsThatHaveThem) {
  make_window();
  bar_keys.refused = {{F15, hotkeys::CONTROL}};
  with_tab([](SettingsDialog& d, ShortcutsTab& shortcuts) {
    ShortcutsTab::Row& start = shortcuts.row(BarAction::start_pause);
    ShortcutsTab::Row& next = shortcuts.row(BarAction::next_entry);
    ShortcutsTab::Row& tempo = shortcuts.row(BarAction::tempo_up);
    ShortcutsTab::Row& tap = shortcuts.row(BarAction::tap_tempo);
    QTest::keyClick(start.key_field, Qt::Key_F13);
    QTest::keyClick(next.key_field, Qt::Key_F13);
    QTest::keyClick(tempo.key_field, Qt::Key_F15, Qt::ControlModifier);
    QTest::keyClick(tap.key_field, Qt::Key_Comma, Qt::ControlModifier);  // the Preferences menu's key
    shortcuts.set_pedal(shortcuts.row(BarAction::metronome), midi::Binding{midi::Binding::Kind::control_change, 1, 64});
    shortcuts.set_pedal(shortcuts.row(BarAction::tempo_down), midi::Binding{midi::Binding::Kind::control_change, 1, 64});

    EXPECT_EQ(conflict(start), QStringLiteral("“Next entry” has this key too."));
    EXPECT_EQ(conflict(next), QStringLiteral("“Start / pause the timer” has this key too."));
    EXPECT_EQ(conflict(tempo), QStringLiteral("The desktop refuses this key: another program or the "
                                              "desktop itself has taken it."));
    EXPECT_EQ(conflict(tap), QStringLiteral("Lumetto's “Preferences…” has this key."));
    EXPECT_EQ(conflict(shortcuts.row(BarAction::metronome)), QStringLiteral("“Tempo down” has this pedal too."));
    EXPECT_EQ(conflict(shortcuts.row(BarAction::previous_entry)), QString());
    d.show();
    QTest::qWait(50);
    save_shot(d.grab(), QStringLiteral("preferences_shortcuts_clashes.png"));

    // Clearing one of the two ends the clash for both.
    next.clear_key_btn->click();
    EXPECT_EQ(conflict(start), QString());
    EXPECT_EQ(conflict(next), QString());
    return false;
  });
}

TEST_F(ShortcutsTabTest, OkStoresKeysPedalsAndStepAndTheBarTakesThemCancelStoresNothing) {
  prefs::write(prefs::shortcut_metronome.key, QStringLiteral("F14"));
  make_window();
  // A practice is under way: its bar holds the metronome key.
  TimerDialog bar(TimerItemSettings{}, window.get(), nullptr, output);
  bar.show();
  window->bar_shortcuts().attach(&bar);
  ASSERT_EQ(bar_keys.grabbed.size(), 1u);

  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    with_tab([this, ok](SettingsDialog&, ShortcutsTab& shortcuts) {
      EXPECT_TRUE(bar_keys.grabbed.empty()) << "the fields get the keys while the dialog is open";
      EXPECT_EQ(shortcuts.row(BarAction::metronome).key_field->text(), QStringLiteral("F14"));
      QTest::keyClick(shortcuts.row(BarAction::start_pause).key_field, Qt::Key_F13, Qt::ControlModifier | Qt::AltModifier);
      ShortcutsTab::Row& next = shortcuts.row(BarAction::next_entry);
      next.learn_btn->click();
      EXPECT_EQ(next.learn_btn->text(), QStringLiteral("Press the pedal…"));
      EXPECT_TRUE(bar_midi.send({0x99, 0x24, 0x64}));
      EXPECT_EQ(next.pedal_label->text(), QStringLiteral("Note 36, channel 10"));
      EXPECT_EQ(next.learn_btn->text(), QStringLiteral("Learn"));
      shortcuts.tempo_step_spin->setValue(3);
      return ok;
    });
    EXPECT_EQ(prefs::read(prefs::shortcut_start_pause.key), ok ? QStringLiteral("Ctrl+Alt+F13") : QString());
    EXPECT_EQ(prefs::read(prefs::shortcut_next_entry.midi), ok ? QStringLiteral("note 10 36") : QString());
    EXPECT_EQ(prefs::read(prefs::shortcut_metronome.key), QStringLiteral("F14"));
    EXPECT_EQ(prefs::read(prefs::shortcut_tempo_step), ok ? 3 : 5);
    EXPECT_TRUE(bar_keys.holds({0x0100003d, 0})) << "the metronome key is taken again";
    EXPECT_EQ(bar_keys.holds({0x0100003c, hotkeys::CONTROL | hotkeys::ALT}), ok);
    EXPECT_EQ(bar_midi.open, ok) << "listening for the new pedal only once it is stored";
  }
  window->bar_shortcuts().detach();
}

TEST_F(ShortcutsTabTest, ADesktopWithoutGlobalKeysAndAComputerWithoutMidiSaySo) {
  bar_keys.available = false;
  bar_keys.reason = "This desktop does not let programs take keys while another program has the focus.";
  bar_midi.available = false;
  bar_midi.status = "No MIDI system on this computer (the ALSA sequencer, /dev/snd/seq, is missing).";
  make_window();
  with_tab([](SettingsDialog& d, ShortcutsTab& shortcuts) {
    EXPECT_TRUE(shortcuts.availability_label->text().startsWith(
        QStringLiteral("This desktop does not let programs take keys while another program has the focus.")))
        << shortcuts.availability_label->text().toStdString();
    EXPECT_EQ(shortcuts.midi_status_label->text(),
              QStringLiteral("No MIDI system on this computer (the ALSA sequencer, /dev/snd/seq, is missing). "
                             "Keys work without it."));
    for (const ShortcutsTab::Row& row : shortcuts.rows) {
      EXPECT_FALSE(row.key_field->isEnabled());
      EXPECT_FALSE(row.learn_btn->isEnabled());
    }
    EXPECT_TRUE(shortcuts.tempo_step_spin->isEnabled());
    d.show();
    QTest::qWait(50);
    save_shot(d.grab(), QStringLiteral("preferences_shortcuts_unavailable.png"));
    return false;
  });
}

}  // namespace
}  // namespace lumetto::testing
