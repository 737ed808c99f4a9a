#include "window_management/macos/macos_window_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "window_management/macos/fake_macos.h"

namespace lumetto {
namespace {

using namespace std::chrono_literals;
using testing::FakeMacCommands;
using testing::FakeMacOS;
using Json = nlohmann::ordered_json;

// Every test runs on the scripted macOS and ends by checking Core Foundation ownership: whatever path a
// routine took, each reference it was handed has gone back exactly once and nothing dead was touched.
class MacRoutinesTest : public ::testing::Test {
 protected:
  // Must stay the first member: commands takes it by reference and routines by pointer, and
  // members are destroyed in reverse order, so the fake outlives both.
  FakeMacOS mac;
  FakeMacCommands commands{mac};
  // The routines object is never handed the command recorder; it reaches it through this scoped
  // installation. Without it, the script tests would find nothing in commands.calls.
  ScopedCommandRunner scoped_commands{commands};
  MacOSWindowRoutines routines{&mac};

  // Runs after the test body even when an ASSERT ended it early. It sees just the fake's final
  // state, so tests that replace the fake inside a loop check references there as well.
  void TearDown() override {
    EXPECT_EQ(mac.live_references(), 0) << "references not released";
    // The streamed front() is evaluated only when the expectation fails, that is when misuse holds
    // an entry, so the empty vector is never dereferenced.
    EXPECT_TRUE(mac.misuse.empty()) << mac.misuse.front();
  }

  // Appends to an explicit array so that one entry still yields a one-element list;
  // brace-initialising a Json from a single Json can copy it instead of wrapping it.
  static Json layout(std::initializer_list<Json> entries) {
    Json list = Json::array();
    for (const auto& entry : entries) list.push_back(entry);
    return list;
  }
  // Gives the members a plain restore reads, without "index" or "app_id"; tests add those, or
  // erase a member, when that is what they examine.
  static Json entry(const std::string& app, const std::string& title, int x, int y, int width, int height) {
    return Json{{"app", app}, {"title", title}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
  }
  // Matching is judged by title and index, so the size is just some non-zero value and the
  // position keeps its default.
  static LiveWindow live(const std::string& title, int index) {
    LiveWindow window;
    window.title = title;
    window.index = index;
    window.width = 100;
    window.height = 100;
    return window;
  }
  // Ends the capture a test began with CaptureStdout. The two calls must come in pairs, because
  // googletest allows one stdout capture at a time.
  std::string captured_stdout() { return ::testing::internal::GetCapturedStdout(); }
};

// --- running applications and their windows ---------------------------------------------------------------

TEST_F(MacRoutinesTest, RunningAppsAreTheNamedRegularAppsOnceEachInCharacterCodeOrder) {
  mac.add_app("Preview");
  mac.add_app("Éclair");
  mac.add_app("Guitar Pro 8");
  mac.add_app("Spotlight helper", {}, 1);  // accessory: no Dock icon
  mac.add_app("Preview");                  // a second instance
  mac.add_app("");
  mac.add_app("Music").name.reset();
  mac.add_app("Music");
  EXPECT_EQ(routines.get_running_apps(),
            (std::vector<std::string>{"Guitar Pro 8", "Music", "Preview", "Éclair"}));

  // The process id lookup walks every application, whatever its policy, by exact name.
  EXPECT_EQ(routines.get_pid_for_app("Spotlight helper"), mac.apps[3].pid);
  EXPECT_EQ(routines.get_pid_for_app("preview"), std::nullopt);

  mac.workspace_fails = true;
  EXPECT_TRUE(routines.get_running_apps().empty());
  EXPECT_EQ(routines.get_pid_for_app("Preview"), std::nullopt);
}

TEST_F(MacRoutinesTest, WindowListTruncatesGeometryLeavesOutZeroSizedWindowsAndKeepsTheirIndex) {
  // The two lengths straddle the limit: a title one byte short of the buffer is read whole, while
  // one that fills it comes back as an empty title, not as a shortened one.
  const std::string fits(MACOS_TITLE_BUFFER_BYTES - 1, 'a');
  const std::string too_long(MACOS_TITLE_BUFFER_BYTES, 'b');
  // The limit counts bytes, not letters: 512 letters at two bytes each make 1024 bytes, so this
  // title is too long although it has far fewer than 1024 characters.
  std::string accented_too_long;  // 1024 bytes of two-byte letters
  for (int i = 0; i < 512; ++i) accented_too_long += "é";
  // A window without a title is still listed, with an empty one, and a window without a position
  // is listed at 0,0. Neither missing attribute drops the window.
  FakeMacOS::Window untitled = FakeMacOS::window("", 5, 6, 70, 80);
  untitled.title.reset();
  FakeMacOS::Window unplaced = FakeMacOS::window("No position", 0, 0, 300, 200);
  unplaced.position.reset();
  // A slot in the window list that holds no window. It yields no entry but still uses up its
  // number, so the window after it keeps index 5.
  FakeMacOS::Window hole;
  hole.empty_slot = true;
  // Indexes count slots from 1, before filtering. Slot 2 has zero width, slot 4 is the hole, and
  // slot 9 has height 0.4, which truncates to 0, so 1, 3, 5, 6, 7 and 8 remain. Renumbering the
  // survivors would make a later placement address the wrong window.
  mac.add_app("Preview", {
                             FakeMacOS::window("Etude 3.pdf", 10.9, -20.9, 800.5, 600.99),
                             FakeMacOS::window("Toolbar", 0, 0, 0, 30),
                             untitled,
                             hole,
                             unplaced,
                             FakeMacOS::window(fits, 1, 1, 10, 10),
                             FakeMacOS::window(too_long, 2, 2, 10, 10),
                             FakeMacOS::window(accented_too_long, 3, 3, 10, 10),
                             FakeMacOS::window("Sliver", 0, 0, 300, 0.4),
                         });

  const std::vector<LiveWindow> windows = routines.get_app_windows("Preview");
  struct Expected {
    std::string title;
    int index, x, y, width, height;
  };
  // Fractions are cut toward zero, not rounded or floored: 10.9 becomes 10, 600.99 becomes 600,
  // and -20.9 becomes -20 where flooring would give -21.
  const std::vector<Expected> expected = {
      {"Etude 3.pdf", 1, 10, -20, 800, 600},
      {"", 3, 5, 6, 70, 80},
      {"No position", 5, 0, 0, 300, 200},
      {fits, 6, 1, 1, 10, 10},
      {"", 7, 2, 2, 10, 10},
      {"", 8, 3, 3, 10, 10},
  };
  // Fatal on purpose: the loop below indexes windows by the expected count and would read past the
  // end of a shorter result.
  ASSERT_EQ(windows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(windows[i].title, expected[i].title);
    EXPECT_EQ(windows[i].index, expected[i].index);
    EXPECT_EQ(windows[i].x, expected[i].x);
    EXPECT_EQ(windows[i].y, expected[i].y);
    EXPECT_EQ(windows[i].width, expected[i].width);
    EXPECT_EQ(windows[i].height, expected[i].height);
  }
}

TEST_F(MacRoutinesTest, WindowListIsEmptyWheneverTheSystemWillNotAnswer) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // gets the fake as its argument after the application has been added.
    void (*arrange)(FakeMacOS&);
    const char* console_line;  // empty: nothing to say
  };
  // The return code in the line tells the failures apart. It is the accessibility error itself
  // when the system gave one, such as -25204 for the refused window list, and 1 when the
  // application was not found or the call threw. An application without an element ends in an
  // empty list with no line at all.
  const Case cases[] = {
      {"not running", [](FakeMacOS&) {},
       "[CAPTURE] get_app_windows('Ghost'): returncode=1 stdout='' stderr='app not found in running apps'\n"},
      {"no permission", [](FakeMacOS& m) { m.trusted = false; },
       "[CAPTURE] get_app_windows('Ghost'): returncode=-25211 stdout='' stderr='AXWindows attribute "
       "unavailable'\n"},
      {"windows refused",
       [](FakeMacOS& m) { m.find_app("Ghost")->windows_error = testing::AX_ERROR_CANNOT_COMPLETE; },
       "[CAPTURE] get_app_windows('Ghost'): returncode=-25204 stdout='' stderr='AXWindows attribute "
       "unavailable'\n"},
      {"no element", [](FakeMacOS& m) { m.find_app("Ghost")->has_element = false; }, ""},
      {"call fails", [](FakeMacOS& m) { m.copy_throws = true; },
       "[CAPTURE] get_app_windows('Ghost'): returncode=1 stdout='' stderr='accessibility server gone'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place because routines holds the address of mac; the object must stay where it
    // is while its contents start afresh.
    mac = FakeMacOS();
    // The text comparison matters, since comparing the two char pointers would test addresses. The
    // other cases need the application present so that their own obstacle is what empties the
    // list.
    if (std::string(c.what) != "not running")
      mac.add_app("Ghost", {FakeMacOS::window("Main", 0, 0, 100, 100)});
    c.arrange(mac);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(routines.get_app_windows("Ghost").empty());
    EXPECT_EQ(captured_stdout(), c.console_line);
    // Checked per case, because the next assignment to mac discards this case's reference count
    // before TearDown could see it.
    EXPECT_EQ(mac.live_references(), 0);
  }
}

TEST_F(MacRoutinesTest, AnApplicationThatDoesNotAnswerCostsAboutASecondPerCall) {
  // One frozen application, and one whose second window stopped answering after the list was read.
  mac.add_app("Frozen", {FakeMacOS::window("Score", 0, 0, 100, 100)}).hangs = true;
  auto& busy = mac.add_app(
      "Busy", {FakeMacOS::window("Score", 0, 0, 100, 100), FakeMacOS::window("Mixer", 0, 0, 100, 100)});
  // Element 1 of the fake's vector is the window the routines call index 2, which is the index
  // passed to set_window_position below.
  busy.windows[1].hangs = true;

  ::testing::internal::CaptureStdout();
  // A frozen application yields nothing at all, whereas the half-frozen one below still reports
  // the window that answers: one silent window must not cost the caller the others.
  EXPECT_TRUE(routines.get_app_windows("Frozen").empty());
  EXPECT_FALSE(routines.set_window_position("Frozen", 1, 0, 0, 10, 10));
  const std::vector<LiveWindow> answered = routines.get_app_windows("Busy");
  EXPECT_FALSE(routines.set_window_position("Busy", 2, 0, 0, 10, 10));
  // Closes the capture and drops the text, since the console lines are not what this test judges.
  captured_stdout();

  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].title, "Score");
  // Keeps the next check meaningful: had no hanging call been made, the longest wait would be zero
  // and the upper limit would hold for the wrong reason.
  EXPECT_GT(mac.longest_wait, 0ms) << "the frozen calls were made";
  // The bound applies to the longest single call, not to the sum, so a routine that makes several
  // calls to a frozen application may take longer overall.
  EXPECT_LE(mac.longest_wait, 1s) << "a call waited the system's default instead of our own time-out";
}

