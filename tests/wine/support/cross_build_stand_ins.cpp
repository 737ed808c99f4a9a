// The Windows test programs link the Qt-free window-management and default-application logic without
// Qt and without the library database. A few routines that logic calls live in sources that also hold
// Qt or Store code (the path rules beside the MIME lookup, the command runner beside its QProcess
// implementation, the Store-backed entry of the identity search); they are given here in the form the
// Windows test build needs.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "core/default_apps.h"
#include "core/file_kinds.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto {

bool is_web_address(std::string_view path) {
  return path.starts_with("http://") || path.starts_with("https://") || path.starts_with("www.");
}

std::string file_extension(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::wstring extension = win32_wide(name.substr(dot));
  // Lower case by the system's rules, as the Qt build lower-cases by Unicode's.
  CharLowerBuffW(extension.data(), static_cast<DWORD>(extension.size()));
  return win32_utf8(extension);
}

namespace {

// Only the macOS and Linux paths run external commands; on Windows nothing reaches this.
class NoCommands final : public CommandRunner {
 public:
  CommandResult run(const std::string&, const std::vector<std::string>&, std::chrono::milliseconds) override {
    CommandResult result;
    result.error = "external commands are not part of the Windows test build";
    return result;
  }
  bool start_detached(const std::string&, const std::vector<std::string>&) override { return false; }
};

}  // namespace

CommandRunner& command_runner() {
  static NoCommands none;
  return none;
}

// The tests hand the identity search an identity store of their own (resolve_app_identity_with).
std::optional<std::string> WindowsWindowManager::resolve_app_identity(const std::string& configured_app_name,
                                                                      Store* store,
                                                                      const LaunchBaseline& launch_baseline) {
  if (store != nullptr) throw std::logic_error("the Windows test build has no library database");
  return resolve_app_identity_with(configured_app_name, nullptr, launch_baseline);
}

}  // namespace lumetto
