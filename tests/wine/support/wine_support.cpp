/*
 * Starts, watches and ends child programs for the tests, and owns the scratch folder their
 * executables are copied into. Both TargetProcess and run_program launch through start, which
 * hands back a process handle the caller must close. Window look-ups go through eventually,
 * because a new process shows its windows some time after CreateProcessW returns. The scratch
 * folder is made on first use and removed at program exit, so processes running from it must have
 * ended by then. Text is UTF-8 in the interface and converted to UTF-16 at each Win32 call.
 */
#include "support/wine_support.h"

#include <stdexcept>
#include <thread>

#include "core/default_apps.h"

namespace lumetto::wine_test {

namespace {

std::string module_directory() {
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // The returned length leaves out the terminating NUL. On failure it is 0, so no slash is found
  // and the result is an empty string.
  buffer.resize(length);
  const size_t slash = buffer.find_last_of(L"\\/");
  return utf8(slash == std::wstring::npos ? std::wstring() : buffer.substr(0, slash));
}

std::string command_line(const std::string& executable, const std::vector<std::string>& arguments) {
  std::string line = quote_windows_argument(executable);
  // Each argument is quoted on its own, so a title such as "Lead Sheet" reaches the program as one
  // argument.
  for (const auto& argument : arguments) line += " " + quote_windows_argument(argument);
  return line;
}

// `quiet` sends the program's output nowhere, so it does not mix with the test report.
HANDLE start(const std::string& executable, const std::vector<std::string>& arguments, DWORD* pid,
             bool quiet = false) {
  std::wstring line = wide(command_line(executable, arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE nowhere = INVALID_HANDLE_VALUE;
  if (quiet) {
    // Inheritance needs both this TRUE and the TRUE passed to CreateProcessW; with either missing
    // the child could not use the NUL handle.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inheritable, OPEN_EXISTING, 0, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
  }
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  const BOOL started = CreateProcessW(wide(executable).c_str(), line.data(), nullptr, nullptr,
                                      quiet ? TRUE : FALSE, 0, nullptr, nullptr, &startup, &process);
  // Read before CloseHandle, which could overwrite the error of a failed start.
  const DWORD error = GetLastError();
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
  if (!started) throw std::runtime_error("cannot start " + executable + ": " + win32_error_text(error));
  CloseHandle(process.hThread);
  if (pid != nullptr) *pid = process.dwProcessId;
  return process.hProcess;
}

// Removes the scratch folder when the program ends, after the tests have stopped their processes.
struct ScratchFolder {
  std::string path;
  ~ScratchFolder() {
    if (path.empty()) return;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((wide(path) + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") DeleteFileW((wide(path) + L"\\" + name).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    // RemoveDirectoryW only removes an empty folder, so the files go first and the search handle
    // is closed before this.
    RemoveDirectoryW(wide(path).c_str());
  }
};

}  // namespace

std::wstring wide(const std::string& text) { return win32_wide(text); }
std::string utf8(const std::wstring& text) { return win32_utf8(text); }

std::string target_executable() { return module_directory() + "\\lumetto_wine_target.exe"; }

const std::string& scratch_dir() {
  static ScratchFolder folder = [] {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW ends its result with a backslash. The process id keeps concurrent runs apart:
    // process 1234 uses lumetto-wine-1234.
    std::wstring path = std::wstring(temp) + L"lumetto-wine-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
    // The long form, as the process list reports executable paths.
    wchar_t long_path[32768] = {};
    if (GetLongPathNameW(path.c_str(), long_path, 32768) > 0) path = long_path;
    // Built directly in the static variable. A temporary copy would run the destructor and delete
    // the folder at once.
    return ScratchFolder{utf8(path)};
  }();
  return folder.path;
}

std::string target_copy(const std::string& executable_name) {
  const std::string copy = scratch_dir() + "\\" + executable_name;
  if (!CopyFileW(wide(target_executable()).c_str(), wide(copy).c_str(), FALSE)) {
    throw std::runtime_error("cannot copy the target application to " + copy + ": " +
                             win32_error_text(GetLastError()));
  }
  return copy;
}

TargetProcess::TargetProcess(const std::string& executable, const std::vector<TargetWindow>& windows,
                             bool ignore_close) {
  std::vector<std::string> arguments;
  if (ignore_close) arguments.emplace_back("--ignore-close");
  // The target reads six values after --window in exactly this order, and converts the last four
  // back to integers.
  for (const TargetWindow& window : windows) {
    arguments.insert(arguments.end(),
                     {"--window", window.title, window.class_name, std::to_string(window.x),
                      std::to_string(window.y), std::to_string(window.width), std::to_string(window.height)});
  }
  process_ = start(executable, arguments, &pid_);
  try {
    // The constructor returns only once each requested window is visible, so tests can capture or
    // move them straight away.
    for (const TargetWindow& window : windows) this->window(window.title);
  } catch (...) {
    // No destructor runs for a half-made object: stop the process here.
    TerminateProcess(process_, 1);
    CloseHandle(process_);
    throw;
  }
}

TargetProcess::~TargetProcess() {
  if (process_ == nullptr) return;
  if (running()) {
    TerminateProcess(process_, 1);
    // TerminateProcess only requests the end. Waiting lets the executable be released before the
    // scratch folder is deleted.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

// A zero time-out makes this a poll: the handle is signalled once the process has ended.
bool TargetProcess::running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> TargetProcess::wait_for_exit(std::chrono::milliseconds timeout) const {
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

HWND TargetProcess::window(const std::string& title) const {
  struct Search {
    DWORD pid;
    std::wstring title;
    HWND found;
  } search{pid_, wide(title), nullptr};
  // Captures nothing so that it converts to the plain callback EnumWindows takes; the search state
  // travels through LPARAM. TRUE continues the enumeration, FALSE stops it at the first match.
  const auto visit = [](HWND window, LPARAM context) -> BOOL {
    auto* wanted = reinterpret_cast<Search*>(context);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != wanted->pid || !IsWindowVisible(window)) return TRUE;
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    if (wanted->title != text) return TRUE;
    wanted->found = window;
    return FALSE;
  };
  eventually(
      [&] {
        EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      10s);
  if (search.found == nullptr) throw std::runtime_error("the target's window '" + title + "' did not appear");
  return search.found;
}

DWORD run_program(const std::string& executable, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds timeout) {
  HANDLE process = start(executable, arguments, nullptr, /*quiet=*/true);
  const DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(timeout.count()));
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  // A program that overran is stopped and its handle closed before the exception leaves, so
  // neither outlives the call.
  if (waited != WAIT_OBJECT_0) TerminateProcess(process, 1);
  CloseHandle(process);
  if (waited != WAIT_OBJECT_0) throw std::runtime_error(executable + " did not finish in time");
  return code;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Checked before the deadline, so a zero time-out still tests once. With 50 ms the checks fall
    // at about 0, 20, 40 and 60 ms, the last one slightly late.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

WINDOWPLACEMENT placement_of(HWND window) {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement requires the structure size to be set beforehand.
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  return placement;
}

}  // namespace lumetto::wine_test
