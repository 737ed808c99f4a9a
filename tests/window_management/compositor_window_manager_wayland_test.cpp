// The window manager's save-and-restore path in real Wayland sessions, KDE Plasma's (`kwin_wayland
// --virtual`) and GNOME's (`gnome-shell --headless` with our extension): the process-and-window-list
// manager runs unchanged over the compositor desktop, against native Wayland programs (our test window
// on Qt's wayland platform, a GTK 3 program on GDK's wayland backend). Every test runs on both.

#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "window_management/event_loop_pause.h"
#include "window_management/manager.h"
#include "window_management/windows/windows_window_manager.h"
#include "window_management/support/wayland_sessions.h"

namespace lumetto {
namespace {

using desktop::CompositorDesktop;
using desktop::Rect;
using desktop::ShowCommand;
using desktop::WindowHandle;
using desktop::WindowState;
using testing::WaylandClient;
using testing::wait_until;

constexpr const char* QT_APP = "x11_test_window";
constexpr const char* GTK_APP = "gtk3-demo";
constexpr const char* GTK_CAPTION = "Application Class";
constexpr int TOLERANCE_PX = 2;

QStringList test_window_args(const QString& title) {
  return {"--title", title, "--width", "420", "--height", "300"};
}

::testing::AssertionResult near(const std::optional<Rect>& live, const Rect& saved) {
  if (!live) return ::testing::AssertionFailure() << "the window is gone";
  if (std::abs(live->left - saved.left) <= TOLERANCE_PX && std::abs(live->top - saved.top) <= TOLERANCE_PX &&
      std::abs(live->right - saved.right) <= TOLERANCE_PX &&
      std::abs(live->bottom - saved.bottom) <= TOLERANCE_PX) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "at " << live->left << "," << live->top << " " << live->right - live->left
                                       << "x" << live->bottom - live->top << ", saved at " << saved.left << ","
                                       << saved.top << " " << saved.right - saved.left << "x"
                                       << saved.bottom - saved.top;
}

const nlohmann::ordered_json* entry_titled(const WindowLayout& layout, const std::string& title) {
  for (const auto& e : layout) {
    if (e.value("title", "") == title) return &e;
  }
  return nullptr;
}

Rect saved_rect(const nlohmann::ordered_json& e) {
  const int x = e.at("x"), y = e.at("y");
  return {x, y, x + e.at("width").get<int>(), y + e.at("height").get<int>()};
}

std::optional<desktop::WindowHandle> wait_for_window(CompositorDesktop& d, const std::string& caption,
                                                    desktop::ProcessId pid = 0, double seconds = 15.0) {
  return testing::wait_for_compositor_window(d, caption, pid, seconds);
}

class WaylandWindowManagerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "kwin") {
      session_ = std::make_unique<testing::KWinSession>();
    } else {
      session_ = std::make_unique<testing::GnomeSession>();
    }
    if (const auto failed = session_->start()) {
      // These tests must not pass where they could not run.
      FAIL() << *failed;
    }
    auto runner = session_->runner();
    ASSERT_TRUE(runner) << "no way into the compositor";
    desktop_ = std::make_unique<CompositorDesktop>(std::move(*runner));
    manager_ = std::make_unique<WindowsWindowManager>(*desktop_, &pause_with_event_loop);
  }

  WindowHandle open_qt(std::unique_ptr<WaylandClient>& client, const std::string& title,
                       const QStringList& extra = {}) {
    client = std::make_unique<WaylandClient>(TEST_WINDOW_PROGRAM,
                                             test_window_args(QString::fromStdString(title)) + extra);
    const auto w = wait_for_window(*desktop_, title, client->pid());
    EXPECT_TRUE(w) << title << " never appeared (compositor log: " << session_->log_path() << ")";
    return w.value_or(0);
  }

  WindowHandle open_gtk(std::unique_ptr<WaylandClient>& client) {
    client = std::make_unique<WaylandClient>(GTK_APP, QStringList{});
    const auto w = wait_for_window(*desktop_, GTK_CAPTION, client->pid());
    EXPECT_TRUE(w) << "gtk3-demo never appeared";
    return w.value_or(0);
  }

  void place(WindowHandle w, const Rect& r) {
    desktop_->set_window_pos(w, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  std::unique_ptr<testing::WaylandSession> session_;
  std::unique_ptr<CompositorDesktop> desktop_;
  std::unique_ptr<WindowsWindowManager> manager_;
};

TEST_P(WaylandWindowManagerTest, CapturesAndRestoresNativeWaylandWindowsWithinTwoPixels) {
  std::unique_ptr<WaylandClient> qt, gtk;
  const WindowHandle wq = open_qt(qt, "Etude \xE2\x80\x94 notes");
  const WindowHandle wg = open_gtk(gtk);
  ASSERT_TRUE(wq && wg);
  const Rect rq{60, 40, 560, 420}, rg{620, 120, 1220, 620};
  place(wq, rq);
  place(wg, rg);

  const WindowLayout saved = manager_->capture_snapshot({QT_APP, GTK_APP});
  ASSERT_EQ(saved.size(), 2u) << saved.dump();
  const auto* eq = entry_titled(saved, "Etude \xE2\x80\x94 notes");
  const auto* eg = entry_titled(saved, GTK_CAPTION);
  ASSERT_TRUE(eq && eg) << saved.dump();
  EXPECT_EQ((*eq)["app"], QT_APP);
  EXPECT_EQ((*eg)["app"], GTK_APP);
  EXPECT_EQ((*eq)["show_cmd"], "normal");
  EXPECT_TRUE(near(saved_rect(*eq), rq));
  EXPECT_TRUE(near(saved_rect(*eg), rg));

  // The musician moves both away and shrinks one; the restore puts them back.
  place(wq, {300, 300, 700, 600});
  place(wg, {10, 10, 510, 410});
  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  EXPECT_EQ(result.restored, 2) << (result.errors.empty() ? "" : result.errors.front());
  EXPECT_EQ(result.failed, 0);
  desktop_->top_level_windows();
  EXPECT_TRUE(near(desktop_->window_rect(wq), rq));
  EXPECT_TRUE(near(desktop_->window_rect(wg), rg));

  // Only what moved beyond the tolerance is placed again.
  place(wq, {70, 50, 570, 430});
  place(wg, {10, 10, 510, 410});
  const SelectiveRestoreResult moved = manager_->restore_moved_windows(saved, 20, true, {});
  EXPECT_EQ(moved.skipped, 1);
  EXPECT_EQ(moved.restored, 1);
  desktop_->top_level_windows();
  EXPECT_TRUE(near(desktop_->window_rect(wq), {70, 50, 570, 430}));
  EXPECT_TRUE(near(desktop_->window_rect(wg), rg));
}

TEST_P(WaylandWindowManagerTest, RestoresMinimisedMaximisedAndFullScreenWindows) {
  std::unique_ptr<WaylandClient> a, b, c;
  const WindowHandle wa = open_qt(a, "Chord chart");
  const WindowHandle wb = open_qt(b, "Backing track");
  const WindowHandle wc = open_gtk(c);
  ASSERT_TRUE(wa && wb && wc);
  const Rect ra{100, 100, 600, 450}, rb{650, 100, 1150, 450};
  place(wa, ra);
  place(wb, rb);
  desktop_->show_window(wa, ShowCommand::maximize);
  desktop_->show_window(wb, ShowCommand::minimize);

  const WindowLayout saved = manager_->capture_snapshot({QT_APP, GTK_APP});
  ASSERT_EQ(saved.size(), 3u) << saved.dump();
  EXPECT_EQ((*entry_titled(saved, "Chord chart"))["show_cmd"], "maximized");
  EXPECT_EQ((*entry_titled(saved, "Backing track"))["show_cmd"], "minimized");

  // Everything is turned around: the maximised one normal and moved, the minimised one shown, the third
  // full screen.
  desktop_->show_window(wa, ShowCommand::restore);
  place(wa, {20, 20, 420, 320});
  desktop_->show_window(wb, ShowCommand::restore);
  auto runner = session_->runner();
  ASSERT_TRUE(runner);
  (*runner)({{{"window", desktop_->described(wc)->id}, {"do", "full_screen"}}});
  ASSERT_TRUE(wait_until(
      [&] {
        desktop_->top_level_windows();
        return desktop_->described(wc)->full_screen;
      },
      3.0));
  const Rect gtk_saved = saved_rect(*entry_titled(saved, GTK_CAPTION));

  const RestoreResult result = manager_->restore_snapshot(saved, true, {});
  EXPECT_EQ(result.failed, 0) << (result.errors.empty() ? "" : result.errors.front());
  desktop_->top_level_windows();
  EXPECT_EQ(desktop_->placement(wa)->state, WindowState::maximized);
  EXPECT_EQ(desktop_->placement(wb)->state, WindowState::minimized);
  EXPECT_EQ(desktop_->placement(wc)->state, WindowState::normal);
  EXPECT_TRUE(near(desktop_->window_rect(wc), gtk_saved));
  // The maximised one keeps the normal size it had when it was maximised.
  desktop_->show_window(wa, ShowCommand::restore);
  EXPECT_TRUE(near(desktop_->window_rect(wa), {20, 20, 420, 320}));
}

TEST_P(WaylandWindowManagerTest, ClosesPolitelyAndNeverEndsAProgramThatAsksToSave) {
  std::unique_ptr<WaylandClient> plain, asking;
  ASSERT_TRUE(open_qt(plain, "scratch pad"));
  ASSERT_TRUE(open_qt(asking, "lesson notes", {"--ask-on-close", "transient"}));
  manager_->remember_launch(QT_APP, asking->pid());  // even one Lumetto started is never ended
  EXPECT_TRUE(manager_->is_app_running(QT_APP));

  const CleanupResult cleanup = manager_->cleanup_previous_item({QT_APP}, 3.0);
  EXPECT_TRUE(plain->wait_for_exit(3000)) << "the plain window was not closed";
  EXPECT_FALSE(asking->wait_for_exit(1000)) << "the program was ended with its work unsaved";
  EXPECT_EQ(cleanup.still_running, std::vector<std::string>{QT_APP});
  EXPECT_TRUE(asking->process().readAllStandardOutput().contains("ASKED"));
  const auto question = wait_for_window(*desktop_, "Save changes?", asking->pid(), 5.0);
  ASSERT_TRUE(question) << "no question on screen";
  EXPECT_EQ(desktop_->owner(*question), wait_for_window(*desktop_, "lesson notes", asking->pid(), 1.0));
}

TEST_P(WaylandWindowManagerTest, KnowsTheProgramsItStartedThroughAWrapperByTheirProcesses) {
  // A wrapper shell that stays the parent of the real program, as launch scripts do.
  std::unique_ptr<WaylandClient> wrapper = std::make_unique<WaylandClient>(
      "sh", QStringList{"-c", QString("'%1' --title 'wrapped score' --width 300 --height 200; true")
                                  .arg(TEST_WINDOW_PROGRAM)});
  ASSERT_TRUE(wait_for_window(*desktop_, "wrapped score"));
  EXPECT_FALSE(manager_->is_app_running("Score Reader"));
  EXPECT_EQ(manager_->resolve_app_identity_with("Score Reader", nullptr, std::nullopt), std::nullopt);
  manager_->remember_launch("Score Reader", wrapper->pid());
  EXPECT_TRUE(manager_->is_app_running("Score Reader"));
  EXPECT_EQ(manager_->resolve_app_identity_with("Score Reader", nullptr, std::nullopt), std::optional<std::string>(QT_APP));
  EXPECT_EQ(manager_->launched_process_names("Score Reader").count(QT_APP), 1u);
  // What it resolved to is what a capture then finds: the wrapped program's window.
  const WindowLayout saved = manager_->capture_snapshot({QT_APP});
  ASSERT_EQ(saved.size(), 1u) << saved.dump();
  EXPECT_EQ(saved[0]["title"], "wrapped score");
}

TEST_P(WaylandWindowManagerTest, AWindowKeptAboveStaysOverAnActivatedOneWhereItWasPut) {
  std::unique_ptr<WaylandClient> bar, other;
  const WindowHandle wbar = open_qt(bar, "Lumetto timer");
  const WindowHandle wother = open_qt(other, "Score");
  ASSERT_TRUE(wbar && wother);
  ASSERT_TRUE(desktop_->keep_window_above(bar->pid(), "Lumetto timer", true, Rect{900, 60, 1200, 120}));
  desktop_->bring_to_front(wother);
  EXPECT_TRUE(wait_until(
      [&] {
        desktop_->top_level_windows();
        return near(desktop_->window_rect(wbar), {900, 60, 1200, 120});
      },
      3.0))
      << near(desktop_->window_rect(wbar), {900, 60, 1200, 120}).message();
  const auto kept = desktop_->described(wbar);
  const auto activated = desktop_->described(wother);
  ASSERT_TRUE(kept && activated);
  EXPECT_TRUE(kept->keep_above);
  EXPECT_TRUE(activated->active);
  EXPECT_GT(kept->stacking, activated->stacking) << "the activated window went over the kept one";

  // Let go, the activated window comes over it.
  ASSERT_TRUE(desktop_->keep_window_above(bar->pid(), "Lumetto timer", false, std::nullopt));
  desktop_->bring_to_front(wother);
  desktop_->top_level_windows();
  EXPECT_FALSE(desktop_->described(wbar)->keep_above);
  EXPECT_LT(desktop_->described(wbar)->stacking, desktop_->described(wother)->stacking);
}

// What the program itself gets at start-up in this session: the compositor is found on the bus, and the
// process's own manager captures and puts windows out of the way through it.
TEST_P(WaylandWindowManagerTest, TheProgramsOwnManagerFindsTheCompositorAtStartUp) {
  std::unique_ptr<WaylandClient> a;
  const WindowHandle w = open_qt(a, "seen by the program's manager");
  ASSERT_TRUE(w);
  WindowManager& wm = get_manager();
  EXPECT_EQ(wm.layouts_unavailable_reason(), std::nullopt);
  EXPECT_TRUE(wm.check_accessibility_permissions());
  EXPECT_TRUE(wm.is_app_running(QT_APP));
  const WindowLayout saved = wm.capture_snapshot({QT_APP});
  ASSERT_EQ(saved.size(), 1u) << saved.dump();
  EXPECT_EQ(saved[0]["title"], "seen by the program's manager");
  // Start-up's "put everything else out of the way".
  EXPECT_TRUE(minimize_all_windows());
  desktop_->top_level_windows();
  EXPECT_EQ(desktop_->placement(w)->state, WindowState::minimized);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandWindowManagerTest, ::testing::Values("kwin", "gnome"),
                         [](const ::testing::TestParamInfo<std::string>& compositor) { return compositor.param; });

// A Wayland session whose compositor lets no program place windows: the program's manager says so and
// why, and the rest goes on (nothing found, nothing placed, nothing fails).
TEST(WaylandWithoutACompositorOfOurs, TheProgramsManagerSaysLayoutsAreNotAvailableAndWhy) {
  testing::BareSession session;
  if (const auto failed = session.start()) FAIL() << *failed;
  unsetenv("DISPLAY");  // no XWayland either
  WindowManager& wm = get_manager();
  ASSERT_TRUE(wm.layouts_unavailable_reason());
  EXPECT_EQ(wm.layouts_unavailable_reason()->rfind("sway (Wayland) lets no program move other programs' windows.", 0),
            0u)
      << *wm.layouts_unavailable_reason();
  EXPECT_FALSE(wm.check_accessibility_permissions());
  EXPECT_TRUE(wm.capture_snapshot({QT_APP}).empty());
  EXPECT_FALSE(minimize_all_windows());
  EXPECT_FALSE(wm.keep_own_window_above("Practice Timer", true, std::nullopt));
}

}  // namespace
}  // namespace lumetto
