#pragma once

// Choosing the application for a file by its extension, and opening files and web addresses in it.
// Qt-free on purpose: the Windows build of the window manager uses these tables and rules too.

#include "core/platform.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumetto {

class Store;

// Extension (lower case, with its dot) to application name; the value is absent where the library scan
// met the extension but found no application for it.
using AppMapping = std::map<std::string, std::optional<std::string>>;
// Extension to the application the user locked in; values are never empty.
using LockedApps = std::map<std::string, std::string>;

struct OpenResult {
  bool ok = false;
  std::optional<std::string> error;  // absent on success
};

// The built-in per-extension choices, used when neither a locked choice nor the scan names one. Linux
// has none: there the desktop's own default opens what nobody chose.
extern const std::map<std::string, std::string> EXT_TO_APP_FALLBACK;          // macOS
extern const std::map<std::string, std::string> EXT_TO_APP_FALLBACK_WINDOWS;  // Windows
// Lower-case display name to the executables that may carry it, in order of preference.
extern const std::map<std::string, std::vector<std::string>> DISPLAY_NAME_ALIASES_WINDOWS;
// Process-name key of a stub launcher to the processes that really own its windows, in order.
extern const std::map<std::string, std::vector<std::string>> EXE_CLOSE_ALIASES_WINDOWS;

std::optional<std::string> get_default_app_for_file(const std::string& file_path,
                                                    const AppMapping* app_mapping,
                                                    const LockedApps* locked_apps);
// macOS only: the system's default application for the extension, else the macOS fallback entry.
std::optional<std::string> get_default_app_for_extension(const std::string& extension);
// Never throws: every failure comes back as {false, text}. `started_pid`, when given, receives the
// process started where one is started directly (Linux: the chosen application, or the desktop's
// default one read from its association files), else 0.
OpenResult open_in_default_app(const std::string& path, const std::optional<std::string>& app_name,
                               std::int64_t* started_pid = nullptr);
AppMapping scan_library_for_apps(Store& store);
std::set<std::string> get_new_extensions(Store& store, const AppMapping& existing);
// Windows only: the executable file name of the extension's registered open command.
std::optional<std::string> get_windows_default_app_for_ext(const std::string& extension);
// Windows only in practice: the full path of an executable file name or a known display name.
std::optional<std::string> find_exe_on_windows(const std::string& name);

// Linux: the executable name of the desktop entry the desktop's association files make the default for
// the extension's MIME type ("vlc" for vlc.desktop), or absent.
std::optional<std::string> get_linux_default_app_for_ext(const std::string& extension);
// The program a desktop entry runs: the first word of its Exec line (after any "env VAR=value"),
// as a file name ("/usr/bin/vlc %U" gives "vlc"); absent without an Exec line.
std::optional<std::string> desktop_entry_executable(const std::string& desktop_entry_text);
// The program of the installed desktop entry with this id ("firefox.desktop"), looked up in the
// desktop's application folders; absent when there is no such entry.
std::optional<std::string> desktop_id_executable(const std::string& desktop_id);

// --- Small rules shared with the window manager -------------------------------------------------------

// An application name given as a full path: a drive-rooted or UNC Windows path, or a POSIX absolute one.
bool is_absolute_app_path(std::string_view name);
// The last component of a path written with either kind of slash.
std::string path_file_name(std::string_view path);
// Quotes one argument so that the Windows command-line parser gives it back unchanged.
std::string quote_windows_argument(std::string_view argument);

std::filesystem::path utf8_path(std::string_view text);
std::string utf8_text(const std::filesystem::path& path);

// --- The platform underneath ------------------------------------------------------------------------------


enum class RegistryRoot { current_user, classes_root };

// What the Windows side of opening files needs from the operating system. Qt-free so the Win32 version
// compiles on its own. Strings are UTF-8.
class WindowsShell {
 public:
  virtual ~WindowsShell() = default;
  // A string value of a registry key; `value_name` "" reads the key's default value. Absent when the key
  // cannot be opened or the value is missing or not a string. An expandable string comes back with its
  // environment variables put in.
  virtual std::optional<std::string> read_registry_string(RegistryRoot root, const std::string& key,
                                                          const std::string& value_name) = 0;
  virtual std::optional<std::string> environment_variable(const std::string& name) = 0;
  // The full path of an executable found on the search path (PATH).
  virtual std::optional<std::string> search_path(const std::string& executable) = 0;
  // The shell's default open action for a file or a web address. False with `error` set on failure.
  // `pid` gets the process the shell started for it, or 0 when it started none it could tell (the
  // request went to a program already running).
  virtual bool shell_open(const std::string& target, std::string& error, std::int64_t& pid) = 0;
  // Starts `executable` with `argument` as its only argument, without waiting; `pid` gets its id.
  virtual bool start_process(const std::string& executable, const std::string& argument,
                             std::string& error, std::int64_t& pid) = 0;
};

// The platform this build runs on, and its Windows shell (null off Windows).
Platform current_platform();
WindowsShell* current_windows_shell();

// Makes this module behave as on `platform`, with `shell` as its Windows side, while it lives (tests).
class ScopedPlatform {
 public:
  ScopedPlatform(Platform platform, WindowsShell* shell);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  bool previous_active_;
  Platform previous_platform_;
  WindowsShell* previous_shell_;
};

#ifdef _WIN32
// The real Windows shell (registry, ShellExecute, CreateProcess), and the Win32 helpers the desktop
// backend of the window manager shares with it.
WindowsShell& win32_windows_shell();
std::optional<std::string> win32_read_registry_string(RegistryRoot root, const std::string& key,
                                                      const std::string& value_name);
std::wstring win32_wide(std::string_view utf8);
std::string win32_utf8(std::wstring_view wide);
// The system's text for an error code (GetLastError), without the trailing line break.
std::string win32_error_text(unsigned long code);
#endif

}  // namespace lumetto
