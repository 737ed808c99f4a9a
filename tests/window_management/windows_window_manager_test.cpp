#include "window_management/windows/windows_window_manager.h"

#include <gtest/gtest.h>

#include <map>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/logging.h"
#include "window_management/support/fake_commands.h"
#include "support/fixture_desktop.h"
#include "window_management/support/fake_desktop.h"

namespace lumetto {
namespace {

using testing::FakeDesktop;
using Json = nlohmann::ordered_json;
using Rect = desktop::Rect;

class MemoryIdentities final : public IdentityStore {
 public:
  std::map<std::string, nlohmann::ordered_json> rows;
  int saves = 0;
  std::optional<nlohmann::ordered_json> get_app_identity(const std::string& key) override {
    const auto found = rows.find(key);
    if (found == rows.end()) return std::nullopt;
    return found->second;
  }
  void save_app_identity(const std::string& key, const nlohmann::ordered_json& identity) override {
    rows[key] = identity;
    ++saves;
  }
};

class WindowsManagerTest : public ::testing::Test {
 protected:
  FakeDesktop desk;
  WindowsWindowManager wm{desk};

  // A saved entry in the Windows form, with only the members a case needs.
  static Json saved(Json members) { return members; }
  static Json layout(std::initializer_list<Json> entries) {
    Json list = Json::array();
    for (const auto& e : entries) list.push_back(e);
    return list;
  }
  Rect rect_of(FakeDesktop::Handle hwnd) { return desk.window(hwnd).normal; }
};

// --- names and words --------------------------------------------------------------------------------------

TEST(ProcessNameKey, DropsExeAndKeepsLettersAndDigits) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"AcroRd32.exe", "acrord32"},
      {"soffice.bin", "sofficebin"},
      {"Transcribe.exe", "transcribe"},
      {"notepad++.exe", "notepad"},
      {"notepad.exe", "notepad"},
      {"VLC.EXE", "vlc"},
      {"Guitar Pro 8", "guitarpro8"},
      {std::nullopt, ""},
      {".exe", ""},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(WindowsWindowManager::normalize_name(name), key);
}

TEST(ShowCommandWords, NameEveryWindowState) {
  using desktop::WindowState;
  EXPECT_EQ(WindowsWindowManager::show_cmd_name(WindowState::normal), "normal");
  EXPECT_EQ(WindowsWindowManager::show_cmd_name(WindowState::minimized), "minimized");
  EXPECT_EQ(WindowsWindowManager::show_cmd_name(WindowState::maximized), "maximized");
  EXPECT_EQ(WindowsWindowManager::show_cmd_name(WindowState::hidden), "hidden");
}

// --- enumeration and capture ------------------------------------------------------------------------------

TEST_F(WindowsManagerTest, CaptureWritesEntriesInTheirFixedKeyOrderWithoutHandles) {
  const auto vlc = desk.add_process("vlc.exe", "C:\\Program Files\\VLC\\vlc.exe");
  const auto hwnd = desk.add_window(vlc, "  song.mp3 - VLC  ", "QWidget", {10, 20, 810, 620});
  desk.window(hwnd).state = desktop::WindowState::maximized;

  const Json captured = wm.capture_snapshot({"VLC.exe"});
  ASSERT_EQ(captured.size(), 1u);
  const Json& entry = captured[0];
  std::vector<std::string> keys;
  for (const auto& item : entry.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "title", "x", "y", "width", "height", "index",
                                            "process_name", "process_path", "class_name", "show_cmd",
                                            "normal_rect", "current_rect", "monitor", "dpi"}));
  EXPECT_EQ(entry["app"], "vlc.exe");
  EXPECT_EQ(entry["title"], "song.mp3 - VLC");
  EXPECT_EQ(entry["x"], 10);
  EXPECT_EQ(entry["width"], 800);
  EXPECT_EQ(entry["height"], 600);
  EXPECT_EQ(entry["index"], 0);
  EXPECT_EQ(entry["process_path"], "C:\\Program Files\\VLC\\vlc.exe");
  EXPECT_EQ(entry["show_cmd"], "maximized");
  EXPECT_EQ(entry["normal_rect"], Json({10, 20, 810, 620}));
  EXPECT_EQ(entry["monitor"]["device_name"], "\\\\.\\DISPLAY1");
  EXPECT_EQ(entry["dpi"], 96);  // the desktop reported no DPI
}

TEST_F(WindowsManagerTest, EnumerationSkipsHiddenOwnedAndUntitledWindows) {
  const auto app = desk.add_process("app.exe");
  desk.add_window(app, "Main");
  desk.window(desk.add_window(app, "Hidden")).visible = false;
  desk.window(desk.add_window(app, "Find dialog")).owned = true;
  desk.add_window(app, "   ");
  const auto locked = desk.add_process("secure.exe");
  desk.process(locked).queryable = false;
  desk.add_window(locked, "Protected");

  const Json all = wm.capture_snapshot({});  // empty list: every qualifying window
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["title"], "Main");
  EXPECT_EQ(all[1]["title"], "Protected");
  EXPECT_EQ(all[1]["app"], "");  // the process could not be queried
  EXPECT_EQ(all[1]["process_path"], "");
}

TEST_F(WindowsManagerTest, CaptureFollowsCloseAliasesAndKeepsEnumerationOrder) {
  const auto office = desk.add_process("soffice.bin");
  const auto notes = desk.add_process("notepad.exe");
  desk.add_window(office, "Doc 1 - LibreOffice Writer");
  desk.add_window(notes, "todo.txt - Notepad");
  desk.add_window(office, "Doc 2 - LibreOffice Writer");
  desk.add_window(desk.add_process("vlc.exe"), "VLC");

  const Json captured = wm.capture_snapshot({"swriter", "Notepad.exe"});
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[0]["title"], "Doc 1 - LibreOffice Writer");
  EXPECT_EQ(captured[1]["title"], "todo.txt - Notepad");
  EXPECT_EQ(captured[2]["title"], "Doc 2 - LibreOffice Writer");
  EXPECT_TRUE(wm.capture_snapshot({"nothing.exe"}).empty());
}

TEST_F(WindowsManagerTest, AppWindowsAreCountedPerApplicationByExactKey) {
  const auto a = desk.add_process("GuitarPro.exe");
  const auto b = desk.add_process("notepad++.exe");
  desk.add_window(a, "Song 1", "GP", {0, 0, 500, 400});
  desk.add_window(b, "x.txt");
  const auto second = desk.add_window(a, "Song 2", "GP", {50, 60, 70, 80});
  desk.window(second).state = desktop::WindowState::minimized;
  desk.window(desk.add_window(a, "Untitled owned")).owned = true;

  const auto windows = wm.get_app_windows("guitarpro");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].title, "Song 1");
  EXPECT_EQ(windows[0].index, 1);
  EXPECT_EQ(windows[0].width, 500);
  EXPECT_EQ(windows[1].index, 2);
  EXPECT_EQ(windows[1].x, 50);
  EXPECT_EQ(windows[1].show_cmd, "minimized");
  EXPECT_EQ(windows[1].handle, second);
  // notepad++ and notepad share a key; alias tables are not consulted here.
  EXPECT_EQ(wm.get_app_windows("notepad.exe").size(), 1u);
  // The display-name alias table is not consulted either.
  EXPECT_TRUE(wm.get_app_windows("Guitar Pro 8").empty());
}