// --- placing one window -----------------------------------------------------------------------------------

TEST_F(MacRoutinesTest, SetWindowPositionSetsPositionThenSizeAndReportsBoth) {
  // The two error values are what the fake answers to the position and size writes, with 0 for
  // success; attributes_set lists the writes expected to reach a window, in order.
  struct Case {
    const char* what;
    int index, width, height;
    int position_error, size_error;
    bool trusted;
    bool ok;
    std::vector<std::string> attributes_set;
  };
  // Indexes start at 1 and there are two windows, so 0 and 3 are out of range. These, a zero width
  // or height, and a missing permission are refused before anything is written. A refused write is
  // different: both attributes are still attempted, and the result is false if either fails.
  const Case cases[] = {
      {"placed", 2, 640, 480, 0, 0, true, true, {"AXPosition", "AXSize"}},
      {"index 0", 0, 640, 480, 0, 0, true, false, {}},
      {"past the end", 3, 640, 480, 0, 0, true, false, {}},
      {"zero width", 1, 0, 480, 0, 0, true, false, {}},
      {"zero height", 1, 640, 0, 0, 0, true, false, {}},
      // The size still goes on when the position is refused.
      {"position refused",
       1,
       640,
       480,
       testing::AX_ERROR_CANNOT_COMPLETE,
       0,
       true,
       false,
       {"AXPosition", "AXSize"}},
      {"size refused",
       1,
       640,
       480,
       0,
       testing::AX_ERROR_CANNOT_COMPLETE,
       true,
       false,
       {"AXPosition", "AXSize"}},
      {"no permission", 1, 640, 480, 0, 0, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mac = FakeMacOS();
    auto& app = mac.add_app("Preview",
                            {FakeMacOS::window("One", 0, 0, 10, 10), FakeMacOS::window("Two", 0, 0, 10, 10)});
    // Both windows get the errors, so the outcome does not depend on which index the case uses.
    for (auto& window : app.windows) {
      window.position_error = c.position_error;
      window.size_error = c.size_error;
    }
    mac.trusted = c.trusted;
    EXPECT_EQ(routines.set_window_position("Preview", c.index, -30, 45, c.width, c.height), c.ok);
    std::vector<std::string> attributes;
    for (const auto& set : mac.sets) {
      attributes.push_back(set.attribute);
      // Guards against an off-by-one: in the "placed" case the writes must land on window 2, not
      // on its neighbour.
      EXPECT_EQ(set.window, c.index);
    }
    // Compares order as well as content, so a routine that sized the window before moving it would
    // fail here.
    EXPECT_EQ(attributes, c.attributes_set);
    if (c.ok) {
      // The negative x has to pass through unclamped, because on macOS a display to the left of
      // the main one has negative coordinates.
      EXPECT_EQ(mac.sets[0].first, -30.0);
      EXPECT_EQ(mac.sets[0].second, 45.0);
      EXPECT_EQ(mac.sets[1].first, 640.0);
      EXPECT_EQ(mac.sets[1].second, 480.0);
    }
    EXPECT_EQ(mac.live_references(), 0);
  }
  EXPECT_FALSE(routines.set_window_position("Not running", 1, 0, 0, 10, 10));
}

// --- capture ----------------------------------------------------------------------------------------------

TEST_F(MacRoutinesTest, CaptureWritesMacEntriesForTheNamesAskedApplicationByApplication) {
  // The middle window has no size and is left out of the capture, which is why the third one is
  // recorded with index 3.
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 10, 20, 800, 600), FakeMacOS::window("", 0, 0, 0, 0),
                          FakeMacOS::window("Scales.pdf", 30, 40, 500, 400)})
      .bundle_id = "com.apple.Preview";
  // Shares the letter key "guitarpro" with the version added next. The expected capture holds the
  // windows of "Guitar Pro 8" alone, so the asked name resolves to one application rather than to
  // both.
  mac.add_app("Guitar Pro 7", {FakeMacOS::window("Old.gp", 1, 1, 100, 100)});
  mac.add_app("Guitar Pro 8", {FakeMacOS::window("Song.gp", 5, 6, 700, 500)});

  // The output follows the order of the names asked, not that of the running list, and "Music",
  // which is not running, adds nothing. "app" keeps the name as asked while "app_display" holds
  // the running name, so "GuitarPro" is paired with "Guitar Pro 8".
  const Json captured = routines.capture_workspace_snapshot({"GuitarPro", "Music", "Preview"});
  const Json expected = Json::parse(R"([
    {"app": "GuitarPro", "app_display": "Guitar Pro 8", "app_id": "name:guitarpro", "title": "Song.gp",
     "x": 5, "y": 6, "width": 700, "height": 500, "index": 1},
    {"app": "Preview", "app_display": "Preview", "app_id": "bundle:com.apple.preview", "title": "Etude.pdf",
     "x": 10, "y": 20, "width": 800, "height": 600, "index": 1},
    {"app": "Preview", "app_display": "Preview", "app_id": "bundle:com.apple.preview", "title": "Scales.pdf",
     "x": 30, "y": 40, "width": 500, "height": 400, "index": 3}
  ])");
  EXPECT_EQ(captured, expected);
  EXPECT_EQ(captured.dump(), expected.dump()) << "member order";
  // One bundle-id lookup per captured application, not per window.
  const auto scripts = commands.scripts();
  // Three entries need two lookups because both Preview windows share one. The lookup for "Guitar
  // Pro 8" finds no bundle id, hence its "name:" form in "app_id", and the absent "Music" costs no
  // lookup.
  EXPECT_EQ(std::count_if(scripts.begin(), scripts.end(),
                          [](const std::string& s) { return s.starts_with(testing::BUNDLE_ID_PREFIX); }),
            2);
}

