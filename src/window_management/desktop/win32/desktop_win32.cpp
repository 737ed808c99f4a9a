// Win32 implementation of the desktop seam. Compiled only for Windows targets.

#include "window_management/desktop/win32/desktop_win32.h"

#include "window_management/desktop/win32/win32_placement.h"

#include "core/default_apps.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <iterator>
#include <thread>

namespace lumetto::desktop {

namespace {

// Handles cross the seam as integers, so both directions go through uintptr_t, the integer type
// that can hold a pointer.
HWND to_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }
WindowHandle from_hwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(window)); }

Rect to_rect(const RECT& rect) { return Rect{rect.left, rect.top, rect.right, rect.bottom}; }

// EnumWindows callback. `context` carries the address of the vector in top_level_windows, and
// returning TRUE keeps the enumeration going.
BOOL CALLBACK collect_window(HWND window, LPARAM context) {
  reinterpret_cast<std::vector<WindowHandle>*>(context)->push_back(from_hwnd(window));
  return TRUE;
}

// Full executable path of a process, absent when it cannot be read. Most paths fit the buffer on the
// stack; only a longer one (up to the system's 32767 characters) takes a second, larger try.
// `started`, when given, receives the process's creation time (0 when it cannot be read).
std::optional<std::string> image_path(DWORD pid, std::uint64_t* started = nullptr) {
  // The limited right is enough for both queries below and is granted for more processes than the
  // full one. When opening fails, `started` is left untouched.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::nullopt;
  if (started != nullptr) {
    // GetProcessTimes wants all four pointers, though only the creation time is used. Its two
    // 32-bit halves are joined: high 1 and low 5 give 4294967301.
    FILETIME created{}, exited{}, kernel{}, user{};
    *started = GetProcessTimes(process, &created, &exited, &kernel, &user)
                   ? (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime
                   : 0;
  }
  std::optional<std::string> path;
  wchar_t buffer[1024];
  // In and out: the capacity in characters goes in, the length without the terminating null comes
  // back.
  DWORD size = static_cast<DWORD>(std::size(buffer));
  if (QueryFullProcessImageNameW(process, 0, buffer, &size)) {
    path = win32_utf8(std::wstring_view(buffer, size));
  } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // 32767 characters plus the terminating null. If this try fails too, `path` stays absent but
    // the handle is still closed below.
    std::wstring long_buffer(32768, L'\0');
    size = static_cast<DWORD>(long_buffer.size());
    if (QueryFullProcessImageNameW(process, 0, long_buffer.data(), &size)) {
      path = win32_utf8(std::wstring_view(long_buffer.data(), size));
    }
  }
  CloseHandle(process);
  return path;
}

// Every process's name as the process list spells it, from one snapshot.
std::unordered_map<ProcessId, std::string> listed_names() {
  std::unordered_map<ProcessId, std::string> names;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in first.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    names.emplace(entry.th32ProcessID, win32_utf8(entry.szExeFile));
  }
  CloseHandle(snapshot);
  return names;
}

int show_command(ShowCommand command) {
  switch (command) {
    case ShowCommand::restore:
      return SW_RESTORE;
    case ShowCommand::maximize:
      return SW_MAXIMIZE;
    case ShowCommand::minimize:
      return SW_MINIMIZE;
    case ShowCommand::show_normal:
      return SW_SHOWNORMAL;
  }
  // Reached only by a value outside the enumerators above.
  return SW_SHOWNORMAL;
}

}  // namespace