TEST_F(WindowsManagerTest, RunningAppsAreListedOnceInProcessListOrder) {
  desk.add_process("svchost.exe");
  desk.add_process("vlc.exe");
  desk.add_process("svchost.exe");
  desk.add_process("Acrobat.exe");
  EXPECT_EQ(wm.get_running_apps(), (std::vector<std::string>{"svchost.exe", "vlc.exe", "Acrobat.exe"}));
}

TEST_F(WindowsManagerTest, IsAppRunningUsesBothAliasTables) {
  desk.add_process("AcroRd32.exe");
  desk.add_process("soffice.bin");
  desk.add_process("notepad++.exe");
  const std::pair<const char*, bool> cases[] = {
      {"AcroRd32.exe", true}, {"acrord32", true},          {" Adobe Acrobat Reader ", true},
      {"scalc", true},        {"notepad.exe", false},      {"vlc.exe", false},
      {"Acrobat", true},      {"adobe acrobat dc", false}, {"", false},
  };
  for (const auto& [name, running] : cases) EXPECT_EQ(wm.is_app_running(name), running) << name;
}

// --- matching and placing ---------------------------------------------------------------------------------

TEST_F(WindowsManagerTest, MatchNeedsAtLeastTwoPoints) {
  const auto pid = desk.add_process("Transcribe.exe", "C:\\T\\Transcribe.exe");
  const auto live = desk.add_window(pid, "Lesson 4 - Transcribe!", "TranscribeMain");
  struct Case {
    const char* what;
    Json entry;
    bool matched;
  };
  const Case cases[] = {
      {"class name alone", {{"title", "Other"}, {"class_name", "TranscribeMain"}}, true},
      {"process key alone", {{"app", "transcribe"}}, true},
      {"exact title alone", {{"title", "lesson 4 - TRANSCRIBE!"}}, true},
      {"partial title alone", {{"title", "Lesson 4"}}, false},
      {"class name in other case", {{"class_name", "transcribemain"}}, false},
      {"nothing alike", {{"app", "vlc.exe"}, {"title", "x"}}, false},
  };
  for (const Case& c : cases) {
    desk.ops.clear();
    const RestoreResult result = wm.restore_snapshot(layout({c.entry}), true, {});
    EXPECT_EQ(result.restored, c.matched ? 1 : 0) << c.what;
    EXPECT_EQ(result.missing_apps.size(), c.matched ? 0u : 1u) << c.what;
    EXPECT_EQ(desk.ops_on(live).empty(), !c.matched) << c.what;
  }
}

TEST_F(WindowsManagerTest, MatchScoresAddUp) {
  const auto pid = desk.add_process("vlc.exe", "C:\\VLC\\vlc.exe");
  desk.add_window(pid, "Song - VLC", "QWidget");
  const WindowRecord live = wm.enum_visible_windows().at(0);
  const std::pair<Json, int> cases[] = {
      {{{"process_path", "c:\\vlc\\VLC.EXE"}}, 4},
      {{{"process_name", ""}, {"app", "VLC"}}, 2},
      {{{"title", "  song - vlc "}}, 3},
      {{{"title", "VLC"}}, 1},
      {{{"process_path", "C:\\VLC\\vlc.exe"},
        {"process_name", "vlc.exe"},
        {"class_name", "QWidget"},
        {"title", "Song - VLC"}},
       11},
      {{{"title", ""}, {"class_name", ""}, {"process_path", ""}}, 0},
  };
  for (const auto& [entry, score] : cases)
    EXPECT_EQ(WindowsWindowManager::score_window_match(entry, live), score);
}

TEST_F(WindowsManagerTest, TheFirstEnumeratedOfEqualMatchesWins) {
  const auto pid = desk.add_process("notepad.exe");
  const auto first = desk.add_window(pid, "a.txt - Notepad", "Notepad");
  const auto second = desk.add_window(pid, "b.txt - Notepad", "Notepad");
  wm.restore_snapshot(layout({saved({{"process_name", "notepad.exe"}, {"title", "c.txt - Notepad"}})}), true,
                      {});
  EXPECT_FALSE(desk.ops_on(first).empty());
  EXPECT_TRUE(desk.ops_on(second).empty());
}

TEST_F(WindowsManagerTest, TwoSavedEntriesOnOneLiveWindowAreBothPlacedTheSecondLast) {
  const auto pid = desk.add_process("Acrobat.exe");
  const auto live = desk.add_window(pid, "Etude.pdf - Adobe Acrobat");
  const RestoreResult result = wm.restore_snapshot(layout({saved({{"app", "Acrobat.exe"},
                                                                  {"title", "Etude.pdf - Adobe Acrobat"},
                                                                  {"current_rect", {0, 0, 500, 500}}}),
                                                           saved({{"app", "Acrobat.exe"},
                                                                  {"title", "Etude.pdf - Adobe Acrobat"},
                                                                  {"current_rect", {600, 0, 1200, 900}}})}),
                                                   true, {});
  EXPECT_EQ(result.restored, 2);
  EXPECT_EQ(rect_of(live), (Rect{600, 0, 1200, 900}));
}

// Two scores open in one reader; a page turned in the second changed its title. Both saved entries now
// tie on the first window: the entry whose title is still exact claims it, and the other takes the
// window nobody claimed, whatever the layout order.
TEST_F(WindowsManagerTest, TiedEntriesPreferWindowsNoOtherEntryClaimed) {
  const auto pid = desk.add_process("mupdf-x11", "/usr/lib/mupdf/mupdf-x11");
  const auto first = desk.add_window(pid, "etude.pdf - 1/3", "mupdf.MuPDF", {5, 5, 50, 50});
  const auto second = desk.add_window(pid, "scales.pdf - 2/3", "mupdf.MuPDF", {5, 5, 50, 50});
  const auto entry = [](const char* title, Json rect) {
    return Json{{"app", "mupdf-x11"},          {"title", title},
                {"process_name", "mupdf-x11"}, {"process_path", "/usr/lib/mupdf/mupdf-x11"},
                {"class_name", "mupdf.MuPDF"}, {"current_rect", rect}};
  };
  const Json etude = entry("etude.pdf - 1/3", {0, 0, 900, 1000});
  const Json scales = entry("scales.pdf - 1/3", {960, 0, 1900, 1000});
  for (const Json& saved_layout : {layout({etude, scales}), layout({scales, etude})}) {
    const RestoreResult result = wm.restore_snapshot(saved_layout, true, {});
    EXPECT_EQ(result.restored, 2);
    EXPECT_EQ(rect_of(first), (Rect{0, 0, 900, 1000})) << saved_layout.dump();
    EXPECT_EQ(rect_of(second), (Rect{960, 0, 1900, 1000})) << saved_layout.dump();
    desk.window(first).normal = desk.window(second).normal = {5, 5, 50, 50};
  }
  // Both titles changed: the entries still go to different windows, in order of enumeration.
  desk.window(first).title = "etude.pdf - 3/3";
  EXPECT_EQ(wm.restore_snapshot(layout({etude, scales}), true, {}).restored, 2);
  EXPECT_EQ(rect_of(first), (Rect{0, 0, 900, 1000}));
  EXPECT_EQ(rect_of(second), (Rect{960, 0, 1900, 1000}));
}

