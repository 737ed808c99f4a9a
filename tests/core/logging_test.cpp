/*
 * Checks logging against real files and captured terminal streams: what a record looks like, where
 * it goes and when the log file rotates. The fixture points the global logging at a new temporary
 * directory before a test and shuts it down afterwards. Setting up writes one record of its own,
 * so the line counts below are one higher than the records expected from the test body. The
 * rotation tests bypass that global state and drive a sink directly, with limits small enough to
 * count by the byte.
 */
#include "core/logging.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <spdlog/sinks/sink.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace lumetto {
namespace {
namespace fs = std::filesystem;
using testing::make_temp_dir;
using testing::read_file;

// A final newline adds no empty entry, so the size equals the number of newline-ended records: two
// such records give 2, not 3.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("log");
    file_ = log::setup_logging(dir_);
  }
  // Runs even when a test body stops at a failed ASSERT, so the next setup does not meet logging
  // that is still running.
  void TearDown() override { log::shutdown_logging(); }

  fs::path dir_;
  fs::path file_;
};

TEST_F(LoggingTest, RecordsCarryTimeNameLevelAndMessage) {
  ::testing::internal::CaptureStderr();
  log::get("lmt.practice")->warn("window {} moved", 7);
  log::root()->debug("root detail");
  const std::string err = ::testing::internal::GetCapturedStderr();

  const auto lines = lines_of(read_file(file_));
  ASSERT_EQ(lines.size(), 3u);
  // The first 24 characters are the time stamp: 10 for the date, a blank, 8 for the time, 4 for
  // the comma and milliseconds, and a blank. They differ from run to run, so they are cut off
  // before comparing.
  EXPECT_EQ(lines[0].substr(24), "root INFO Logging initialised. Log file: " + file_.string());
  const std::regex record(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} (\S+) (\S+) (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[1], m, record)) << lines[1];
  EXPECT_EQ(m[1], "lmt.practice");
  EXPECT_EQ(m[2], "WARNING");
  EXPECT_EQ(m[3], "window 7 moved");
  ASSERT_TRUE(std::regex_match(lines[2], m, record)) << lines[2];
  EXPECT_EQ(m[1], "root");
  EXPECT_EQ(m[2], "DEBUG");
  // Standard error gets the bare message of every record.
  EXPECT_EQ(err, "window 7 moved\nroot detail\n");
}

TEST_F(LoggingTest, ConsoleLinesArePrintedAndLoggedUnderPrint) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  console_print("[LMT] Using default database: /x/library.sqlite3");
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[LMT] Using default database: /x/library.sqlite3\n");
  // Once on the terminal: the record of a console line does not go to standard error as well.
  EXPECT_EQ(err, "");
  const auto lines = lines_of(read_file(file_));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(24), "print INFO [LMT] Using default database: /x/library.sqlite3");
}

TEST_F(LoggingTest, MetronomeLoggerBelowWarningReachesNeitherFileNorConsole) {
  ::testing::internal::CaptureStderr();
  auto engine = log::get(log::METRONOME_LOGGER);
  // The first test shows a debug record from the root logger reaching both outputs, so the
  // threshold checked here is specific to this logger's name.
  engine->debug("rendered measure");
  engine->info("stream started");
  engine->warn("xrun #1: output underflow");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "xrun #1: output underflow\n");
  const auto lines = lines_of(read_file(file_));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(24), "ui.metronome_engine WARNING xrun #1: output underflow");
}

TEST_F(LoggingTest, LoggersHandedOutBeforeSetUpWriteToTheNewFile) {
  // This handle belongs to the setup made by the fixture. The second setup has to redirect it in
  // place, because code that keeps a logger does not ask for it again.
  auto early = log::get("core.early");
  const fs::path second_dir = make_temp_dir("log2");
  const fs::path second = log::setup_logging(second_dir);
  ::testing::internal::CaptureStderr();
  early->info("after re-setup");
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(read_file(second).find("core.early INFO after re-setup"), std::string::npos);
  // Absence from the first file shows that the old destination was replaced, not merely joined by
  // the new one.
  EXPECT_EQ(read_file(file_).find("after re-setup"), std::string::npos);
}

