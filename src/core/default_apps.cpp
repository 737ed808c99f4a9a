#include "core/default_apps.h"

#include "core/text.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <sstream>
#include <system_error>

#include "core/commands.h"
#include "core/file_kinds.h"
#include "core/logging.h"

// The desktop-entry side of opening on Linux uses Qt's MIME table and search paths; the Windows build of
// this file (cross-compiled with the Qt-free window-management logic) leaves it out.
#ifndef _WIN32
#include "core/default_apps_linux.h"
#endif

#include <cstdlib>

namespace lumetto {

namespace {

using namespace std::chrono_literals;

// `open` and `xdg-open` return as soon as the request is handed over; this only guards against a hang.
constexpr auto OPEN_COMMAND_TIMEOUT = 30s;
// Each Launch Services lookup during the scan is bounded by this.
constexpr auto LOOKUP_TIMEOUT = 2s;
// The install roots are examined down to this many levels below the root.
constexpr int EXE_SEARCH_MAX_DEPTH = 4;

struct PlatformOverride {
  bool active = false;
  Platform platform = HOST_PLATFORM;
  WindowsShell* shell = nullptr;
};
PlatformOverride g_platform_override;

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii_lower(text.substr(text.size() - suffix.size())) == suffix;
}

// Linux has no table: its names would be Windows or macOS names, which nothing there can run. Without
// a choice the desktop's own default opens the file.
const std::map<std::string, std::string>* fallback_table(Platform platform) {
  switch (platform) {
    case Platform::macos:
      return &EXT_TO_APP_FALLBACK;
    case Platform::windows:
      return &EXT_TO_APP_FALLBACK_WINDOWS;
    case Platform::other:
      break;
  }
  return nullptr;
}

std::optional<std::string> fallback_entry(Platform platform, const std::string& extension) {
  const auto* table = fallback_table(platform);
  if (table == nullptr) return std::nullopt;
  const auto found = table->find(extension);
  if (found == table->end()) return std::nullopt;
  return found->second;
}

// %NAME% is replaced by the variable's value; unknown names and a lone % stay as written, which is what
// Windows' own expansion does.
std::string expand_environment(const std::string& text, WindowsShell& shell) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    const auto value = name.empty() ? std::nullopt : shell.environment_variable(name);
    if (value) {
      out += *value;
      pos = close + 1;
    } else {
      // Keep the first % and continue from the second: it may open a variable of its own.
      out.append(text, open, close - open);
      pos = close;
    }
  }
  out.append(text, pos, std::string::npos);
  return out;
}

bool is_existing_file(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(utf8_path(path), ec);
}

// Top-down walk of one install root. Files of a directory are checked before its subdirectories;
// directories EXE_SEARCH_MAX_DEPTH levels down are examined but not descended into.
std::optional<std::string> walk_for_executable(const std::filesystem::path& directory, int depth,
                                               const std::string& wanted_lower, const std::string& as_asked) {
  std::error_code ec;
  std::filesystem::directory_iterator it(directory,
                                         std::filesystem::directory_options::skip_permission_denied, ec);
  if (ec) return std::nullopt;
  std::vector<std::filesystem::path> subdirectories;
  for (const auto& entry : it) {
    std::error_code entry_ec;
    if (entry.is_directory(entry_ec)) {
      // Linked directories are not followed, so a link loop cannot trap the walk.
      if (!entry.is_symlink(entry_ec)) subdirectories.push_back(entry.path());
    } else if (ascii_lower(utf8_text(entry.path().filename())) == wanted_lower) {
      return utf8_text(directory / utf8_path(as_asked));
    }
  }
  if (depth >= EXE_SEARCH_MAX_DEPTH) return std::nullopt;
  std::sort(subdirectories.begin(), subdirectories.end());
  for (const auto& sub : subdirectories) {
    if (auto hit = walk_for_executable(sub, depth + 1, wanted_lower, as_asked)) return hit;
  }
  return std::nullopt;
}

std::optional<std::string> find_executable_by_file_name(const std::string& executable, WindowsShell& shell) {
  if (auto on_path = shell.search_path(executable)) return on_path;
  const std::string wanted = ascii_lower(executable);
  for (const char* variable : {"PROGRAMFILES", "PROGRAMFILES(X86)", "LOCALAPPDATA"}) {
    const auto root = shell.environment_variable(variable);
    if (!root || root->empty()) continue;
    if (auto hit = walk_for_executable(utf8_path(*root), 0, wanted, executable)) return hit;
  }
  return std::nullopt;
}

