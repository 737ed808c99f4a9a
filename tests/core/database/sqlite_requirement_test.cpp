// The SQLite the build accepts: adding files reads new rows back with RETURNING, so a SQLite older
// than 3.35 must stop the configure step with a clear message instead of building a program that
// fails at the first file added.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <regex>
#include <string>

#include "support/test_environment.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;

struct Configured {
  int exit_code = -1;
  std::string output;
};

// Configures the project in a fresh folder against a stand-in SQLite whose header says `version`
// (configuring reads the version from the header; nothing is linked).
Configured configure_with_sqlite(const std::string& version) {
  const fs::path dir = make_temp_dir("sqlite-" + version);
  fs::create_directories(dir / "include");
  fs::create_directories(dir / "lib");
  write_file(dir / "include" / "sqlite3.h", "#define SQLITE_VERSION        \"" + version + "\"\n");
  write_file(dir / "lib" / "libsqlite3.so", "");
  QProcess cmake;
  cmake.setProcessChannelMode(QProcess::MergedChannels);
  cmake.start("cmake",
              {"-S", LUMETTO_SOURCE_DIR, "-B", QString::fromStdString((dir / "build").string()), "-G",
               "Ninja", "-DLUMETTO_BUILD_TESTS=OFF", "-DLUMETTO_BUILD_BENCHMARKS=OFF",
               QString::fromStdString("-DSQLite3_INCLUDE_DIR=" + (dir / "include").string()),
               QString::fromStdString("-DSQLite3_LIBRARY=" + (dir / "lib" / "libsqlite3.so").string())});
  Configured result;
  if (!cmake.waitForFinished(180000)) {
    ADD_FAILURE() << "cmake did not finish";
    cmake.kill();
    cmake.waitForFinished();
    return result;
  }
  result.exit_code = cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
  // CMake wraps its messages at line width: one blank for every run of white space.
  result.output = std::regex_replace(cmake.readAll().toStdString(), std::regex("\\s+"), " ");
  return result;
}

TEST(SqliteRequirement, ConfiguringStopsAtASqliteWithoutReturning) {
  const Configured old = configure_with_sqlite("3.34.1");
  EXPECT_NE(old.exit_code, 0);
  EXPECT_NE(old.output.find("SQLite 3.34.1"), std::string::npos) << old.output;
  EXPECT_NE(old.output.find("is too old: Lumetto needs SQLite 3.35 or later, for RETURNING"),
            std::string::npos)
      << old.output;

  const Configured enough = configure_with_sqlite("3.35.0");
  EXPECT_EQ(enough.output.find("too old"), std::string::npos) << enough.output;
  EXPECT_EQ(enough.exit_code, 0) << enough.output;
}

}  // namespace
}  // namespace lumetto::testing
