#include "window_management/manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "window_management/event_loop_pause.h"

namespace lumetto {
namespace {

using namespace std::chrono_literals;

// These tests are about the manager a Linux build gets without a reachable X display (in an X11
// session); test.sh's display, and any Wayland session around the tests, are hidden from this program
// before the process-wide manager is first made.
[[maybe_unused]] const bool g_no_display = [] {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
  return true;
}();

TEST(GetManager, HandsOutOneInstancePerProcess) {
  WindowManager& first = get_manager();
  WindowManager& second = get_manager();
  EXPECT_EQ(&first, &second);
}

#if !defined(_WIN32) && !defined(__APPLE__)
TEST(GetManager, WithoutAnXDisplayReportsNothingAndNeverFails) {
  WindowManager& wm = get_manager();
  EXPECT_TRUE(wm.get_running_apps().empty());
  EXPECT_FALSE(wm.is_app_running("vlc.exe"));
  EXPECT_TRUE(wm.check_accessibility_permissions());
  EXPECT_TRUE(wm.capture_snapshot({}).empty());
  EXPECT_TRUE(wm.get_app_windows("vlc.exe").empty());
  const auto layout = parse_window_layout(R"([{"app": "vlc.exe", "title": "VLC"}])");
  const RestoreResult restored = wm.restore_snapshot(layout);
  EXPECT_EQ(restored.restored, 0);
  EXPECT_EQ(restored.missing_apps, std::vector<std::string>{"vlc.exe"});
  const CleanupResult cleanup = wm.cleanup_previous_item({"vlc.exe"});
  EXPECT_EQ(cleanup.closed, std::vector<std::string>{"vlc.exe"});
  EXPECT_EQ(wm.resolve_app_identity("vlc.exe", nullptr), std::nullopt);
  EXPECT_EQ(get_default_browser(), std::nullopt);
  EXPECT_FALSE(minimize_all_windows());
}

TEST(GetManager, WaitsOnTheEventLoopAndGivesUpAfterTheTimeOut) {
  // Nothing ever runs without a desktop backend, so this waits the whole time-out, with Qt timers firing.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(50);
  const auto start = std::chrono::steady_clock::now();
  const RestoreResult result = get_manager().wait_for_apps_and_restore(
      parse_window_layout(R"([{"app": "vlc.exe", "title": "x"}])"), 0.6);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.missing_apps, std::vector<std::string>{"vlc.exe"});
  EXPECT_GE(waited, 600ms);
  EXPECT_GT(ticks, 3);
}
#endif

TEST(PauseWithEventLoop, KeepsDeliveringEventsWhileItWaits) {
  bool fired = false;
  QTimer::singleShot(10ms, [&fired] { fired = true; });
  const auto start = std::chrono::steady_clock::now();
  pause_with_event_loop(150ms);
  EXPECT_TRUE(fired);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

}  // namespace
}  // namespace lumetto