std::string absolute_path(const std::string& path) {
  const std::filesystem::path native = utf8_path(path);
  if (native.is_absolute()) return utf8_text(native.lexically_normal());
  // A drive-rooted Windows path handled on another host (the tests) is already absolute.
  if (is_absolute_app_path(path)) return path;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(native, ec);
  return ec ? path : utf8_text(absolute.lexically_normal());
}

OpenResult failed(std::string text) { return OpenResult{false, std::move(text)}; }

OpenResult command_outcome(const CommandResult& result, const std::string& fallback_text) {
  if (result.succeeded()) return OpenResult{true, std::nullopt};
  if (!result.error.empty()) {
    log::get(log::DEFAULT_APPS_LOGGER)->warn("opening command failed: {}", result.error);
  }
  std::string text = trimmed(result.standard_error);
  return failed(text.empty() ? fallback_text : text);
}

// `open`, `xdg-open` and the Windows shell read "www.example.com" as a file name relative to the working
// folder; the scheme goes on only here, so the stored address stays as the musician wrote it.
std::string address_for_browser(const std::string& address) {
  return address.starts_with("www.") ? "http://" + address : address;
}

OpenResult open_web_address(Platform platform, const std::string& address) {
  // Whether the browser shows it is not checked.
  switch (platform) {
    case Platform::windows:
      // The shell, too, tries a "www." address as a file in the working folder before anything else.
      if (WindowsShell* shell = current_windows_shell()) {
        std::string ignored;
        std::int64_t no_pid = 0;  // a browser is never ended, so its process is not followed
        shell->shell_open(address_for_browser(address), ignored, no_pid);
      }
      break;
    case Platform::macos:
      command_runner().start_detached("open", {address_for_browser(address)});
      break;
    case Platform::other:
      command_runner().start_detached("xdg-open", {address_for_browser(address)});
      break;
  }
  return OpenResult{true, std::nullopt};
}

#ifndef _WIN32
// Runs a desktop entry's command line without waiting and reports the process started.
bool start_command(const std::vector<std::string>& command, std::int64_t* started_pid) {
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  std::int64_t pid = 0;
  if (!command_runner().start_detached_with_pid(command.front(), arguments, pid)) return false;
  if (started_pid != nullptr) *started_pid = pid;
  return true;
}

// The chosen application's own command line, run directly; without one (or with a name nothing here
// can run) the desktop's default application for the file's type, read from its association files, so
// the process started is known; only when there is none either does `xdg-open` decide.
OpenResult open_on_linux(const std::string& path, const std::optional<std::string>& app_name,
                         std::int64_t* started_pid) {
  if (app_name && !app_name->empty()) {
    if (const auto command = linux_open_command(path, *app_name)) {
      if (start_command(*command, started_pid)) return OpenResult{true, std::nullopt};
      return failed("Failed to open with " + *app_name);
    }
  }
  if (const auto command = linux_default_open_command(path)) {
    if (start_command(*command, started_pid)) return OpenResult{true, std::nullopt};
    log::get(log::DEFAULT_APPS_LOGGER)->warn("the default application {} did not start", command->front());
  }
  const CommandResult result = command_runner().run("xdg-open", {path}, OPEN_COMMAND_TIMEOUT);
  if (!result.started) {
    if (!result.error.empty()) log::get(log::DEFAULT_APPS_LOGGER)->warn("xdg-open: {}", result.error);
    return failed(
        "No application is set to open this kind of file, and xdg-open (xdg-utils) is not "
        "installed to ask the desktop");
  }
  return command_outcome(result, "Failed to open file");
}
#endif

