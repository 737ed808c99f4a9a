/*
 * Drives MacOSWindowManager against a scripted desktop, so that quitting, hiding, waiting and
 * restoring are checked without real applications or real time. A test sets up applications and
 * windows in `mac`, calls the manager, then looks at the result, at the programs recorded in
 * `commands` and at the pauses. The manager waits through a callback of the fixture, which moves
 * the fake clock and can change the desktop between two looks, so a time-out of 25 seconds costs
 * nothing. After each test the fixture checks that the references handed out by the fake were
 * given back.
 */
#include "window_management/macos/macos_window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window_management/macos/fake_macos.h"

namespace lumetto {
namespace {

using namespace std::chrono_literals;
using testing::FakeMacCommands;
using testing::FakeMacOS;
using Json = nlohmann::ordered_json;

// The manager over the scripted macOS. Its event-loop pauses run on the fake clock; `on_pause` lets a
// test change the desktop while the manager waits.
class MacManagerTest : public ::testing::Test {
 protected:
  // The order of these members matters: `commands` keeps a reference to `mac`, `routines` is given
  // its address, and `wm` is built from `routines`, so each comes after what it uses. Tests that
  // start over assign a new FakeMacOS to `mac`, which keeps its address, so these links stay
  // valid.
  FakeMacOS mac;
  FakeMacCommands commands{mac};
  // `wm` is not given `commands` directly; its program calls arrive there through this object,
  // which lives as long as the fixture.
  ScopedCommandRunner scoped_commands{commands};
  MacOSWindowRoutines routines{&mac};
  std::vector<std::chrono::milliseconds> pauses;
  std::function<void()> on_pause;
  MacOSWindowManager wm{routines, [this](std::chrono::milliseconds duration) {
                          pauses.push_back(duration);
                          // Keeps the time reported by the seam in step with the pauses, so a
                          // deadline measured on either one is reached.
                          mac.clock += duration;
                          // Runs last, so paused_total() inside a hook already counts the pause
                          // under way: with pauses of 100 ms, a check for 300 ms is true in the
                          // third one.
                          if (on_pause) on_pause();
                        }};

  void TearDown() override {
    EXPECT_EQ(mac.live_references(), 0);
    // front() is evaluated only when the check fails, and then the list has an entry, so an empty
    // list is never read.
    EXPECT_TRUE(mac.misuse.empty()) << mac.misuse.front();
  }

