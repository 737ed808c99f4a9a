#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumetto {

// The program has one option, --db-path. The parser follows the usual conventions: the value may
// follow as the next argument or after "=", and any unambiguous prefix of a long option is accepted.
struct CommandLine {
  enum class Action { Run, ShowHelp, UsageError };
  Action action = Action::Run;
  std::optional<std::string> db_path;  // as given; may be empty
  std::string message;                 // help text, or the usage error (both end with a newline)
  int exit_status = 0;                 // for ShowHelp (0) and UsageError (2)
};

CommandLine parse_command_line(const std::vector<std::string>& args, const std::string& prog = "lumetto");

std::string usage_line(const std::string& prog);

}  // namespace lumetto
