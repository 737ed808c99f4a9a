// The window manager's whole save-and-restore path on a real X11 desktop: the process-and-window-list
// manager runs unchanged over the X11 desktop, against real windows under Xvfb + openbox.

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <thread>

#include "window_management/desktop/x11/x11_desktop.h"
#include "window_management/event_loop_pause.h"
#include "window_management/manager.h"
#include "window_management/windows/windows_window_manager.h"
#include "x11/support/test_windows.h"

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::ShowCommand;
using testing::TestClient;
using testing::wait_for_window;
using testing::window_args;

constexpr const char* APP = "x11_test_window";

class X11WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = testing::connect_or_fail();
    if (!desktop_) GTEST_SKIP();
    manager_ = std::make_unique<WindowsWindowManager>(*desktop_);
  }

  desktop::WindowHandle open(std::unique_ptr<TestClient>& client, const std::string& title, Rect r,
                             bool ignore_close = false, bool ignore_term = false) {
    client = std::make_unique<TestClient>(
        X11_TEST_WINDOW, window_args(QString::fromStdString(title), r.left, r.top, r.right - r.left,
                                     r.bottom - r.top, ignore_close, ignore_term));
    const auto w = wait_for_window(*desktop_, title);
    EXPECT_TRUE(w) << title << " never appeared";
    if (!w) return 0;
    desktop_->set_window_pos(*w, r.left, r.top, r.right - r.left, r.bottom - r.top);
    return *w;
  }

  void move(desktop::WindowHandle w, Rect r) {
    desktop_->set_window_pos(w, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  std::unique_ptr<desktop::X11Desktop> desktop_;
  std::unique_ptr<WindowsWindowManager> manager_;
};

const nlohmann::ordered_json* entry_titled(const WindowLayout& layout, const std::string& title) {
  for (const auto& e : layout) {
    if (e.value("title", "") == title) return &e;
  }
  return nullptr;
}

TEST_F(X11WindowManagerTest, CapturesAndRestoresPositionsAndStates) {
  std::unique_ptr<TestClient> a, b, c;
  const Rect ra{100, 120, 620, 520}, rb{700, 150, 1100, 450}, rc{300, 600, 800, 900};
  const auto wa = open(a, "Score \xE2\x80\x94 Etude", ra);
  const auto wb = open(b, "Backing track", rb);
  const auto wc = open(c, "Chord chart", rc);
  ASSERT_TRUE(wa && wb && wc);
  desktop_->show_window(wc, ShowCommand::maximize);

  const WindowLayout saved = manager_->capture_snapshot({APP});
  ASSERT_EQ(saved.size(), 3u) << saved.dump();
  const auto* ea = entry_titled(saved, "Score \xE2\x80\x94 Etude");
  ASSERT_TRUE(ea);
  EXPECT_EQ((*ea)["app"], APP);
  EXPECT_EQ((*ea)["process_path"], X11_TEST_WINDOW);
  EXPECT_EQ((*ea)["show_cmd"], "normal");
  EXPECT_EQ((*ea)["x"], ra.left);
  EXPECT_EQ((*ea)["y"], ra.top);
  EXPECT_EQ((*ea)["width"], ra.right - ra.left);
  EXPECT_EQ((*ea)["height"], ra.bottom - ra.top);
  EXPECT_EQ((*entry_titled(saved, "Chord chart"))["show_cmd"], "maximized");

  // The user rearranges everything: moves one, minimises one, un-maximises and moves the third.
  move(wa, {10, 10, 410, 310});
  desktop_->show_window(wb, ShowCommand::minimize);
  desktop_->show_window(wc, ShowCommand::restore);
  move(wc, {50, 50, 350, 250});

  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  EXPECT_EQ(result.restored, 3) << (result.errors.empty() ? "" : result.errors.front());
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(desktop_->window_rect(wa), ra);
  EXPECT_EQ(desktop_->placement(wa)->state, desktop::WindowState::normal);
  EXPECT_EQ(desktop_->window_rect(wb), rb);
  EXPECT_EQ(desktop_->placement(wb)->state, desktop::WindowState::normal);
  EXPECT_EQ(desktop_->placement(wc)->state, desktop::WindowState::maximized);
}

TEST_F(X11WindowManagerTest, RestoreMovedWindowsLeavesWindowsWithinTolerance) {
  std::unique_ptr<TestClient> a, b;
  const Rect ra{100, 100, 500, 400}, rb{600, 100, 1000, 400};
  const auto wa = open(a, "nearly in place", ra);
  const auto wb = open(b, "far away", rb);
  ASSERT_TRUE(wa && wb);
  const WindowLayout saved = manager_->capture_snapshot({APP});
  ASSERT_EQ(saved.size(), 2u);

  const Rect nudged{110, 90, 510, 390};  // 10 px off: within the 20 px tolerance
  move(wa, nudged);
  move(wb, {600, 500, 1000, 800});  // 400 px off
  const SelectiveRestoreResult result = manager_->restore_moved_windows(saved, 20, true, {});
  EXPECT_EQ(result.skipped, 1);
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(desktop_->window_rect(wa), nudged) << "a window within tolerance is left alone";
  EXPECT_EQ(desktop_->window_rect(wb), rb);
}

TEST_F(X11WindowManagerTest, RunningAppsWindowsAndCleanup) {
  std::unique_ptr<TestClient> a, b;
  ASSERT_TRUE(open(a, "first practice window", {100, 100, 400, 300}));
  ASSERT_TRUE(open(b, "second practice window", {500, 100, 800, 300}));
  EXPECT_TRUE(manager_->is_app_running(APP));
  const auto running = manager_->get_running_apps();
  EXPECT_NE(std::find(running.begin(), running.end(), APP), running.end());
  const auto windows = manager_->get_app_windows(APP);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].index, 1);
  EXPECT_EQ(windows[1].index, 2);

  const CleanupResult cleanup = manager_->cleanup_previous_item({APP}, 5.0);
  EXPECT_EQ(cleanup.requested, std::vector<std::string>{APP});
  EXPECT_EQ(cleanup.closed, std::vector<std::string>{APP});
  EXPECT_TRUE(cleanup.still_running.empty());
  EXPECT_TRUE(a->wait_for_exit(2000));
  EXPECT_TRUE(b->wait_for_exit(2000));
  EXPECT_FALSE(manager_->is_app_running(APP));
}