OpenResult open_on_windows(const std::string& path, const std::optional<std::string>& app_name,
                           std::int64_t& started_pid) {
  WindowsShell* shell = current_windows_shell();
  if (shell == nullptr) return failed("Failed to open file");
  std::string error;
  if (app_name && !app_name->empty()) {
    const bool given_as_path = is_absolute_app_path(*app_name);
    const std::optional<std::string> executable =
        given_as_path ? std::optional<std::string>(*app_name) : find_exe_on_windows(*app_name);
    if (executable) {
      bool use_association = false;
      if (!given_as_path) {
        // When the user's choice is the registered handler anyway, the shell's open action keeps the
        // application's own command-line switches.
        const auto registered = get_windows_default_app_for_ext(file_extension(path));
        use_association = registered && ascii_lower(*registered) == ascii_lower(path_file_name(*executable));
      }
      const bool started = use_association ? shell->shell_open(path, error, started_pid)
                                           : shell->start_process(*executable, path, error, started_pid);
      return started ? OpenResult{true, std::nullopt} : failed(error);
    }
  }
  if (!shell->shell_open(path, error, started_pid)) return failed(error);
  return OpenResult{true, std::nullopt};
}

// The lines of `defaults read` output that mention the extension, with the two lines after each, in
// order and each once. The extension's leading dot matches any one character; the rest is literal.
std::vector<std::string> handler_lines_for(const std::string& output, const std::string& extension) {
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::string rest = extension.size() > 1 ? extension.substr(1) : std::string();
  std::vector<bool> keep(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    bool matches = false;
    if (extension.empty()) {
      matches = true;
    } else {
      for (size_t start = 0; start + extension.size() <= line.size(); ++start) {
        if (line.compare(start + 1, rest.size(), rest) == 0) {
          matches = true;
          break;
        }
      }
    }
    if (matches) {
      for (size_t j = i; j < lines.size() && j <= i + 2; ++j) keep[j] = true;
    }
  }
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (keep[i]) kept.push_back(lines[i]);
  }
  return kept;
}

std::string bundle_id_from_handlers(const std::string& output, const std::string& extension) {
  std::string joined;
  for (const std::string& line : handler_lines_for(output, extension)) {
    if (line.find("LSHandlerRoleAll") == std::string::npos) continue;
    std::string field = line;
    const size_t first = line.find('"');
    if (first != std::string::npos) {
      const size_t second = line.find('"', first + 1);
      field = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    if (!joined.empty()) joined += '\n';
    joined += field;
  }
  return trimmed(joined);
}

}  // namespace

const std::map<std::string, std::string> EXT_TO_APP_FALLBACK = {
    {".pdf", "Preview"},
    {".png", "Preview"},
    {".jpg", "Preview"},
    {".jpeg", "Preview"},
    {".gif", "Preview"},
    {".bmp", "Preview"},
    {".tiff", "Preview"},
    {".mp3", "Music"},
    {".m4a", "Music"},
    {".wav", "Music"},
    {".aiff", "Music"},
    {".aif", "Music"},
    {".flac", "Music"},
    {".mp4", "QuickTime Player"},
    {".mov", "QuickTime Player"},
    {".m4v", "QuickTime Player"},
    {".mkv", "VLC"},
    {".avi", "VLC"},
    {".txt", "TextEdit"},
    {".rtf", "TextEdit"},
    {".pages", "Pages"},
    {".numbers", "Numbers"},
    {".key", "Keynote"},
    {".xsc", "Transcribe!"},
    {".xsr", "Transcribe!"},
    {".gp", "Guitar Pro 8"},
    {".gp3", "Guitar Pro 8"},
    {".gp4", "Guitar Pro 8"},
    {".gp5", "Guitar Pro 8"},
    {".gpx", "Guitar Pro 8"},
    {".gp8", "Guitar Pro 8"},
};

const std::map<std::string, std::string> EXT_TO_APP_FALLBACK_WINDOWS = {
    {".pdf", "Acrobat.exe"},   {".png", "mspaint.exe"},    {".jpg", "mspaint.exe"},
    {".jpeg", "mspaint.exe"},  {".gif", "mspaint.exe"},    {".bmp", "mspaint.exe"},
    {".mp3", "vlc.exe"},       {".m4a", "vlc.exe"},        {".wav", "vlc.exe"},
    {".aiff", "vlc.exe"},      {".aif", "vlc.exe"},        {".flac", "vlc.exe"},
    {".mp4", "vlc.exe"},       {".mov", "vlc.exe"},        {".m4v", "vlc.exe"},
    {".mkv", "vlc.exe"},       {".avi", "vlc.exe"},        {".txt", "notepad.exe"},
    {".rtf", "wordpad.exe"},   {".xsc", "Transcribe.exe"}, {".xsr", "Transcribe.exe"},
    {".gp", "GuitarPro.exe"},  {".gp3", "GuitarPro.exe"},  {".gp4", "GuitarPro.exe"},
    {".gp5", "GuitarPro.exe"}, {".gpx", "GuitarPro.exe"},  {".gp8", "GuitarPro.exe"},
};