// A window saved on a second monitor since unplugged is brought onto the nearest monitor, keeping its
// size where it fits, and the result says so; a window partly on screen is placed as saved.
TEST_F(WindowsManagerTest, AWindowSavedOffEveryMonitorIsBroughtOntoTheNearest) {
  const auto pid = desk.add_process("vlc.exe");
  const auto hwnd = desk.add_window(pid, "Backing track");
  const struct {
    const char* what;
    Json rect;
    Rect placed;
    bool moved;
  } cases[] = {
      {"right of the screen", {2200, 100, 2800, 500}, {1320, 100, 1920, 500}, true},
      {"below and left", {-900, 1500, -100, 1900}, {0, 640, 800, 1040}, true},
      {"larger than the work area", {2000, 0, 4500, 1400}, {0, 0, 1920, 1040}, true},
      {"partly on screen", {1800, 100, 2400, 500}, {1800, 100, 2400, 500}, false},
  };
  for (const auto& c : cases) {
    const RestoreResult result = wm.restore_snapshot(
        layout({saved({{"app", "vlc.exe"}, {"title", "Backing track"}, {"current_rect", c.rect}})}), true,
        {});
    EXPECT_EQ(result.restored, 1) << c.what;
    EXPECT_EQ(rect_of(hwnd), c.placed) << c.what;
    if (c.moved) {
      EXPECT_EQ(result.errors,
                std::vector<std::string>{
                    "Moved Backing track onto the screen: its saved place is off every monitor"})
          << c.what;
    } else {
      EXPECT_TRUE(result.errors.empty()) << c.what;
    }
  }
  // With two monitors, a place on the second is on screen.
  desk.monitor_list.push_back({"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}});
  EXPECT_TRUE(wm.restore_snapshot(layout({saved({{"app", "vlc.exe"},
                                                 {"title", "Backing track"},
                                                 {"current_rect", {2200, 100, 2800, 500}}})}),
                                  true, {})
                  .errors.empty());
  EXPECT_EQ(rect_of(hwnd), (Rect{2200, 100, 2800, 500}));
}

// Where the desktop cannot tell a maximised window's normal rectangle, the one saved is the maximised
// frame: the window is maximised where it is and keeps the normal size the window manager knows.
TEST_F(WindowsManagerTest, AMaximisedWindowIsNotMovedToItsMaximisedFrameFirst) {
  desk.knows_maximized_normal = false;
  const auto pid = desk.add_process("mupdf-x11");
  const auto hwnd = desk.add_window(pid, "etude.pdf - 1/3", "mupdf.MuPDF", {300, 200, 900, 800});
  const Json entry = saved({{"app", "mupdf-x11"},
                            {"title", "etude.pdf - 1/3"},
                            {"show_cmd", "maximized"},
                            {"normal_rect", {0, 0, 1920, 1040}},
                            {"current_rect", {0, 0, 1920, 1040}}});
  EXPECT_EQ(wm.restore_snapshot(layout({entry}), true, {}).restored, 1);
  std::vector<std::string> ops;
  for (const auto& op : desk.ops) ops.push_back(op.what);
  EXPECT_EQ(ops, (std::vector<std::string>{"restore", "maximize"}));
  EXPECT_EQ(rect_of(hwnd), (Rect{300, 200, 900, 800}));
}

TEST_F(WindowsManagerTest, UnmatchedEntriesAreMissingOrFailedAndTheTimerEntryIsSkipped) {
  desk.add_window(desk.add_process("vlc.exe"), "VLC");
  const Json saved_layout = layout({saved({{"process_name", "Transcribe.exe"}, {"title", "x"}}),
                                    saved({{"app", "GuitarPro.exe"}, {"title", "y"}}),
                                    saved({{"title", "z"}}), compact_timer_entry(10, 10, 300, 40)});
  const RestoreResult skipping = wm.restore_snapshot(saved_layout, true, {});
  EXPECT_EQ(skipping.restored, 0);
  EXPECT_EQ(skipping.failed, 0);
  EXPECT_EQ(skipping.missing_apps, (std::vector<std::string>{"Transcribe.exe", "GuitarPro.exe", "?"}));

  const RestoreResult counting = wm.restore_snapshot(saved_layout, false, {});
  EXPECT_EQ(counting.failed, 3);
  EXPECT_TRUE(counting.missing_apps.empty());
  EXPECT_TRUE(desk.ops.empty());
}

TEST_F(WindowsManagerTest, PlacementFollowsTheSavedState) {
  const auto pid = desk.add_process("app.exe");
  const auto hwnd = desk.add_window(pid, "Main", "AppWindow", {5, 5, 50, 50});
  struct Case {
    const char* what;
    Json entry;
    std::vector<std::string> ops;
    Rect placed;  // where the window ends up
  };
  const Json base = {{"app", "app.exe"}, {"title", "Main"}};
  auto with = [&base](Json extra) {
    Json e = base;
    for (const auto& item : extra.items()) e[item.key()] = item.value();
    return e;
  };
  const Case cases[] = {
      {"normal uses the window rectangle",
       with({{"show_cmd", "normal"}, {"normal_rect", {1, 2, 3, 4}}, {"current_rect", {100, 50, 900, 650}}}),
       {"restore", "set_pos", "show_normal"},
       {100, 50, 900, 650}},
      {"absent state counts as normal",
       with({{"normal_rect", {10, 20, 410, 320}}}),
       {"restore", "set_pos", "show_normal"},
       {10, 20, 410, 320}},
      {"maximized uses the normal rectangle",
       with({{"show_cmd", "maximized"},
             {"normal_rect", {200, 100, 1000, 700}},
             {"current_rect", {0, 0, 1920, 1040}}}),
       {"restore", "set_pos", "maximize"},
       {200, 100, 1000, 700}},
      {"minimized stays where it is",
       with({{"show_cmd", "minimized"}, {"normal_rect", {300, 300, 900, 900}}}),
       {"restore", "minimize"},
       {5, 5, 50, 50}},
      {"zero width becomes one pixel",
       with({{"current_rect", {40, 40, 40, 90}}}),
       {"restore", "set_pos", "show_normal"},
       {40, 40, 41, 90}},
      {"no rectangle at all",
       with({{"current_rect", Json::array()}}),
       {"restore", "set_pos", "show_normal"},
       {0, 0, 800, 600}},
      {"a malformed rectangle counts as missing",
       with({{"current_rect", {"a", 1, 2, 3}}, {"normal_rect", {7, 7, 9, 9}}}),
       {"restore", "set_pos", "show_normal"},
       {7, 7, 9, 9}},
  };
  for (const Case& c : cases) {
    desk.window(hwnd).normal = {5, 5, 50, 50};
    desk.ops.clear();
    const long long before = desk.elapsed_ms();
    EXPECT_EQ(wm.restore_snapshot(layout({c.entry}), true, {}).restored, 1) << c.what;
    std::vector<std::string> ops;
    for (const auto& op : desk.ops) ops.push_back(op.what);
    EXPECT_EQ(ops, c.ops) << c.what;
    EXPECT_EQ(rect_of(hwnd), c.placed) << c.what;
    EXPECT_EQ(desk.elapsed_ms() - before, 50) << c.what;  // the settle pause after SW_RESTORE
  }
}

TEST_F(WindowsManagerTest, ARefusedPlacementIsCountedAndTheRestGoOn) {
  const auto pid = desk.add_process("app.exe");
  desk.window(desk.add_window(pid, "Stubborn", "A")).refuses_placement = true;
  const auto fine = desk.add_window(pid, "Fine", "B");
  int callbacks = 0;
  const RestoreResult result =
      wm.restore_snapshot(layout({saved({{"app", "app.exe"}, {"title", "Stubborn"}, {"class_name", "A"}}),
                                  saved({{"app", "app.exe"},
                                         {"title", "Fine"},
                                         {"class_name", "B"},
                                         {"current_rect", {1, 1, 101, 101}}})}),
                          true, [&callbacks] {
                            ++callbacks;
                            throw std::runtime_error("progress dialog gone");  // ignored
                          });
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(result.errors, std::vector<std::string>{"Failed to restore Stubborn"});
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(rect_of(fine), (Rect{1, 1, 101, 101}));
}

// An entry without a window is said once, in the debug log of the full restore; the pass over moved
// windows that follows it says nothing more.
TEST_F(WindowsManagerTest, OnlyTheFullRestoreLogsAnEntryWithoutAWindow) {
  const auto logger = log::get(log::WINDOWS_WM_LOGGER);
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  sink->set_pattern("%l %v");
  logger->sinks().push_back(sink);
  const auto level = logger->level();
  logger->set_level(spdlog::level::debug);
  const Json entries = layout({saved({{"app", "vlc.exe"}, {"title", "Backing track"}}),
                               saved({{"app", ""}, {"process_name", ""}, {"title", "Sketch"}})});
  wm.restore_snapshot(entries, true, {});
  const auto after_full = sink->last_formatted();
  wm.restore_moved_windows(entries, 20, true, {});
  const auto after_moved = sink->last_formatted();
  logger->sinks().pop_back();
  logger->set_level(level);
  EXPECT_EQ(after_full,
            (std::vector<std::string>{"debug restore_snapshot: no match for 'Backing track' (vlc.exe)\n",
                                      "debug restore_snapshot: no match for 'Sketch' (?)\n"}));
  EXPECT_EQ(after_moved, after_full);
}

TEST_F(WindowsManagerTest, OnlyWindowsThatDriftedBeyondTheToleranceAreMoved) {
  const auto pid = desk.add_process("app.exe");
  const auto hwnd = desk.add_window(pid, "Main", "W", {100, 100, 600, 500});
  struct Case {
    Json entry;
    bool moved;
  };
  const Case cases[] = {
      {{{"normal_rect", {120, 100, 600, 500}}}, false},                   // exactly 20 px
      {{{"normal_rect", {100, 100, 600, 479}}}, true},                    // 21 px on the bottom edge
      {{{"x", 110}, {"y", 90}, {"width", 500}, {"height", 400}}, false},  // rectangle from x/y/size
      {{{"x", 100}, {"y", 100}, {"width", 530}, {"height", 400}}, true},
      {{{"normal_rect", Json::array()}}, true},  // absent values read as 0
  };
  for (const Case& c : cases) {
    desk.window(hwnd).normal = {100, 100, 600, 500};
    desk.ops.clear();
    Json entry = c.entry;
    entry["app"] = "app.exe";
    entry["title"] = "Main";
    const SelectiveRestoreResult result = wm.restore_moved_windows(layout({entry}), 20, true, {});
    EXPECT_EQ(result.restored, c.moved ? 1 : 0) << entry.dump();
    EXPECT_EQ(result.skipped, c.moved ? 0 : 1) << entry.dump();
    EXPECT_EQ(desk.ops.empty(), !c.moved) << entry.dump();
  }
  const SelectiveRestoreResult missing = wm.restore_moved_windows(
      layout({saved({{"app", "gone.exe"}, {"title", "?"}}), compact_timer_entry(0, 0, 1, 1)}), 20, true, {});
  EXPECT_EQ(missing.missing_apps, std::vector<std::string>{"gone.exe"});
  EXPECT_EQ(missing.skipped + missing.restored + missing.failed, 0);
}

// --- resolving configured names ---------------------------------------------------------------------------

TEST_F(WindowsManagerTest, ResolutionLayers) {
  struct Case {
    std::vector<std::string> running;
    std::string configured;
    std::optional<std::string> resolved;
    std::string source;
  };
  const Case cases[] = {
      {{"vlc.exe"}, "vlc.exe", "vlc.exe", "name_match"},
      {{"VLC.exe"}, "vlc", "VLC.exe", "name_match"},
      {{"vlc.exe"}, "C:\\Program Files\\VideoLAN\\VLC.EXE", "vlc.exe", "name_match"},
      {{"AcroRd32.exe"}, "Acrobat Reader", "AcroRd32.exe", "alias_match"},
      {{"soffice.bin"}, "swriter", "soffice.bin", "alias_match"},
      {{"soffice.exe", "soffice.bin"}, "swriter.exe", "soffice.exe", "alias_match"},
      {{"explorer.exe", "firefox.exe", "chrome.exe"}, "msedge.exe", "firefox.exe", "browser_substitution"},
      {{"explorer.exe"}, "Google Chrome", std::nullopt, ""},
      {{"explorer.exe"}, "Sibelius", std::nullopt, ""},
      {{"explorer.exe"}, "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    FakeDesktop d;
    for (const auto& name : c.running) d.add_process(name);
    WindowsWindowManager manager(d);
    MemoryIdentities identities;
    EXPECT_EQ(manager.resolve_app_identity_with(c.configured, &identities, std::nullopt), c.resolved)
        << c.configured;
    if (c.resolved) {
      const auto& row = identities.rows.at(identity_key(c.configured));
      EXPECT_EQ(row["process_name"], *c.resolved);
      EXPECT_EQ(row["source"], c.source);
    } else {
      EXPECT_TRUE(identities.rows.empty()) << c.configured;
    }
  }
}

TEST_F(WindowsManagerTest, ALearnedIdentityIsReconfirmedWithItsStoredSource) {
  desk.add_process("AcroRd32.exe");
  MemoryIdentities identities;
  EXPECT_EQ(wm.resolve_app_identity_with("Acrobat Reader", &identities, std::nullopt), "AcroRd32.exe");
  EXPECT_EQ(wm.resolve_app_identity_with("Acrobat Reader", &identities, std::nullopt), "AcroRd32.exe");
  EXPECT_EQ(identities.saves, 2);  // every success refreshes the row
  EXPECT_EQ(identities.rows.at("Acrobat Reader")["source"], "alias_match");

  // Learned from a window difference, later confirmed from the learned value alone.
  const auto sib = desk.add_process("Sibelius.exe");
  identities.rows["Sibelius 7"] = {{"process_name", "SIBELIUS.EXE"}, {"source", "window_diff"}};
  EXPECT_EQ(wm.resolve_app_identity_with("Sibelius 7", &identities, std::nullopt), "Sibelius.exe");
  EXPECT_EQ(identities.rows.at("Sibelius 7")["source"], "window_diff");
  identities.rows["Sibelius 7"] = {{"process_name", "Sibelius.exe"}};
  wm.resolve_app_identity_with("Sibelius 7", &identities, std::nullopt);
  EXPECT_EQ(identities.rows.at("Sibelius 7")["source"], "cache");

  // Not running: ignored, and the later layers decide.
  desk.process(sib).alive = false;
  identities.rows["vlc.exe"] = {{"process_name", "mpc-hc.exe"}, {"source", "window_diff"}};
  desk.add_process("vlc.exe");
  EXPECT_EQ(wm.resolve_app_identity_with("vlc.exe", &identities, std::nullopt), "vlc.exe");
  EXPECT_EQ(identities.rows.at("vlc.exe")["source"], "name_match");
  EXPECT_EQ(wm.resolve_app_identity_with("Sibelius 7", &identities, std::nullopt), std::nullopt);
}

TEST_F(WindowsManagerTest, NewWindowsSinceTheBaselineIdentifyTheApplication) {
  const auto explorer = desk.add_process("explorer.exe");
  desk.add_window(explorer, "Desktop");
  const LaunchBaseline baseline = wm.snapshot_before_launch();
  const auto gp = desk.add_process("GuitarPro.exe");
  desk.add_window(gp, "Song.gp - Guitar Pro 8");
  desk.add_window(gp, "Mixer");

  MemoryIdentities identities;
  EXPECT_EQ(wm.resolve_app_identity_with("GuitarPro8", &identities, baseline), "GuitarPro.exe");
  EXPECT_EQ(identities.rows.at("GuitarPro8")["source"], "window_diff");

  desk.add_window(desk.add_process("notepad.exe"), "readme.txt - Notepad");
  identities.rows.clear();
  // A name that no running process and no alias carries, but that one of the new windows' processes
  // contains: only the window difference can settle it.
  desk.process(gp).name = "gp8host.exe";
  EXPECT_EQ(wm.resolve_app_identity_with("GP8", &identities, baseline), "gp8host.exe");
  EXPECT_EQ(identities.rows.at("GP8")["source"], "window_diff_disambiguated");
  // Two new applications, neither like the name: nothing.
  EXPECT_EQ(wm.resolve_app_identity_with("Sibelius", &identities, baseline), std::nullopt);
  // Without a baseline the window difference is not tried at all.
  EXPECT_EQ(wm.resolve_app_identity_with("GP8", nullptr, std::nullopt), std::nullopt);
}

TEST(WindowDiff, GuitarPro8IsDisambiguatedToGuitarProExe) {
  FakeDesktop desk;
  WindowsWindowManager wm(desk);
  const LaunchBaseline empty_baseline = nlohmann::ordered_json::array();  // empty still counts
  desk.add_window(desk.add_process("GuitarPro.exe"), "Untitled - Guitar Pro 8");
  desk.add_window(desk.add_process("notepad.exe"), "notes - Notepad");
  MemoryIdentities identities;
  // "GuitarPro8" matches no running name (its key keeps the 8) and no alias.
  EXPECT_EQ(wm.resolve_app_identity_with("GuitarPro8", &identities, empty_baseline), "GuitarPro.exe");
  EXPECT_EQ(identities.rows.at("GuitarPro8")["source"], "window_diff_disambiguated");
}

// --- closing ----------------------------------------------------------------------------------------------

TEST_F(WindowsManagerTest, CleanupWithNothingToCloseTouchesNothing) {
  desk.add_window(desk.add_process("vlc.exe"), "VLC");
  const CleanupResult result = wm.cleanup_previous_item({}, 5.0);
  EXPECT_TRUE(result.requested.empty());
  EXPECT_TRUE(result.closed.empty());
  EXPECT_TRUE(result.still_running.empty());
  EXPECT_TRUE(desk.ops.empty());
  EXPECT_EQ(desk.elapsed_ms(), 0);
}

TEST_F(WindowsManagerTest, CleanupClosesPolitelyThenTerminatesButNeverABrowser) {
  const auto polite = desk.add_process("vlc.exe");
  desk.add_window(polite, "VLC");
  const auto stubborn = desk.add_process("Transcribe.exe");
  desk.process(stubborn).exits_on_close = false;
  desk.add_window(stubborn, "Lesson - Transcribe!");
  const auto untitled = desk.add_window(stubborn, "");
  desk.window(untitled).owned = true;  // owned and untitled windows are asked too
  const auto browser = desk.add_process("chrome.exe");
  desk.process(browser).exits_on_close = false;
  desk.add_window(browser, "YouTube - Google Chrome");
  // Lumetto started both; a browser is still never ended.
  wm.remember_launch("Transcribe.exe", stubborn);
  wm.remember_launch("chrome.exe", browser);

  const CleanupResult result =
      wm.cleanup_previous_item({"vlc.exe", "Transcribe.exe", "chrome.exe", "x.exe"}, 2.0);
  EXPECT_EQ(result.requested, (std::vector<std::string>{"vlc.exe", "Transcribe.exe", "chrome.exe", "x.exe"}));
  EXPECT_EQ(result.closed, (std::vector<std::string>{"vlc.exe", "Transcribe.exe", "x.exe"}));
  EXPECT_EQ(result.still_running, std::vector<std::string>{"chrome.exe"});
  EXPECT_EQ(desk.terminated, std::vector<FakeDesktop::Pid>{stubborn});
  int closes = 0;
  for (const auto& op : desk.ops) closes += op.what == "close";
  EXPECT_EQ(closes, 4);
  // vlc exited at once; Transcribe and Chrome each had the whole grace period.
  EXPECT_GE(desk.elapsed_ms(), 4000);
  EXPECT_LE(desk.elapsed_ms(), 4200);
}

// A program that ignores the polite close and the termination request too: it is ended by force, and
// every wait on the way keeps the interface running (the waits go through the event-loop pause, never a
// blocking sleep).
TEST_F(WindowsManagerTest, EndingAStubbornProcessNeverBlocksTheInterface) {
  std::vector<std::chrono::milliseconds> pauses;
  WindowsWindowManager manager(desk, [&](std::chrono::milliseconds d) {
    pauses.push_back(d);
    desk.advance(d);
  });
  const auto stubborn = desk.add_process("Transcribe.exe");
  desk.process(stubborn).exits_on_close = false;
  desk.process(stubborn).ignores_termination_request = true;
  desk.add_window(stubborn, "Lesson - Transcribe!");
  manager.remember_launch("Transcribe.exe", stubborn);

  const CleanupResult result = manager.cleanup_previous_item({"Transcribe.exe"}, 1.0);
  EXPECT_EQ(result.closed, std::vector<std::string>{"Transcribe.exe"});
  EXPECT_EQ(desk.terminated, (std::vector<FakeDesktop::Pid>{stubborn, stubborn}));
  EXPECT_EQ(desk.forced, std::vector<FakeDesktop::Pid>{stubborn});
  EXPECT_EQ(desk.blocking_sleeps, 0);
  EXPECT_FALSE(pauses.empty());
  // The polite second, then the grace the termination request had.
  EXPECT_GE(desk.elapsed_ms(), 2000);
  EXPECT_LE(desk.elapsed_ms(), 2100);
}

// A program holding unsaved work answers the polite close with "save changes?". It is never ended, however
// long the question waits: its question is brought to the front, it is reported still running, and the
// clean-up goes on at once. A program beside it that neither ends nor asks is ended as before.
TEST_F(WindowsManagerTest, AProgramThatAsksBeforeClosingIsNeverEnded) {
  using Question = FakeDesktop::Question;
  struct Case {
    Question question;
    int asks_after_ms;
    bool raises_the_closed_window;  // else the dialog that appeared
    const char* why;
  };
  const Case cases[] = {
      {Question::owned_dialog, 0, false, "a message box owned by the window asked to close"},
      {Question::owned_dialog, 3000, false, "the question comes late, still within the time-out"},
      {Question::disabled_behind, 200, true, "the window disabled behind a dialog that names no owner"},
      {Question::modal_dialog, 100, false, "a modal dialog of the program (X11)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakeDesktop d;
    WindowsWindowManager manager(d, [&d](std::chrono::milliseconds pause) { d.advance(pause); });
    const auto notes = d.add_process("notepad.exe");
    d.process(notes).exits_on_close = false;
    d.process(notes).asks_on_close = c.question;
    d.process(notes).asks_after_ms = c.asks_after_ms;
    const auto main = d.add_window(notes, "lesson notes.txt - Notepad", "Notepad");
    const auto stuck = d.add_process("Transcribe.exe");
    d.process(stuck).exits_on_close = false;
    const auto stuck_main = d.add_window(stuck, "Lesson - Transcribe!");
    // A window it had open already (a search box) asks nothing.
    d.window(d.add_window(stuck, "Find", "#32770")).owner = stuck_main;
    // Both started by Lumetto: only the one that asks nothing may be ended.
    manager.remember_launch("notepad.exe", notes);
    manager.remember_launch("Transcribe.exe", stuck);

    const CleanupResult result = manager.cleanup_previous_item({"notepad.exe", "Transcribe.exe"}, 5.0);
    EXPECT_EQ(d.terminated, std::vector<FakeDesktop::Pid>{stuck});
    EXPECT_TRUE(d.process(notes).alive);
    EXPECT_EQ(result.still_running, std::vector<std::string>{"notepad.exe"});
    EXPECT_EQ(result.closed, std::vector<std::string>{"Transcribe.exe"});
    ASSERT_EQ(d.dialogs.size(), 1u);
    const FakeDesktop::Handle asked = c.raises_the_closed_window ? main : d.dialogs[0];
    std::vector<FakeDesktop::Handle> raised;
    for (const auto& op : d.ops) {
      if (op.what == "front") raised.push_back(op.hwnd);
    }
    EXPECT_EQ(raised, std::vector<FakeDesktop::Handle>{asked});
    // Notepad's wait ended when it asked; only Transcribe had the whole time-out and its grace.
    EXPECT_LE(d.elapsed_ms(), c.asks_after_ms + 100 + 5000 + 1000);
    EXPECT_GE(d.elapsed_ms(), 5000);
  }
}

// Names that share a process-name key are different programs: closing, ending and the running test take
// the program itself (its file name, any case on Windows, with or without ".exe"), never a look-alike.
TEST_F(WindowsManagerTest, ALookAlikeNameNeverClosesAnotherProgram) {
  const auto notes = desk.add_process("notepad.exe", "C:\\Windows\\notepad.exe");
  desk.process(notes).exits_on_close = false;
  const auto window = desk.add_window(notes, "lesson notes.txt - Notepad", "Notepad");

  const CleanupResult result = wm.cleanup_previous_item({"notepad++.exe", "Notepad++"}, 2.0);
  EXPECT_TRUE(desk.ops_on(window).empty());
  EXPECT_TRUE(desk.terminated.empty());
  EXPECT_TRUE(desk.process(notes).alive);
  EXPECT_EQ(result.closed, (std::vector<std::string>{"notepad++.exe", "Notepad++"}));
  wm.close_apps({"notepad++.exe", "notepad++"});
  EXPECT_TRUE(desk.ops_on(window).empty());

  const std::pair<const char*, bool> cases[] = {
      {"notepad++", false},  {"notepad++.exe", false},           {"notepad", true},
      {"NOTEPAD.EXE", true}, {"C:\\Windows\\notepad.exe", true}, {"note pad", false},
  };
  for (const auto& [name, running] : cases) EXPECT_EQ(wm.is_app_running(name), running) << name;

  // The program itself is still closed, under any case of its name (and, as Lumetto started it, ended).
  wm.remember_launch("NotePad.exe", notes);
  EXPECT_EQ(wm.cleanup_previous_item({"NotePad.exe"}, 1.0).closed, std::vector<std::string>{"NotePad.exe"});
  EXPECT_FALSE(desk.process(notes).alive);
}

// Where file names are case-sensitive (Linux), another case is another program.
TEST_F(WindowsManagerTest, NamesKeepTheirCaseWhereTheSystemDoes) {
  desk.names_ignore_case = false;
  const auto player = desk.add_process("mpv", "/usr/bin/mpv");
  const auto window = desk.add_window(player, "take 2.ogg - mpv", "mpv.mpv");
  EXPECT_TRUE(wm.is_app_running("mpv"));
  EXPECT_FALSE(wm.is_app_running("MPV"));
  wm.close_apps({"MPV"});
  EXPECT_TRUE(desk.ops_on(window).empty());
  wm.close_apps({"mpv"});
  EXPECT_EQ(desk.ops_on(window).size(), 1u);
}

// The configured name runs as another program: a wrapper script "scorepad" that started "score-x11".
// What the launcher started, and what the identity search found, stand for "scorepad" from then on.
TEST_F(WindowsManagerTest, ALaunchedApplicationIsFoundUnderItsConfiguredName) {
  const auto wrapper = desk.add_process("sh", "/bin/sh");
  const auto program = desk.add_process("score-x11", "/usr/lib/score/score-x11");
  desk.process(program).parent = wrapper;
  const auto score = desk.add_window(program, "etude.pdf", "score.Score");
  const auto other = desk.add_process("vlc");
  desk.add_window(other, "Backing track");

  EXPECT_FALSE(wm.is_app_running("scorepad"));
  EXPECT_TRUE(wm.capture_snapshot({"scorepad"}).empty());
  wm.remember_launch("scorepad", wrapper);
  EXPECT_TRUE(wm.is_app_running("scorepad"));
  const Json captured = wm.capture_snapshot({"scorepad"});
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0]["title"], "etude.pdf");
  EXPECT_EQ(captured[0]["app"], "score-x11");

  // The wrapper ends with its program, after it; the clean-up waits for both before it says "closed".
  desk.process(program).exits_on_close = false;
  desk.at(300, [&](FakeDesktop& d) {
    d.process(program).alive = false;
    std::erase_if(d.windows, [&](const auto& w) { return w.pid == program; });
  });
  desk.at(500, [&](FakeDesktop& d) { d.process(wrapper).alive = false; });
  const CleanupResult result = wm.cleanup_previous_item({"scorepad"}, 5.0);
  EXPECT_EQ(result.closed, std::vector<std::string>{"scorepad"});
  EXPECT_TRUE(desk.terminated.empty());
  EXPECT_EQ(desk.ops_on(score).size(), 1u);
  EXPECT_GE(desk.elapsed_ms(), 500);
  EXPECT_FALSE(wm.is_app_running("scorepad"));
  EXPECT_TRUE(desk.process(other).alive);
}

// A program we started that outlives the clean-up (it refuses to end: another user's process, say) is
// reported as still running, never as closed, though its name matches no process.
TEST_F(WindowsManagerTest, AStartedProgramThatStaysIsNeverReportedClosed) {
  const auto program = desk.add_process("score-x11");
  desk.add_window(program, "etude.pdf");
  desk.process(program).exits_on_close = false;
  desk.process(program).refuses_termination = true;
  wm.remember_launch("scorepad", program);
  const CleanupResult result = wm.cleanup_previous_item({"scorepad"}, 1.0);
  EXPECT_TRUE(result.closed.empty());
  EXPECT_EQ(result.still_running, std::vector<std::string>{"scorepad"});
}

// A program is tied to a configured name only by being started for it. While a launch is under way
// another program may open a window (the musician's own editor, a program in the delay table that is not
// running at all): the name never resolves to it, nothing is learned or stored of it, and the clean-up
// of that name neither closes nor ends it. Lumetto itself is never closed or ended either.
TEST_F(WindowsManagerTest, ANameResolvesOnlyToWhatIsTiedToItAndCleanUpEndsOnlyWhatWeStarted) {
  desk.names_ignore_case = false;
  const auto own = desk.add_process("lumetto", "/usr/bin/lumetto");
  desk.own_pid = own;
  const auto own_window = desk.add_window(own, "Practice", "lumetto");
  const auto editor = desk.add_process("gedit", "/usr/bin/gedit");
  desk.process(editor).exits_on_close = false;
  const LaunchBaseline baseline = wm.snapshot_before_launch();
  // Lumetto starts "mupdf", a wrapper whose child is the real program; the editor opens a window too.
  const auto wrapper = desk.add_process("dash", "/usr/bin/dash");
  wm.remember_launch("mupdf", wrapper);
  const auto reader = desk.add_process("mupdf-x11", "/usr/bin/mupdf-x11");
  desk.process(reader).parent = wrapper;
  desk.process(reader).exits_on_close = false;
  const auto score = desk.add_window(reader, "etude.pdf - 1/3 (96 dpi)", "mupdf.MuPDF");
  // The only new window is the reader's: still not the program of an unrelated name.
  EXPECT_EQ(wm.resolve_app_identity_with("qpdfview", nullptr, baseline), std::nullopt);
  EXPECT_EQ(wm.resolve_app_identity_with("GuitarPro.exe", nullptr, baseline), std::nullopt);
  const auto draft = desk.add_window(editor, "notes.txt (~/) - gedit", "gedit.Gedit");

  MemoryIdentities identities;
  // Learned by an older build from the only new window, whatever its name.
  identities.rows["GuitarPro.exe"] = {{"process_name", "mupdf-x11"}, {"source", "window_diff"}};
  const struct {
    const char* name;
    std::optional<std::string> resolved;
  } cases[] = {
      {"qpdfview", std::nullopt},       // not running: not the program that opened a window meanwhile
      {"GuitarPro.exe", std::nullopt},  // nor through what an older build stored
      {"Sibelius", std::nullopt},
      {"lumetto", std::string("lumetto")},  // a name that runs is itself
      {"mupdf", std::string("mupdf-x11")},  // what Lumetto started for the name, under its own name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wm.resolve_app_identity_with(c.name, &identities, baseline), c.resolved) << c.name;
    EXPECT_EQ(wm.resolve_app_identity_with(c.name, &identities, std::nullopt), c.resolved) << c.name;
  }
  EXPECT_FALSE(identities.rows.contains("qpdfview"));
  EXPECT_FALSE(identities.rows.contains("Sibelius"));
  EXPECT_EQ(identities.rows.at("mupdf")["source"], "launched");
  EXPECT_EQ(identities.rows.at("GuitarPro.exe")["source"], "window_diff");  // left as it was

  // Clean-up of names tied to nothing here touches nothing.
  const CleanupResult absent = wm.cleanup_previous_item({"qpdfview", "GuitarPro.exe", "Sibelius"}, 1.0);
  EXPECT_EQ(absent.closed, (std::vector<std::string>{"qpdfview", "GuitarPro.exe", "Sibelius"}));
  EXPECT_TRUE(desk.ops.empty());
  EXPECT_TRUE(desk.terminated.empty());

  // The editor, asked to close by its own name, keeps its work: it was running before, so it is never
  // ended. Lumetto's own window is never even asked.
  const CleanupResult named = wm.cleanup_previous_item({"gedit", "lumetto"}, 1.0);
  EXPECT_EQ(desk.ops_on(draft).size(), 1u);
  EXPECT_TRUE(desk.ops_on(own_window).empty());
  EXPECT_TRUE(desk.terminated.empty());
  EXPECT_EQ(named.still_running, (std::vector<std::string>{"gedit", "lumetto"}));

  // What Lumetto started is closed and, when it stays, ended.
  const CleanupResult started = wm.cleanup_previous_item({"mupdf"}, 1.0);
  EXPECT_EQ(started.closed, std::vector<std::string>{"mupdf"});
  EXPECT_EQ(desk.ops_on(score).size(), 1u);
  // The wrapper, waiting on its program, is Lumetto's too.
  EXPECT_EQ(desk.terminated, (std::vector<FakeDesktop::Pid>{wrapper, reader}));
  EXPECT_TRUE(desk.process(editor).alive);
  EXPECT_TRUE(desk.process(own).alive);
}

TEST_F(WindowsManagerTest, CloseAppsAsksWithoutWaitingAndSkipsBrowsers) {
  const auto app = desk.add_process("notepad++.exe");
  desk.process(app).exits_on_close = false;
  desk.add_window(app, "a.txt");
  desk.window(desk.add_window(app, "")).owned = true;
  const auto browser = desk.add_process("MSEdge.exe");
  desk.add_window(browser, "Edge");
  const auto look_alike = desk.add_window(desk.add_process("notepad.exe"), "b.txt");
  wm.close_apps({"notepad++.exe", "msedge", "vlc.exe"});
  ASSERT_EQ(desk.ops.size(), 2u);
  EXPECT_TRUE(desk.ops_on(look_alike).empty());
  for (const auto& op : desk.ops) EXPECT_EQ(op.what, "close");
  EXPECT_TRUE(desk.terminated.empty());
  EXPECT_EQ(desk.elapsed_ms(), 0);
  EXPECT_TRUE(desk.process_exists(browser));
}

// --- browser and start-up ---------------------------------------------------------------------------------

TEST_F(WindowsManagerTest, BrowsersAreMinimisedUnlessTheItemNeedsThem) {
  const auto chrome = desk.add_process("chrome.exe");
  const auto hwnd = desk.add_window(chrome, "Inbox - Google Chrome");
  desk.add_window(desk.add_process("vlc.exe"), "VLC");

  Asset web;
  web.path = "https://youtube.com/watch?v=1";
  Asset file;
  file.path = "C:\\scores\\a.pdf";
  struct Case {
    const char* what;
    PracticeItem item;
    bool minimised;
  };
  PracticeItem collection_with_web;
  collection_with_web.collection = Collection{};
  collection_with_web.collection_assets = {file, web};
  PracticeItem collection_of_files;
  collection_of_files.collection = Collection{};
  collection_of_files.collection_assets = {file};
  const Case cases[] = {
      {"web asset", PracticeItem{web, std::nullopt, {}, std::nullopt}, false},
      {"file asset", PracticeItem{file, std::nullopt, {}, std::nullopt}, true},
      {"collection with a web member", collection_with_web, false},
      {"collection of files", collection_of_files, true},
      {"empty item", PracticeItem{}, true},
  };
  for (const Case& c : cases) {
    desk.ops.clear();
    wm.minimize_browser_if_not_needed(c.item);
    EXPECT_EQ(desk.ops.size(), c.minimised ? 1u : 0u) << c.what;
    if (c.minimised) {
      ASSERT_FALSE(desk.ops.empty());
      EXPECT_EQ(desk.ops[0].what, "minimize");
      EXPECT_EQ(desk.ops[0].hwnd, hwnd);
    }
  }
}

TEST_F(WindowsManagerTest, DefaultBrowserFromTheUserChoiceElseARunningBrowser) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"FirefoxURL-308046B0AF4A39CB", "firefox.exe"},
      {"ChromeHTML", "chrome.exe"},
      {"MSEdgeHTM", "msedge.exe"},
      {"IE.HTTP", "iexplore.exe"},
      {"VivaldiHTM.X", "vivaldi.exe"},
      {"SafariURL", std::nullopt},
  };
  for (const auto& [prog_id, browser] : cases) {
    EXPECT_EQ(wm.get_default_browser(prog_id), browser) << prog_id;
  }
  desk.add_process("Chrome.EXE");
  desk.add_process("FIREFOX.exe");
  EXPECT_EQ(wm.get_default_browser("SafariURL"), "chrome.exe");  // matches no row
  EXPECT_EQ(wm.get_default_browser(std::nullopt), "chrome.exe");
  desk.add_process("msedge.exe");
  EXPECT_EQ(wm.get_default_browser(std::nullopt), "msedge.exe");  // edge is asked about first
}

