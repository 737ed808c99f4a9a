// The Windows window manager over the real Win32 desktop: real windows of our target application,
// the real process list, WM_CLOSE and termination, under Wine with a window manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/default_apps.h"
#include "core/text.h"
#include "support/wine_support.h"
#include "window_management/desktop/win32/desktop_win32.h"
#include "window_management/desktop/win32/win32_placement.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto {
namespace {

using namespace std::chrono_literals;
using wine_test::eventually;
using wine_test::placement_of;
using wine_test::TargetProcess;
using wine_test::TargetWindow;

using Rect4 = std::array<int, 4>;

class MemoryIdentities final : public IdentityStore {
 public:
  std::optional<nlohmann::ordered_json> get_app_identity(const std::string& key) override {
    const auto found = saved.find(key);
    if (found == saved.end()) return std::nullopt;
    return found->second;
  }
  void save_app_identity(const std::string& key, const nlohmann::ordered_json& identity) override {
    saved[key] = identity;
  }
  std::map<std::string, nlohmann::ordered_json> saved;
};

Rect4 rect_of(const TargetWindow& window) {
  return {window.x, window.y, window.x + window.width, window.y + window.height};
}

Rect4 rect4_of(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
          static_cast<int>(r.bottom)};
}

RECT window_rect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

Rect4 normal_rect_of(HWND window) { return rect4_of(placement_of(window).rcNormalPosition); }

std::string show_word(HWND window) {
  return WindowsWindowManager::show_cmd_name(
      desktop::window_state_from_show_cmd(static_cast<int>(placement_of(window).showCmd)));
}

const WindowEntry* entry_titled(const WindowLayout& layout, const std::string& title) {
  for (const auto& entry : layout) {
    if (entry.value("title", "") == title) return &entry;
  }
  return nullptr;
}

Rect4 entry_rect4(const WindowEntry& entry, const char* key) { return entry.at(key).get<Rect4>(); }

void move_window(HWND window, int x, int y, int width, int height) {
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Titles of the process's visible top-level windows, in EnumWindows order.
std::vector<std::string> enumerated_titles(DWORD pid) {
  struct Walk {
    DWORD pid;
    std::vector<std::string> titles;
  } walk{pid, {}};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* walk = reinterpret_cast<Walk*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != walk->pid || !IsWindowVisible(window)) return TRUE;
        wchar_t text[512] = {};
        GetWindowTextW(window, text, 512);
        walk->titles.push_back(wine_test::utf8(text));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.titles;
}

std::vector<std::string> titles_of(const WindowLayout& layout) {
  std::vector<std::string> titles;
  for (const auto& entry : layout) titles.push_back(entry.value("title", ""));
  return titles;
}

// Wine's own notepad with a file of ours open: a real program, with unsaved work when a test types some.
class Notepad {
 public:
  explicit Notepad(const std::string& file_name) {
    file_ = wine_test::scratch_dir() + "\\" + file_name;
    std::ofstream(utf8_path(file_)) << "Scales in C\r\n";
    wchar_t directory[MAX_PATH] = {};
    GetSystemDirectoryW(directory, MAX_PATH);
    const std::wstring program = std::wstring(directory) + L"\\notepad.exe";
    std::wstring command_line = L"notepad.exe \"" + wine_test::wide(file_) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
      throw std::runtime_error("notepad.exe would not start");
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    pid_ = started.dwProcessId;
    if (!eventually([&] { return (window_ = main_window()) != nullptr; }, 15s)) {
      TerminateProcess(process_, 1);
      CloseHandle(process_);
      throw std::runtime_error("notepad.exe showed no window");
    }
  }
  ~Notepad() {
    if (running()) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }
  Notepad(const Notepad&) = delete;
  Notepad& operator=(const Notepad&) = delete;

