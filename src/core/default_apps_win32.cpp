// The Windows side of opening files: registry reads, the shell's open action and starting a process.
// Compiled only for Windows targets.

#include "core/default_apps.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

namespace lumetto {

namespace {

HKEY root_key(RegistryRoot root) {
  return root == RegistryRoot::classes_root ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

class Win32WindowsShell final : public WindowsShell {
 public:
  std::optional<std::string> read_registry_string(RegistryRoot root, const std::string& key,
                                                  const std::string& value_name) override {
    return win32_read_registry_string(root, key, value_name);
  }

  std::optional<std::string> environment_variable(const std::string& name) override {
    const std::wstring wide_name = win32_wide(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    if (written == 0 || written >= needed) return std::nullopt;
    value.resize(written);
    return win32_utf8(value);
  }

  std::optional<std::string> search_path(const std::string& executable) override {
    const auto path_variable = environment_variable("PATH");
    if (!path_variable) return std::nullopt;
    const std::wstring list = win32_wide(*path_variable);
    const std::wstring name = win32_wide(executable);
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(L';', start);
      if (end == std::wstring::npos) end = list.size();
      std::wstring directory = list.substr(start, end - start);
      if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"') {
        directory = directory.substr(1, directory.size() - 2);
      }
      if (!directory.empty()) {
        std::wstring candidate = directory;
        if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
        candidate += name;
        if (is_file(candidate)) return win32_utf8(candidate);
      }
      start = end + 1;
    }
    return std::nullopt;
  }

  bool shell_open(const std::string& target, std::string& error, std::int64_t& pid) override {
    pid = 0;
    const std::wstring file = win32_wide(target);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The process handle, when the shell started one, tells which program runs for the file.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    // No verb: the file type's default one, as a double click in the file manager uses. Types whose
    // handler registers only "play" or "edit" have no "open" at all.
    info.lpVerb = nullptr;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) {
      if (info.hProcess != nullptr) {
        pid = static_cast<std::int64_t>(GetProcessId(info.hProcess));
        CloseHandle(info.hProcess);
      }
      return true;
    }
    error = win32_error_text(GetLastError());
    return false;
  }

  bool start_process(const std::string& executable, const std::string& argument, std::string& error,
                     std::int64_t& pid) override {
    pid = 0;
    const std::wstring application = win32_wide(executable);
    // The child parses its own command line, so the file goes in quoted by the usual rules.
    std::wstring command_line =
        win32_wide(quote_windows_argument(executable) + " " + quote_windows_argument(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      error = win32_error_text(GetLastError());
      return false;
    }
    pid = static_cast<std::int64_t>(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
};

}  // namespace

WindowsShell& win32_windows_shell() {
  static Win32WindowsShell shell;
  return shell;
}

std::optional<std::string> win32_read_registry_string(RegistryRoot root, const std::string& key,
                                                      const std::string& value_name) {
  const std::wstring wide_key = win32_wide(key);
  const std::wstring wide_value = win32_wide(value_name);
  const wchar_t* value = value_name.empty() ? nullptr : wide_value.c_str();
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD bytes = 0;
  if (RegGetValueW(root_key(root), wide_key.c_str(), value, flags, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  DWORD type = REG_NONE;
  if (RegGetValueW(root_key(root), wide_key.c_str(), value, flags, &type, buffer.data(), &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type != REG_EXPAND_SZ) return win32_utf8(std::wstring_view(buffer.data()));
  // An expandable value means what it says once its variables are put in: Windows registers many of its
  // own programs that way ("%SystemRoot%\system32\NOTEPAD.EXE %1"). Names of no variable, "%1" among
  // them, stay as written.
  const DWORD needed = ExpandEnvironmentStringsW(buffer.data(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> expanded(needed + 1, L'\0');
  if (ExpandEnvironmentStringsW(buffer.data(), expanded.data(), needed + 1) == 0) return std::nullopt;
  return win32_utf8(std::wstring_view(expanded.data()));
}

std::wstring win32_wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string win32_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

std::string win32_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    text = win32_utf8(std::wstring_view(buffer, length));
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
  }
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

}  // namespace lumetto
