// How the Win32 desktop turns GetWindowPlacement's answers into the seam's terms.

#include "window_management/desktop/win32/win32_placement.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

using desktop::Rect;
using desktop::WindowState;

TEST(Win32Placement, EveryShowCmdHasItsState) {
  const WindowState expected[] = {
      WindowState::hidden, WindowState::normal, WindowState::minimized, WindowState::maximized,
      WindowState::normal, WindowState::normal, WindowState::minimized, WindowState::minimized,
      WindowState::normal, WindowState::normal, WindowState::normal,    WindowState::minimized,
  };
  for (int cmd = 0; cmd < 12; ++cmd)
    EXPECT_EQ(desktop::window_state_from_show_cmd(cmd), expected[cmd]) << cmd;
  EXPECT_EQ(desktop::window_state_from_show_cmd(12), WindowState::normal);
  EXPECT_EQ(desktop::window_state_from_show_cmd(-1), WindowState::normal);
}

// The normal-position rectangle Windows reports is relative to the work area; layouts hold screen
// pixels. With the taskbar on the left or top (or a second monitor's work area), the offset matters.
TEST(Win32Placement, NormalRectanglesBecomeScreenCoordinates) {
  const struct {
    const char* where;
    desktop::MonitorInfo monitor;
    Rect expected;
  } cases[] = {
      {"taskbar at the bottom", {"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {100, 50, 900, 650}},
      {"taskbar on the left", {"A", {0, 0, 1920, 1080}, {62, 0, 1920, 1080}}, {162, 50, 962, 650}},
      {"taskbar at the top", {"A", {0, 0, 1920, 1080}, {0, 40, 1920, 1080}}, {100, 90, 900, 690}},
      {"second monitor, taskbar on its left",
       {"B", {1920, 0, 3840, 1080}, {1970, 0, 3840, 1080}},
       {150, 50, 950, 650}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::workspace_to_screen(Rect{100, 50, 900, 650}, c.monitor), c.expected) << c.where;
  }
}

}  // namespace
}  // namespace lumetto