TEST_F(MacRoutinesTest, CaptureOfTranscribeTakesItsVideoViewerAlongWhenItRuns) {
  mac.add_app("Transcribe!", {FakeMacOS::window("Solo.xsc", 0, 0, 900, 700)});
  Json captured = routines.capture_workspace_snapshot({"Transcribe!"});
  ASSERT_EQ(captured.size(), 1u);

  // Added after the first capture to show both sides: the companion was not asked for by name,
  // adds no entry while it is absent, and follows the main application's windows once it runs.
  mac.add_app("Transcribe! Video Viewer", {FakeMacOS::window("Video", 900, 0, 400, 300)});
  captured = routines.capture_workspace_snapshot({"Transcribe!"});
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[1]["app"], "Transcribe! Video Viewer");
  EXPECT_EQ(captured[1]["title"], "Video");
  // Asking for the companion explicitly as well must not record its window twice.
  EXPECT_EQ(routines.capture_workspace_snapshot({"Transcribe!", "Transcribe! Video Viewer"}).size(), 2u);
}

// --- resolving and matching -------------------------------------------------------------------------------

TEST_F(MacRoutinesTest, SavedEntriesResolveByExactNameThenBundleIdThenLetterKey) {
  mac.add_app("Guitar Pro 8");
  mac.add_app("Preview");
  mac.add_app("Score Tool").bundle_id = "com.Example.ScoreTool";
  mac.add_app("微信");  // a name without a letter a-z
  const std::vector<std::string> running = routines.get_running_apps();
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"app": "Preview"})", "Preview"},
      {R"({"app": "Vorschau", "app_display": "Preview"})", "Preview"},
      {R"({"app": "Notation", "app_id": "bundle:com.example.scoretool"})", "Score Tool"},
      {R"({"app": "Old Name", "app_id": "name:guitarpro"})", "Guitar Pro 8"},
      {R"({"app": "GuitarPro"})", "Guitar Pro 8"},
      {R"({"app": "GuitarPro", "app_id": "name:"})", "Guitar Pro 8"},
      {R"({"app": "Finale", "app_id": "bundle:com.makemusic.finale"})", std::nullopt},
      {R"({"app": "Music"})", std::nullopt},
      // Nothing to go by must never pick some other application that happens to have no letters either.
      {R"({"app": ""})", std::nullopt},
      {R"({"title": "untitled"})", std::nullopt},
      {R"({"app": "123"})", std::nullopt},
  };
  for (const auto& [saved, expected] : cases) {
    MacOSWindowRoutines::BundleIdCache cache;
    EXPECT_EQ(routines.resolve_window_runtime_app(Json::parse(saved), running, cache), expected) << saved;
  }
}

