#pragma once

#include <spdlog/logger.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lumetto {

namespace log {

// Name of the logger that mirrors every console line.
inline constexpr const char* PRINT_LOGGER = "print";
// The metronome engine's logger; held at WARNING so its chatter stays out of the log.
inline constexpr const char* METRONOME_LOGGER = "ui.metronome_engine";
// The named loggers of the practice flow, the timer window and the process-and-window-list manager,
// and the per-module loggers, all in one place so a log reader can grep for them.
inline constexpr const char* PRACTICE_LOGGER = "lmt.practice";
inline constexpr const char* TIMER_LOGGER = "lmt.timer";
inline constexpr const char* WINDOWS_WM_LOGGER = "lmt.windows_wm";
inline constexpr const char* UPDATE_CHECK_LOGGER = "core.update_check";
inline constexpr const char* DEFAULT_APPS_LOGGER = "core.default_apps";
inline constexpr const char* UPDATE_NOTICE_LOGGER = "ui.update_notice";
// Files are rotated when a record would take them past this size.
inline constexpr std::size_t LOG_MAX_BYTES = 2'097'152;
inline constexpr int LOG_BACKUP_COUNT = 3;

// Sets up the application's logging: "app.log" in `log_dir` (rotated into app.log.1..3), every record
// also to standard error as the bare message, the root logger at DEBUG and the metronome logger at
// WARNING. Safe to call again (tests do); loggers handed out earlier are rewired to the new sinks.
// Returns the log file's full path. Throws std::runtime_error when the file cannot be opened.
std::filesystem::path setup_logging(const std::filesystem::path& log_dir);

// Drops every sink (closes the log file). Loggers stay valid and discard records.
void shutdown_logging();

// The named logger ("root" for the root logger), created on first use with the shared sinks.
// Loggers accept records from any thread; each record is written whole.
std::shared_ptr<spdlog::logger> get(const std::string& name);
std::shared_ptr<spdlog::logger> root();

// The size-rotating file sink behind "app.log", exposed so its rotation can be exercised with a
// small limit. Copies are named <file>.1 (newest) to <file>.<backups> (oldest).
spdlog::sink_ptr make_rotating_file_sink(const std::filesystem::path& file, std::size_t max_bytes, int backups);

// Python-style level names: DEBUG, INFO, WARNING, ERROR, CRITICAL.
std::string_view level_name(spdlog::level::level_enum level);

}  // namespace log

// The one console routine: prints the line on standard output, then logs it at INFO under "print".
void console_print(std::string_view line);

}  // namespace lumetto