const std::map<std::string, std::vector<std::string>> DISPLAY_NAME_ALIASES_WINDOWS = {
    {"acrobat reader", {"AcroRd32.exe", "AcroRd64.exe", "Acrobat.exe"}},
    {"adobe acrobat reader", {"AcroRd32.exe", "AcroRd64.exe", "Acrobat.exe"}},
    {"adobe acrobat reader dc", {"AcroRd32.exe", "AcroRd64.exe"}},
    {"adobe acrobat dc", {"Acrobat.exe"}},
    {"adobe acrobat", {"Acrobat.exe", "AcroRd32.exe"}},
    {"acrobat", {"Acrobat.exe", "AcroRd32.exe"}},
    {"vlc", {"vlc.exe"}},
    {"vlc media player", {"vlc.exe"}},
    {"guitar pro", {"GuitarPro.exe"}},
    {"guitar pro 8", {"GuitarPro.exe"}},
    {"transcribe", {"Transcribe.exe"}},
    {"transcribe!", {"Transcribe.exe"}},
    {"windows media player", {"wmplayer.exe"}},
    {"media player", {"wmplayer.exe"}},
    {"notepad++", {"notepad++.exe"}},
    {"notepad plus plus", {"notepad++.exe"}},
};

const std::map<std::string, std::vector<std::string>> EXE_CLOSE_ALIASES_WINDOWS = {
    {"swriter", {"soffice.exe", "soffice.bin"}},  {"scalc", {"soffice.exe", "soffice.bin"}},
    {"simpress", {"soffice.exe", "soffice.bin"}}, {"sdraw", {"soffice.exe", "soffice.bin"}},
    {"sbase", {"soffice.exe", "soffice.bin"}},    {"smath", {"soffice.exe", "soffice.bin"}},
};

std::optional<std::string> get_default_app_for_file(const std::string& file_path,
                                                    const AppMapping* app_mapping,
                                                    const LockedApps* locked_apps) {
  const std::string extension = file_extension(file_path);
  if (locked_apps != nullptr && !locked_apps->empty()) {
    if (const auto locked = locked_apps->find(extension); locked != locked_apps->end()) return locked->second;
  }
  if (app_mapping != nullptr && !app_mapping->empty()) {
    // An extension the scan met without finding an application stays without one.
    if (const auto scanned = app_mapping->find(extension); scanned != app_mapping->end())
      return scanned->second;
  }
  return fallback_entry(current_platform(), extension);
}

std::optional<std::string> get_default_app_for_extension(const std::string& extension) {
  if (current_platform() != Platform::macos) return std::nullopt;
  try {
    const CommandResult handlers = command_runner().run(
        "defaults", {"read", "com.apple.LaunchServices/com.apple.launchservices.secure", "LSHandlers"},
        LOOKUP_TIMEOUT);
    if (handlers.succeeded()) {
      const std::string bundle_id = bundle_id_from_handlers(handlers.standard_output, extension);
      if (!bundle_id.empty()) {
        const std::string script =
            "tell application \"Finder\" to get name of application file id \"" + bundle_id + "\"";
        const CommandResult named = command_runner().run("osascript", {"-e", script}, LOOKUP_TIMEOUT);
        std::string name = trimmed(named.standard_output);
        if (named.succeeded() && !name.empty()) {
          if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
          return name;
        }
      }
    }
  } catch (const std::exception&) {
    // Any lookup failure falls back to the built-in table.
  }
  return fallback_entry(Platform::macos, extension);
}