  HWND window() const { return window_; }
  DWORD pid() const { return pid_; }
  bool running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  std::string title() const {
    wchar_t text[512] = {};
    GetWindowTextW(window_, text, 512);
    return wine_test::utf8(text);
  }
  HWND edit() const { return FindWindowExW(window_, nullptr, L"Edit", nullptr); }
  // Types text the way a user's typing leaves it: in the editor, marked as not yet saved.
  void type(const std::string& text) const {
    SendMessageW(edit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wine_test::wide(text).c_str()));
    SendMessageW(edit(), EM_SETMODIFY, TRUE, 0);
  }
  std::string text() const {
    wchar_t buffer[4096] = {};
    SendMessageW(edit(), WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
    return wine_test::utf8(buffer);
  }
  // A visible window the main window owns (its message boxes), or null.
  HWND owned_window() const {
    struct Walk {
      HWND owner;
      HWND found;
    } walk{window_, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
          auto* w = reinterpret_cast<Walk*>(context);
          if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == w->owner) {
            w->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.found;
  }

 private:
  HWND main_window() const {
    struct Walk {
      DWORD pid;
      HWND found;
    } walk{pid_, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
          auto* w = reinterpret_cast<Walk*>(context);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == w->pid && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr &&
              GetWindowTextLengthW(window) > 0) {
            w->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.found;
  }

  std::string file_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  HWND window_ = nullptr;
};

class WineWindowManager : public ::testing::Test {
 protected:
  desktop::Win32Desktop desktop;
  WindowsWindowManager manager{desktop};
};

TEST_F(WineWindowManager, CaptureGivesWindowsEntriesWithRealProcessDataAndPlacement) {
  const std::string executable = wine_test::target_copy("capture_target.exe");
  const TargetWindow score{"Étude No. 1 — Score", "LumettoScore", 100, 120, 640, 480};
  const TargetWindow player{"Backing Track", "LumettoPlayer", 820, 160, 500, 360};
  TargetProcess target(executable, {score, player});

  const WindowLayout layout = manager.capture_snapshot({"capture_target.exe"});
  ASSERT_EQ(layout.size(), 2u) << layout.dump();
  EXPECT_EQ(titles_of(layout), enumerated_titles(target.pid())) << "capture keeps the enumeration order";

  const std::vector<std::string> key_order = {"app",          "title",      "x",        "y",
                                              "width",        "height",     "index",    "process_name",
                                              "process_path", "class_name", "show_cmd", "normal_rect",
                                              "current_rect", "monitor",    "dpi"};
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  for (const TargetWindow& window : {score, player}) {
    SCOPED_TRACE(window.title);
    const WindowEntry* entry = entry_titled(layout, window.title);
    ASSERT_NE(entry, nullptr) << layout.dump();
    std::vector<std::string> keys;
    for (const auto& item : entry->items()) keys.push_back(item.key());
    EXPECT_EQ(keys, key_order);
    EXPECT_EQ(entry->at("app"), "capture_target.exe");
    EXPECT_EQ(entry->at("process_name"), "capture_target.exe");
    EXPECT_EQ(ascii_lower(entry->at("process_path").get<std::string>()), ascii_lower(executable));
    EXPECT_EQ(entry->at("class_name"), window.class_name);
    EXPECT_EQ(entry->at("show_cmd"), "normal");
    EXPECT_EQ(entry_rect4(*entry, "normal_rect"), rect_of(window));
    EXPECT_EQ(entry_rect4(*entry, "current_rect"), rect_of(window));
    EXPECT_EQ(entry->at("x"), window.x);
    EXPECT_EQ(entry->at("y"), window.y);
    EXPECT_EQ(entry->at("width"), window.width);
    EXPECT_EQ(entry->at("height"), window.height);
    EXPECT_EQ(entry->at("index"), 0);
    EXPECT_EQ(entry->at("dpi"), 96);
    const auto& monitor = entry->at("monitor");
    EXPECT_FALSE(monitor.value("device_name", "").empty()) << monitor.dump();
    EXPECT_EQ(entry_rect4(monitor, "monitor_rect"), (Rect4{0, 0, screen_width, screen_height}));
  }

  // The state is in show_cmd. (Wine answers GetWindowPlacement for another process's window with its
  // current rectangle, so the normal-position rectangle of a minimised or maximised window cannot be
  // checked here; the restore test covers it from the other side.)
  ShowWindow(target.window(score.title), SW_MINIMIZE);
  ShowWindow(target.window(player.title), SW_MAXIMIZE);
  ASSERT_TRUE(eventually([&] {
    return show_word(target.window(score.title)) == "minimized" &&
           show_word(target.window(player.title)) == "maximized";
  }));
  const WindowLayout changed = manager.capture_snapshot({"Capture_Target.EXE"});
  ASSERT_EQ(changed.size(), 2u) << changed.dump();
  const WindowEntry* minimized = entry_titled(changed, score.title);
  const WindowEntry* maximized = entry_titled(changed, player.title);
  ASSERT_TRUE(minimized && maximized) << changed.dump();
  EXPECT_EQ(minimized->at("show_cmd"), "minimized");
  EXPECT_EQ(maximized->at("show_cmd"), "maximized");
  EXPECT_EQ(entry_rect4(*maximized, "current_rect"), rect4_of(window_rect(target.window(player.title))));

  // An empty list captures every qualifying window on screen; another application's name none of these.
  const WindowLayout everything = manager.capture_snapshot({});
  EXPECT_NE(entry_titled(everything, score.title), nullptr);
  EXPECT_NE(entry_titled(everything, player.title), nullptr);
  EXPECT_TRUE(manager.capture_snapshot({"someone_else.exe"}).empty());
}

// Inside a survey process names come from one process-list snapshot, outside from the image path:
// both name every listed window's process alike, and as the process list does.
TEST_F(WineWindowManager, ASurveyNamesProcessesAsSingleQuestionsDo) {
  const std::string executable = wine_test::target_copy("Survey_Target.exe");
  TargetProcess target(executable, {TargetWindow{"Survey window", "LumettoSurvey", 200, 200, 400, 300}});
  std::vector<std::pair<desktop::ProcessId, std::string>> single;
  for (const auto window : desktop.top_level_windows()) {
    if (const auto pid = desktop.window_process(window)) {
      if (const auto info = desktop.process_info(*pid)) single.emplace_back(*pid, info->name);
    }
  }
  bool target_seen = false;
  {
    const desktop::WindowSurvey survey(desktop);
    desktop.top_level_windows();
    for (const auto& [pid, name] : single) {
      const auto info = desktop.process_info(pid);
      if (!info) continue;  // ended meanwhile
      EXPECT_EQ(info->name, name) << pid;
      target_seen |= pid == target.pid();
    }
  }
  EXPECT_TRUE(target_seen);
  std::string listed;
  for (const auto& process : desktop.processes()) {
    if (process.pid == target.pid()) listed = process.name;
  }
  EXPECT_EQ(listed, "Survey_Target.exe");

  // The list says who started the target (this program) and when, as a single question does: a pid
  // handed out again is told apart by that time.
  std::optional<desktop::ProcessInfo> from_list;
  for (const auto& process : desktop.processes()) {
    if (process.pid == target.pid()) from_list = process;
  }
  ASSERT_TRUE(from_list);
  EXPECT_EQ(from_list->parent, std::optional<desktop::ProcessId>(GetCurrentProcessId()));
  EXPECT_NE(from_list->started, 0u);
  EXPECT_EQ(desktop.process_info(target.pid())->started, from_list->started);
}

TEST_F(WineWindowManager, RestoreSnapshotPutsEveryWindowBackWithItsState) {
  const std::string executable = wine_test::target_copy("restore_target.exe");
  const TargetWindow sheet{"Lead Sheet", "LumettoSheet", 60, 80, 500, 400};
  const TargetWindow notes{"Practice Notes", "LumettoNotes", 620, 80, 420, 300};
  const TargetWindow tuner{"Tuner", "LumettoTuner", 1100, 120, 400, 300};
  const TargetWindow recorder{"Recorder", "LumettoRecorder", 200, 560, 480, 320};
  TargetProcess target(executable, {sheet, notes, tuner, recorder});
  WindowLayout saved = manager.capture_snapshot({"restore_target.exe"});
  ASSERT_EQ(saved.size(), 4u) << saved.dump();
  // Saved maximised and minimised. Written into the capture, because Wine cannot report the
  // normal-position rectangle of another process's maximised window (see the capture test).
  for (auto& entry : saved) {
    if (entry.at("title") == tuner.title) entry["show_cmd"] = "maximized";
    if (entry.at("title") == recorder.title) entry["show_cmd"] = "minimized";
  }

  // Everything somewhere else, in another state.
  move_window(target.window(sheet.title), 300, 300, 700, 500);
  move_window(target.window(tuner.title), 10, 10, 300, 200);
  ShowWindow(target.window(notes.title), SW_MINIMIZE);
  ShowWindow(target.window(recorder.title), SW_MAXIMIZE);
  ASSERT_TRUE(eventually([&] {
    return show_word(target.window(notes.title)) == "minimized" &&
           show_word(target.window(recorder.title)) == "maximized" &&
           normal_rect_of(target.window(sheet.title)) == Rect4{300, 300, 1000, 800} &&
           normal_rect_of(target.window(tuner.title)) == Rect4{10, 10, 310, 210};
  }));

  int placed = 0;
  const RestoreResult result = manager.restore_snapshot(saved, true, [&] { ++placed; });
  EXPECT_EQ(result.restored, 4);
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(result.missing_apps.empty());
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(placed, 4);

  for (const TargetWindow& window : {sheet, notes}) {
    SCOPED_TRACE(window.title);
    const HWND live = target.window(window.title);
    EXPECT_TRUE(eventually([&] {
      return show_word(live) == "normal" && normal_rect_of(live) == rect_of(window);
    })) << show_word(live)
        << " " << ::testing::PrintToString(normal_rect_of(live));
  }
  const HWND maximized = target.window(tuner.title);
  EXPECT_TRUE(eventually([&] { return show_word(maximized) == "maximized"; })) << show_word(maximized);
  const HWND minimized = target.window(recorder.title);
  EXPECT_TRUE(eventually([&] { return show_word(minimized) == "minimized"; })) << show_word(minimized);
  // The maximised window's normal position is the saved one: un-maximised, that is where it goes.
  ShowWindow(maximized, SW_RESTORE);
  EXPECT_TRUE(eventually([&] {
    return show_word(maximized) == "normal" && normal_rect_of(maximized) == rect_of(tuner);
  })) << ::testing::PrintToString(normal_rect_of(maximized));
}

TEST_F(WineWindowManager, RestoreMovedWindowsLeavesWindowsWithinToleranceAlone) {
  const std::string executable = wine_test::target_copy("moved_target.exe");
  const TargetWindow nudged{"Chord Chart", "LumettoChart", 100, 100, 500, 400};
  const TargetWindow dragged{"Drum Loop", "LumettoLoop", 700, 100, 500, 400};
  TargetProcess target(executable, {nudged, dragged});
  const WindowLayout saved = manager.capture_snapshot({"moved_target.exe"});
  ASSERT_EQ(saved.size(), 2u) << saved.dump();

  move_window(target.window(nudged.title), 105, 104, 500, 400);
  move_window(target.window(dragged.title), 800, 300, 500, 400);
  ASSERT_TRUE(eventually([&] {
    return normal_rect_of(target.window(nudged.title)) == Rect4{105, 104, 605, 504} &&
           normal_rect_of(target.window(dragged.title)) == Rect4{800, 300, 1300, 700};
  }));

  const SelectiveRestoreResult result = manager.restore_moved_windows(saved, 20, true, {});
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(result.skipped, 1);
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(eventually([&] { return normal_rect_of(target.window(dragged.title)) == rect_of(dragged); }));
  EXPECT_EQ(normal_rect_of(target.window(nudged.title)), (Rect4{105, 104, 605, 504}));
}

TEST_F(WineWindowManager, CleanupClosesOrTerminatesButNeverTerminatesABrowser) {
  const TargetWindow window{"Untitled", "LumettoDocument", 200, 200, 400, 300};
  TargetProcess closer(wine_test::target_copy("closer.exe"), {window});
  TargetProcess stubborn(wine_test::target_copy("stubborn.exe"), {window}, /*ignore_close=*/true);
  TargetProcess browser(wine_test::target_copy("firefox.exe"), {window}, /*ignore_close=*/true);
  // As the launcher does: what Lumetto started may be ended; a browser it started still never is.
  manager.remember_launch("stubborn.exe", stubborn.pid());
  manager.remember_launch("firefox.exe", browser.pid());

  const auto started = std::chrono::steady_clock::now();
  const CleanupResult result =
      manager.cleanup_previous_item({"closer.exe", "stubborn.exe", "firefox.exe"}, 1.0);
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(result.requested, (std::vector<std::string>{"closer.exe", "stubborn.exe", "firefox.exe"}));
  EXPECT_EQ(result.closed, (std::vector<std::string>{"closer.exe", "stubborn.exe"}));
  EXPECT_EQ(result.still_running, (std::vector<std::string>{"firefox.exe"}));
  // Honouring WM_CLOSE ends the message loop normally; the one that ignored it was terminated (code 1)
  // once the time-out had passed.
  EXPECT_EQ(closer.wait_for_exit(0ms), std::optional<DWORD>(0));
  EXPECT_EQ(stubborn.wait_for_exit(0ms), std::optional<DWORD>(1));
  EXPECT_TRUE(browser.running());
  EXPECT_GE(took, 2s) << "the stubborn target and the browser each get the whole time-out";
}

// Notepad holding unsaved notes answers the polite close with its "save changes?" box. It is not ended:
// the box is brought to the front, notepad is reported still running, and the notes are all there.
TEST_F(WineWindowManager, CleanupLeavesAProgramAskingToSaveRunningWithItsQuestionInFront) {
  Notepad notes("lesson notes.txt");
  const std::string typed = "Bar 12: slide into the third, not the fourth. Étude №3 next time.";
  notes.type(typed);

  const CleanupResult result = manager.cleanup_previous_item({"notepad.exe"}, 5.0);
  EXPECT_TRUE(result.closed.empty());
  EXPECT_EQ(result.still_running, std::vector<std::string>{"notepad.exe"});
  ASSERT_TRUE(notes.running()) << "notepad was ended with its notes unsaved";
  const HWND question = notes.owned_window();
  ASSERT_NE(question, nullptr) << "notepad shows no question";
  EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == question; }))
      << "the question is not in front";

  // The user changes their mind: Cancel, and the notes are as typed.
  PostMessageW(question, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(eventually([&] { return !IsWindow(question); }));
  EXPECT_TRUE(notes.running());
  EXPECT_EQ(notes.text(), typed);
}

