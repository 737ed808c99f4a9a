#include "core/logging.h"

#include <spdlog/details/null_mutex.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace lumetto {
namespace log {
namespace fs = std::filesystem;

namespace {

// %* prints the level the way the log has always spelled it (WARNING, not "warning").
class LevelNameFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const auto name = level_name(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

std::unique_ptr<spdlog::formatter> file_formatter() {
  auto f = std::make_unique<spdlog::pattern_formatter>();
  f->add_flag<LevelNameFlag>('*');
  // local time with milliseconds after a comma, logger name, level, message
  f->set_pattern("%Y-%m-%d %H:%M:%S,%e %n %* %v");
  return f;
}

// Size-rotating file sink naming its copies app.log.1 (newest) .. app.log.N (oldest).
// spdlog's own rotating sink would call them app.1.log, which is not where users look.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  RotatingFileSink(fs::path path, std::size_t max_bytes, int backups)
      : path_(std::move(path)), max_bytes_(max_bytes), backups_(backups) {
    open();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    if (max_bytes_ > 0 && size_ > 0 && size_ + formatted.size() > max_bytes_) rotate();
    out_.write(formatted.data(), static_cast<std::streamsize>(formatted.size()));
    out_.flush();
    size_ += formatted.size();
  }
  void flush_() override { out_.flush(); }

 private:
  void open() {
    out_.open(path_, std::ios::binary | std::ios::app);
    if (!out_) throw std::runtime_error("cannot open log file " + path_.string());
    std::error_code ec;
    const auto existing = fs::file_size(path_, ec);
    size_ = ec ? 0 : static_cast<std::size_t>(existing);
  }

  fs::path numbered(int n) const { return fs::path(path_.string() + "." + std::to_string(n)); }

  void rotate() {
    out_.close();
    std::error_code ec;
    fs::remove(numbered(backups_), ec);
    for (int n = backups_ - 1; n >= 1; --n) {
      if (fs::exists(numbered(n), ec)) fs::rename(numbered(n), numbered(n + 1), ec);
    }
    fs::rename(path_, numbered(1), ec);
    out_.clear();
    open();
  }

  fs::path path_;
  std::size_t max_bytes_;
  int backups_;
  std::ofstream out_;
  std::size_t size_ = 0;
};

struct Registry {
  std::mutex mutex;
  std::vector<spdlog::sink_ptr> sinks;       // the log file, then standard error
  std::vector<spdlog::sink_ptr> file_sinks;  // the log file alone
  std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;

  // A console line is already on standard output; its record goes to the file only, or the terminal
  // would show every such line twice.
  const std::vector<spdlog::sink_ptr>& sinks_for(const std::string& name) const {
    return name == PRINT_LOGGER ? file_sinks : sinks;
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

spdlog::level::level_enum default_level_for(const std::string& name) {
  return name == METRONOME_LOGGER ? spdlog::level::warn : spdlog::level::debug;
}

}  // namespace

std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return "INFO";
    case spdlog::level::warn:
      return "WARNING";
    case spdlog::level::err:
      return "ERROR";
    case spdlog::level::critical:
      return "CRITICAL";
    case spdlog::level::off:
    case spdlog::level::n_levels:
      break;
  }
  return "NOTSET";
}

spdlog::sink_ptr make_rotating_file_sink(const fs::path& file, std::size_t max_bytes, int backups) {
  auto sink = std::make_shared<RotatingFileSink>(file, max_bytes, backups);
  sink->set_formatter(file_formatter());
  sink->set_level(spdlog::level::debug);
  return sink;
}

fs::path setup_logging(const fs::path& log_dir) {
  const fs::path file = fs::absolute(log_dir / "app.log");
  auto file_sink = make_rotating_file_sink(file, LOG_MAX_BYTES, LOG_BACKUP_COUNT);
  auto stderr_sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  stderr_sink->set_pattern("%v");
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sinks = {file_sink, stderr_sink};
    r.file_sinks = {file_sink};
    for (auto& [name, logger] : r.loggers) {
      logger->sinks() = r.sinks_for(name);
      logger->set_level(default_level_for(name));
    }
  }
  root()->info("Logging initialised. Log file: {}", file.string());
  return file;
}

void shutdown_logging() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sinks.clear();
  r.file_sinks.clear();
  for (auto& [name, logger] : r.loggers) logger->sinks().clear();
}

std::shared_ptr<spdlog::logger> get(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(name);
  if (it != r.loggers.end()) return it->second;
  const auto& sinks = r.sinks_for(name);
  auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  logger->set_level(default_level_for(name));
  logger->flush_on(spdlog::level::debug);
  r.loggers.emplace(name, logger);
  return logger;
}

std::shared_ptr<spdlog::logger> root() { return get("root"); }

}  // namespace log

void console_print(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  log::get(log::PRINT_LOGGER)->info("{}", line);
}

}  // namespace lumetto