  // Counts the pauses made through the manager's callback only. Sleeps taken through the seam are
  // kept in mac.sleeps and do not show up here.
  std::chrono::milliseconds paused_total() const {
    std::chrono::milliseconds total{0};
    for (auto pause : pauses) total += pause;
    return total;
  }
  std::vector<std::string> hide_requests() const {
    std::vector<std::string> names;
    for (const auto& call : commands.calls) {
      // Both ends of the script must match, so a script that addresses the process but does
      // something other than hide it is not counted.
      const auto hide = testing::split_script(call.script(), testing::HIDE_PROCESS_PREFIX);
      if (hide && hide->rest == testing::HIDE_PROCESS_REST) names.push_back(hide->name);
    }
    return names;
  }
  static Json entry(const std::string& app, const std::string& title, int x, int y) {
    return Json{{"app", app}, {"title", title}, {"x", x}, {"y", y}, {"width", 400}, {"height", 300}};
  }
  static PracticeItem item_with_asset(const std::string& path) {
    PracticeItem item;
    // The asset must hold a value before its path can be set through the arrow.
    item.asset = Asset{};
    item.asset->path = path;
    return item;
  }
};

// --- cleaning up the previous item ------------------------------------------------------------------------

TEST_F(MacManagerTest, CleanupQuitsEachAppAndReturnsOnceTheyAreGone) {
  mac.add_app("Preview");
  mac.add_app("Guitar Pro 8");
  // Music does not run, yet it is asked to quit and counts as closed, because closed means not
  // running at the end. The fake removes an application while it handles the quit command, so the
  // first look finds nothing left and no pause is made.
  const CleanupResult result = wm.cleanup_previous_item({"Guitar Pro 8", "Preview", "Music"});
  EXPECT_EQ(result.requested, (std::vector<std::string>{"Guitar Pro 8", "Preview", "Music"}));
  EXPECT_EQ(result.closed, (std::vector<std::string>{"Guitar Pro 8", "Preview", "Music"}));
  EXPECT_TRUE(result.still_running.empty());
  EXPECT_EQ(commands.quit_requests(), (std::vector<std::string>{"Guitar Pro 8", "Preview", "Music"}));
  EXPECT_TRUE(pauses.empty());
}

TEST_F(MacManagerTest, CleanupGivesUpAfterTheTimeOutOfPausesWithTheStubbornAppsStillRunning) {
  struct Case {
    std::vector<std::string> names;
    double timeout;
    std::chrono::milliseconds paused;
    std::vector<std::string> closed;
    std::vector<std::string> still_running;
    std::vector<std::string> quit;
  };
  // Time is spent in whole pauses of 100 ms. With 0.25 s there is still time left after 200 ms, so
  // a third pause follows and the total is 300 ms; with 0 s the applications are sorted without a
  // pause.
  const Case cases[] = {
      {{"Preview", "Stubborn"}, 5.0, 5000ms, {"Preview"}, {"Stubborn"}, {"Preview", "Stubborn"}},
      // A browser is never asked to quit, so it stays for the whole wait.
      {{"Safari", "Preview"}, 5.0, 5000ms, {"Preview"}, {"Safari"}, {"Preview"}},
      {{"Stubborn"}, 0.25, 300ms, {}, {"Stubborn"}, {"Stubborn"}},
      {{"Stubborn"}, 0.0, 0ms, {}, {"Stubborn"}, {"Stubborn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front() + " / " + std::to_string(c.timeout));
    // Replaces the applications, the clock and the recorded misuse in one step. `commands` is a
    // separate object, so its calls have to be cleared on their own, and so do the pauses.
    mac = FakeMacOS();
    commands.calls.clear();
    pauses.clear();
    mac.add_app("Preview");
    mac.add_app("Safari");
    // add_app returns a reference into a vector that the next add_app may move, so the flag is set
    // at once and the reference is not kept.
    mac.add_app("Stubborn").ignores_quit = true;
    const CleanupResult result = wm.cleanup_previous_item(c.names, c.timeout);
    EXPECT_EQ(result.requested, c.names);
    EXPECT_EQ(result.closed, c.closed);
    EXPECT_EQ(result.still_running, c.still_running);
    EXPECT_EQ(commands.quit_requests(), c.quit);
    EXPECT_EQ(paused_total(), c.paused);
    // The last pause is not shortened to fit the time-out.
    for (auto pause : pauses) EXPECT_EQ(pause, 100ms);
  }
}

// An application holding unsaved work answers its quit command with "save changes?" and stays. It is
// never forced to quit (no command does so): its question is brought to the front and it is reported
// still running. A browser that stays was never asked to quit and is not brought forward either.
TEST_F(MacManagerTest, CleanupBringsTheQuestionOfAnAppThatStaysToTheFrontAndNeverForcesIt) {
  mac.add_app("TextEdit").ignores_quit = true;  // its save sheet is up
  mac.add_app("Preview");
  mac.add_app("Safari");
  const CleanupResult result = wm.cleanup_previous_item({"TextEdit", "Preview", "Safari"}, 5.0);
  EXPECT_EQ(result.closed, std::vector<std::string>{"Preview"});
  EXPECT_EQ(result.still_running, (std::vector<std::string>{"TextEdit", "Safari"}));
  // TextEdit and Safari both stay, but only the one that was asked to quit is brought forward.
  EXPECT_EQ(commands.activate_requests(), std::vector<std::string>{"TextEdit"});
  EXPECT_NE(mac.find_app("TextEdit"), nullptr);
  for (const auto& call : commands.calls) {
    EXPECT_EQ(call.program, "osascript");
    const std::string script = call.script();
    EXPECT_EQ(script.find("saving no"), std::string::npos) << script;
    EXPECT_EQ(script.find("kill"), std::string::npos) << script;
  }
}

TEST_F(MacManagerTest, CleanupSortsAppsThatLeaveDuringTheWait) {
  // Ignoring the quit command keeps Slow running past the first look; the hook then removes it in
  // the third pause, as if it had taken 300 ms to finish.
  mac.add_app("Slow").ignores_quit = true;
  mac.add_app("Stubborn").ignores_quit = true;
  on_pause = [this] {
    if (paused_total() == 300ms)
      std::erase_if(mac.apps, [](const FakeMacOS::App& app) { return app.name == "Slow"; });
  };
  const CleanupResult result = wm.cleanup_previous_item({"Stubborn", "Slow"}, 1.0);
  // The result is sorted by what runs at the end of the wait, not by how an application answered
  // its quit command.
  EXPECT_EQ(result.closed, std::vector<std::string>{"Slow"});
  EXPECT_EQ(result.still_running, std::vector<std::string>{"Stubborn"});

  // The hook below compares against the total, so the pauses of the first half must be gone before
  // the second wait starts.
  pauses.clear();
  on_pause = [this] {
    if (paused_total() == 200ms) mac.apps.clear();
  };
  // The Stubborn of the first half still runs, so two applications now share the name. The hook
  // clears the whole list, which removes both.
  mac.add_app("Stubborn").ignores_quit = true;
  const CleanupResult gone = wm.cleanup_previous_item({"Stubborn"}, 5.0);
  EXPECT_EQ(gone.closed, std::vector<std::string>{"Stubborn"});
  EXPECT_EQ(paused_total(), 200ms) << "returns as soon as nothing is left";
}

TEST_F(MacManagerTest, CleanupOfNothingTouchesNothing) {
  mac.add_app("Preview");
  // With no names there is nothing to ask and nothing to wait for, even though an application
  // runs.
  const CleanupResult result = wm.cleanup_previous_item({});
  EXPECT_TRUE(result.requested.empty());
  EXPECT_TRUE(result.closed.empty());
  EXPECT_TRUE(result.still_running.empty());
  EXPECT_TRUE(commands.calls.empty());
  EXPECT_TRUE(pauses.empty());
}

TEST_F(MacManagerTest, CloseAppsAsksEachInTurnWithoutWaitingEvenWhenOneFails) {
  mac.add_app("Preview");
  mac.add_app("Guitar Pro 8");
  commands.respond = [](const FakeMacCommands::Call& call) -> std::optional<CommandResult> {
    const auto tell = testing::split_script(call.script(), testing::TELL_PREFIX);
    // The answer replaces the fake's own handling, so Preview is not removed from the
    // applications. Returning nothing, as below, lets the fake handle the call as usual.
    if (tell && tell->name == "Preview") return FakeMacCommands::timed_out();
    return std::nullopt;
  };
  wm.close_apps({"Preview", "Safari", "Guitar Pro 8"});
  // A call is recorded before it is answered, so the quit that timed out is listed too. Safari is
  // left out because it is a browser; a plain application is asked even when it does not run.
  EXPECT_EQ(commands.quit_requests(), (std::vector<std::string>{"Preview", "Guitar Pro 8"}));
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(wm.get_running_apps(), (std::vector<std::string>{"Preview"}));
}

// --- resolving a configured application -------------------------------------------------------------------

TEST_F(MacManagerTest, ConfiguredNamesResolveWithoutLearningAnything) {
  mac.add_app("Google Chrome");
  mac.add_app("Guitar Pro 8");
  mac.add_app("Score Tool").bundle_id = "com.example.ScoreTool";
  // Notation does not run, but its bundle id differs from that of the running Score Tool only in
  // case, and that is enough to resolve one to the other.
  commands.installed = {{"Notation", "com.Example.scoretool"}};
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Guitar Pro 8", "Guitar Pro 8"}, {"GuitarPro", "Guitar Pro 8"}, {"Notation", "Score Tool"},
      {"Safari", "Google Chrome"},  // the browser that runs stands in for the one configured
      {"Firefox", "Google Chrome"},     {"Music", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [configured, expected] : cases) {
    EXPECT_EQ(wm.resolve_app_identity(configured, nullptr), expected) << configured;
    // A layout whose only entry is an empty object offers nothing to match by, so the answer must
    // be the same as without a layout.
    EXPECT_EQ(wm.resolve_app_identity(configured, nullptr, Json::array({Json::object()})), expected)
        << configured;
  }
  EXPECT_EQ(wm.snapshot_before_launch(), std::nullopt);

  // An application running under exactly the configured name needs no osascript at all.
  commands.calls.clear();
  // The exact match has to be tried before the bundle id lookup, since that lookup runs a script.
  EXPECT_EQ(wm.resolve_app_identity("Guitar Pro 8", nullptr), "Guitar Pro 8");
  EXPECT_TRUE(commands.calls.empty());
}

TEST_F(MacManagerTest, ABrowserResolvesToNothingWhenNoBrowserRuns) {
  mac.add_app("Brave Browser");  // not one of the fixed browser names
  mac.add_app("Preview");
  EXPECT_EQ(wm.resolve_app_identity("Safari", nullptr), std::nullopt);
}

// --- hiding the browser -----------------------------------------------------------------------------------

TEST_F(MacManagerTest, TheDefaultBrowserIsHiddenOnlyWhenTheItemDoesNotNeedItAndItRuns) {
  // The handler is named by its bundle id in lower case, while the hide script needs the process
  // name, so the manager has to translate com.google.chrome to Google Chrome.
  commands.defaults_answer =
      FakeMacCommands::exited(0, "LSHandlerRoleAll = \"com.google.chrome\";\nLSHandlerURLScheme = https;\n");
  // One web page among the assets is enough to need the browser, even when the first asset is a
  // local file.
  PracticeItem collection_with_page;
  collection_with_page.collection = Collection{};
  collection_with_page.collection_assets.resize(2);
  collection_with_page.collection_assets[0].path = "/music/etude.pdf";
  collection_with_page.collection_assets[1].path = "https://example.com/lesson";
  struct Case {
    const char* what;
    PracticeItem item;
    bool chrome_runs;
    std::vector<std::string> hidden;
    // Tells whether any program was run. A web page settles the question from the item alone,
    // before the default browser is looked up; a score takes at least one command even if the
    // browser turns out not to run.
    bool any_command;
  };
  const Case cases[] = {
      {"score, browser running", item_with_asset("/music/etude.pdf"), true, {"Google Chrome"}, true},
      {"score, browser not running", item_with_asset("/music/etude.pdf"), false, {}, true},
      {"web page", item_with_asset("https://example.com/lesson"), true, {}, false},
      {"collection with a page", collection_with_page, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer set for `defaults` belongs to `commands`, so it survives this reset and holds for
    // the later cases.
    mac = FakeMacOS();
    commands.calls.clear();
    if (c.chrome_runs) mac.add_app("Google Chrome");
    wm.minimize_browser_if_not_needed(c.item);
    EXPECT_EQ(hide_requests(), c.hidden);
    EXPECT_EQ(!commands.calls.empty(), c.any_command);
    for (const auto& call : commands.calls) {
      // Other scripts may carry a different time-out; only the one that hides the browser is held
      // to two seconds.
      if (testing::split_script(call.script(), testing::HIDE_PROCESS_PREFIX)) {
        EXPECT_EQ(call.timeout, 2s);
      }
    }
  }
}

TEST_F(MacManagerTest, HidingABrowserWithAHostileNameCannotBreakOutOfTheScript) {
  for (const std::string name : {"Evil\" to quit\nend tell\ndo shell script \"id", "\\\"", "Back\\slash\\"}) {
    // The script is read back by AppleScript's own literal rules. A quote left unescaped would end
    // the name early, and a trailing backslash would swallow the closing quote; either way the
    // name or the rest would no longer match.
    const auto hide =
        testing::split_script(MacOSWindowManager::hide_process_script(name), testing::HIDE_PROCESS_PREFIX);
    ASSERT_TRUE(hide) << name;
    EXPECT_EQ(hide->name, name);
    EXPECT_EQ(hide->rest, testing::HIDE_PROCESS_REST);
  }
}

TEST_F(MacManagerTest, HidingTheBrowserNeverFailsOutward) {
  mac.add_app("Safari");
  commands.respond = [](const FakeMacCommands::Call&) -> std::optional<CommandResult> {
    // Thrown for every command, so the call fails at whichever program the manager runs first.
    throw std::runtime_error("no osascript");
  };
  EXPECT_NO_THROW(wm.minimize_browser_if_not_needed(item_with_asset("/music/etude.pdf")));
}

// --- waiting, then restoring ------------------------------------------------------------------------------

TEST_F(MacManagerTest, WaitRestoresOnceEveryExpectedAppRuns) {
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 0, 0, 100, 100)});
  on_pause = [this] {
    // Adding the application in the third pause of 500 ms makes the wait end there, far short of
    // its 25 seconds.
    if (paused_total() == 1500ms) mac.add_app("Guitar Pro 8", {FakeMacOS::window("Song.gp", 0, 0, 100, 100)});
  };
  // The timer entry names no running application. It is neither waited for nor counted, which is
  // why two of the three entries are restored and none is missing. The titles lack the file
  // extension of the windows and still find them.
  const Json snapshot = Json::array({entry("Preview", "Etude", 10, 20), entry("Guitar Pro 8", "Song", 30, 40),
                                     entry("CompactTimer", "Practice Timer", 0, 0)});
  const RestoreResult result = wm.wait_for_apps_and_restore(snapshot, 25.0);
  EXPECT_EQ(result.restored, 2);
  EXPECT_EQ(result.failed, 0);
  EXPECT_TRUE(result.missing_apps.empty());
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(paused_total(), 1500ms);
  for (auto pause : pauses) EXPECT_EQ(pause, 500ms);
  // The position comes from the snapshot entry, which shows that the window opened during the wait
  // was really placed.
  EXPECT_EQ(mac.find_app("Guitar Pro 8")->windows[0].position->x, 30);
}

TEST_F(MacManagerTest, WaitGivesUpAfterTheTimeOutAndRestoresWhatRuns) {
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 0, 0, 100, 100)});
  const Json snapshot = Json::array({entry("Preview", "Etude", 10, 20), entry("Music", "Track", 30, 40)});
  const RestoreResult result = wm.wait_for_apps_and_restore(snapshot, 2.0);
  EXPECT_EQ(result.restored, 1);
  EXPECT_EQ(result.missing_apps, std::vector<std::string>{"Music"});
  // The pauses are 500 ms long, so the wait may end right at the deadline or one pause later; both
  // are accepted.
  EXPECT_GE(paused_total(), 2000ms);
  EXPECT_LE(paused_total(), 2500ms);
}

