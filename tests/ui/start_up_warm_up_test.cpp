// The platform plug-in start-up loads ahead of Qt: only the one Qt will surely take.

#include <gtest/gtest.h>

#include "ui/start_up_warm_up.h"

namespace lumetto::testing {
namespace {

TEST(StartUpWarmUp, LoadsAheadOnlyThePluginQtWillTake) {
  struct Case {
    const char* what;
    QByteArray platform, display, wayland, session;
    QString expected;
  };
  const QString plugins = QStringLiteral("/qt/plugins");
  const QString xcb = QStringLiteral("/qt/plugins/platforms/libqxcb.so");
  const std::vector<Case> cases = {
      {"an X11 desktop", "", ":0", "", "x11", xcb},
      {"a display, no session type", "", ":1", "", "", xcb},
      {"xcb named on a Wayland desktop", "xcb", ":0", "wayland-0", "wayland", xcb},
      {"a Wayland session", "", ":0", "wayland-0", "wayland", {}},
      {"a Wayland display without a session type", "", ":0", "wayland-0", "", {}},
      {"a Wayland session type alone", "", ":0", "", "wayland", {}},
      {"offscreen named", "offscreen", ":0", "", "x11", {}},
      {"a list of platforms", "wayland;xcb", ":0", "", "x11", {}},
      {"no display", "", "", "", "x11", {}},
      {"xcb named without a display", "xcb", "", "", "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expected_platform_plugin(plugins, c.platform, c.display, c.wayland, c.session), c.expected)
        << c.what;
  }
  EXPECT_EQ(expected_platform_plugin({}, "", ":0", "", "x11"), QString()) << "no plug-in folder";
}

// Made and finished, and made and left to its destructor: both wait for the work and end cleanly.
TEST(StartUpWarmUp, FinishesOnceAndOnItsOwn) {
  {
    StartUpWarmUp warm_up;
    warm_up.finish();
    warm_up.finish();
  }
  { StartUpWarmUp warm_up; }
  SUCCEED();
}

}  // namespace
}  // namespace lumetto::testing
