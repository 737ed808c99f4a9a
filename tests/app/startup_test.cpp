// Start-up as a user meets it: the real executable, its exit status and its output.

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#endif

#include <filesystem>
#include <utility>
#include <vector>

#include "core/database/sqlite.h"
#include "support/damaged_library.h"

namespace lumetto {
namespace {
namespace fs = std::filesystem;
using testing::make_temp_dir;
using testing::read_file;

struct ProcessRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { home_ = make_temp_dir("home"); }

  fs::path data_dir() const { return home_ / ".local/share/Lumetto"; }

  // honour_permissions: file permissions hold for the program even when the tests run as root (who
  // otherwise writes to write-protected files through CAP_DAC_OVERRIDE).
  // `changes`: variables set for this run (an empty value removes the variable).
  ProcessRun run(const QStringList& args, bool honour_permissions = false,
                 const std::vector<std::pair<QString, QString>>& changes = {}) {
    QProcess p;
#ifdef __linux__
    if (honour_permissions) {
      // In the child before it starts the program: a capability gone from the bounding set is not
      // given back by exec, not even to root. Fails harmlessly for other users, who never had it.
      p.setChildProcessModifier([] { prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); });
    }
#else
    (void)honour_permissions;
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home_.string()));
    env.remove("XDG_DATA_HOME");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / ".config").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Start-up minimises other applications' windows; keep it away from the display other tests use.
    env.remove("DISPLAY");
    env.insert("LUMETTO_REPORT_READY", "1");
    for (const auto& [name, value] : changes) {
      if (value.isEmpty()) {
        env.remove(name);
      } else {
        env.insert(name, value);
      }
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(home_.string()));
    p.start(LUMETTO_EXECUTABLE, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << "lumetto did not exit";
    ProcessRun r;
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }

  fs::path home_;
};