TEST_F(MacManagerTest, WaitExpectsTranscribeBesideItsVideoViewerAndComparesExactNames) {
  mac.add_app("Transcribe! Video Viewer", {FakeMacOS::window("Video", 0, 0, 100, 100)});
  mac.add_app("Guitar Pro 8", {FakeMacOS::window("Song.gp", 0, 0, 100, 100)});
  on_pause = [this] {
    if (paused_total() == 1000ms) mac.add_app("Transcribe!", {FakeMacOS::window("Solo.xsc", 0, 0, 100, 100)});
  };
  // Only the viewer is in the snapshot and it runs from the start, yet the wait goes on until
  // Transcribe! appears. That application is waited for but has no entry of its own, so one window
  // is restored.
  const Json snapshot = Json::array({entry("Transcribe! Video Viewer", "Video", 5, 5)});
  EXPECT_EQ(wm.wait_for_apps_and_restore(snapshot, 25.0).restored, 1);
  EXPECT_EQ(paused_total(), 1000ms);

  // "GuitarPro" is not running under that exact name, so the wait runs out; the restore then finds it by
  // its letters.
  pauses.clear();
  // The old hook would add a second Transcribe! as soon as the new total reached 1000 ms.
  on_pause = nullptr;
  const RestoreResult result =
      wm.wait_for_apps_and_restore(Json::array({entry("GuitarPro", "Song", 7, 7)}), 1.0);
  EXPECT_GE(paused_total(), 1000ms);
  EXPECT_EQ(result.restored, 1);
  EXPECT_TRUE(result.missing_apps.empty());
}

