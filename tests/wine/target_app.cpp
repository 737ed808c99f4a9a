// A small Windows application for the window-manager tests to act on: it opens top-level windows with
// the titles, classes and rectangles it is given and quits when the last one is closed.
//
//   lumetto_wine_target.exe [--ignore-close] [--window <title> <class> <x> <y> <width> <height>]...
//
// --ignore-close makes every window ignore WM_CLOSE, like an application that asks "save changes?" and
// gets no answer, so only termination ends it. When the environment variable LUMETTO_TARGET_RECORD names
// a file, the program first writes its command-line arguments there (UTF-8, each followed by a NUL),
// which is how a test sees exactly what a launcher handed over; without --window it then exits.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <set>
#include <string>
#include <vector>

namespace {

bool g_ignore_close = false;
int g_open_windows = 0;

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                      nullptr);
  return text;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      if (g_ignore_close) return 0;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (--g_open_windows == 0) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

bool record_arguments(const std::vector<std::wstring>& arguments) {
  wchar_t target[MAX_PATH * 4] = {};
  const DWORD length = GetEnvironmentVariableW(L"LUMETTO_TARGET_RECORD", target, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return false;
  std::string text;
  for (const auto& argument : arguments) {
    text += utf8(argument);
    text += '\0';
  }
  // Written under another name and then renamed, so a test polling for the file never reads half of it.
  const std::wstring partial = std::wstring(target) + L".partial";
  HANDLE file =
      CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING);
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
  LocalFree(argv);

  const bool recorded = record_arguments(arguments);

  std::set<std::wstring> registered;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == L"--ignore-close") {
      g_ignore_close = true;
    } else if (arguments[i] == L"--window" && i + 6 < arguments.size()) {
      const std::wstring& title = arguments[i + 1];
      const std::wstring& class_name = arguments[i + 2];
      const int x = _wtoi(arguments[i + 3].c_str());
      const int y = _wtoi(arguments[i + 4].c_str());
      const int width = _wtoi(arguments[i + 5].c_str());
      const int height = _wtoi(arguments[i + 6].c_str());
      i += 6;
      if (registered.insert(class_name).second) {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = window_proc;
        window_class.hInstance = instance;
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = class_name.c_str();
        if (RegisterClassExW(&window_class) == 0) return 3;
      }
      HWND window = CreateWindowExW(0, class_name.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width,
                                    height, nullptr, nullptr, instance, nullptr);
      if (window == nullptr) return 4;
      ++g_open_windows;
      ShowWindow(window, SW_SHOWNORMAL);
      UpdateWindow(window);
    }
  }
  if (g_open_windows == 0) return recorded ? 0 : 2;

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