TEST_F(StartupTest, HelpPrintsUsageAndExitsZero) {
  const ProcessRun r = run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("usage: lumetto"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--db-path DB_PATH"), std::string::npos);
  EXPECT_EQ(r.out.find("LUMETTO_READY"), std::string::npos);
}

TEST_F(StartupTest, UnknownArgumentIsAUsageErrorWithStatusTwo) {
  const ProcessRun r = run({"--bogus"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("error: unrecognized arguments: --bogus"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("LUMETTO_READY"), std::string::npos);
  EXPECT_FALSE(fs::exists(data_dir() / "library.sqlite3"));
}

TEST_F(StartupTest, DefaultDatabaseLivesInTheDataDirectory) {
  const ProcessRun r = run({});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const fs::path db = data_dir() / "library.sqlite3";
  EXPECT_NE(r.out.find("[LMT] Using default database: " + db.string() + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LUMETTO_READY"), std::string::npos);
  // A program run from the build tree finds the resources the build made beside it.
  EXPECT_NE(r.out.find("alarm=" LUMETTO_BINARY_DIR "/bin/alarm.wav"), std::string::npos) << r.out;
  // … and its modules: the journal's charts, the alarm, the sound devices and the network are not linked
  // into the program but loaded.
  EXPECT_NE(r.out.find("LUMETTO_MODULES lumetto_journal_charts=ok lumetto_alarm_sound=ok "
                       "lumetto_audio_devices=ok lumetto_network=ok\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::exists(db));
  const std::string log = read_file(data_dir() / "app.log");
  EXPECT_NE(log.find("root INFO Logging initialised. Log file: " + (data_dir() / "app.log").string()),
            std::string::npos);
  EXPECT_NE(log.find("print INFO [LMT] Using default database: " + db.string()), std::string::npos);
}

TEST_F(StartupTest, EmptyDbPathBehavesAsIfAbsent) {
  const ProcessRun r = run({"--db-path="});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("[LMT] Using default database: "), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(data_dir() / "library.sqlite3"));
}

TEST_F(StartupTest, CustomDatabaseKeepsTheLogInTheDataDirectory) {
  const ProcessRun r = run({"--db", "mine.sqlite3"});  // a prefix of the option, a relative path
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("[LMT] Using custom database: mine.sqlite3\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(home_ / "mine.sqlite3"));
  EXPECT_TRUE(fs::exists(data_dir() / "app.log"));
  EXPECT_FALSE(fs::exists(data_dir() / "library.sqlite3"));
}

TEST_F(StartupTest, DatabaseThatCannotBeOpenedStopsStartUpAndIsLeftAlone) {
  struct Case {
    std::string path;
    std::string reason;  // what follows "PATH: " in the error line
  };
  const auto database = [&](const char* name, const std::string& sql) {
    const fs::path path = home_ / name;
    sqlite::Connection(path.string()).exec(sql.c_str());
    return path.string();
  };
  const fs::path text_file = home_ / "notes.txt";
  testing::write_file(text_file,
                      "Practice log\nMonday: scales, 20 minutes\n" + std::string(5000, 'x') + "\n");
  // A library that lost a column its windows read: made by the program, then cut short by another tool.
  const fs::path short_library = home_ / "short.sqlite3";
  ASSERT_EQ(run({"--db-path", QString::fromStdString(short_library.string())}).exit_code, 0);
  sqlite::Connection(short_library.string()).exec("ALTER TABLE assets DROP COLUMN notes");

  const std::vector<Case> cases = {
      {"/no/such/dir/x.sqlite3", "unable to open database file"},
      {text_file.string(), "file is not a database"},
      {database("contacts.db",
                "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT); "
                "INSERT INTO contacts (name) VALUES ('Ada')"),
       "it is not a Lumetto library"},
      // Another program's file with a table of one of our names in a shape of its own.
      {database("catalogue.db",
                "CREATE TABLE assets (id INTEGER PRIMARY KEY, title TEXT); "
                "INSERT INTO assets (title) VALUES ('Sunset.png'), ('Logo.svg')"),
       "it is not a Lumetto library"},
      {short_library.string(), "it is not a Lumetto library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = read_file(c.path);
    const ProcessRun r = run({"--db-path", QString::fromStdString(c.path)});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Lumetto cannot open the library database " + c.path + ": " + c.reason + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("LUMETTO_READY"), std::string::npos);
    EXPECT_EQ(read_file(c.path), before);
    EXPECT_FALSE(fs::exists(c.path + "-journal"));
  }
  EXPECT_FALSE(fs::exists("/no/such/dir"));

  // A library with a damaged page: its health check runs alongside start-up, and still no window
  // shows and nothing is written.
  const fs::path damaged = home_ / "damaged.sqlite3";
  std::string bytes = testing::healthy_library_bytes(damaged);
  {
    sqlite::Connection db(damaged.string(), sqlite::Connection::Access::ReadOnly);
    auto page = db.prepare("PRAGMA page_size");
    auto root = db.prepare("SELECT rootpage FROM sqlite_master WHERE name = 'assets'");
    ASSERT_TRUE(page.step() && root.step());
    testing::damage_assets_root(bytes, static_cast<std::size_t>(page.int64(0)),
                                static_cast<std::size_t>(root.int64(0)));
  }
  testing::write_file(damaged, bytes);
  const ProcessRun refused = run({"--db-path", QString::fromStdString(damaged.string())});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("Lumetto cannot open the library database " + damaged.string() +
                             ": database disk image is malformed"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find("LUMETTO_READY"), std::string::npos);
  EXPECT_EQ(read_file(damaged), bytes);
  EXPECT_FALSE(fs::exists(damaged.string() + "-journal"));

  // The log says what is wrong with the file.
  const std::string log = read_file(data_dir() / "app.log");
  EXPECT_NE(
      log.find(short_library.string() + " is not taken for a library: its table assets has no column notes"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("root ERROR Lumetto cannot open the library database " + short_library.string() +
                     ": it is not a Lumetto library"),
            std::string::npos);
}

// The box needs a display; one that is named but cannot be reached changes nothing of the ending.
TEST_F(StartupTest, ARefusedFileWithADisplayThatCannotBeReachedStillEndsWithStatusOne) {
  const fs::path catalogue = home_ / "catalogue.db";
  sqlite::Connection(catalogue.string()).exec("CREATE TABLE assets (id INTEGER PRIMARY KEY, title TEXT)");
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4711"));
  const ProcessRun r = run({"--db-path", QString::fromStdString(catalogue.string())}, false,
                           {{"DISPLAY", ":4711"}, {"QT_QPA_PLATFORM", ""}});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("Lumetto cannot open the library database " + catalogue.string() +
                       ": it is not a Lumetto library"),
            std::string::npos)
      << r.err;
}

TEST_F(StartupTest, ReadOnlyLibraryIsOpenedAndSaysSo) {
  const fs::path db = home_ / "shared library.sqlite3";
  ASSERT_EQ(run({"--db-path", QString::fromStdString(db.string())}).exit_code, 0);
  const std::string before = read_file(db);
  fs::permissions(db, fs::perms::owner_read);

  const ProcessRun r = run({"--db-path", QString::fromStdString(db.string())}, true);
  fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string line = "[LMT] The library " + db.string() + " is read-only: changes cannot be saved.";
  EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LUMETTO_READY"), std::string::npos);
  EXPECT_NE(read_file(data_dir() / "app.log").find("print INFO " + line), std::string::npos);
  EXPECT_EQ(read_file(db), before);

  // A library that can be written says nothing of the kind.
  const ProcessRun writable = run({"--db-path", QString::fromStdString(db.string())}, true);
  EXPECT_EQ(writable.exit_code, 0) << writable.err;
  EXPECT_EQ(writable.out.find("read-only"), std::string::npos) << writable.out;
}

// One Lumetto per library: a second start on the library that is open hands itself to the running
// program, which brings its window forward, and exits 0 without a window of its own; another library
// starts beside it.
TEST_F(StartupTest, ASecondStartOnTheSameLibraryBringsTheFirstForwardAndExitsZero) {
  const fs::path db = home_ / "library.sqlite3";
  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home_.string()));
  env.remove("XDG_DATA_HOME");
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / ".config").string()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("DISPLAY");
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(LUMETTO_EXECUTABLE, {"--db-path", QString::fromStdString(db.string())});
  ASSERT_TRUE(first.waitForStarted());
  std::string first_out;
  const auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 200 && first_out.find(text) == std::string::npos; ++i) {
      first.waitForReadyRead(100);
      first_out += first.readAll().toStdString();
    }
    return first_out.find(text) != std::string::npos;
  };
  ASSERT_TRUE(wait_for("[LMT] Using custom database")) << first_out;

  const ProcessRun second = run({"--db-path", QString::fromStdString(db.string())});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(
      second.out.find("[LMT] Lumetto is already open on " + db.string() + ": its window comes forward."),
      std::string::npos)
      << second.out;
  EXPECT_EQ(second.out.find("LUMETTO_READY"), std::string::npos) << "the second start showed windows";
  EXPECT_TRUE(wait_for("[LMT] Another start on " + db.string() + ": bringing the window forward."))
      << first_out;
  EXPECT_EQ(first.state(), QProcess::Running);

  // Another library is another program.
  const ProcessRun beside = run({"--db-path", QString::fromStdString((home_ / "other.sqlite3").string())});
  EXPECT_EQ(beside.exit_code, 0) << beside.err;
  EXPECT_NE(beside.out.find("LUMETTO_READY"), std::string::npos) << beside.out;

  first.kill();
  first.waitForFinished();
  // A library whose program was killed opens again.
  const ProcessRun after = run({"--db-path", QString::fromStdString(db.string())});
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_NE(after.out.find("LUMETTO_READY"), std::string::npos) << after.out;
}

}  // namespace
}  // namespace lumetto