// "notepad++.exe" and "notepad.exe" share a process-name key; the user's notepad is not notepad++.
TEST_F(WineWindowManager, CleanupOfALookAlikeNameLeavesTheUsersProgramAlone) {
  Notepad mine("my own list.txt");
  EXPECT_FALSE(manager.is_app_running("notepad++"));
  EXPECT_FALSE(manager.is_app_running("notepad++.exe"));
  EXPECT_TRUE(manager.is_app_running("NOTEPAD"));

  const CleanupResult result = manager.cleanup_previous_item({"notepad++.exe"}, 1.0);
  EXPECT_EQ(result.closed, std::vector<std::string>{"notepad++.exe"});
  manager.close_apps({"notepad++.exe"});
  Sleep(300);  // a close request, had one been posted, is handled by now
  EXPECT_TRUE(mine.running());
  EXPECT_TRUE(IsWindow(mine.window()));
}

// Two notepads, one saved under a new name between capture and restore: each saved entry goes back to
// its own window, though the renamed one now ties with the other on every point but the title.
TEST_F(WineWindowManager, TwoNotepadsOneRenamedEachGoBackToItsOwnPlace) {
  Notepad first("chords.txt");
  Notepad second("scales.txt");
  move_window(first.window(), 80, 90, 520, 380);
  move_window(second.window(), 760, 140, 480, 360);
  ASSERT_TRUE(eventually([&] {
    return normal_rect_of(first.window()) == Rect4{80, 90, 600, 470} &&
           normal_rect_of(second.window()) == Rect4{760, 140, 1240, 500};
  }));
  const WindowLayout saved = manager.capture_snapshot({"notepad.exe"});
  ASSERT_EQ(saved.size(), 2u) << saved.dump();

  // Saved as another file: only the title changes. Both moved away, the untouched one on top, so that
  // it is enumerated first.
  const std::string title = second.title();
  const auto dash = title.find(" - ");
  const std::string renamed =
      "arpeggios.txt" + (dash == std::string::npos ? std::string() : title.substr(dash));
  SetWindowTextW(second.window(), wine_test::wide(renamed).c_str());
  move_window(first.window(), 300, 300, 400, 300);
  move_window(second.window(), 350, 350, 400, 300);
  SetWindowPos(first.window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(eventually([&] {
    return second.title() == renamed && normal_rect_of(first.window()) == Rect4{300, 300, 700, 600} &&
           normal_rect_of(second.window()) == Rect4{350, 350, 750, 650};
  }));

  const RestoreResult result = manager.restore_snapshot(saved, true, {});
  EXPECT_EQ(result.restored, 2);
  EXPECT_TRUE(eventually([&] {
    return normal_rect_of(first.window()) == Rect4{80, 90, 600, 470} &&
           normal_rect_of(second.window()) == Rect4{760, 140, 1240, 500};
  })) << ::testing::PrintToString(normal_rect_of(first.window()))
      << " " << ::testing::PrintToString(normal_rect_of(second.window()));
}

TEST_F(WineWindowManager, ResolveAppIdentityFindsTheLaunchedApplicationByWindowDifference) {
  const std::string guitar_pro = wine_test::target_copy("GuitarPro.exe");
  const std::string score_pad = wine_test::target_copy("scorepad.exe");
  // Open before the launch, so only the baseline knows it.
  TargetProcess earlier(wine_test::target_copy("earlier.exe"),
                        {{"Earlier", "LumettoEarlier", 50, 50, 300, 200}});
  const LaunchBaseline baseline = manager.snapshot_before_launch();
  ASSERT_TRUE(baseline && baseline->is_array() && !baseline->empty());

  // The configured name matches no running name and no alias: only the new window tells.
  TargetProcess launched(guitar_pro, {{"Song.gp - Guitar Pro 8", "LumettoTab", 400, 100, 600, 400}});
  MemoryIdentities identities;
  EXPECT_EQ(manager.resolve_app_identity_with("GuitarPro8", &identities, baseline), "GuitarPro.exe");
  EXPECT_EQ(identities.saved.at("GuitarPro8").dump(),
            R"({"process_name":"GuitarPro.exe","source":"window_diff"})");
  EXPECT_EQ(manager.resolve_app_identity_with("GuitarPro8", nullptr, std::nullopt), std::nullopt)
      << "without a baseline nothing finds it";

  // Two applications opened windows since the baseline: the name picks one.
  TargetProcess other(score_pad, {{"Scales.txt - Score Pad", "LumettoPad", 200, 500, 500, 300}});
  MemoryIdentities fresh;
  EXPECT_EQ(manager.resolve_app_identity_with("GuitarPro8", &fresh, baseline), "GuitarPro.exe");
  EXPECT_EQ(fresh.saved.at("GuitarPro8").at("source"), "window_diff_disambiguated");
}

}  // namespace
}  // namespace lumetto