TEST_F(WindowsManagerTest, MinimiseAllLeavesShellWindowsAndLumettoAlone) {
  const auto other = desk.add_process("vlc.exe");
  const auto shell = desk.add_process("explorer.exe");
  const auto taskbar = desk.add_window(shell, "Taskbar", "Shell_TrayWnd");
  const auto main = desk.add_window(other, "VLC");
  const auto owned = desk.add_window(other, "Preferences");
  desk.window(owned).owned = true;
  desk.add_window(other, " ");
  const auto ours = desk.add_process("lumetto.exe");
  desk.own_pid = ours;
  const auto own_window = desk.add_window(ours, "Lumetto");
  EXPECT_TRUE(wm.minimize_all_windows());
  std::vector<FakeDesktop::Handle> minimised;
  for (const auto& op : desk.ops) minimised.push_back(op.hwnd);
  EXPECT_EQ(minimised, (std::vector<FakeDesktop::Handle>{main, owned}));
  (void)taskbar;
  (void)own_window;
}

// --- waiting ----------------------------------------------------------------------------------------------

TEST_F(WindowsManagerTest, WaitsForTheExpectedApplicationsThenRestores) {
  desk.at(1200, [](FakeDesktop& d) {
    d.add_window(d.add_process("Transcribe.exe"), "Lesson - Transcribe!", "TMain");
  });
  const Json saved_layout = layout({saved({{"app", "Transcribe.exe"},
                                           {"process_name", ""},
                                           {"title", "Lesson - Transcribe!"},
                                           {"current_rect", {0, 0, 640, 480}}}),
                                    compact_timer_entry(1, 1, 300, 40)});
  const RestoreResult result = wm.wait_for_apps_and_restore(LayoutInput(saved_layout), 25.0);
  EXPECT_EQ(result.restored, 1);
  EXPECT_TRUE(result.missing_apps.empty());
  EXPECT_TRUE(result.errors.empty());
  // Polls at 0, 500, 1000 and 1500 ms (found), plus the 50 ms placement settle.
  EXPECT_EQ(desk.elapsed_ms(), 1550);
}