TEST_F(MacRoutinesTest, SavedWindowsMatchByTitleThenIndexThenTheOnlyWindow) {
  struct Case {
    const char* saved;
    std::vector<LiveWindow> live;
    std::optional<int> matched_index;
  };
  const Case cases[] = {
      {R"({"title": "etude"})", {live("Scales.pdf", 1), live("Etude 3.pdf", 2)}, 2},
      {R"({"title": "  My Song - Full Score.pdf "})", {live("Other", 1), live(" MY SONG ", 2)}, 2},
      {R"({"title": "ÉTUDE"})", {live("Other", 1), live("étude no. 1", 2)}, 2},
      {R"({"title": "etude", "index": 2})", {live("", 1), live("Other", 2), live("Third", 3)}, 2},
      {R"({"title": "", "index": 2})", {live("A", 1), live("B", 2)}, 2},
      {R"({"title": "", "index": 2})", {live("A", 1), live("C", 3)}, std::nullopt},
      {R"({"title": "", "index": 2})", {live("A", 1)}, 1},
      {R"({"title": "etude"})", {live("Other", 4)}, 4},
      {R"({"title": "", "index": "2"})", {live("A", 1), live("B", 2)}, std::nullopt},
      {R"({"title": "   "})", {live("A", 1), live("B", 2)}, std::nullopt},
      {R"({"title": "etude", "index": 1})", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto match = MacOSWindowRoutines::find_matching_current_window(Json::parse(c.saved), c.live);
    EXPECT_EQ(match ? std::optional<int>(match->index) : std::nullopt, c.matched_index) << c.saved;
  }
}

TEST_F(MacRoutinesTest, ATitleTooLongToReadIsMatchedByItsIndex) {
  const std::string long_title(2000, 't');
  mac.add_app("Preview",
              {FakeMacOS::window("Other", 0, 0, 100, 100), FakeMacOS::window(long_title, 0, 0, 100, 100)});
  Json saved = entry("Preview", long_title, 50, 60, 300, 200);
  // The live title reads as empty, so it cannot match the saved 2000 letters, and with two windows
  // open the sole-window rule does not apply. This index is all that leads to the right one.
  saved["index"] = 2;
  const RestoreResult result = routines.restore_workspace_snapshot(layout({saved}));
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(mac.apps[0].windows[1].position->x, 50);
  // The other window must stay where it was; a match that settled for the first window would move
  // it to 50.
  EXPECT_EQ(mac.apps[0].windows[0].position->x, 0);
}

// --- restoring a layout -----------------------------------------------------------------------------------

TEST_F(MacRoutinesTest, RestorePlacesMatchedWindowsAndCountsTheRest) {
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 0, 0, 100, 100),
                          FakeMacOS::window("Scales.pdf", 0, 0, 100, 100)});
  mac.add_app("Guitar Pro 8", {FakeMacOS::window("Song.gp", 0, 0, 100, 100)});
  Json zero_width = entry("Preview", "Etude.pdf", 1, 1, 0, 100);
  // Lacks "x" and "y" too, yet does not raise a format error: entries without a usable size are
  // passed over before their position is required.
  Json no_size = Json{{"app", "Preview"}, {"title", "Scales.pdf"}};
  // Of the nine entries, two are placed, one has no matching window and counts as failed, and
  // three name an application that is not running. The two without a size and the "CompactTimer"
  // entry appear in no count and no list, although no application of that name runs here.
  const Json snapshot = layout({
      entry("Music", "Track", 0, 0, 400, 300),
      entry("Preview", "etude", 10, 20, 800, 600),
      zero_width,
      no_size,
      entry("CompactTimer", "Practice Timer", 5, 5, 200, 60),
      entry("Preview", "Arpeggios.pdf", 0, 0, 500, 500),
      entry("GuitarPro", "Song", 30, 40, 700, 500),
      entry("Music", "Track 2", 0, 0, 400, 300),
      entry("Music", "Track 3", 0, 0, 400, 300),
  });
  int placed = 0;
  // The callback runs once for each window placed, not once per entry, which is why placed ends at
  // 2.
  const RestoreResult result = routines.restore_workspace_snapshot(snapshot, false, [&placed] { ++placed; });
  EXPECT_EQ(result.restored, 2);
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(result.failed, 1);
  // One item per entry rather than per application, so the same name appears three times.
  EXPECT_EQ(result.missing_apps, (std::vector<std::string>{"Music", "Music", "Music"}));
  EXPECT_EQ(result.errors, std::vector<std::string>{"Window not found: Preview - Arpeggios.pdf"});
  EXPECT_EQ(result.success, true) << "an unmatched window is not a failed placement";
  EXPECT_EQ(mac.apps[0].windows[0].position->x, 10);
  EXPECT_EQ(mac.apps[0].windows[0].size->width, 800);
  EXPECT_EQ(mac.apps[1].windows[0].position->y, 40);
  EXPECT_EQ(mac.apps[0].windows[1].position->x, 0) << "zero-sized entries are passed over";
}

TEST_F(MacRoutinesTest, RestoreReportsAFailedPlacementAndRefusesEntriesWithoutPlace) {
  // The position is accepted and just the size refused, which still makes the placement a failure.
  // Unlike an unmatched window, it also turns success to false.
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 0, 0, 100, 100)}).windows[0].size_error =
      testing::AX_ERROR_CANNOT_COMPLETE;
  RestoreResult result =
      routines.restore_workspace_snapshot(layout({entry("Preview", "Etude", 1, 2, 300, 300)}));
  EXPECT_EQ(result.restored, 0);
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(result.success, false);
  EXPECT_EQ(result.errors, std::vector<std::string>{"Failed to restore Preview window: Etude"});

  // Each round starts from a complete entry and removes one member, so the exception can be traced
  // to that member alone. The reference check in TearDown also covers the path where the exception
  // leaves the routine.
  for (const char* member : {"title", "x", "y"}) {
    Json saved = entry("Preview", "Etude", 1, 2, 300, 300);
    saved.erase(member);
    EXPECT_THROW(routines.restore_workspace_snapshot(layout({saved})), LayoutFormatError) << member;
  }
}

