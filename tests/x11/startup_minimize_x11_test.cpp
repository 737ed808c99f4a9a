// Start-up minimises other applications' windows before Lumetto's own appear, unless the user turned
// that off.

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include "support/test_environment.h"
#include "x11/support/test_windows.h"

namespace lumetto {
namespace {

using testing::TestClient;

// Runs lumetto until its event loop is up, with its own home and the given PracticeWindow settings.
int run_lumetto(const std::string& practice_window_ini) {
  const auto home = testing::make_temp_dir("home");
  std::filesystem::create_directories(home / ".config/Lumetto");
  testing::write_file(home / ".config/Lumetto/PracticeWindow.conf", practice_window_ini);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
  env.remove("XDG_DATA_HOME");
  env.insert("QT_QPA_PLATFORM", "offscreen");  // its own windows are not the point here
  env.insert("LUMETTO_REPORT_READY", "1");
  p.setProcessEnvironment(env);
  p.start(LUMETTO_EXECUTABLE, {});
  p.waitForFinished(30000);
  return p.exitCode();
}

TEST(StartupMinimize, OtherWindowsAreMinimisedUnlessTurnedOff) {
  auto desktop = testing::connect_or_fail();
  if (!desktop) return;
  TestClient client(X11_TEST_WINDOW, testing::window_args("someone else's window", 100, 100, 400, 300));
  const auto w = testing::wait_for_window(*desktop, "someone else's window");
  ASSERT_TRUE(w);

  ASSERT_EQ(run_lumetto("[General]\nminimize_on_launch=false\n"), 0);
  EXPECT_EQ(desktop->placement(*w)->state, desktop::WindowState::normal)
      << "with the preference off no window is touched";

  ASSERT_EQ(run_lumetto(""), 0);  // the default is on
  EXPECT_EQ(desktop->placement(*w)->state, desktop::WindowState::minimized);
}

}  // namespace
}  // namespace lumetto