TEST_F(WindowsManagerTest, StopsWaitingAfterTheTimeOutPlusAtMostOnePoll) {
  desk.add_window(desk.add_process("vlc.exe"), "VLC", "QWidget");
  WindowSnapshot record;
  record.snapshot_data = window_layout_text(layout(
      {saved({{"app", "vlc.exe"}, {"process_name", "vlc.exe"}, {"title", "VLC"}, {"class_name", "QWidget"}}),
       saved({{"app", "Never.exe"}, {"process_name", "Never.exe"}, {"title", "never"}})}));
  const RestoreResult result = wm.wait_for_apps_and_restore(record, 2.2);
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(result.missing_apps, std::vector<std::string>{"Never.exe"});
  const long long waited = desk.elapsed_ms() - 50;  // minus the settle of the one placement
  EXPECT_GT(waited, 2200);
  EXPECT_LE(waited, 2200 + 500);
}

TEST_F(WindowsManagerTest, WaitEdgeCasesNeverThrow) {
  desk.add_window(desk.add_process("vlc.exe"), "VLC");
  // Only the timer entry: nothing to wait for, nothing restored.
  RestoreResult result =
      wm.wait_for_apps_and_restore(LayoutInput(layout({compact_timer_entry(5, 5, 300, 40)})), 25.0);
  EXPECT_EQ(result.restored, 0);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(desk.elapsed_ms(), 0);

  EXPECT_EQ(wm.wait_for_apps_and_restore(LayoutInput(), 25.0).restored, 0);
  EXPECT_EQ(wm.wait_for_apps_and_restore(std::optional<WindowSnapshot>(), 25.0).errors.size(), 0u);

  for (const char* text : {"{not json", "{\"app\": \"vlc.exe\"}", "[1, 2]"}) {
    WindowSnapshot broken;
    broken.snapshot_data = text;
    result = wm.wait_for_apps_and_restore(broken, 25.0);
    EXPECT_EQ(result.restored, 0) << text;
    ASSERT_EQ(result.errors.size(), 1u) << text;
    EXPECT_FALSE(result.errors[0].empty());
  }
  EXPECT_TRUE(desk.ops.empty());
}

