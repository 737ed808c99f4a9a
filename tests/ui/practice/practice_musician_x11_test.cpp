// A musician's practice on a real X11 desktop, done only through Lumetto's own controls, clicked through
// the X server as the mouse clicks: pick the warm-up and press Start Practice, press ⏭ for the piece,
// arrange its score and recording, press the bar's layout button, move the windows away, press ⏮ (the
// piece's programs close, the warm-up opens again) and ⏭ (the piece comes back where its layout has it). The score opens in a real PDF viewer as Debian installs it (mupdf
// through its wrapper script, or qpdfview), the recording in mpv on the test's audio server. While
// practising, the practice window is out of the way: minimised, with the score and the bar in view.
// The same test runs on openbox and on xfwm4 (see extra.cmake), each under a session bus. Screenshots
// of every step go to $LUMETTO_SHOTS when it is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>

#include "core/database/store.h"
#include "core/preferences.h"
#include "practice_x11_fixture.h"
#include "support/app_style.h"
#include "support/fake_audio_output.h"
#include "support/fake_prompts.h"
#include "support/generated_media.h"
#include "support/launched_programs.h"
#include "support/widget_texts.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_test_support.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

// Last: Xlib's macros would clash with the headers above.
#define LUMETTO_TEST_XTEST 1
#include "support/x11_screen.h"

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::WindowHandle;
using testing::central;
using testing::named;
using testing::toolbar_button;

class MusicianX11Test : public testing::PracticeOnX11<::testing::TestWithParam<const char*>> {
 protected:
  void SetUp() override {
    connect_desktop(
        QStringLiteral("musician-%1-%2").arg(GetParam(), qEnvironmentVariable("LUMETTO_WM", "wm")));
  }

  // The bar's button that shows `text`.
  QPushButton* bar_button(const QString& text) { return testing::timer_bar_button(*window_, text); }
  // A click as the mouse makes it, through the X server: the window under the pointer gets it (and the
  // focus), and the pointer stays where the hand left it. Waits until the widget saw the release.
  void click(QWidget* widget, const QPoint& where = {}) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    const QPoint at = widget->mapToGlobal(where.isNull() ? widget->rect().center() : where);
    testing::click_at(at.x(), at.y());
    QTest::qWait(300);
  }
  void click_entry(int row) {
    QTableView* view = central<QTableView>(*window_, "PlaylistItemsView");
    click(view->viewport(),
          view->visualRect(named<PracticePlaylistModel>(*window_, "PlaylistItemsModel")->index(row, 0))
              .center());
  }

  // Practising: the bar is up and in compact form, no launch or restore is under way, the practice window
  // is out of the way and the bar floats above every program window named.
  ::testing::AssertionResult practising_over(const std::vector<WindowHandle>& programs) {
    if (!window_->timer_dialog() || !window_->timer_dialog()->is_compact())
      return ::testing::AssertionFailure() << "no compact bar";
    if (progress_visible()) return ::testing::AssertionFailure() << "a progress dialog is still up";
    if (testing::window_shown(window_->winId()))
      return ::testing::AssertionFailure() << "the practice window is still in view";
    // Found by its title, as a user finds it: the bar's native window is made anew when it turns compact.
    const unsigned long bar_window = testing::window_titled("Practice Timer");
    const long bar = testing::stacking_position(bar_window);
    if (bar < 0 || !testing::window_shown(bar_window))
      return ::testing::AssertionFailure() << "the bar is not on screen (window " << bar_window << " at "
                                           << bar << ")";
    for (const WindowHandle w : programs) {
      if (!testing::window_shown(w)) return ::testing::AssertionFailure() << desktop_->window_text(w) << " is hidden";
      if (testing::stacking_position(w) > bar)
        return ::testing::AssertionFailure() << desktop_->window_text(w) << " is above the bar";
    }
    return ::testing::AssertionSuccess();
  }

  void shot(const QString& name) { testing::save_screen(shots_, name); }
};