TEST_F(LoggingTest, RecordsFromManyThreadsAreWrittenWhole) {
  ::testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // The logger is looked up inside the loop, so concurrent calls of get are exercised along
      // with concurrent writes.
      for (int i = 0; i < 200; ++i) log::get("worker")->info("thread {} record {} {}", t, i, std::string(40, 'x'));
    });
  }
  for (auto& th : threads) th.join();
  ::testing::internal::GetCapturedStderr();
  const auto lines = lines_of(read_file(file_));
  // 4 threads times 200 records, plus the opening record, make 801.
  ASSERT_EQ(lines.size(), 801u);
  // regex_match has to cover the whole line, so two interleaved records fail even when the count
  // is right. The order between threads is left open.
  const std::regex whole(R"(.* worker INFO thread \d record \d+ x{40})");
  for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
}

// Rotation with a small limit: app.log -> .1 -> .2 -> .3, the oldest dropped, a fresh app.log started.
TEST(LogRotation, KeepsThreeCopiesNewestFirst) {
  const fs::path dir = make_temp_dir("rot");
  const fs::path file = dir / "app.log";
  // Two records would need 122 bytes, past the limit of 100, so each record after the first causes
  // a rotation. Five records make four rotations, one more than the three copies kept, which
  // pushes record 0 out.
  auto sink = log::make_rotating_file_sink(file, 100, 3);
  spdlog::logger logger("r", sink);
  // Each formatted record is 61 bytes (23 time, "r", "INFO", 29 message, blanks, newline): one per file.
  for (int i = 0; i < 5; ++i) logger.info("record {}{}", i, std::string(21, '.'));
  sink->flush();
  EXPECT_NE(read_file(file).find("record 4"), std::string::npos);
  EXPECT_NE(read_file(dir / "app.log.1").find("record 3"), std::string::npos);
  EXPECT_NE(read_file(dir / "app.log.2").find("record 2"), std::string::npos);
  EXPECT_NE(read_file(dir / "app.log.3").find("record 1"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "app.log.4"));
  for (const char* name : {"app.log", "app.log.1", "app.log.2", "app.log.3"}) {
    EXPECT_EQ(read_file(dir / name).find("record 0"), std::string::npos) << name;
  }
}

// Pins the boundary: the size is checked before writing, and a file may fill up to exactly the
// limit. The last record takes 33 bytes and would bring the file to 157, so it must start a new
// one.
TEST(LogRotation, RotatesOnlyWhenTheFileWouldPassTheLimit) {
  const fs::path dir = make_temp_dir("rot2");
  const fs::path file = dir / "app.log";
  auto sink = log::make_rotating_file_sink(file, 124, 3);
  spdlog::logger logger("r", sink);
  logger.info("record 0{}", std::string(22, '.'));  // 62 bytes
  logger.info("record 1{}", std::string(22, '.'));  // 124: exactly at the limit, no rotation
  EXPECT_FALSE(fs::exists(dir / "app.log.1"));
  // The size is read without a flush, so the records must have reached the file by the time info
  // returns.
  EXPECT_EQ(fs::file_size(file), 124u);
  logger.info("x");  // would pass the limit
  EXPECT_TRUE(fs::exists(dir / "app.log.1"));
  EXPECT_EQ(fs::file_size(dir / "app.log.1"), 124u);
}

// The 91 bytes on disk plus a 35-byte record make 126, past the limit of 100. A sink that counted
// from zero on opening would see just 35 and append without rotating.
TEST(LogRotation, AnExistingLogIsAppendedToAndCountsTowardsTheLimit) {
  const fs::path dir = make_temp_dir("rot3");
  const fs::path file = dir / "app.log";
  testing::write_file(file, std::string(90, 'a') + "\n");
  auto sink = log::make_rotating_file_sink(file, 100, 3);
  spdlog::logger logger("r", sink);
  logger.info("new");
  sink->flush();
  EXPECT_EQ(read_file(dir / "app.log.1"), std::string(90, 'a') + "\n");
  EXPECT_NE(read_file(file).find("r INFO new"), std::string::npos);
}

}  // namespace
}  // namespace lumetto
