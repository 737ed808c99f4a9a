#include "core/command_line.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

using Action = CommandLine::Action;

struct CommandLineCase {
  std::vector<std::string> args;
  Action action;
  std::optional<std::string> db_path;
  std::string error_part;  // for usage errors
};

TEST(CommandLine, ParsesTheOneOption) {
  const std::vector<CommandLineCase> cases = {
      {{}, Action::Run, std::nullopt, ""},
      {{"--db-path", "/tmp/x.sqlite3"}, Action::Run, "/tmp/x.sqlite3", ""},
      {{"--db-path=/tmp/y.sqlite3"}, Action::Run, "/tmp/y.sqlite3", ""},
      {{"--db", "rel/z.sqlite3"}, Action::Run, "rel/z.sqlite3", ""},  // unambiguous prefix
      {{"--d=a b.sqlite3"}, Action::Run, "a b.sqlite3", ""},
      {{"--db-path="}, Action::Run, "", ""},  // empty value: the caller treats it as absent
      {{"--db-path", ""}, Action::Run, "", ""},
      {{"--db-path", "a", "--db-path", "b"}, Action::Run, "b", ""},  // the last one wins
      {{"-h"}, Action::ShowHelp, std::nullopt, ""},
      {{"--help"}, Action::ShowHelp, std::nullopt, ""},
      {{"--he"}, Action::ShowHelp, std::nullopt, ""},
      {{"--bogus"}, Action::UsageError, std::nullopt, "unrecognized arguments: --bogus"},
      {{"stray", "--x"}, Action::UsageError, std::nullopt, "unrecognized arguments: stray --x"},
      {{"--db-path"}, Action::UsageError, std::nullopt, "argument --db-path: expected one argument"},
      {{"--db-path", "--help"}, Action::UsageError, std::nullopt, "argument --db-path: expected one argument"},
      {{"--"}, Action::UsageError, std::nullopt, "unrecognized arguments"},
      {{"-x"}, Action::UsageError, std::nullopt, "unrecognized arguments: -x"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const CommandLine cl = parse_command_line(c.args);
    EXPECT_EQ(cl.action, c.action);
    if (c.action == Action::Run) {
      EXPECT_EQ(cl.db_path, c.db_path);
    }
    if (c.action == Action::UsageError) {
      EXPECT_EQ(cl.exit_status, 2);
      EXPECT_EQ(cl.message.rfind("usage: lumetto [-h] [--db-path DB_PATH]\n", 0), 0u);
      EXPECT_NE(cl.message.find("lumetto: error: " + c.error_part), std::string::npos) << cl.message;
    }
  }
}

TEST(CommandLine, HelpShowsDescriptionAndOptionTable) {
  const CommandLine cl = parse_command_line({"--help"});
  EXPECT_EQ(cl.exit_status, 0);
  EXPECT_NE(cl.message.find("\nLumetto\n"), std::string::npos);
  EXPECT_NE(cl.message.find("-h, --help"), std::string::npos);
  EXPECT_NE(cl.message.find("--db-path DB_PATH  Override database path (default: platform app data directory)"),
            std::string::npos);
}

}  // namespace
}  // namespace lumetto