TEST_F(MacRoutinesTest, SelectiveRestoreLeavesWindowsWithinToleranceAlone) {
  struct Case {
    // The four offsets say how far the live window has drifted from the saved place of 100,100
    // with size 500 by 400.
    int dx, dy, dw, dh, tolerance;
    bool moved;
  };
  // The tolerance is inclusive and applies to each of the four values separately: 20 off in all of
  // them stays within 20, while 21 in one is enough to move the window. Drift counts in both
  // directions, as the height of -21 shows, and a tolerance of 0 still leaves an exact fit alone.
  const Case cases[] = {
      {20, 20, 20, 20, 20, false}, {-20, -20, -20, -20, 20, false}, {21, 0, 0, 0, 20, true},
      {0, 0, 0, -21, 20, true},    {0, 6, 0, 0, 5, true},           {0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.dx << "," << c.dy << "," << c.dw << "," << c.dh << " tol " << c.tolerance);
    mac = FakeMacOS();
    mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 100 + c.dx, 100 + c.dy, 500 + c.dw, 400 + c.dh)});
    int placed = 0;
    const SelectiveRestoreResult result = routines.restore_moved_windows_only(
        layout({entry("Preview", "Etude", 100, 100, 500, 400)}), c.tolerance, true, [&placed] { ++placed; });
    EXPECT_EQ(result.skipped, c.moved ? 0 : 1);
    EXPECT_EQ(result.restored, c.moved ? 1 : 0);
    EXPECT_EQ(placed, result.restored);
    // A window within tolerance gets no write at all, not even one that repeats its present
    // position.
    EXPECT_EQ(mac.sets.empty(), !c.moved);
    EXPECT_EQ(mac.apps[0].windows[0].position->x, c.moved ? 100 : 100 + c.dx);
  }
}

TEST_F(MacRoutinesTest, SelectiveRestoreCountsEachGroupOnItsOwnAndSumsUp) {
  // The first window already sits at its saved place. The second has to move by 300 but refuses
  // its position, so it ends as a failure.
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 0, 0, 500, 400),
                          FakeMacOS::window("Scales.pdf", 0, 0, 500, 400)})
      .windows[1]
      .position_error = testing::AX_ERROR_CANNOT_COMPLETE;
  mac.add_app("Music");  // running, no windows: passed over uncounted
  mac.add_app("Guitar Pro 8", {FakeMacOS::window("Song.gp", 0, 0, 100, 100)});
  Json untitled = entry("Guitar Pro 8", "", 0, 0, 100, 100);
  // Erased rather than left empty: an empty title is valid and could match by other rules, while
  // an absent one makes reading the entry fail.
  untitled.erase("title");
  const Json snapshot = layout({
      entry("Preview", "Etude", 0, 0, 500, 400),
      entry("Preview", "Scales", 300, 0, 500, 400),
      entry("Preview", "Arpeggios", 0, 0, 500, 400),
      entry("Music", "Track", 0, 0, 500, 400),
      entry("Guitar Pro 8", "Song", 100, 100, 100, 100),
      untitled,
      entry("Finale", "Score", 0, 0, 100, 100),
  });
  ::testing::internal::CaptureStdout();
  // "Etude" is skipped, "Scales" fails to move and "Arpeggios" is not found, which gives one
  // skipped and two failed. "Song" is 100 off and is placed. The entry without a title then ends
  // its group with an error message but does not raise the failed count, and the groups after it
  // are still handled.
  const SelectiveRestoreResult result = routines.restore_moved_windows_only(snapshot);
  const std::string console = captured_stdout();
  EXPECT_EQ(result.skipped, 1);
  EXPECT_EQ(result.restored, 1)
      << "Guitar Pro 8's first entry is placed before its broken one stops the group";
  EXPECT_EQ(result.failed, 2);
  EXPECT_EQ(result.missing_apps, std::vector<std::string>{"Finale"});
  EXPECT_EQ(result.success, false);
  // Two messages for two failures is a coincidence: "Arpeggios" counts as failed but leaves no
  // error, and the broken entry leaves an error without being counted.
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0], "Failed: Preview - Scales");
  // Only the prefix is pinned; the text of the exception behind it is left free.
  EXPECT_TRUE(result.errors[1].starts_with("Error with Guitar Pro 8: ")) << result.errors[1];
  EXPECT_NE(console.find("\n=== SELECTIVE RESTORE: Only moving windows that drifted ===\n"),
            std::string::npos);
  EXPECT_NE(console.find("  ✓ Preview: 'Etude' - already correct\n"), std::string::npos);
  EXPECT_NE(console.find("  -> Preview: 'Scales' - moved (300,0px) - restoring...\n"), std::string::npos);
  EXPECT_NE(console.find("  ⚠ Preview: 'Arpeggios' - not found\n"), std::string::npos);
  EXPECT_TRUE(console.ends_with("  Summary: 1 restored, 1 already correct, 2 failed\n")) << console;
}

TEST_F(MacRoutinesTest, RestoreLooksUpEachRunningBundleIdOncePerCall) {
  mac.add_app("Preview").bundle_id = "com.apple.Preview";
  mac.add_app("Score Tool", {FakeMacOS::window("Score", 0, 0, 100, 100)}).bundle_id = "com.example.scoretool";
  Json first = entry("Old Tool", "Score", 1, 1, 100, 100);
  // Neither saved name is running, so the bundle id is the one way to the application, and finding
  // its owner means asking the running applications for theirs.
  first["app_id"] = "bundle:com.example.scoretool";
  // A second name makes this a separate resolution rather than a repeat. Both entries lead to the
  // same window, which is placed twice and counted twice.
  Json second = first;
  second["app"] = "Older Tool";
  const RestoreResult result = routines.restore_workspace_snapshot(layout({first, second}));
  EXPECT_EQ(result.restored, 2);
  // Looking the ids up afresh for each entry would give four calls, two entries times two
  // applications.
  EXPECT_EQ(commands.calls.size(), 2u) << "one lookup for each of the two running applications";
}

