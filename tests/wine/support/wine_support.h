#pragma once

// Helpers of the Windows test programs that run under Wine: starting our target application with the
// windows a test wants, waiting for what the desktop does asynchronously, scratch files in the prefix.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetto::wine_test {

using namespace std::chrono_literals;

// One window the target application opens.
struct TargetWindow {
  std::string title;
  std::string class_name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The built target application, next to the running test program (a Windows path).
std::string target_executable();
// A folder of this run in the prefix's temporary folder; removed when the program ends.
const std::string& scratch_dir();
// A copy of the target application under another executable name, in the scratch folder, so a test
// controls the process name the window manager sees ("firefox.exe", "GuitarPro.exe").
std::string target_copy(const std::string& executable_name);

// The target application running with some windows. Terminated, if still running, when dropped.
class TargetProcess {
 public:
  TargetProcess(const std::string& executable, const std::vector<TargetWindow>& windows,
                bool ignore_close = false);
  ~TargetProcess();
  TargetProcess(const TargetProcess&) = delete;
  TargetProcess& operator=(const TargetProcess&) = delete;

  DWORD pid() const { return pid_; }
  bool running() const;
  // The exit code once the process has ended within `timeout`; absent while it runs.
  std::optional<DWORD> wait_for_exit(std::chrono::milliseconds timeout) const;
  // The visible top-level window of this process with this title, waiting for it to appear.
  HWND window(const std::string& title) const;

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// Runs a program with arguments (no shell) and returns its exit code; throws when it cannot start.
DWORD run_program(const std::string& executable, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds timeout = 30s);

// Polls `condition` every 20 ms until it holds or `timeout` passes; the desktop and the window manager
// under Wine apply moves and state changes a little after the calls return.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

// The window's showCmd and normal-position rectangle straight from Win32, for checking the results.
WINDOWPLACEMENT placement_of(HWND window);

}  // namespace lumetto::wine_test
