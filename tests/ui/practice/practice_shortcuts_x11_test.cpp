// The bar worked from the keyboard and from pedals that act as keys while the score reader has the
// focus, on the real X11 desktop: the score opens in mupdf, the musician clicks into it, and the keys
// are typed through the X server as a keyboard or a page-turn pedal types them. The bar starts,
// pauses, changes tempo, plays the metronome and moves to the next entry; the bound combination never
// reaches mupdf, and the same key without it does (mupdf turns the page). A second case: a key another
// program holds is refused and shown so in Preferences, and the other keys still work. Screenshots go
// to $LUMETTO_SHOTS when it is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include "core/database/store.h"
#include "core/preferences.h"
#include "practice_x11_fixture.h"
#include "support/app_style.h"
#include "support/fake_audio_output.h"
#include "support/fake_prompts.h"
#include "support/generated_media.h"
#include "support/launched_programs.h"
#include "support/widget_texts.h"
#include "ui/dialogs/shortcuts_tab.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_test_support.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/bar_shortcuts.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

// Last: Xlib's macros would clash with the headers above.
#define LUMETTO_TEST_XTEST 1
#include "support/x11_screen.h"
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace lumetto {
namespace {

using desktop::WindowHandle;
using testing::central;
using testing::named;
using testing::toolbar_button;

class PracticeShortcutsX11Test : public testing::PracticeOnX11<::testing::Test> {
 protected:
  void SetUp() override {
    connect_desktop(QStringLiteral("shortcuts"));
    if (HasFatalFailure()) return;
    prefs::open(prefs::group::GLOBAL_SHORTCUTS)->clear();
  }

  void click(QWidget* widget, const QPoint& where = {}) {
    ASSERT_NE(widget, nullptr);
    const QPoint at = widget->mapToGlobal(where.isNull() ? widget->rect().center() : where);
    testing::click_at(at.x(), at.y());
    QTest::qWait(300);
  }

  // Clicks into the program's window, as the musician does before playing from the score, until it
  // keeps the keyboard (a bar that has just come up activates itself once more when it is placed).
  ::testing::AssertionResult focus_program(WindowHandle w) {
    const auto r = desktop_->window_rect(w);
    if (!r) return ::testing::AssertionFailure() << "no such window";
    const auto has_focus = [&] { return testing::focused_top_level() == testing::top_level_of(w); };
    for (int attempt = 0; attempt < 3; ++attempt) {
      testing::click_at((r->left + r->right) / 2, (r->top + r->bottom) / 2);
      if (testing::wait_for(has_focus, 3000)) {
        QTest::qWait(800);
        if (has_focus()) return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure() << desktop_->window_text(w) << " did not keep the focus";
  }

  void shot(const QString& name) { testing::save_screen(shots_, name); }
};

TEST_F(PracticeShortcutsX11Test, KeysAndPedalKeysWorkTheBarWhileMupdfHasTheFocus) {
  const std::string scales = testing::write_material(files_, "scales.pdf", testing::pdf_with_pages(3));
  const std::string etude = testing::write_material(files_, "etude.pdf", testing::pdf_with_pages(3));
  store_ = std::make_unique<Store>(files_.filePath("library.sqlite3").toStdString());
  const auto assets = store_->add_assets({scales, etude});
  ASSERT_EQ(assets.size(), 2u);
  const auto playlist = store_->create_playlist("Today").id;
  store_->add_to_playlist(playlist, {assets[0].id});
  store_->add_to_playlist(playlist, {assets[1].id});

  testing::choose_quick_practice({{".pdf", "mupdf"}}, false);
  // The musician's choices in Preferences: a page-turn pedal's two keys (F13 and F14, which Linux
  // keyboards send as Tools and Launch5), Ctrl+. and Ctrl+- for the tempo, the media Play key for the
  // metronome.
  prefs::write(prefs::shortcut_start_pause.key, key_text(QKeyCombination(Qt::Key_Tools)));
  prefs::write(prefs::shortcut_next_entry.key, key_text(QKeyCombination(Qt::Key_Launch5)));
  prefs::write(prefs::shortcut_tempo_up.key, QStringLiteral("Ctrl+."));
  prefs::write(prefs::shortcut_tempo_down.key, QStringLiteral("Ctrl+-"));
  prefs::write(prefs::shortcut_metronome.key, key_text(QKeyCombination(Qt::Key_MediaPlay)));

  testing::ScopedFakePrompts prompts;
  window_ = testing::shown_practice_window(*store_, manager_.get(), playlist);
  PracticeWindow& w = *window_;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  const auto warm_up = [&] { return program_window("scales"); };
  const auto piece = [&] { return program_window("etude"); };
  const auto settled = [&] {
    return w.timer_dialog() && w.timer_dialog()->is_compact() && !progress_visible();
  };
  const auto page_of = [&](WindowHandle viewer) {
    // mupdf's title: "scales.pdf - 1/3 (100 dpi)".
    const std::string title = desktop_->window_text(viewer);
    const auto dash = title.find(" - ");
    return dash == std::string::npos ? std::string() : title.substr(dash + 3, title.find(' ', dash + 3) - dash - 3);
  };

  QTableView* view = central<QTableView>(w, "PlaylistItemsView");
  click(view->viewport(),
        view->visualRect(named<PracticePlaylistModel>(w, "PlaylistItemsModel")->index(0, 0)).center());
  click(toolbar_button(w, "StartPracticeAction"));
  ASSERT_TRUE(testing::wait_for([&] { return warm_up() && settled(); }, 30000)) << "the warm-up did not open";
  const WindowHandle score = *warm_up();
  ASSERT_TRUE(focus_program(score));
  ASSERT_EQ(page_of(score), "1/3");
  TimerDialog* bar = w.timer_dialog();
  shot("1-score-in-front");

  // The pedal's first key starts the bar, and pauses it again; mupdf keeps the focus.
  ASSERT_TRUE(testing::type_key(XF86XK_Tools));
  EXPECT_TRUE(testing::wait_for([&] { return bar->is_running(); }, 3000))
      << "the pedal did not start the bar";
  ASSERT_TRUE(testing::type_key(XF86XK_Tools));
  EXPECT_TRUE(testing::wait_for([&] { return !bar->is_running(); }, 3000))
      << "the pedal did not pause the bar";
  EXPECT_EQ(testing::focused_top_level(), testing::top_level_of(score));

  // Ctrl+. is the bar's: the tempo goes up and mupdf never sees the key. "." alone is mupdf's: it
  // turns the page, and the tempo stays.
  ASSERT_TRUE(testing::type_key(XK_period, {XK_Control_L}));
  EXPECT_TRUE(testing::wait_for([&] { return bar->current_bpm() == 65; }, 3000)) << bar->current_bpm();
  QTest::qWait(500);
  EXPECT_EQ(page_of(score), "1/3") << "the bound combination reached mupdf";
  ASSERT_TRUE(testing::type_key(XK_period));
  EXPECT_TRUE(testing::wait_for([&] { return page_of(score) == "2/3"; }, 3000))
      << "the plain key did not reach mupdf: " << desktop_->window_text(score);
  EXPECT_EQ(bar->current_bpm(), 65);
  ASSERT_TRUE(testing::type_key(XK_minus, {XK_Control_L}));
  EXPECT_TRUE(testing::wait_for([&] { return bar->current_bpm() == 60; }, 3000)) << bar->current_bpm();
  EXPECT_EQ(page_of(score), "2/3");

  // The media Play key: the metronome alone, on and off.
  ASSERT_TRUE(testing::type_key(XF86XK_AudioPlay));
  EXPECT_TRUE(testing::wait_for([&] { return bar->metronome_running(); }, 3000));
  shot("2-metronome-on");
  ASSERT_TRUE(testing::type_key(XF86XK_AudioPlay));
  EXPECT_TRUE(testing::wait_for([&] { return !bar->metronome_running(); }, 3000));

  // The pedal's second key: the next entry opens with a bar of its own, which the keys work in turn.
  ASSERT_TRUE(testing::type_key(XF86XK_Launch5));
  ASSERT_TRUE(testing::wait_for(
      [&] { return piece() && !warm_up() && settled() && w.timer_dialog() != bar; }, 30000))
      << "the pedal did not move to the next entry";
  const WindowHandle next_score = *piece();
  ASSERT_TRUE(focus_program(next_score));
  ASSERT_TRUE(testing::type_key(XF86XK_Tools));
  EXPECT_TRUE(testing::wait_for([&] { return w.timer_dialog()->is_running(); }, 3000))
      << "the new bar did not take the keys";
  EXPECT_EQ(page_of(next_score), "1/3");
  shot("3-next-entry-running");
  for (const auto& message : prompts.messages)
    ADD_FAILURE() << message.title.toStdString() << ": " << message.text.toStdString();
}

TEST_F(PracticeShortcutsX11Test, AKeyAnotherProgramHoldsIsRefusedAndShownSoAndTheOthersStillWork) {
  // Another program holds Ctrl+Alt+P on the whole desktop.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const KeyCode p = XKeysymToKeycode(other, XK_p);
  XGrabKey(other, p, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  prefs::write(prefs::shortcut_start_pause.key, QStringLiteral("Ctrl+Alt+P"));
  prefs::write(prefs::shortcut_metronome.key, key_text(QKeyCombination(Qt::Key_MediaPlay)));
  prefs::write(prefs::shortcut_tap_tempo.key, QStringLiteral("F13"));  // no such key on this keyboard map
  BarShortcuts shortcuts;
  TimerDialog bar(TimerItemSettings{}, nullptr, nullptr, std::make_shared<FakeAudioOutput>());
  bar.switch_to_compact();
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  shortcuts.attach(&bar);

  const std::map<BarAction, hotkeys::GrabResult> refused{{BarAction::start_pause, hotkeys::GrabResult::taken},
                                                         {BarAction::tap_tempo, hotkeys::GrabResult::unknown_key}};
  EXPECT_EQ(shortcuts.refused(), refused);
  ASSERT_TRUE(testing::type_key(XF86XK_AudioPlay));
  EXPECT_TRUE(testing::wait_for([&] { return bar.metronome_running(); }, 3000));
  ASSERT_TRUE(testing::type_key(XK_p, {XK_Control_L, XK_Alt_L}));
  QTest::qWait(300);
  EXPECT_FALSE(bar.is_running()) << "the other program's key reached the bar";

  ShortcutsTab tab(&shortcuts, nullptr);
  tab.resize(680, 520);
  tab.load();
  const auto shown = [&tab](BarAction action) {
    const QLabel* label = tab.row(action).conflict_label;
    return label->isHidden() ? QString() : label->text();
  };
  EXPECT_EQ(shown(BarAction::start_pause),
            QStringLiteral("The desktop refuses this key: another program or the desktop itself has taken it."));
  EXPECT_EQ(shown(BarAction::tap_tempo), QStringLiteral("The desktop has no such key on this keyboard."));
  EXPECT_EQ(shown(BarAction::metronome), QString()) << "a key the bar holds itself is no clash";
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  shot("4-refused-key");

  // The other program lets go: the key is free again.
  XUngrabKey(other, p, ControlMask | Mod1Mask, DefaultRootWindow(other));
  XCloseDisplay(other);
  tab.refresh_conflicts();
  EXPECT_EQ(shown(BarAction::start_pause), QString());
  shortcuts.reload();
  EXPECT_EQ(shortcuts.refused().count(BarAction::start_pause), 0u);
  ASSERT_TRUE(testing::type_key(XK_p, {XK_Control_L, XK_Alt_L}));
  EXPECT_TRUE(testing::wait_for([&] { return bar.is_running(); }, 3000));
  shortcuts.detach();
}

}  // namespace
}  // namespace lumetto
