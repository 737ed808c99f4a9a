#include "core/commands.h"

#include <gtest/gtest.h>

#include <chrono>

#include "window_management/support/fake_commands.h"

namespace lumetto {
namespace {

using namespace std::chrono_literals;

TEST(ProcessCommandRunner, PassesEachArgumentUnchangedWithoutAShell) {
  ProcessCommandRunner runner;
  // Text a shell would expand, split or execute must arrive as literal arguments.
  const std::vector<std::string> arguments = {"a b", "$(touch /tmp/never)", "; rm -rf x", "*", "\"q\"", "ü"};
  const CommandResult result = runner.run(
      "printf",
      [&] {
        std::vector<std::string> all = {"%s|"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
      }(),
      5s);
  ASSERT_TRUE(result.succeeded()) << result.error;
  EXPECT_EQ(result.standard_output, "a b|$(touch /tmp/never)|; rm -rf x|*|\"q\"|ü|");
}

TEST(ProcessCommandRunner, ReportsExitStatusAndErrorOutput) {
  ProcessCommandRunner runner;
  const CommandResult result = runner.run("sh", {"-c", "echo oops >&2; exit 3"}, 5s);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.standard_error, "oops\n");
  EXPECT_FALSE(result.succeeded());
}

TEST(ProcessCommandRunner, KillsACommandThatOutlivesItsTimeOut) {
  ProcessCommandRunner runner;
  const auto start = std::chrono::steady_clock::now();
  const CommandResult result = runner.run("sleep", {"30"}, 200ms);
  EXPECT_TRUE(result.timed_out);
  EXPECT_FALSE(result.succeeded());
  // Well before the command would have ended by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(ProcessCommandRunner, AMissingProgramIsNotStarted) {
  ProcessCommandRunner runner;
  const CommandResult result = runner.run("/nonexistent/lumetto-no-such-program", {}, 2s);
  EXPECT_FALSE(result.started);
  EXPECT_FALSE(result.succeeded());
  EXPECT_FALSE(result.error.empty());
}

TEST(ScopedCommandRunner, RoutesCallsWhileAliveAndRestoresAfterwards) {
  CommandRunner* real = &command_runner();
  testing::FakeCommandRunner fake;
  {
    ScopedCommandRunner scope(fake);
    command_runner().run("defaults", {"read"}, 2s);
    EXPECT_EQ(&command_runner(), &fake);
  }
  EXPECT_EQ(&command_runner(), real);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].program, "defaults");
}

}  // namespace
}  // namespace lumetto