std::vector<WindowHandle> Win32Desktop::top_level_windows() {
  std::vector<WindowHandle> windows;
  // EnumWindows returns only after the last callback, so passing the address of a local is sound.
  EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Tests the visible style, not what can be seen: a minimised or fully covered window still counts
// as visible.
bool Win32Desktop::is_visible(WindowHandle window) { return IsWindowVisible(to_hwnd(window)) != FALSE; }

bool Win32Desktop::has_owner(WindowHandle window) { return GetWindow(to_hwnd(window), GW_OWNER) != nullptr; }

// GetWindow gives null both for a window without an owner and for a failed call, so a vanished
// window reads as having none.
std::optional<WindowHandle> Win32Desktop::owner(WindowHandle window) {
  HWND owner = GetWindow(to_hwnd(window), GW_OWNER);
  if (owner == nullptr) return std::nullopt;
  return from_hwnd(owner);
}

// IsWindowEnabled also answers FALSE for a dead handle; without the IsWindow test a vanished
// window would be reported as disabled.
bool Win32Desktop::is_disabled(WindowHandle window) {
  return IsWindow(to_hwnd(window)) && !IsWindowEnabled(to_hwnd(window));
}

std::string Win32Desktop::window_text(WindowHandle window) {
  const int length = GetWindowTextLengthW(to_hwnd(window));
  if (length <= 0) return {};
  // One more for the terminating null: a title of 5 characters gets a buffer of 6. The title may
  // change between the two calls, so the text is then cut to what was really copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(to_hwnd(window), text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return win32_utf8(text);
}

std::optional<std::string> Win32Desktop::class_name(WindowHandle window) {
  wchar_t buffer[256] = {};
  const int length = GetClassNameW(to_hwnd(window), buffer, 256);
  // A class name is not empty, so zero means the call failed; window_text, by contrast, answers
  // with an empty string.
  if (length <= 0) return std::nullopt;
  return win32_utf8(std::wstring_view(buffer, static_cast<size_t>(length)));
}

std::optional<ProcessId> Win32Desktop::window_process(WindowHandle window) {
  DWORD pid = 0;
  // The returned thread id is the success signal; zero means the handle was not valid.
  if (GetWindowThreadProcessId(to_hwnd(window), &pid) == 0) return std::nullopt;
  return static_cast<ProcessId>(pid);
}

std::optional<Placement> Win32Desktop::placement(WindowHandle window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(to_hwnd(window), &placement)) return std::nullopt;
  Rect normal = to_rect(placement.rcNormalPosition);
  // Only windows without the tool style are shifted. With a 40-pixel taskbar at the top of the
  // monitor, a stored top of 100 becomes 140. If the monitor cannot be read, the rectangle stays
  // as Windows gave it.
  const LONG_PTR ex_style = GetWindowLongPtrW(to_hwnd(window), GWL_EXSTYLE);
  if ((ex_style & WS_EX_TOOLWINDOW) == 0) {
    if (const auto where = monitor(window)) normal = workspace_to_screen(normal, *where);
  }
  return Placement{window_state_from_show_cmd(static_cast<int>(placement.showCmd)), normal};
}

// The frame as it is now. For a maximised window that is the maximised frame, while placement()
// gives the rectangle it would be restored to.
std::optional<Rect> Win32Desktop::window_rect(WindowHandle window) {
  RECT rect{};
  if (!GetWindowRect(to_hwnd(window), &rect)) return std::nullopt;
  return to_rect(rect);
}

std::optional<MonitorInfo> Win32Desktop::monitor(WindowHandle window) {
  // Nearest, so a window lying outside every screen still gets a monitor.
  HMONITOR monitor = MonitorFromWindow(to_hwnd(window), MONITOR_DEFAULTTONEAREST);
  if (monitor == nullptr) return std::nullopt;
  MONITORINFOEXW info{};
  // The size of the extended structure tells GetMonitorInfoW to fill in szDevice as well.
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return MonitorInfo{win32_utf8(info.szDevice), to_rect(info.rcMonitor), to_rect(info.rcWork)};
}

