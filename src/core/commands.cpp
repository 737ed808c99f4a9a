#include "core/commands.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumetto {

namespace {

CommandRunner* g_override = nullptr;

QStringList to_qt(const std::vector<std::string>& arguments) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(arguments.size()));
  for (const auto& argument : arguments) list.append(QString::fromStdString(argument));
  return list;
}

std::string to_text(const QByteArray& bytes) { return QString::fromUtf8(bytes).toStdString(); }

}  // namespace

CommandResult ProcessCommandRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                        std::chrono::milliseconds timeout) {
  CommandResult result;
  QProcess process;
  process.start(QString::fromStdString(program), to_qt(arguments));
  if (!process.waitForStarted(static_cast<int>(timeout.count()))) {
    result.error = process.errorString().toStdString();
    return result;
  }
  result.started = true;
  if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
    result.timed_out = true;
    result.error = "timed out after " + std::to_string(timeout.count()) + " ms";
    process.kill();
    process.waitForFinished(1000);
  } else if (process.exitStatus() == QProcess::CrashExit) {
    result.error = process.errorString().toStdString();
    result.exit_code = -1;
  } else {
    result.exit_code = process.exitCode();
  }
  result.standard_output = to_text(process.readAllStandardOutput());
  result.standard_error = to_text(process.readAllStandardError());
  return result;
}

bool ProcessCommandRunner::start_detached(const std::string& program,
                                          const std::vector<std::string>& arguments) {
  return QProcess::startDetached(QString::fromStdString(program), to_qt(arguments));
}

bool ProcessCommandRunner::start_detached_with_pid(const std::string& program,
                                                   const std::vector<std::string>& arguments,
                                                   std::int64_t& pid) {
  qint64 started = 0;
  const bool ok = QProcess::startDetached(QString::fromStdString(program), to_qt(arguments), {}, &started);
  pid = ok ? started : 0;
  return ok;
}

CommandRunner& command_runner() {
  static ProcessCommandRunner real;
  return g_override != nullptr ? *g_override : real;
}

ScopedCommandRunner::ScopedCommandRunner(CommandRunner& runner) : previous_(g_override) {
  g_override = &runner;
}

ScopedCommandRunner::~ScopedCommandRunner() { g_override = previous_; }

}  // namespace lumetto