OpenResult open_in_default_app(const std::string& path, const std::optional<std::string>& app_name,
                               std::int64_t* started_pid) {
  if (started_pid != nullptr) *started_pid = 0;
  const Platform platform = current_platform();
  try {
    if (is_web_address(path)) return open_web_address(platform, path);
    const std::string absolute = absolute_path(path);
    switch (platform) {
      case Platform::macos: {
        if (app_name && !app_name->empty()) {
          const std::string application = app_name->ends_with(".app") ? *app_name : *app_name + ".app";
          return command_outcome(
              command_runner().run("open", {"-a", application, absolute}, OPEN_COMMAND_TIMEOUT),
              "Failed to open with " + *app_name);
        }
        return command_outcome(command_runner().run("open", {absolute}, OPEN_COMMAND_TIMEOUT),
                               "Failed to open file");
      }
      case Platform::windows: {
        std::int64_t pid = 0;
        const OpenResult opened = open_on_windows(absolute, app_name, pid);
        if (opened.ok && started_pid != nullptr) *started_pid = pid;
        return opened;
      }
      case Platform::other:
#ifndef _WIN32
        return open_on_linux(absolute, app_name, started_pid);
#else
        return command_outcome(command_runner().run("xdg-open", {absolute}, OPEN_COMMAND_TIMEOUT),
                               "Failed to open file");
#endif
    }
  } catch (const std::exception& error) {
    return failed(error.what());
  }
  return OpenResult{true, std::nullopt};
}

std::optional<std::string> get_windows_default_app_for_ext(const std::string& extension) {
  if (current_platform() != Platform::windows) return std::nullopt;
  WindowsShell* shell = current_windows_shell();
  if (shell == nullptr) return std::nullopt;
  try {
    auto prog_id = shell->read_registry_string(
        RegistryRoot::current_user,
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + extension + "\\UserChoice",
        "ProgId");
    if (!prog_id || prog_id->empty())
      prog_id = shell->read_registry_string(RegistryRoot::classes_root, extension, "");
    if (!prog_id || prog_id->empty()) return std::nullopt;

    const auto command_value =
        shell->read_registry_string(RegistryRoot::classes_root, *prog_id + "\\shell\\open\\command", "");
    if (!command_value || command_value->empty()) return std::nullopt;
    const std::string command = trimmed(*command_value);

    std::string path;
    if (!command.empty() && command.front() == '"') {
      const size_t closing = command.find('"', 1);
      if (closing == std::string::npos || closing == 1) return std::nullopt;
      path = command.substr(1, closing - 1);
    } else {
      const size_t cut = command.find_first_of(" \t\r\n\f\v%");
      path = command.substr(0, cut);
    }
    path = expand_environment(path, *shell);
    if (path.empty() || !is_existing_file(path)) return std::nullopt;
    return path_file_name(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> find_exe_on_windows(const std::string& name) {
  WindowsShell* shell = current_windows_shell();
  if (shell == nullptr) return std::nullopt;
  try {
    if (!ends_with_ignoring_case(name, ".exe")) {
      // A display name: only the executables the alias table names for it are looked for.
      const auto aliases = DISPLAY_NAME_ALIASES_WINDOWS.find(ascii_lower(trimmed(name)));
      if (aliases == DISPLAY_NAME_ALIASES_WINDOWS.end()) return std::nullopt;
      for (const std::string& executable : aliases->second) {
        if (auto found = find_executable_by_file_name(executable, *shell)) return found;
      }
      return std::nullopt;
    }
    return find_executable_by_file_name(name, *shell);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool is_absolute_app_path(std::string_view name) {
  if (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
      (name[2] == '\\' || name[2] == '/')) {
    return true;
  }
  if (name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/'))
    return true;
  return !name.empty() && name[0] == '/';
}

std::string path_file_name(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  // Backslashes are literal unless they precede a quote; there they and the quote are escaped.
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Before the closing quote every backslash must be doubled so the quote stays a delimiter.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

Platform current_platform() {
  return g_platform_override.active ? g_platform_override.platform : HOST_PLATFORM;
}

WindowsShell* current_windows_shell() {
  if (g_platform_override.active) return g_platform_override.shell;
#ifdef _WIN32
  return &win32_windows_shell();
#else
  return nullptr;
#endif
}

ScopedPlatform::ScopedPlatform(Platform platform, WindowsShell* shell)
    : previous_active_(g_platform_override.active),
      previous_platform_(g_platform_override.platform),
      previous_shell_(g_platform_override.shell) {
  g_platform_override = PlatformOverride{true, platform, shell};
}

ScopedPlatform::~ScopedPlatform() {
  g_platform_override = PlatformOverride{previous_active_, previous_platform_, previous_shell_};
}

}  // namespace lumetto
