// A musician's practice in a Plasma Wayland session (kwin_wayland --virtual of the test's own), done
// through Lumetto's own buttons: pick the warm-up and press Start Practice, press ⏭ for the piece,
// arrange its score and recording, press the bar's layout button, move the windows away, press ⏮ and
// ⏭ again: the piece comes back where its layout has it. The score opens in qpdfview and the recording
// in mpv, both as native Wayland programs; Lumetto's manager reaches them only through KWin. Lumetto's
// own windows stay on the test display (this program's Qt platform was chosen before the session
// started).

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
#include "support/app_style.h"
#include "support/fake_audio_output.h"
#include "support/fake_prompts.h"
#include "support/generated_media.h"
#include "support/launched_programs.h"
#include "support/wait_for.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_test_support.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/event_loop_pause.h"
#include "window_management/support/wayland_sessions.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::WindowHandle;

int wayland_frame_error(const Rect& a, const Rect& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                   std::abs(a.bottom - b.bottom)});
}

class MusicianWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::apply_app_style_once();
    if (const auto failed = session_.start()) FAIL() << *failed;
    // What Lumetto starts from here on runs in the session, natively.
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("GDK_BACKEND", "wayland");
    qunsetenv("DISPLAY");
    auto runner = session_.runner();
    ASSERT_TRUE(runner);
    desktop_ = std::make_unique<desktop::CompositorDesktop>(std::move(*runner));
    manager_ = std::make_unique<WindowsWindowManager>(*desktop_, &pause_with_event_loop);
    ASSERT_TRUE(files_.isValid());
  }
  void TearDown() override {
    window_.reset();
    store_.reset();
    testing::end_programs_given_files_of(files_);
  }

  std::optional<WindowHandle> program_window(const std::string& prefix) {
    for (const auto w : desktop_->top_level_windows()) {
      if (desktop_->is_visible(w) && desktop_->window_text(w).starts_with(prefix)) return w;
    }
    return std::nullopt;
  }
  static bool progress_visible() { return testing::progress_visible(); }
  QPushButton* bar_button(const QString& text) { return testing::timer_bar_button(*window_, text); }
  void click(QWidget* widget, const QPoint& where = {}) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, where.isNull() ? widget->rect().center() : where);
    QTest::qWait(300);
  }
  void click_entry(int row) {
    QTableView* view = testing::central<QTableView>(*window_, "PlaylistItemsView");
    click(view->viewport(),
          view->visualRect(testing::named<PracticePlaylistModel>(*window_, "PlaylistItemsModel")->index(row, 0))
              .center());
  }

  testing::KWinSession session_;
  std::unique_ptr<desktop::CompositorDesktop> desktop_;
  std::unique_ptr<WindowsWindowManager> manager_;
  QTemporaryDir files_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<PracticeWindow> window_;
};

TEST_F(MusicianWaylandTest, SaveTheLayoutMoveOnAndComeBackThroughTheBarsButtonsOnKWin) {
  const std::string scales = testing::write_material(files_, "scales.pdf", testing::pdf_with_pages(1));
  const std::string etude = testing::write_material(files_, "etude.pdf", testing::pdf_with_pages(2));
  const std::string take = testing::write_material(files_, "take.wav", testing::recording_wav(90));

  store_ = std::make_unique<Store>(files_.filePath("library.sqlite3").toStdString());
  const auto [playlist, piece] = testing::add_musicians_playlist(*store_, scales, etude, take);
  testing::choose_quick_practice({{".pdf", "qpdfview"}, {".wav", "mpv"}}, true);

  testing::ScopedFakePrompts prompts;
  window_ = testing::shown_practice_window(*store_, manager_.get(), playlist);
  PracticeWindow& w = *window_;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  const auto warm_up = [&] { return program_window("scales"); };
  const auto score = [&] { return program_window("etude"); };
  const auto recording = [&] { return program_window("take.wav"); };
  const auto settled = [&] { return w.timer_dialog() && !progress_visible(); };

  click_entry(0);
  click(testing::toolbar_button(w, "StartPracticeAction"));
  ASSERT_TRUE(testing::wait_for([&] { return warm_up() && settled(); }, 30000)) << "the warm-up did not open";

  click(bar_button(QStringLiteral("⏭")));
  ASSERT_TRUE(testing::wait_for([&] { return !warm_up() && score() && recording() && settled(); }, 30000))
      << "the piece did not replace the warm-up";

  const auto place = [&](WindowHandle handle, const Rect& r) {
    desktop_->set_window_pos(handle, r.left, r.top, r.right - r.left, r.bottom - r.top);
  };
  place(*score(), {40, 40, 600, 760});
  place(*recording(), {660, 40, 1240, 440});
  QTest::qWait(1000);
  desktop_->top_level_windows();
  const std::map<std::string, Rect> saved{{"score", *desktop_->window_rect(*score())},
                                          {"take", *desktop_->window_rect(*recording())}};
  prompts.messages.clear();
  click(w.timer_dialog()->findChild<QPushButton*>(QStringLiteral("WindowLayoutButton")));
  ASSERT_TRUE(testing::wait_for([&] { return !prompts.messages.empty(); }, 10000));
  EXPECT_EQ(prompts.messages.back().title, "Layout Saved") << prompts.messages.back().text.toStdString();
  ASSERT_TRUE(store_->get_window_snapshot("collection", piece, "default"));

  place(*score(), {300, 300, 700, 600});
  place(*recording(), {100, 500, 500, 780});
  QTest::qWait(500);
  prompts.messages.clear();
  click(bar_button(QStringLiteral("⏮")));
  ASSERT_TRUE(testing::wait_for([&] { return !score() && !recording() && warm_up() && settled(); }, 30000))
      << "the piece's programs are still open, or the warm-up did not open";

  click(bar_button(QStringLiteral("⏭")));
  ASSERT_TRUE(testing::wait_for([&] { return score() && recording() && !warm_up() && settled() && w.timer_dialog()->is_running(); },
                                60000))
      << "the restore did not end";
  QTest::qWait(800);
  desktop_->top_level_windows();
  const std::map<std::string, WindowHandle> now{{"score", *score()}, {"take", *recording()}};
  for (const auto& [name, handle] : now) {
    const Rect r = *desktop_->window_rect(handle);
    EXPECT_LE(wayland_frame_error(r, saved.at(name)), 2)
        << name << ": " << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top
        << " saved " << saved.at(name).left << "," << saved.at(name).top << " "
        << saved.at(name).right - saved.at(name).left << "x" << saved.at(name).bottom - saved.at(name).top;
  }
  for (const auto& message : prompts.messages)
    ADD_FAILURE() << message.title.toStdString() << ": " << message.text.toStdString();
}

}  // namespace
}  // namespace lumetto