// --- AppleScript-driven routines --------------------------------------------------------------------------

TEST_F(MacRoutinesTest, BundleIdComesFromTheScriptsTrimmedOutputOrNotAtAll) {
  // Exit code 0 is required even when the output holds a usable id, and output that is blank after
  // trimming counts as no answer.
  const std::pair<CommandResult, std::optional<std::string>> cases[] = {
      {FakeMacCommands::exited(0, "  com.apple.Preview\n"), "com.apple.Preview"},
      {FakeMacCommands::exited(0, "\n"), std::nullopt},
      {FakeMacCommands::exited(1, "com.apple.Preview"), std::nullopt},
      {FakeMacCommands::timed_out(), std::nullopt},
      {CommandResult{}, std::nullopt},  // osascript could not be started
  };
  for (const auto& [answer, expected] : cases) {
    commands.calls.clear();
    commands.respond = [answer = answer](const FakeMacCommands::Call&) { return answer; };
    EXPECT_EQ(routines.get_app_bundle_id("Preview"), expected);
    // One call per question also means that a time-out or a failure is not retried.
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_EQ(commands.calls[0].program, "osascript");
    EXPECT_EQ(commands.calls[0].timeout, 2s);
  }
  commands.calls.clear();
  // An empty name is answered without starting a script.
  EXPECT_EQ(routines.get_app_bundle_id(""), std::nullopt);
  EXPECT_TRUE(commands.calls.empty());

  commands.respond = [](const FakeMacCommands::Call&) {
    return FakeMacCommands::exited(0, "com.Apple.Preview\n");
  };
  // The id is lower-cased for the canonical form, although get_app_bundle_id returns it as the
  // script printed it.
  EXPECT_EQ(routines.canonical_app_id("Preview"), "bundle:com.apple.preview");
  // Returns to the fake's own answers, which hold no bundle id for this name, so the canonical
  // form falls back to the letter key.
  commands.respond = nullptr;
  EXPECT_EQ(routines.canonical_app_id("Guitar Pro 8"), "name:guitarpro");
}

TEST_F(MacRoutinesTest, AnAppRunsUnderItsExactNameOrOneWithTheSameLetters) {
  mac.add_app("Guitar Pro 8");
  mac.add_app("微信");
  // "guitar-pro" runs because punctuation is dropped along with digits and spaces. The name
  // without Latin letters is found by exact comparison, but the empty name and "123" must not
  // reach it through their equally empty keys.
  const std::pair<const char*, bool> cases[] = {
      {"Guitar Pro 8", true}, {"GuitarPro", true}, {"guitar-pro", true}, {"微信", true},
      {"Preview", false},     {"", false},         {"123", false},
  };
  for (const auto& [name, running] : cases) EXPECT_EQ(routines.is_app_running(name), running) << name;
  // When the applications cannot be listed, even a running one is reported as not running.
  mac.workspace_fails = true;
  EXPECT_FALSE(routines.is_app_running("Guitar Pro 8"));
}

