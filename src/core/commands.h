#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// External commands (`open`, `xdg-open`, `osascript`, `defaults`) always run from a program name and a
// list of arguments, never through a shell: a file name or extension is data and can never become part
// of a command line. Tests swap the runner for one that records calls and answers from a script.
namespace lumetto {

struct CommandResult {
  bool started = false;    // false when the program could not be started at all
  bool timed_out = false;  // the time-out passed and the process was killed
  int exit_code = -1;      // meaningful only when started and not timed out
  std::string standard_output;
  std::string standard_error;
  std::string error;  // why it could not be started or finished, for diagnostics

  // Started, finished within its time-out and exited with status 0.
  bool succeeded() const { return started && !timed_out && exit_code == 0; }
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;

  // Runs `program` with `arguments` and waits for it to finish, at most `timeout`; a process still
  // running then is killed. Output is captured as UTF-8 text.
  virtual CommandResult run(const std::string& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout) = 0;

  // Starts `program` with `arguments` and returns at once; false when it could not be started.
  virtual bool start_detached(const std::string& program, const std::vector<std::string>& arguments) = 0;

  // As start_detached, and tells which process was started (`pid` 0 when the runner cannot say): the
  // window manager needs it where the program named starts another that owns the windows.
  virtual bool start_detached_with_pid(const std::string& program, const std::vector<std::string>& arguments,
                                       std::int64_t& pid) {
    pid = 0;
    return start_detached(program, arguments);
  }
};

// The real runner: QProcess with an argument list.
class ProcessCommandRunner final : public CommandRunner {
 public:
  CommandResult run(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds timeout) override;
  bool start_detached(const std::string& program, const std::vector<std::string>& arguments) override;
  bool start_detached_with_pid(const std::string& program, const std::vector<std::string>& arguments,
                               std::int64_t& pid) override;
};

// The runner every caller uses: the real one unless a ScopedCommandRunner is in place.
CommandRunner& command_runner();

// Routes command_runner() to `runner` for the lifetime of this object (tests).
class ScopedCommandRunner {
 public:
  explicit ScopedCommandRunner(CommandRunner& runner);
  ~ScopedCommandRunner();
  ScopedCommandRunner(const ScopedCommandRunner&) = delete;
  ScopedCommandRunner& operator=(const ScopedCommandRunner&) = delete;

 private:
  CommandRunner* previous_;
};

}  // namespace lumetto