TEST_F(MacManagerTest, WaitWithNothingToWaitForRestoresAtOnce) {
  // None of these inputs names an application to wait for: no layout, an absent snapshot, an empty
  // list, the timer alone, and an entry without an app.
  const std::vector<LayoutInput> inputs = {
      LayoutInput(),
      LayoutInput(std::optional<WindowSnapshot>()),
      LayoutInput(Json::array()),
      LayoutInput(Json::array({entry("CompactTimer", "Practice Timer", 0, 0)})),
      LayoutInput(
          Json::array({Json{{"title", "no app"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}})),
  };
  for (const LayoutInput& input : inputs) {
    const RestoreResult result = wm.wait_for_apps_and_restore(input, 25.0);
    EXPECT_EQ(result.restored, 0);
    EXPECT_EQ(result.failed, 0);
    // The pauses are not cleared between inputs, so one pause for an earlier input would fail the
    // later ones as well.
    EXPECT_TRUE(pauses.empty());
  }
}

TEST_F(MacManagerTest, WaitReportsEveryFailureInItsResult) {
  WindowSnapshot broken;
  // The text breaks off inside the first object. Reading it fails before any waiting, and the
  // failure comes back as an error in the result instead of an exception.
  broken.snapshot_data = "[{\"app\": \"Preview\", ";
  RestoreResult result = wm.wait_for_apps_and_restore(broken, 25.0);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].find("not valid JSON"), std::string::npos);
  EXPECT_EQ(result.success, false);

  // An entry the restore refuses (no title) fails the restore, not the caller.
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 0, 0, 100, 100)});
  Json untitled = entry("Preview", "", 1, 1);
  // entry() writes a title even when it is empty, so the member has to be removed to make it
  // missing.
  untitled.erase("title");
  result = wm.wait_for_apps_and_restore(Json::array({untitled}), 25.0);
  EXPECT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.success, false);

  // A failed placement is never passed on as a successful restore.
  mac.find_app("Preview")->windows[0].position_error = testing::AX_ERROR_CANNOT_COMPLETE;
  result = wm.wait_for_apps_and_restore(Json::array({entry("Preview", "Etude", 1, 1)}), 25.0);
  EXPECT_EQ(result.failed, 1);
  EXPECT_EQ(result.success, false);
  EXPECT_EQ(result.errors, std::vector<std::string>{"Failed to restore Preview window: Etude"});
}