// --- launching --------------------------------------------------------------------------------------------

TEST_F(WindowsManagerTest, LaunchOpensEveryMemberAndCollectsErrors) {
  testing::FakeCommandRunner commands;
  ScopedCommandRunner command_scope(commands);
  ScopedPlatform platform(Platform::other, nullptr);
  // A desktop that associates nothing: the PDF has no program (on Linux no other platform's name is
  // taken for it) and the desktop's own opener decides.
  const testing::FixtureDesktop fixture;
  desk.add_window(desk.add_process("vlc.exe"), "VLC", "QWidget");

  PracticeItem item;
  item.collection = Collection{};
  Asset pdf, song, web, empty;
  pdf.path = "/scores/etude.pdf";
  song.path = "/audio/take.mp3";
  web.path = "https://example.com/lesson";
  item.collection_assets = {pdf, empty, web, song};
  WindowSnapshot saved_layout;
  saved_layout.snapshot_data =
      R"([{"app": "vlc.exe", "title": "VLC", "class_name": "QWidget"}, {"app": "gone.exe", "title": "x"}])";
  item.window_layout = saved_layout;
  commands.answers = {testing::FakeCommandRunner::exited(1, "", "no handler\n")};  // the PDF fails to open

  const LockedApps locked = {{".mp3", "C:\\VLC\\vlc.exe"}};
  const LaunchResult result = wm.launch_and_restore(item, nullptr, &locked, 1.0);
  EXPECT_EQ(result.opened_apps, (std::set<std::string>{"C:\\VLC\\vlc.exe"}));
  EXPECT_EQ(result.errors, std::vector<std::string>{"no handler"});
  std::vector<std::string> opened;
  for (const auto& call : commands.calls) opened.push_back(call.arguments.at(0));
  EXPECT_EQ(opened,
            (std::vector<std::string>{"/scores/etude.pdf", "https://example.com/lesson", "/audio/take.mp3"}));
}

}  // namespace
}  // namespace lumetto
