/*
 * Lets tests script command results and inspect what was requested. Answers are queued before the
 * code under test runs, and calls are read afterwards. Both ways of starting a command append to
 * one list, so their relative order is kept, but only run() consumes answers.
 */
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "core/commands.h"

namespace lumetto::testing {

// Records every command instead of running it and answers from a queue of canned results; once the
// queue is empty every command succeeds with no output.
class FakeCommandRunner final : public CommandRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
    std::chrono::milliseconds timeout{0};
    bool detached = false;
  };

  std::vector<Call> calls;
  std::deque<CommandResult> answers;
  bool detached_starts = true;

  static CommandResult exited(int code, std::string out = {}, std::string err = {}) {
    CommandResult result;
    result.started = true;
    result.exit_code = code;
    result.standard_output = std::move(out);
    result.standard_error = std::move(err);
    return result;
  }
  // Exit code and output keep their CommandResult defaults.
  static CommandResult timed_out() {
    CommandResult result;
    result.started = true;
    result.timed_out = true;
    return result;
  }

  CommandResult run(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) override {
    calls.push_back({program, arguments, timeout, false});
    if (answers.empty()) return exited(0);
    // Copied before the pop, which destroys the front element.
    CommandResult next = answers.front();
    answers.pop_front();
    return next;
  }

  bool start_detached(const std::string& program, const std::vector<std::string>& arguments) override {
    // The zero timeout is a filler, since a detached start takes none.
    calls.push_back({program, arguments, std::chrono::milliseconds(0), true});
    return detached_starts;
  }
};

}  // namespace lumetto::testing