TEST_P(MusicianX11Test, SaveTheLayoutMoveOnAndComeBackThroughTheBarsButtons) {
  const std::string viewer = GetParam();
  const std::string scales = file("scales.pdf", testing::pdf_with_pages(1));
  const std::string etude = file("etude.pdf", testing::pdf_with_pages(2));
  const std::string take = file("take.wav", testing::recording_wav(90));

  // Today's playlist: a warm-up score on its own, then a piece (its score and a recording of it).
  store_ = std::make_unique<Store>(files_.filePath("library.sqlite3").toStdString());
  const auto [playlist, piece] = testing::add_musicians_playlist(*store_, scales, etude, take);
  // The musician's earlier choices in Preferences: which program opens each kind of file, and quick
  // restores.
  testing::choose_quick_practice({{".pdf", QString::fromStdString(viewer)}, {".wav", "mpv"}}, true);

  testing::ScopedFakePrompts prompts;
  window_ = testing::shown_practice_window(*store_, manager_.get(), playlist);
  PracticeWindow& w = *window_;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  shot("0-practice-window");

  const auto warm_up = [&] { return program_window("scales"); };
  const auto score = [&] { return program_window("etude"); };
  const auto recording = [&] { return program_window("take.wav"); };
  const auto settled = [&] { return w.timer_dialog() && !progress_visible(); };

  // 1. The warm-up: pick it, press Start Practice. The score opens, the bar floats over it and the
  //    practice window is out of the way (the pointer still rests where Start Practice was).
  click_entry(0);
  click(toolbar_button(w, "StartPracticeAction"));
  ASSERT_TRUE(testing::wait_for([&] { return warm_up() && settled(); }, 30000)) << "the warm-up did not open";
  testing::wait_for([&] { return bool(practising_over({*warm_up()})); }, 5000);
  shot("1-warm-up");
  ASSERT_TRUE(practising_over({*warm_up()}));

  // 2. ⏭: the warm-up closes, the piece's score and recording open.
  click(bar_button(QStringLiteral("⏭")));
  ASSERT_TRUE(testing::wait_for([&] { return !warm_up() && score() && recording() && settled(); }, 30000))
      << "the piece did not replace the warm-up";
  testing::wait_for([&] { return bool(practising_over({*score(), *recording()})); }, 5000);
  shot("2-piece");
  ASSERT_TRUE(practising_over({*score(), *recording()}));

  // 3. The musician arranges the two windows and presses the bar's layout button.
  const auto place = [&](WindowHandle handle, const Rect& r) {
    desktop_->set_window_pos(handle, r.left, r.top, r.right - r.left, r.bottom - r.top);
  };
  place(*score(), {40, 40, 700, 900});
  place(*recording(), {760, 40, 1400, 480});
  QTest::qWait(1000);
  const std::map<std::string, Rect> saved{{"score", *desktop_->window_rect(*score())},
                                          {"take", *desktop_->window_rect(*recording())}};
  prompts.messages.clear();
  click(w.timer_dialog()->findChild<QPushButton*>(QStringLiteral("WindowLayoutButton")));
  ASSERT_TRUE(testing::wait_for([&] { return !prompts.messages.empty(); }, 10000));
  EXPECT_EQ(prompts.messages.back().title, "Layout Saved") << prompts.messages.back().text.toStdString();
  ASSERT_TRUE(store_->get_window_snapshot("collection", piece, "default"));
  shot("3-layout-saved");

  // 4. ...moves them away, and goes back to the warm-up with ⏮: the piece's programs close.
  place(*score(), {300, 300, 700, 600});
  place(*recording(), {100, 600, 500, 900});
  QTest::qWait(500);
  prompts.messages.clear();
  click(bar_button(QStringLiteral("⏮")));
  ASSERT_TRUE(testing::wait_for([&] { return !score() && !recording() && warm_up() && settled(); }, 30000))
      << "the piece's programs are still open, or the warm-up did not open";
  testing::wait_for([&] { return bool(practising_over({*warm_up()})); }, 5000);
  shot("4-back-to-warm-up");
  ASSERT_TRUE(practising_over({*warm_up()}));

  // 5. ⏭ again: the piece comes back with its windows where the layout has them.
  click(bar_button(QStringLiteral("⏭")));
  ASSERT_TRUE(testing::wait_for(
      [&] { return score() && recording() && !warm_up() && settled() && w.timer_dialog()->is_running(); },
      60000))
      << "the restore did not end";
  QTest::qWait(800);
  const std::map<std::string, WindowHandle> now{{"score", *score()}, {"take", *recording()}};
  for (const auto& [name, handle] : now) {
    const Rect r = *desktop_->window_rect(handle);
    EXPECT_LE(testing::frame_error(r, saved.at(name)), 2)
        << name << ": " << testing::rect_text(r) << " saved " << testing::rect_text(saved.at(name));
  }
  testing::wait_for([&] { return bool(practising_over({now.at("score"), now.at("take")})); }, 5000);
  shot("5-piece-restored");
  EXPECT_TRUE(practising_over({now.at("score"), now.at("take")}));
  for (const auto& message : prompts.messages)
    ADD_FAILURE() << message.title.toStdString() << ": " << message.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Viewers, MusicianX11Test, ::testing::Values("mupdf", "qpdfview"),
                         [](const ::testing::TestParamInfo<const char*>& viewer) { return std::string(viewer.param); });

}  // namespace
}  // namespace lumetto