// A program that ignores the polite close is ended after the time-out when Lumetto started it; one the
// musician started is asked and left to decide.
TEST_F(X11WindowManagerTest, ApplicationThatIgnoresCloseIsEndedAfterTheTimeoutOnlyWhenWeStartedIt) {
  std::unique_ptr<TestClient> theirs;
  ASSERT_TRUE(open(theirs, "their own", {500, 100, 800, 300}, /*ignore_close=*/true));
  CleanupResult cleanup = manager_->cleanup_previous_item({APP}, 1.0);
  EXPECT_FALSE(theirs->wait_for_exit(1000)) << "a program Lumetto did not start was ended";
  EXPECT_EQ(cleanup.still_running, std::vector<std::string>{APP});
  theirs.reset();

  std::unique_ptr<TestClient> a;
  ASSERT_TRUE(open(a, "unsaved changes", {100, 100, 400, 300}, /*ignore_close=*/true));
  manager_->remember_launch(APP, a->pid());
  cleanup = manager_->cleanup_previous_item({APP}, 1.0);
  EXPECT_TRUE(a->wait_for_exit(3000)) << "the stubborn application should have been terminated";
  EXPECT_EQ(cleanup.closed, std::vector<std::string>{APP});
}

// A program with unsaved work answers the polite close with "Save changes?": it is never ended, its
// question is made the active window, and it is reported still running. Both ways X11 programs ask: a
// box transient for the window asked to close, and an application-modal box that names no window.
TEST_F(X11WindowManagerTest, AProgramAskingToSaveIsLeftRunningWithItsQuestionActive) {
  for (const char* how : {"transient", "modal"}) {
    SCOPED_TRACE(how);
    const std::string title = std::string("lesson notes (") + how + ")";
    auto client = std::make_unique<TestClient>(X11_TEST_WINDOW,
                                               window_args(QString::fromStdString(title), 120, 120, 420, 300)
                                                   << "--ask-on-close" << how);
    const auto w = wait_for_window(*desktop_, title);
    ASSERT_TRUE(w) << title << " never appeared";

    const CleanupResult cleanup = manager_->cleanup_previous_item({APP}, 5.0);
    EXPECT_TRUE(cleanup.closed.empty());
    EXPECT_EQ(cleanup.still_running, std::vector<std::string>{APP});
    EXPECT_FALSE(client->wait_for_exit(1000)) << "the program was ended with its work unsaved";
    const auto question = wait_for_window(*desktop_, "Save changes?");
    ASSERT_TRUE(question) << "no question on screen";
    EXPECT_EQ(desktop_->window_process(*question), std::optional<desktop::ProcessId>(client->pid()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (desktop_->active_window() != question && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(desktop_->active_window(), question) << "the question is not the active window";
  }
}

// An application that ignores the polite close and SIGTERM as well: it is killed, and Lumetto's own
// interface keeps running all the while, also after the termination request went out.
TEST_F(X11WindowManagerTest, EndingAStubbornApplicationKeepsTheInterfaceRunning) {
  std::unique_ptr<TestClient> a;
  ASSERT_TRUE(open(a, "ignores everything", {100, 100, 400, 300}, true, true));
  a->process().readAllStandardOutput();
  WindowsWindowManager manager(*desktop_, &pause_with_event_loop);
  manager.remember_launch(APP, a->pid());
  bool asked_to_terminate = false;
  int ticks_after_request = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (!asked_to_terminate && a->process().bytesAvailable() > 0) {
      asked_to_terminate = a->process().readAllStandardOutput().contains("TERM");
    }
    if (asked_to_terminate) ++ticks_after_request;
  });
  ticker.start(10);

  const CleanupResult cleanup = manager.cleanup_previous_item({APP}, 0.5);
  EXPECT_EQ(cleanup.closed, std::vector<std::string>{APP});
  EXPECT_TRUE(a->wait_for_exit(2000));
  EXPECT_TRUE(asked_to_terminate) << "it was asked to terminate before it was killed";
  EXPECT_GT(ticks_after_request, 0) << "the interface stood still while the process was being ended";
}

// A configured name that matches nothing running resolves to the program Lumetto started for it, and
// never to a program that merely opened a window since the launch began.
TEST_F(X11WindowManagerTest, ResolvesAConfiguredNameByWhatWasStartedForIt) {
  std::unique_ptr<TestClient> before;
  ASSERT_TRUE(open(before, "already open elsewhere", {100, 100, 400, 300}));
  const LaunchBaseline baseline = manager_->snapshot_before_launch();
  EXPECT_FALSE(manager_->resolve_app_identity_with("Score Reader Deluxe", nullptr, std::nullopt));
  std::unique_ptr<TestClient> launched;
  ASSERT_TRUE(open(launched, "freshly launched score", {500, 100, 800, 300}));
  // A new window of a program whose name has nothing to do with the configured one: not taken.
  EXPECT_FALSE(manager_->resolve_app_identity_with("Score Reader Deluxe", nullptr, baseline));
  manager_->remember_launch("Score Reader Deluxe", launched->pid());
  const auto resolved = manager_->resolve_app_identity_with("Score Reader Deluxe", nullptr, baseline);
  EXPECT_EQ(resolved, std::optional<std::string>(APP));
}

TEST_F(X11WindowManagerTest, TheProcessManagerWorksOnTheX11Desktop) {
  std::unique_ptr<TestClient> a;
  const auto w = open(a, "seen by the process manager", {200, 200, 600, 500});
  ASSERT_TRUE(w);
  EXPECT_TRUE(get_manager().is_app_running(APP));
  // Start-up's "minimise everything else" iconifies other applications' windows.
  EXPECT_TRUE(minimize_all_windows());
  EXPECT_EQ(desktop_->placement(w)->state, desktop::WindowState::minimized);
}

}  // namespace
}  // namespace lumetto
