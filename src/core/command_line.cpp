#include "core/command_line.h"

#include <array>

namespace lumetto {

namespace {

struct LongOption {
  const char* name;
  bool takes_value;
};
constexpr std::array<LongOption, 2> LONG_OPTIONS{{{"--help", false}, {"--db-path", true}}};

constexpr const char* DB_PATH_HELP = "Override database path (default: platform app data directory)";

std::string help_text(const std::string& prog) {
  return usage_line(prog) +
         "\n"
         "Lumetto\n"
         "\n"
         "options:\n"
         "  -h, --help         show this help message and exit\n"
         "  --db-path DB_PATH  " +
         std::string(DB_PATH_HELP) + "\n";
}

CommandLine usage_error(const std::string& prog, const std::string& what) {
  CommandLine result;
  result.action = CommandLine::Action::UsageError;
  result.exit_status = 2;
  result.message = usage_line(prog) + prog + ": error: " + what + "\n";
  return result;
}

}  // namespace

std::string usage_line(const std::string& prog) { return "usage: " + prog + " [-h] [--db-path DB_PATH]\n"; }

CommandLine parse_command_line(const std::vector<std::string>& args, const std::string& prog) {
  CommandLine result;
  std::vector<std::string> unrecognized;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      result.action = CommandLine::Action::ShowHelp;
      result.message = help_text(prog);
      return result;
    }
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      unrecognized.push_back(arg);
      continue;
    }
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    // An exact name wins; otherwise the prefix must pick out exactly one option.
    std::vector<const LongOption*> matches;
    for (const auto& option : LONG_OPTIONS) {
      if (name == option.name) {
        matches = {&option};
        break;
      }
      if (std::string_view(option.name).substr(0, name.size()) == name) matches.push_back(&option);
    }
    if (matches.size() > 1) {
      std::string candidates;
      for (const auto* m : matches) candidates += (candidates.empty() ? "" : ", ") + std::string(m->name);
      return usage_error(prog, "ambiguous option: " + name + " could match " + candidates);
    }
    if (matches.empty()) {
      unrecognized.push_back(arg);
      continue;
    }
    const LongOption& option = *matches.front();
    if (!option.takes_value) {
      if (eq != std::string::npos)
        return usage_error(prog,
                           "argument -h/--help: ignored explicit argument '" + arg.substr(eq + 1) + "'");
      result.action = CommandLine::Action::ShowHelp;
      result.message = help_text(prog);
      return result;
    }
    if (eq != std::string::npos) {
      result.db_path = arg.substr(eq + 1);
    } else if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) {
      result.db_path = args[++i];
    } else {
      return usage_error(prog, "argument --db-path: expected one argument");
    }
  }
  if (!unrecognized.empty()) {
    std::string joined;
    for (const auto& a : unrecognized) joined += (joined.empty() ? "" : " ") + a;
    return usage_error(prog, "unrecognized arguments: " + joined);
  }
  return result;
}

}  // namespace lumetto