std::vector<MonitorInfo> Win32Desktop::monitors() {
  std::vector<MonitorInfo> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM context) -> BOOL {
        MONITORINFOEXW info{};
        info.cbSize = sizeof(info);
        // A monitor that cannot be read is skipped, and TRUE below lets the enumeration go on to
        // the next.
        if (GetMonitorInfoW(monitor, &info)) {
          reinterpret_cast<std::vector<MonitorInfo>*>(context)->push_back(
              MonitorInfo{win32_utf8(info.szDevice), to_rect(info.rcMonitor), to_rect(info.rcWork)});
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

std::optional<int> Win32Desktop::dpi(WindowHandle window) {
  // GetDpiForWindow exists from Windows 10 1607 on; older systems report none.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up by name once and kept for later calls. Linking to it directly would stop the program
  // from loading on systems that lack it.
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi == nullptr) return std::nullopt;
  return static_cast<int>(get_dpi(to_hwnd(window)));
}

void Win32Desktop::show_window(WindowHandle window, ShowCommand command) {
  // ShowWindow cannot report a bad handle, so it is tested beforehand.
  if (!IsWindow(to_hwnd(window))) throw DesktopError("invalid window handle");
  // ShowWindow's result is the previous visibility, not success.
  ShowWindow(to_hwnd(window), show_command(command));
}

void Win32Desktop::set_window_pos(WindowHandle window, int x, int y, int width, int height) {
  // SWP_NOZORDER makes the system ignore HWND_TOP, so the window keeps its place in the stacking
  // order; SWP_SHOWWINDOW makes a hidden window appear.
  if (!SetWindowPos(to_hwnd(window), HWND_TOP, x, y, width, height, SWP_SHOWWINDOW | SWP_NOZORDER)) {
    throw DesktopError(win32_error_text(GetLastError()));
  }
}

bool Win32Desktop::request_close(WindowHandle window) {
  // Posted, not sent: the call does not wait for the window. True means the message was queued,
  // and the program may still ask the user or stay open.
  return PostMessageW(to_hwnd(window), WM_CLOSE, 0, 0) != FALSE;
}

void Win32Desktop::bring_to_front(WindowHandle window) {
  HWND hwnd = to_hwnd(window);
  if (!IsWindow(hwnd)) throw DesktopError("invalid window handle");
  // Only when minimised, because SW_RESTORE would also take a maximised window back to its normal
  // size.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  // Raised even where the system keeps the keyboard from being handed over (the foreground lock).
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  // The result is not looked at, so a refused focus change is no error for the caller.
  SetForegroundWindow(hwnd);
}

std::vector<ProcessInfo> Win32Desktop::processes() {
  std::vector<ProcessInfo> list;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return list;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    ProcessInfo info;
    info.pid = entry.th32ProcessID;
    info.name = win32_utf8(entry.szExeFile);
    // A process that cannot be opened stays in the list with an empty path, whereas process_info()
    // returns nothing for it.
    info.path = image_path(entry.th32ProcessID, &info.started).value_or("");
    info.parent = entry.th32ParentProcessID;
    list.push_back(std::move(info));
  }
  CloseHandle(snapshot);
  return list;
}

std::optional<ProcessInfo> Win32Desktop::process_info(ProcessId pid) {
  // A process that cannot be opened (gone, or no access) cannot be queried.
  std::uint64_t started = 0;
  const auto path = image_path(pid, &started);
  if (!path) return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  info.started = started;
  info.path = *path;
  // The list spells the name as the system does; one snapshot serves a whole survey. Outside a survey
  // the image's file name is the same name without a snapshot of every process for one window.
  if (survey_depth_ > 0) {
    // Taken at the first question and kept until the outermost survey ends. A process started
    // after that is not in it and gets its name from the path below.
    if (!surveyed_names_) surveyed_names_ = listed_names();
    if (const auto listed = surveyed_names_->find(pid); listed != surveyed_names_->end()) {
      info.name = listed->second;
    }
  }
  if (info.name.empty()) info.name = path_file_name(*path);
  return info;
}

bool Win32Desktop::process_exists(ProcessId pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // Being refused access proves that the process is there; other errors count as gone.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process handle becomes signalled when the process ends, so a wait of zero that times out
  // means it is still running. Opening alone proves nothing, since an ended process can be opened
  // while others hold handles to it.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// The kind of termination makes no difference here: the process is ended with exit code 1 and gets
// no chance to clean up. True means the end was started, not that it is complete.
bool Win32Desktop::terminate_process(ProcessId pid, Termination) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (process == nullptr) return false;
  const bool terminated = TerminateProcess(process, 1) != FALSE;
  CloseHandle(process);
  return terminated;
}

ProcessId Win32Desktop::own_process_id() { return GetCurrentProcessId(); }

std::optional<std::string> read_default_browser_prog_id() {
  return win32_read_registry_string(
      RegistryRoot::current_user,
      "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice", "ProgId");
}

std::chrono::steady_clock::time_point Win32Desktop::now() { return std::chrono::steady_clock::now(); }

void Win32Desktop::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// Surveys may nest: begin, begin, end, end takes the depth through 1, 2, 1, 0, and the names are
// dropped only at the last step.
void Win32Desktop::begin_window_survey() { ++survey_depth_; }

void Win32Desktop::end_window_survey() {
  // The first test keeps an unmatched end from taking the depth below zero.
  if (survey_depth_ > 0 && --survey_depth_ == 0) surveyed_names_.reset();
}

}  // namespace lumetto::desktop