TEST_F(MacManagerTest, LaunchPassesOnTheErrorsOfItsWait) {
  PracticeItem item = item_with_asset("");
  item.window_layout = WindowSnapshot{};
  item.window_layout->snapshot_data = "not json";
  const LaunchResult result = wm.launch_and_restore(item, nullptr, nullptr, 25.0);
  // Nothing was opened, so the single error below can only come from reading the stored layout.
  EXPECT_TRUE(result.opened_apps.empty());
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].find("not valid JSON"), std::string::npos);
}

// --- the rest hands over to the routines ------------------------------------------------------------------

TEST_F(MacManagerTest, ListingCaptureAndRestoresAreTheRoutines) {
  mac.add_app("Preview", {FakeMacOS::window("Etude.pdf", 10, 20, 400, 300)});
  mac.trusted = false;
  EXPECT_FALSE(wm.check_accessibility_permissions());
  // Without the permission the list is empty; the call does not throw.
  EXPECT_TRUE(wm.get_app_windows("Preview").empty());
  mac.trusted = true;
  EXPECT_TRUE(wm.check_accessibility_permissions());
  EXPECT_EQ(wm.get_running_apps(), std::vector<std::string>{"Preview"});
  // The name is compared without regard to case.
  EXPECT_TRUE(wm.is_app_running("preview"));
  ASSERT_EQ(wm.get_app_windows("Preview").size(), 1u);

  const Json captured = wm.capture_snapshot({"Preview"});
  ASSERT_EQ(captured.size(), 1u);
  // Moves the window away from the captured 10, 20, so that the selective restore has something to
  // put back. The callback must then run once, for the one window placed.
  mac.apps[0].windows[0].position = macos::Point{500, 500};
  int placed = 0;
  const SelectiveRestoreResult moved = wm.restore_moved_windows(captured, 20, true, [&placed] { ++placed; });
  EXPECT_EQ(moved.restored, 1);
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(mac.apps[0].windows[0].position->x, 10);
  // The window is already in its place by now, and the full restore still counts it as restored.
  const RestoreResult again = wm.restore_snapshot(captured, true, {});
  EXPECT_EQ(again.restored, 1);
  EXPECT_EQ(again.success, true);
}

}  // namespace
}  // namespace lumetto
