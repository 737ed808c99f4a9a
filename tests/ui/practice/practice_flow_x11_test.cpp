// The practice flow on a real X11 desktop (Xvfb + openbox) with the programs a musician uses on Debian:
// a score in mupdf and a recording in mpv, plus our small test application for the notes. An entry of
// those three files is launched from the practice window, its layout saved, the windows moved away;
// moving to the next entry closes the three programs, coming back reopens them and puts their windows
// back. Screenshots of every step go to $LUMETTO_SHOTS (when set).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <iostream>

#include "core/database/store.h"
#include "core/preferences.h"
#include "practice_x11_fixture.h"
#include "support/app_style.h"
#include "support/fake_audio_output.h"
#include "support/generated_media.h"
#include "support/launched_programs.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/windows/windows_window_manager.h"

#include <QTableView>

// Last: Xlib's macros would clash with the headers above.
#include "support/x11_screen.h"

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::WindowHandle;
using testing::central;
using testing::named;
using testing::toolbar_button;

class PracticeFlowX11Test : public testing::PracticeOnX11<::testing::Test> {
 protected:
  void SetUp() override {
    connect_desktop({});
    if (HasFatalFailure()) return;
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
    if (!shots_.isEmpty()) QDir().mkpath(shots_);
  }

  std::optional<WindowHandle> window_where(const std::function<bool(const std::string&)>& fits) {
    for (const auto w : desktop_->top_level_windows()) {
      if (fits(desktop_->window_text(w)) && desktop_->is_visible(w)) return w;
    }
    return std::nullopt;
  }

  void shot(const QString& name) { testing::save_screen(shots_, name); }

  // The timer bar above every program window.
  ::testing::AssertionResult timer_on_top(const std::vector<WindowHandle>& programs) {
    if (!window_->timer_dialog()) return ::testing::AssertionFailure() << "no timer window";
    // Found by its title: the bar's native window is made anew when it turns compact.
    const QString title = QStringLiteral("Practice Timer");
    const long timer = testing::stacking_position(testing::window_titled(title.toStdString()));
    if (timer < 0) return ::testing::AssertionFailure() << "no window titled " << title.toStdString();
    for (const auto w : programs) {
      if (testing::stacking_position(static_cast<unsigned long>(w)) > timer)
        return ::testing::AssertionFailure() << desktop_->window_text(w) << " is above the timer bar";
    }
    return ::testing::AssertionSuccess();
  }

  void start(int row) {
    central<QTableView>(*window_, "PlaylistItemsView")
        ->setCurrentIndex(named<PracticePlaylistModel>(*window_, "PlaylistItemsModel")->index(row, 0));
    window_->on_start_practice_click();
  }
};

