// Start-up on a display, as a musician meets it: the real executable on a file it must refuse shows why
// in a box, waits until the musician closes it, and only then ends, with status 1 and the file as it
// was. Screenshots go to $LUMETTO_SHOTS when it is set.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "core/database/sqlite.h"
#include "support/test_environment.h"

// Last: Xlib's macros would clash with the headers above.
#define LUMETTO_TEST_XTEST 1
#include "support/x11_screen.h"

namespace lumetto {
namespace {
namespace fs = std::filesystem;

TEST(StartupBoxX11Test, AFileThatIsNoLibraryIsExplainedInABoxUntilTheMusicianClosesIt) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display (test.sh starts Xvfb)";
  const fs::path home = testing::make_temp_dir("home");
  // Another program's catalogue, with a table of one of our names in a shape of its own.
  const fs::path catalogue = home / "catalogue.db";
  sqlite::Connection(catalogue.string())
      .exec(
          "CREATE TABLE assets (id INTEGER PRIMARY KEY, title TEXT); "
          "INSERT INTO assets (title) VALUES ('Sunset.png'), ('Logo.svg')");
  const std::string before = testing::read_file(catalogue);

  QProcess lumetto;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.string()));
  env.remove("XDG_DATA_HOME");
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
  env.remove("QT_QPA_PLATFORM");
  lumetto.setProcessEnvironment(env);
  lumetto.start(LUMETTO_EXECUTABLE, {"--db-path", QString::fromStdString(catalogue.string())});
  ASSERT_TRUE(lumetto.waitForStarted());

  unsigned long box = 0;
  EXPECT_TRUE(testing::wait_for([&] { return (box = testing::window_titled("Lumetto")) != 0; }, 20000))
      << "no box on the screen";
  testing::save_screen(qEnvironmentVariable("LUMETTO_SHOTS"), QStringLiteral("startup-refused-library"));
  // The box waits for the musician.
  EXPECT_FALSE(lumetto.waitForFinished(500));
  EXPECT_EQ(lumetto.state(), QProcess::Running);

  testing::press_key("Return");
  if (!lumetto.waitForFinished(10000)) {
    lumetto.kill();
    lumetto.waitForFinished();
    FAIL() << "the box did not close with Return";
  }
  EXPECT_EQ(lumetto.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(lumetto.exitCode(), 1);
  const std::string err = lumetto.readAllStandardError().toStdString();
  EXPECT_NE(err.find("Lumetto cannot open the library database " + catalogue.string() +
                     ": it is not a Lumetto library"),
            std::string::npos)
      << err;
  EXPECT_EQ(testing::read_file(catalogue), before);
  EXPECT_FALSE(fs::exists(catalogue.string() + "-journal"));
}

}  // namespace
}  // namespace lumetto