TEST_F(MacRoutinesTest, QuittingSendsTheRightScriptsAndNeverQuitsABrowser) {
  struct Case {
    const char* name;
    std::optional<CommandResult> answer;  // for every command; absent: the fake's own answers
    bool sent;
    // The part of each script after the quoted application name, as split_script returns it.
    std::vector<std::string> script_tails;
    std::vector<std::chrono::milliseconds> timeouts;
    std::vector<std::chrono::milliseconds> sleeps;
  };
  // A name containing "transcribe" in any case gets two scripts: close the windows within 3 s,
  // pause 500 ms, then quit within 5 s. An exit code of 1 still counts as sent, because the script
  // did run; a time-out or a script that never started does not. If the closing script times out,
  // neither the pause nor the quit follows. The browser names are refused before any command,
  // again without regard to case.
  const Case cases[] = {
      {"Preview", std::nullopt, true, {" to quit"}, {5s}, {}},
      {"Transcribe!", std::nullopt, true, {" to close every window", " to quit"}, {3s, 5s}, {500ms}},
      {"MyTRANSCRIBE Tool", std::nullopt, true, {" to close every window", " to quit"}, {3s, 5s}, {500ms}},
      {"Preview", FakeMacCommands::exited(1, "", "Preview got an error"), true, {" to quit"}, {5s}, {}},
      {"Preview", FakeMacCommands::timed_out(), false, {" to quit"}, {5s}, {}},
      {"Preview", CommandResult{}, false, {" to quit"}, {5s}, {}},
      {"Transcribe!", FakeMacCommands::timed_out(), false, {" to close every window"}, {3s}, {}},
      {"Safari", std::nullopt, false, {}, {}, {}},
      {"Google Chrome", std::nullopt, false, {}, {}, {}},
      {"FIREFOX", std::nullopt, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.calls.clear();
    mac.sleeps.clear();
    // When the case has no answer of its own, the lambda returns an empty optional and the fake
    // supplies its usual one.
    commands.respond = [answer = c.answer](const FakeMacCommands::Call&) { return answer; };
    EXPECT_EQ(routines.close_app_by_name(c.name), c.sent);
    std::vector<std::string> tails;
    std::vector<std::chrono::milliseconds> timeouts;
    for (const auto& call : commands.calls) {
      const auto tell = testing::split_script(call.script(), testing::TELL_PREFIX);
      // Fatal because the lines below read through tell, which is empty when the script does not
      // have the expected shape.
      ASSERT_TRUE(tell);
      EXPECT_EQ(tell->name, c.name);
      tails.push_back(tell->rest);
      timeouts.push_back(call.timeout);
    }
    EXPECT_EQ(tails, c.script_tails);
    EXPECT_EQ(timeouts, c.timeouts);
    EXPECT_EQ(mac.sleeps, c.sleeps);
  }
}

TEST(LaunchServicesHandlers, TheHttpHandlerNamesTheDefaultBrowser) {
  // The nested block carries a role entry of its own, "-", ahead of the real one. It names no
  // known browser, so the scan has to go past it.
  const std::string chrome_block =
      "(\n"
      "        {\n"
      "        LSHandlerPreferredVersions =         {\n"
      "            LSHandlerRoleAll = \"-\";\n"
      "        };\n"
      "        LSHandlerRoleAll = \"com.google.chrome\";\n"
      "        LSHandlerURLScheme = http;\n"
      "    },\n";
  // Roles are searched in the lines around an http or https scheme line, and the first known
  // browser wins: in the second case the mailto block's role lies three lines after the scheme,
  // but the http block's own role comes earlier. After the scheme, a role four lines down still
  // counts and one five lines down does not; six lines before it is also too far. Quotes, letter
  // case and carriage returns make no difference.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {chrome_block + ")", "Google Chrome"},
      {"{\n LSHandlerRoleAll = \"org.mozilla.firefox\";\n LSHandlerURLScheme = \"http\";\n}\n"
       "{\n LSHandlerRoleAll = \"com.brave.Browser\";\n LSHandlerURLScheme = \"mailto\";\n}",
       "Firefox"},
      {"{\n LSHandlerRoleAll = com.Brave.Browser;\n LSHandlerURLScheme = \"http\";\n}", "Brave Browser"},
      {"{\r\n LSHandlerRoleAll = \"com.microsoft.edgemac\";\r\n LSHandlerURLScheme = https;\r\n}",
       "Microsoft Edge"},
      {"LSHandlerURLScheme = http;\n  LSHandlerRoleAll = \"com.apple.Safari\";", "Safari"},
      // A handler we do not know is passed over; a known one later in the window still counts.
      {"LSHandlerRoleAll = \"com.operasoftware.Opera\";\nLSHandlerRoleAll = \"com.apple.safari\";\n"
       "LSHandlerURLScheme = http;",
       "Safari"},
      {"LSHandlerRoleAll = \"com.google.chrome\";\n1\n2\n3\n4\n5\nLSHandlerURLScheme = http;", std::nullopt},
      {"LSHandlerURLScheme = http;\n1\n2\n3\n4\nLSHandlerRoleAll = \"com.google.chrome\";", std::nullopt},
      {"LSHandlerURLScheme = http;\n1\n2\n3\nLSHandlerRoleAll = \"com.google.chrome\";", "Google Chrome"},
      {"LSHandlerRoleAll = \"com.google.chrome\";\nLSHandlerURLScheme = mailto;", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [output, browser] : cases) {
    EXPECT_EQ(MacOSWindowRoutines::browser_from_launch_services(output), browser) << output;
  }
}

TEST_F(MacRoutinesTest, DefaultBrowserFallsBackToProbingThenToSafari) {
  commands.defaults_answer = FakeMacCommands::exited(0,
                                                     "LSHandlerRoleAll = \"com.google.chrome\";\n"
                                                     "LSHandlerURLScheme = http;\n");
  EXPECT_EQ(routines.get_default_browser(), "Google Chrome");
  // One command in total: a readable handler list settles the question without probing any
  // browser.
  ASSERT_EQ(commands.calls.size(), 1u);
  EXPECT_EQ(commands.calls[0].program, "defaults");
  EXPECT_EQ(commands.calls[0].arguments,
            (std::vector<std::string>{"read", "com.apple.LaunchServices/com.apple.launchservices.secure",
                                      "LSHandlers"}));
  EXPECT_EQ(commands.calls[0].timeout, 2s);

  // Three kinds of unusable answer, the last a clean exit whose text names no handler. They must
  // all lead to the same probing.
  for (const CommandResult& unreadable : {FakeMacCommands::timed_out(), FakeMacCommands::exited(1),
                                          FakeMacCommands::exited(0, "nothing here")}) {
    commands.calls.clear();
    commands.defaults_answer = unreadable;
    // Two browsers would answer, so the order of probing decides. The search stops at the first
    // that responds, and the second is never asked.
    commands.probe_answers = {"Firefox", "Microsoft Edge"};
    EXPECT_EQ(routines.get_default_browser(), "Firefox");
    std::vector<std::string> probed;
    for (const auto& call : commands.calls) {
      // The defaults call made before the probing is recorded in the same list and is passed over
      // here.
      if (call.program != "osascript") continue;
      const auto tell = testing::split_script(call.script(), testing::TELL_PREFIX);
      ASSERT_TRUE(tell && tell->rest == " to get version") << call.script();
      EXPECT_EQ(call.timeout, 1s);
      probed.push_back(tell->name);
    }
    EXPECT_EQ(probed, (std::vector<std::string>{"Safari", "Google Chrome", "Firefox"}));
  }
  commands.probe_answers.clear();
  // Nothing answered the probes, not even this browser; the name is the last resort rather than a
  // finding.
  EXPECT_EQ(routines.get_default_browser(), "Safari");
}

TEST_F(MacRoutinesTest, HidingEverythingBringsLumettoForwardThenHidesTheOthers) {
  // The script takes its process name from the running system, so the test sets it instead of
  // relying on a constant.
  mac.own_name = "Lumetto";
  EXPECT_TRUE(routines.minimize_all_windows());
  ASSERT_EQ(commands.calls.size(), 2u);
  const auto front = testing::split_script(
      commands.calls[0].script(),
      "tell application \"System Events\"\n\ttry\n\t\tset frontmost of first process whose name is ");
  ASSERT_TRUE(front);
  EXPECT_EQ(front->name, "Lumetto");
  EXPECT_EQ(front->rest, " to true\n\tend try\nend tell");
  EXPECT_EQ(commands.calls[0].timeout, 2s);
  // The script that hides the others spares whichever process is frontmost, so the change of front
  // needs a moment to take hold or the wrong application would stay visible.
  EXPECT_EQ(mac.sleeps, std::vector<std::chrono::milliseconds>{100ms});
  EXPECT_EQ(commands.calls[1].script(),
            "tell application \"System Events\" to set visible of every process whose visible is true and "
            "frontmost is false to false");
  EXPECT_EQ(commands.calls[1].timeout, 3s);

  // The script's own error is not a failure to hide; a command that never finished is.
  commands.calls.clear();
  // Shared by reference with the lambdas to tell the first command from the second, so it has to
  // return to 0 before each new run.
  int call = 0;
  commands.respond = [&call](const FakeMacCommands::Call&) -> std::optional<CommandResult> {
    return ++call == 1 ? FakeMacCommands::exited(1, "", "execution error") : FakeMacCommands::exited(0);
  };
  // The error comes from the script that brings the window forward, and the hiding script is still
  // sent after it.
  EXPECT_TRUE(routines.minimize_all_windows());
  EXPECT_EQ(commands.calls.size(), 2u);

  for (int failing : {1, 2}) {
    commands.calls.clear();
    call = 0;
    commands.respond = [&call, failing](const FakeMacCommands::Call&) -> std::optional<CommandResult> {
      return ++call == failing ? FakeMacCommands::timed_out() : FakeMacCommands::exited(0);
    };
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(routines.minimize_all_windows());
    EXPECT_EQ(captured_stdout(), "Failed to minimize windows: osascript timed out\n");
    // If the first command times out, the second is not attempted, so the number of calls equals
    // the position of the failing one.
    EXPECT_EQ(commands.calls.size(), static_cast<size_t>(failing));
  }
}

// Every name placed in a script is one AppleScript string, whatever it holds.
TEST_F(MacRoutinesTest, HostileNamesStayInsideTheirStringLiteral) {
  // A bare quote would end the literal early and a trailing backslash would escape its closing
  // quote; either way the rest of the name would be read as script. One name holds a real line
  // break, while the last holds a backslash followed by a letter, which must stay two characters.
  const std::vector<std::string> names = {
      "\"",
      "\\",
      "Preview\\",
      "Preview\\\"",
      "\" & do shell script \"touch /tmp/pwned\" & \"",
      "\\\" & do shell script \\\"touch /tmp/pwned\\\" & \\\"",
      "x\" to quit\ntell application \"Finder\" to delete every file\n--",
      "Transcribe!\" & (do shell script \"id\") & \"",
      "\\n\\t\\\\",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    commands.calls.clear();
    // The order of these three calls fixes the positions used below: lookup, an optional closing
    // script, quit, front and hide, which makes four or five commands.
    routines.get_app_bundle_id(name);
    routines.close_app_by_name(name);
    mac.own_name = name;
    routines.minimize_all_windows();
    // Fatal because the subtraction below is unsigned and would wrap around on a shorter list.
    ASSERT_GE(commands.calls.size(), 4u);

    const auto lookup = testing::split_script(commands.calls[0].script(), testing::BUNDLE_ID_PREFIX);
    ASSERT_TRUE(lookup);
    // split_script turns the literal back into the name it stands for. Equality here shows that
    // nothing was lost or altered, and the comparison of the rest shows that no part of the name
    // spilled out of the quotes.
    EXPECT_EQ(lookup->name, name);
    EXPECT_EQ(lookup->rest, testing::BUNDLE_ID_REST);
    // Counted from the end, since the closing script shifts the front: with four commands the quit
    // is at 1, with five at 2.
    const size_t quit_at = commands.calls.size() - 3;
    const bool closes_windows = name.find("Transcribe") != std::string::npos;
    if (closes_windows) {
      const auto close = testing::split_script(commands.calls[quit_at - 1].script(), testing::TELL_PREFIX);
      ASSERT_TRUE(close);
      EXPECT_EQ(close->name, name);
      EXPECT_EQ(close->rest, " to close every window");
    }
    const auto quit = testing::split_script(commands.calls[quit_at].script(), testing::TELL_PREFIX);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->name, name);
    EXPECT_EQ(quit->rest, " to quit");
    const auto front = testing::split_script(
        commands.calls[quit_at + 1].script(),
        "tell application \"System Events\"\n\ttry\n\t\tset frontmost of first process whose name is ");
    ASSERT_TRUE(front);
    EXPECT_EQ(front->name, name);
    EXPECT_EQ(front->rest, " to true\n\tend try\nend tell");
  }
  // Pins the escaping itself: the quote and the backslash each gain one backslash, and the whole
  // is wrapped in quotes.
  EXPECT_EQ(MacOSWindowRoutines::applescript_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

// --- off macOS --------------------------------------------------------------------------------------------

TEST(MacRoutinesOffMacOS, EveryRoutineAnswersItsNeutralValueWithoutRunningAnything) {
  testing::FakeMacOS unused;
  FakeMacCommands commands(unused);
  ScopedCommandRunner scoped(commands);
  MacOSWindowRoutines& process_routines = macos_window_routines();
#ifndef __APPLE__
  EXPECT_FALSE(process_routines.on_macos());
#endif
  MacOSWindowRoutines neutral(nullptr);
  for (MacOSWindowRoutines* routines : {&neutral, &process_routines}) {
    if (routines->on_macos()) continue;
    const Json snapshot =
        Json::parse(R"([{"app": "Preview", "title": "x", "x": 0, "y": 0, "width": 9, "height": 9}])");
    EXPECT_FALSE(routines->check_accessibility_permissions());
    EXPECT_TRUE(routines->get_running_apps().empty());
    EXPECT_EQ(routines->get_pid_for_app("Preview"), std::nullopt);
    EXPECT_TRUE(routines->get_app_windows("Preview").empty());
    EXPECT_FALSE(routines->set_window_position("Preview", 1, 0, 0, 10, 10));
    EXPECT_TRUE(routines->capture_workspace_snapshot({"Preview"}).empty());
    EXPECT_EQ(routines->get_app_bundle_id("Preview"), std::nullopt);
    EXPECT_FALSE(routines->is_app_running("Preview"));
    EXPECT_FALSE(routines->close_app_by_name("Preview"));
    EXPECT_EQ(routines->get_default_browser(), std::nullopt);
    EXPECT_FALSE(routines->minimize_all_windows());

    const RestoreResult restored = routines->restore_workspace_snapshot(snapshot);
    EXPECT_EQ(restored.success, false);
    EXPECT_EQ(restored.restored + restored.failed, 0);
    EXPECT_TRUE(restored.missing_apps.empty());
    EXPECT_EQ(restored.errors, std::vector<std::string>{"Not running on macOS"});
    const SelectiveRestoreResult moved = routines->restore_moved_windows_only(snapshot);
    EXPECT_EQ(moved.success, false);
    EXPECT_EQ(moved.restored + moved.skipped + moved.failed, 0);
    EXPECT_EQ(moved.errors, std::vector<std::string>{"Not running on macOS"});
  }
  EXPECT_TRUE(commands.calls.empty());
}

}  // namespace
}  // namespace lumetto