TEST_F(PracticeFlowX11Test, AnEntrysProgramsAreClosedAndReopenedWhereTheirLayoutWasSaved) {
  const std::string score = file("score.pdf", testing::pdf_with_pages(2));
  const std::string take = file("take.wav", testing::recording_wav(60));
  const std::string notes = file("etude.notes", "slow, then faster");
  const std::string warm_up = file("warm-up.notes", "scales");
  // Our test application, reached the way a musician's own choice of program is: a script given the
  // file as its only argument.
  const std::string notes_app = file("notes-app", QByteArray("#!/bin/sh\nexec '") + X11_TEST_WINDOW +
                                                      "' --title \"$(basename \"$1\") - Notes\" --width 480 "
                                                      "--height 320 \"$1\"\n");
  QFile::setPermissions(QString::fromStdString(notes_app),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  store_ = std::make_unique<Store>(files_.filePath("library.sqlite3").toStdString());
  const auto assets = store_->add_assets({score, take, notes, warm_up});
  ASSERT_EQ(assets.size(), 4u);
  const auto etude = store_->create_collection("Etude in A", {assets[0].id, assets[1].id, assets[2].id});
  const auto playlist = store_->create_playlist("Today").id;
  store_->add_to_playlist(playlist, {etude.id}, std::string(ITEM_TYPE_COLLECTION));
  store_->add_to_playlist(playlist, {assets[3].id});

  auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
  settings->setValue("restore_poll_interval_ms", 250);
  settings->setValue("restore_global_delay_sec", 0.5);
  settings->setValue("timer_auto_start_on_item_launch", true);
  settings->sync();

  window_ = std::make_unique<PracticeWindow>(*store_, manager_.get(), std::make_shared<FakeAudioOutput>());
  PracticeWindow& w = *window_;
  w.application_choices().set_locked_apps({{".pdf", "mupdf"}, {".wav", "mpv"}, {".notes", notes_app}});
  w.application_choices().set_restore_delays({{"mupdf", 0.5}, {"mpv", 0.5}, {"x11_test_window", 0.5}});
  w.show();
  w.load_playlist(playlist);
  QTest::qWait(200);

  const auto score_window = [&] {
    return window_where([](const std::string& t) { return t.starts_with("score.pdf"); });
  };
  const auto take_window = [&] {
    return window_where([](const std::string& t) { return t.find("take.wav") != std::string::npos; });
  };
  const auto notes_window = [&] {
    return window_where([](const std::string& t) { return t == "etude.notes - Notes"; });
  };
  const auto all_three = [&] { return score_window() && take_window() && notes_window(); };

  // 1. Launch: the three programs open, the timer bar is up and running.
  start(0);
  ASSERT_TRUE(testing::wait_for([&] { return all_three() && w.timer_dialog() && !progress_visible(); }, 30000))
      << "the three programs did not open";
  EXPECT_EQ(w.owner_last_opened_apps(), (std::set<std::string>{"mupdf", "mpv", "notes-app"}));
  QTest::qWait(1000);
  EXPECT_TRUE(w.timer_dialog()->is_compact());
  shot("1-launched");

  // 2. The musician arranges the windows and saves the layout (what the bar's layout button stores).
  const std::map<std::string, Rect> arranged{
      {"score", {40, 40, 700, 900}}, {"take", {760, 40, 1400, 480}}, {"notes", {760, 540, 1300, 900}}};
  const auto place = [&](WindowHandle handle, const Rect& r) {
    desktop_->set_window_pos(handle, r.left, r.top, r.right - r.left, r.bottom - r.top);
  };
  place(*score_window(), arranged.at("score"));
  place(*take_window(), arranged.at("take"));
  place(*notes_window(), arranged.at("notes"));
  QTest::qWait(1500);
  std::map<std::string, Rect> saved;
  saved["score"] = *desktop_->window_rect(*score_window());
  saved["take"] = *desktop_->window_rect(*take_window());
  saved["notes"] = *desktop_->window_rect(*notes_window());
  const std::set<std::string> opened = w.owner_last_opened_apps();
  const std::vector<std::string> apps(opened.begin(), opened.end());
  const WindowLayout layout = manager_->capture_snapshot(apps);
  ASSERT_EQ(layout.size(), 3u) << layout.dump(1);
  store_->save_window_snapshot({"collection", etude.id, "default"}, window_layout_text(layout));
  shot("2-layout-saved");

  // 3. ...then moves and resizes them away.
  place(*score_window(), {300, 300, 700, 600});
  place(*take_window(), {100, 600, 500, 900});
  place(*notes_window(), {1200, 100, 1600, 400});
  QTest::qWait(800);
  shot("3-moved-away");

  // 4. Next entry: the three programs close, the warm-up notes open.
  start(1);
  ASSERT_TRUE(testing::wait_for([&] { return !score_window() && !take_window() && !notes_window(); }, 30000))
      << "the previous entry's programs are still open";
  ASSERT_TRUE(testing::wait_for(
      [&] {
        return window_where([](const std::string& t) { return t == "warm-up.notes - Notes"; }) &&
               !progress_visible();
      },
      30000));
  QTest::qWait(500);
  EXPECT_TRUE(
      timer_on_top({*window_where([](const std::string& t) { return t == "warm-up.notes - Notes"; })}));
  shot("4-next-entry");

  // 5. Back: reopened and put where they were saved.
  start(0);
  bool progress_shot = false;
  ASSERT_TRUE(testing::wait_for(
      [&] {
        if (!progress_shot && progress_visible() && all_three()) {
          shot("5-restore-progress");
          progress_shot = true;
        }
        return all_three() && w.timer_dialog() && w.timer_dialog()->is_running() && !progress_visible();
      },
      60000))
      << "the restore did not end";
  EXPECT_FALSE(window_where([](const std::string& t) { return t == "warm-up.notes - Notes"; }));
  QTest::qWait(1000);
  const std::map<std::string, WindowHandle> now{
      {"score", *score_window()}, {"take", *take_window()}, {"notes", *notes_window()}};
  for (const auto& [name, handle] : now) {
    const Rect r = *desktop_->window_rect(handle);
    EXPECT_LE(testing::frame_error(r, saved.at(name)), 2)
        << name << ": " << testing::rect_text(r) << " saved " << testing::rect_text(saved.at(name));
  }
  EXPECT_TRUE(timer_on_top({now.at("score"), now.at("take"), now.at("notes")}));
  shot("6-restored-with-bar");
}

}  // namespace
}  // namespace lumetto
