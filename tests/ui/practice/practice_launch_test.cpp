// Launching entries and restoring their windows, whole flows through the real window manager over a
// scripted desktop. The desktop's virtual clock drives everything: the launch's waits, the restore's
// single-shot polls and the applications that start, open windows and move them at chosen moments.

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "core/database/store.h"
#include "ui/practice/practice_launch_texts.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_test_support.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/layout_format.h"
#include "window_management/support/fake_desktop.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto::testing {
namespace {

using Json = nlohmann::ordered_json;
using Rect = desktop::Rect;

// Single-shot timers on the desktop's virtual clock. Moving the clock runs what falls due, in order, the
// way the event loop would; a timer that waits in turn (a nested loop) moves the same clock.
class VirtualClock {
 public:
  explicit VirtualClock(FakeDesktop& desk) : desk_(desk) {}

  void single_shot(int ms, std::function<void()> action) {
    timers_.push_back({desk_.elapsed_ms() + ms, next_++, std::move(action)});
  }
  std::int64_t now() const { return desk_.elapsed_ms(); }

  void advance(long long ms) {
    const long long target = desk_.elapsed_ms() + ms;
    for (;;) {
      auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
      });
      if (due == timers_.end() || due->due > target) break;
      if (due->due > desk_.elapsed_ms())
        desk_.advance(std::chrono::milliseconds(due->due - desk_.elapsed_ms()));
      auto action = std::move(due->action);
      timers_.erase(due);
      action();
      QCoreApplication::processEvents();
    }
    if (desk_.elapsed_ms() < target) desk_.advance(std::chrono::milliseconds(target - desk_.elapsed_ms()));
  }
  std::size_t pending() const { return timers_.size(); }

 private:
  struct Timer {
    long long due = 0;
    long long order = 0;
    std::function<void()> action;
  };
  FakeDesktop& desk_;
  std::vector<Timer> timers_;
  long long next_ = 0;
};

// A program on the scripted desktop: what opening a file with it makes appear, and when.
struct FakeProgram {
  std::string process;
  std::string title;
  int starts_after_ms = 300;  // the process shows up
  int window_after_ms = 800;  // its window shows up
  Rect opens_at{50, 50, 650, 450};
};

const Rect ETUDE_SAVED{100, 80, 900, 680};
const Rect SCALES_SAVED{960, 80, 1860, 680};

class LaunchFlowTest : public PracticeTest {
 protected:
  void SetUp() override {
    PracticeTest::SetUp();
    programs["scorepad"] = FakeProgram{"scorepad", "Etude.pdf - Scorepad", 300, 800, {50, 50, 650, 450}};
    programs["tunes"] = FakeProgram{"tunes", "Scales.mp3 - Tunes", 300, 800, {40, 500, 640, 900}};
    programs["tabber"] = FakeProgram{"tabber", "Tab.gp5 - Tabber", 300, 800, {0, 0, 500, 400}};
  }

  PracticeWindow& launch_window() {
    window = std::make_unique<PracticeWindow>(store, &manager, output);
    PracticeWindow& w = *window;
    w.application_choices().set_locked_apps({{".pdf", "scorepad"}, {".mp3", "tunes"}, {".gp5", "tabber"}});
    w.launch_seams().single_shot = [this](int ms, std::function<void()> action) {
      clock.single_shot(ms, std::move(action));
    };
    w.launch_seams().now_ms = [this] { return clock.now(); };
    w.launch_seams().pause = [this](int ms) { clock.advance(ms); };
    w.launch_seams().open_file = [this](const std::string& path, const std::optional<std::string>& app,
                                        std::int64_t* pid) {
      opened.push_back({path, app.value_or("")});
      if (pid != nullptr) *pid = 0;
      if (failing.contains(path_file_name(path))) return OpenResult{false, std::string("no handler")};
      if (app && programs.contains(*app)) start_program(programs[*app]);
      return OpenResult{true, std::nullopt};
    };
    w.launch_seams().open_settings = [this] { ++settings_opened; };
    w.load_playlist(daily);
    return w;
  }

  void select(int row) {
    central<QTableView>(*window, "PlaylistItemsView")
        ->setCurrentIndex(named<PracticePlaylistModel>(*window, "PlaylistItemsModel")->index(row, 0));
  }

  void start_program(const FakeProgram& program) {
    const long long now = desk.elapsed_ms();
    desk.at(static_cast<int>(now + program.starts_after_ms), [this, program](FakeDesktop& d) {
      pids[program.process] = d.add_process(program.process, "/usr/bin/" + program.process);
    });
    desk.at(static_cast<int>(now + program.window_after_ms), [this, program](FakeDesktop& d) {
      if (pids.contains(program.process) && d.process(pids[program.process]).alive)
        windows[program.process] =
            d.add_window(pids[program.process], program.title, "App", program.opens_at);
    });
  }

  static Json entry(const std::string& app, const std::string& title, const Rect& r) {
    return Json{{"app", app},
                {"title", title},
                {"x", r.left},
                {"y", r.top},
                {"width", r.right - r.left},
                {"height", r.bottom - r.top},
                {"normal_rect", {r.left, r.top, r.right, r.bottom}},
                {"current_rect", {r.left, r.top, r.right, r.bottom}}};
  }
  void save_layout(const std::string& ref_type, std::int64_t id, std::initializer_list<Json> entries) {
    Json list = Json::array();
    for (const auto& e : entries) list.push_back(e);
    store.save_window_snapshot({ref_type, id, "default"}, list.dump());
  }

  Rect rect_of(const std::string& process) { return desk.window(windows.at(process)).normal; }
  bool alive(const std::string& process) {
    return pids.contains(process) && desk.process(pids[process]).alive;
  }
  static std::vector<QProgressDialog*> visible_progress() {
    std::vector<QProgressDialog*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog != nullptr && dialog->isVisible())
        shown.push_back(dialog);
    }
    return shown;
  }
  void set_pref(const char* key, const QVariant& value) { window->settings().setValue(key, value); }
  // A table's next case starts from a clean desktop and a new window.
  void start_next_case() {
    window->cleanup_practice_apps();
    window.reset();
    windows.clear();
    pids.clear();
    desk.ops.clear();
    clock.advance(1000);
  }

  FakeDesktop desk;
  VirtualClock clock{desk};
  WindowsWindowManager manager{desk, [this](std::chrono::milliseconds ms) { clock.advance(ms.count()); }};
  std::map<std::string, FakeProgram> programs;
  std::map<std::string, FakeDesktop::Pid> pids;
  std::map<std::string, FakeDesktop::Handle> windows;
  std::vector<std::pair<std::string, std::string>> opened;  // (path, application)
  std::set<std::string> failing;                            // file names that will not open
  int settings_opened = 0;
};

// The whole road of a collection with a stored layout: both files open in their applications, nothing
// is placed before the applications run and the delays have passed, each application's windows are put
// back, a window the application moves itself afterwards is corrected by the final pass, the dialog
// closes and the timer starts only then.
TEST_F(LaunchFlowTest, ACollectionsWindowsComeBackAfterTheirApplicationsSettle) {
  PracticeWindow& w = launch_window();
  save_layout("collection", warm_up,
              {entry("scorepad", "Etude.pdf - Scorepad", ETUDE_SAVED),
               entry("tunes", "Scales.mp3 - Tunes", SCALES_SAVED),
               Json{{"app", "CompactTimer"}, {"compact_x", 10}, {"compact_y", 10}}});
  w.application_choices().set_restore_delays(
      {{"Score Pad", 0.5}, {"tunes", 3.0}});  // found by its letters for "scorepad"
  set_pref("timer_auto_start_on_item_launch", true);
  programs["tunes"].window_after_ms = 2500;  // the recording's window comes late
  select(1);

  w.on_start_practice_click();
  ASSERT_TRUE(w.timer_dialog());
  EXPECT_TRUE(w.timer_dialog()->is_compact());
  EXPECT_FALSE(w.timer_dialog()->is_running()) << "with a layout the clock waits for the restore";
  ASSERT_EQ(visible_progress().size(), 1u);
  EXPECT_EQ(visible_progress()[0]->windowTitle(), "Restoring Window Layout");
  EXPECT_EQ(opened,
            (std::vector<std::pair<std::string, std::string>>{{(dir / "Etude.pdf").string(), "scorepad"},
                                                              {(dir / "Scales.mp3").string(), "tunes"}}));
  EXPECT_EQ(w.owner_last_opened_apps(), (std::set<std::string>{"scorepad", "tunes"}));
  EXPECT_EQ(w.last_launched_item_id(), warm_up_entry);
  EXPECT_EQ(named<QAction>(w, "StartPracticeAction")->text(), "Resume Practice");

  // The score reader remembers a window place of its own and jumps there once the reader has been
  // restored, while the recording is still settling.
  clock.advance(2500);
  EXPECT_EQ(rect_of("scorepad"), (Rect{50, 50, 650, 450})) << "placed before the global safety delay passed";
  clock.advance(2000);
  EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED);
  EXPECT_NE(rect_of("tunes"), SCALES_SAVED);
  EXPECT_TRUE(visible_progress()[0]->labelText().contains("tunes: "));
  desk.window(windows["scorepad"]).normal = {300, 300, 700, 700};

  clock.advance(10000);
  EXPECT_EQ(rect_of("tunes"), SCALES_SAVED);
  EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED) << "the final pass corrects the window that moved";
  EXPECT_EQ(w.statusBar()->currentMessage(), "Adjusted 1 window(s) for 'Warm-up'");
  EXPECT_TRUE(visible_progress().empty());
  EXPECT_TRUE(w.timer_dialog()->is_running()) << "auto-start after the restore ended";
  EXPECT_EQ(clock.pending(), 0u) << "the wait is over";
}

// Skip and the time-out both end a wait that cannot finish (a window whose title changes on every poll)
// with a best-effort restore, then close the dialog and start the timer.
TEST_F(LaunchFlowTest, SkipAndTimeOutFallBackToABestEffortRestore) {
  const struct {
    const char* what;
    bool skip;
    long long run_ms;
  } cases[] = {{"skip", true, 4000}, {"time-out", false, 90600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PracticeWindow& w = launch_window();
    save_layout("asset", etude, {entry("scorepad", "Etude.pdf - Scorepad", ETUDE_SAVED)});
    set_pref("timer_auto_start_on_item_launch", true);
    select(0);
    w.on_start_practice_click();
    // A page counter in the title: the window never holds still.
    for (int t = 1000; t < 100000; t += 250) {
      desk.at(static_cast<int>(desk.elapsed_ms()) + t, [this, t](FakeDesktop& d) {
        if (windows.contains("scorepad"))
          d.window(windows["scorepad"]).title = "Etude.pdf - " + std::to_string(t);
      });
    }
    clock.advance(c.run_ms - 1000);
    ASSERT_EQ(visible_progress().size(), 1u);
    EXPECT_NE(rect_of("scorepad"), ETUDE_SAVED);
    if (c.skip) visible_progress()[0]->cancel();
    clock.advance(1000);
    EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED);
    EXPECT_TRUE(visible_progress().empty());
    ASSERT_TRUE(w.timer_dialog());
    EXPECT_TRUE(w.timer_dialog()->is_running());
    // The next case starts from a clean desktop.
    w.cleanup_practice_apps();
    window.reset();
    windows.clear();
    pids.clear();
    clock.advance(1000);
  }
}

// A second launch while the first still waits: the first wait stops at its next poll without placing
// anything or starting the timer; only the newer one restores and starts the clock.
TEST_F(LaunchFlowTest, ANewerLaunchCancelsTheOlderWait) {
  PracticeWindow& w = launch_window();
  save_layout("asset", etude, {entry("scorepad", "Etude.pdf - Scorepad", ETUDE_SAVED)});
  save_layout("asset", tab, {entry("tabber", "Tab.gp5 - Tabber", Rect{200, 200, 800, 700})});
  w.settings().setValue("desktop_cleanup_enabled", false);  // the older reader keeps running
  set_pref("timer_auto_start_on_item_launch", true);
  programs["scorepad"].window_after_ms = 400;
  select(0);
  w.on_start_practice_click();
  clock.advance(1000);
  QPointer<TimerDialog> first_timer = w.timer_dialog();

  select(2);
  w.on_start_practice_click();
  clock.advance(20000);
  EXPECT_TRUE(desk.ops_on(windows.at("scorepad")).empty()) << "the superseded wait placed a window";
  EXPECT_EQ(rect_of("tabber"), (Rect{200, 200, 800, 700}));
  EXPECT_TRUE(visible_progress().empty());
  ASSERT_TRUE(w.timer_dialog());
  EXPECT_NE(w.timer_dialog(), first_timer.data());
  EXPECT_TRUE(w.timer_dialog()->is_running());
  EXPECT_EQ(w.restore_waits_begun(), 2);
}

// Moving on closes what the previous entry opened (unless clean-up is off); coming back reopens it and a
// layout saved meanwhile puts its window back where it was saved.
TEST_F(LaunchFlowTest, NextClosesThePreviousItemsApplicationsAndASavedLayoutComesBack) {
  for (const bool cleanup : {true, false}) {
    SCOPED_TRACE(cleanup ? "clean-up on" : "clean-up off");
    PracticeWindow& w = launch_window();
    w.settings().setValue("desktop_cleanup_enabled", cleanup);
    select(0);
    w.on_start_practice_click();
    clock.advance(3000);
    ASSERT_TRUE(windows.contains("scorepad"));
    // The musician arranges the score and saves the layout (what the bar's layout button stores).
    desk.window(windows["scorepad"]).normal = ETUDE_SAVED;
    store.save_window_snapshot({"asset", etude, "default"},
                               window_layout_text(manager.capture_snapshot({"scorepad"})));
    desk.window(windows["scorepad"]).normal = {0, 0, 300, 200};

    select(2);
    w.on_start_practice_click();
    clock.advance(3000);
    EXPECT_EQ(alive("scorepad"), !cleanup);
    EXPECT_EQ(w.owner_last_opened_apps(), (std::set<std::string>{"tabber"}));

    if (cleanup) {
      select(0);
      w.on_start_practice_click();
      clock.advance(15000);
      EXPECT_FALSE(alive("tabber"));
      EXPECT_TRUE(alive("scorepad")) << "reopened";
      EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED);
      EXPECT_TRUE(visible_progress().empty());
    }
    w.cleanup_practice_apps();
    window.reset();
    store.delete_window_snapshot("asset", etude, "default");
    windows.clear();
    pids.clear();
    clock.advance(1000);
  }
}

// Files that will not open: the question names them, No goes on with the rest (a collection) or stops
// (an asset), Yes opens the settings; a launch that stops leaves no timer and changes no state.
TEST_F(LaunchFlowTest, FilesThatWillNotOpenAreReportedAndTheAnswerDecides) {
  const struct {
    const char* what;
    int row;
    std::set<std::string> failing_files;
    const char* answer;
    const char* title;
    const char* text_part;
    bool timer;
    int settings;
  } cases[] = {
      {"asset, No",
       0,
       {"Etude.pdf"},
       "No",
       "Unable to Open File",
       "Could not open Etude.pdf\n\nError: no handler\n\nThe file type '.pdf' may not",
       false,
       0},
      {"asset, Yes", 0, {"Etude.pdf"}, "Yes", "Unable to Open File", "Etude.pdf", false, 1},
      {"collection, No",
       1,
       {"Scales.mp3"},
       "No",
       "Unable to Open 1 File(s)",
       "Could not open the following files:\n\n• Scales.mp3: no handler\n\n",
       true,
       0},
      {"collection, Yes", 1, {"Scales.mp3"}, "Yes", "Unable to Open 1 File(s)", "Scales.mp3", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PracticeWindow& w = launch_window();
    failing = c.failing_files;
    settings_opened = 0;
    prompts.messages.clear();
    prompts.button_answers = {c.answer};
    select(c.row);
    w.on_start_practice_click();
    clock.advance(3000);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, c.title);
    EXPECT_TRUE(prompts.messages[0].text.contains(c.text_part)) << prompts.messages[0].text.toStdString();
    EXPECT_EQ(bool(w.timer_dialog()), c.timer);
    EXPECT_EQ(w.last_launched_item_id().has_value(), c.timer);
    EXPECT_EQ(settings_opened, c.settings);
    EXPECT_TRUE(visible_progress().empty());
    w.cleanup_practice_apps();
    window.reset();
    clock.advance(1000);
  }
}

// Moving from the bar: a move whose file will not open leaves the bar that began it able to close and
// to give the selection back (its move has ended); a move that succeeds lets the replaced bar go, with
// its engine, instead of keeping it hidden until the program quits.
TEST_F(LaunchFlowTest, AMoveFromTheBarEndsCleanlyWhetherItsLaunchFailsOrSucceeds) {
  PracticeWindow& w = launch_window();
  prompts.button_answers = {"No"};
  select(1);
  w.on_start_practice_click();
  clock.advance(5000);
  const QPointer<TimerDialog> first = w.timer_dialog();
  ASSERT_TRUE(first);

  // ⏭ to the tablature, whose file will not open: nothing opens, no new bar.
  failing = {"Tab.gp5"};
  first->bar_button(TimerDialog::BarButton::next)->click();
  clock.advance(3000);
  ASSERT_EQ(prompts.messages.size(), 1u);
  ASSERT_EQ(w.timer_dialog(), first.data()) << "a failed move made a new bar";
  EXPECT_FALSE(first->navigation_in_progress());
  EXPECT_FALSE(w.navigation_in_progress());
  // Back to the warm-up and Resume: the same bar; "⬆" then closes it.
  select(1);
  w.on_start_practice_click();
  ASSERT_TRUE(first && first->isVisible());
  first->bar_button(TimerDialog::BarButton::back)->click();
  clock.advance(500);
  EXPECT_FALSE(first && first->isVisible()) << "the bar stayed open after ⬆";

  // A move that succeeds: the bar it replaces is gone once the events have run.
  failing.clear();
  select(0);
  w.on_start_practice_click();
  clock.advance(3000);
  const QPointer<TimerDialog> before = w.timer_dialog();
  ASSERT_TRUE(before && before->isVisible());
  before->bar_button(TimerDialog::BarButton::next)->click();
  clock.advance(5000);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(w.timer_dialog());
  EXPECT_NE(w.timer_dialog(), before.data());
  EXPECT_TRUE(before.isNull()) << "the replaced bar is still alive";
}

// The dialogs a launch shows: Start Practice's own "Lumetto" dialog stays up through the opening; a
// launch handed no dialog (the bar's web-address switch) shows the one the opening of a file shows,
// "Opening File" / "Opening {name}...", for all of its waits.
TEST_F(LaunchFlowTest, ALaunchShowsTheDialogOfWhoeverStartedIt) {
  const struct {
    const char* who;
    bool from_start_practice;
    const char* title;
    const char* text;
  } cases[] = {
      {"Start Practice", true, "Lumetto", "Opening ‘Etude’…\n\nStarting apps, please wait."},
      {"without a dialog", false, "Opening File", "Opening Etude..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    PracticeWindow& w = launch_window();
    std::set<std::pair<QString, QString>> shown;  // (title, text) of the dialogs up at each wait
    w.launch_seams().pause = [&](int ms) {
      for (QProgressDialog* dialog : visible_progress())
        shown.insert({dialog->windowTitle(), dialog->labelText()});
      clock.advance(ms);
    };
    select(0);
    if (c.from_start_practice) {
      w.on_start_practice_click();
    } else {
      w.launch_timer(false, false, nullptr);
    }
    clock.advance(3000);
    EXPECT_TRUE(w.timer_dialog());
    EXPECT_EQ(shown, (std::set<std::pair<QString, QString>>{{c.title, QString::fromUtf8(c.text)}}));
    EXPECT_TRUE(visible_progress().empty());
    w.cleanup_practice_apps();
    window.reset();
    clock.advance(1000);
  }
}

// Start Practice on the launched item only brings the timer back: nothing is opened again, and a
// changed duration restarts the countdown while an unchanged one keeps the remaining time.
TEST_F(LaunchFlowTest, ResumeShowsTheSameTimerWithoutOpeningFilesAgain) {
  PracticeWindow& w = launch_window();
  select(2);
  w.on_start_practice_click();
  clock.advance(2000);
  QPointer<TimerDialog> timer = w.timer_dialog();
  ASSERT_TRUE(timer);
  timer->set_remaining_seconds(100);
  timer->close();
  ASSERT_FALSE(timer->isVisible());

  w.on_start_practice_click();
  EXPECT_EQ(w.timer_dialog(), timer.data());
  EXPECT_TRUE(timer->isVisible());
  EXPECT_TRUE(timer->is_compact());
  EXPECT_EQ(timer->remaining_seconds(), 100);
  EXPECT_EQ(opened.size(), 1u);

  central<QSpinBox>(w, "PracticeMinutes")->setValue(central<QSpinBox>(w, "PracticeMinutes")->value() + 3);
  timer->close();
  w.on_start_practice_click();
  EXPECT_EQ(timer->remaining_seconds(), central<QSpinBox>(w, "PracticeMinutes")->value() * 60);
  EXPECT_EQ(opened.size(), 1u);
}

// Practising, the window keeps out of the way: shown again by the window manager in the moments after
// it stepped aside (on a busy desktop that comes late), it is minimised once more; once the musician
// comes back through the bar's ⬆, or later on, it stays.
TEST_F(LaunchFlowTest, ThePracticeWindowStaysOutOfTheWayUntilTheMusicianComesBack) {
  PracticeWindow& w = launch_window();
  w.show();
  select(2);
  w.on_start_practice_click();
  clock.advance(2000);
  ASSERT_TRUE(w.timer_dialog() && w.timer_dialog()->isVisible());
  EXPECT_TRUE(w.isMinimized());

  w.on_start_practice_click();  // the same bar again: the window steps aside at once
  EXPECT_TRUE(w.isMinimized());
  const std::int64_t stepped_aside = clock.now();
  for (const int shown_again_at : {100, 600, 1200}) {  // ms after stepping aside
    SCOPED_TRACE(shown_again_at);
    clock.advance(stepped_aside + shown_again_at - clock.now());
    w.showNormal();
    clock.advance(50);
    EXPECT_FALSE(w.isMinimized());
    clock.advance(350);
    EXPECT_TRUE(w.isMinimized());
  }
  clock.advance(400);
  w.showNormal();  // the musician picks it in the task bar, long after
  clock.advance(2000);
  EXPECT_FALSE(w.isMinimized());

  w.on_start_practice_click();
  EXPECT_TRUE(w.isMinimized());
  clock.advance(100);
  w.show_practice_window();  // ⬆
  clock.advance(2000);
  EXPECT_FALSE(w.isMinimized());
}

// A launch works on the entry chosen when it began. Its pauses let the event loop run, so the selection
// can move meanwhile (here: a refresh that selects another row); the launch still opens the chosen
// entry's files and hands its timer that entry, and every pause stands behind a modal dialog, also when
// the bar's navigation starts a launch without one.
TEST_F(LaunchFlowTest, ALaunchKeepsTheEntryItBeganWithThroughItsPauses) {
  PracticeWindow& w = launch_window();
  select(2);
  w.on_start_practice_click();
  clock.advance(2000);
  ASSERT_EQ(opened.size(), 1u);

  int pauses = 0;
  int unguarded = 0;
  w.launch_seams().pause = [&](int ms) {
    if (visible_progress().empty() || visible_progress().front()->windowModality() != Qt::ApplicationModal)
      ++unguarded;
    if (pauses++ == 0) select(1);  // the collection "Warm-up"
    clock.advance(ms);
  };
  select(0);
  w.on_start_practice_click();
  clock.advance(3000);
  EXPECT_GT(pauses, 0);
  EXPECT_EQ(unguarded, 0);
  ASSERT_EQ(opened.size(), 2u) << "only the etude is opened, not the collection selected meanwhile";
  EXPECT_EQ(path_file_name(opened.back().first), "Etude.pdf");
  EXPECT_EQ(w.last_launched_item_id(), std::optional<std::int64_t>(etude_entry));
  ASSERT_TRUE(w.timer_dialog());
  EXPECT_EQ(w.timer_dialog()->asset_name(), QStringLiteral("Etude"));
  EXPECT_EQ(w.timer_dialog()->playlist_item_id(), std::optional<std::int64_t>(etude_entry));

  // The bar's own launches hand no dialog; one is put up before anything waits.
  pauses = 0;
  select(2);
  w.launch_timer(false, false, nullptr);
  clock.advance(3000);
  EXPECT_GT(pauses, 0);
  EXPECT_EQ(unguarded, 0);
  EXPECT_EQ(path_file_name(opened.back().first), "Tab.gp5");
  EXPECT_EQ(w.timer_dialog()->playlist_item_id(), std::optional<std::int64_t>(tab_entry));
}

// The delay a musician set for "scorepad" holds when the program runs under another process name (a
// wrapper's real binary), whichever of the two names the layout recorded: the layout's name comes first,
// then the running name, then a program set up with a delay that is known to run as that process.
TEST_F(LaunchFlowTest, AProgramsDelayIsFoundWhenItRunsUnderAnotherName) {
  programs["scorepad"].process = "scorepad-bin";
  store.save_app_identity(identity_key("scorepad"),
                          Json{{"process_name", "scorepad-bin"}, {"source", "cache"}});
  prefs::open(prefs::group::PRACTICE_WINDOW)->setValue("restore_global_delay_sec", 0.0);
  struct Case {
    std::string layout_app;
    std::map<std::string, double> delays;
  };
  const Case cases[] = {
      {"scorepad", {{"scorepad", 0.5}, {"scorepad-bin", 6.0}}},  // the layout's name wins
      {"scorepad", {{"scorepad-bin", 0.5}}},                     // else the running name
      {"scorepad-bin", {{"scorepad", 0.5}}},                     // else the program it runs for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout_app + " / " + c.delays.begin()->first);
    save_layout("asset", etude, {entry(c.layout_app, "Etude.pdf - Scorepad", ETUDE_SAVED)});
    PracticeWindow& fresh = launch_window();
    fresh.application_choices().set_restore_delays(c.delays);
    select(0);
    fresh.on_start_practice_click();
    // Running at 0.5 s, its own delay over at 1.0 s, stable at 1.5 s; the 2 s default would be 3.0 s.
    clock.advance(2000);
    EXPECT_EQ(rect_of("scorepad-bin"), ETUDE_SAVED);
    window.reset();
    desk.terminate_process(pids.at("scorepad-bin"), desktop::Termination::force);
    windows.clear();
    pids.clear();
  }
}

// The delay table names programs that are not running now. Looking their delays up during a restore,
// while another program opens its window, neither takes that program for them nor stores anything: the
// next clean-up of such a name would otherwise close the program that happened to open a window.
TEST_F(LaunchFlowTest, LookingUpDelaysNeverTiesAnAbsentProgramToTheOneThatLaunched) {
  prefs::open(prefs::group::PRACTICE_WINDOW)->setValue("restore_global_delay_sec", 0.0);
  save_layout("asset", etude, {entry("scorepad", "Etude.pdf - Scorepad", ETUDE_SAVED)});
  PracticeWindow& w = launch_window();
  w.application_choices().set_restore_delays({{"qpdfview", 0.5}, {"GuitarPro.exe", 0.5}, {"Sibelius", 0.5}});
  select(0);
  w.on_start_practice_click();
  clock.advance(5000);
  EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED);
  for (const char* absent : {"qpdfview", "GuitarPro.exe", "Sibelius"})
    EXPECT_EQ(store.get_app_identity(absent), std::nullopt) << absent;
  // Their clean-up finds nothing of theirs to close.
  const CleanupResult cleanup = manager.cleanup_previous_item({"qpdfview", "GuitarPro.exe", "Sibelius"}, 1.0);
  EXPECT_TRUE(alive("scorepad"));
  for (const auto& op : desk.ops) EXPECT_NE(op.what, "close");
  EXPECT_TRUE(desk.terminated.empty());
  EXPECT_TRUE(cleanup.still_running.empty());
}

// The wait's edges: the smallest stored tunings are raised to their minimums (a poll of 50 ms would
// restore at 850 ms, the 100 ms minimum restores at 900 ms); one stable poll restores at the first poll
// after the delay that sees a window, two need one more; a program without a window never settles and
// Skip restores nothing of it; Skip during the global delay restores what runs at once; a layout of the
// bar's entry alone finishes after one poll with the clock started.
TEST_F(LaunchFlowTest, TheWaitsEdgesEndAsTheMusicianExpects) {
  const struct {
    const char* what;
    int poll_ms;
    int stable;
    double global_delay;
    bool only_the_bar;
    int window_after_ms;   // when the program's window shows; 0: never
    int skip_at_ms;        // 0: no Skip
    int not_yet_at_ms;     // the wait still runs and the window is where the program put it
    int restored_by_ms;    // the wait has ended, the window where the layout has it
  } cases[] = {
      {"minimums: poll 50 -> 100, stable 0 -> 1, delay -1 -> 0", 50, 0, -1.0, false, 920, 0, 980, 1300},
      {"one stable poll", 500, 1, 0.0, false, 800, 0, 900, 1200},
      {"two stable polls", 500, 2, 0.0, false, 800, 0, 1200, 1800},
      {"skip during the global delay", 500, 2, 30.0, false, 800, 1200, 1100, 1600},
      {"a program without a window, skipped", 500, 2, 0.0, false, 0, 4000, 3900, 4600},
      {"only the bar's entry", 500, 2, 2.0, true, 800, 0, 0, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PracticeWindow& w = launch_window();
    w.application_choices().set_restore_delays({{"scorepad", 0.5}});
    set_pref("restore_poll_interval_ms", c.poll_ms);
    set_pref("restore_stable_polls_required", c.stable);
    set_pref("restore_global_delay_sec", c.global_delay);
    set_pref("timer_auto_start_on_item_launch", true);
    if (c.only_the_bar) {
      save_layout("asset", etude, {Json{{"app", "CompactTimer"}, {"compact_x", 10}, {"compact_y", 10}}});
    } else {
      save_layout("asset", etude, {entry("scorepad", "Etude.pdf - Scorepad", ETUDE_SAVED)});
    }
    const bool windowless = c.window_after_ms == 0;
    programs["scorepad"].window_after_ms = windowless ? 1000000 : c.window_after_ms;
    select(0);
    const long long start = clock.now();
    w.on_start_practice_click();
    if (c.not_yet_at_ms > 0) {
      clock.advance(start + c.not_yet_at_ms - clock.now());
      EXPECT_EQ(visible_progress().size(), 1u) << "ended too early";
      if (windows.contains("scorepad")) {
        EXPECT_NE(rect_of("scorepad"), ETUDE_SAVED) << "placed too early";
      }
    }
    if (c.skip_at_ms > 0) {
      clock.advance(start + c.skip_at_ms - clock.now());
      ASSERT_EQ(visible_progress().size(), 1u);
      visible_progress()[0]->cancel();
    }
    clock.advance(start + c.restored_by_ms - clock.now());
    EXPECT_TRUE(visible_progress().empty()) << "the wait did not end";
    if (!c.only_the_bar && !windowless) {
      EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED);
    }
    if (windowless) {
      EXPECT_TRUE(desk.ops.empty()) << "something was placed for a program without windows";
    }
    ASSERT_TRUE(w.timer_dialog());
    EXPECT_TRUE(w.timer_dialog()->is_running());
    start_next_case();
  }
}

// On a desktop that reports window changes as they happen, a program counts as settled once its
// windows have gone a poll interval (for two stable polls) without a change, timed from the change
// itself; the wait looks again the moment that falls due, and its first look needs no tick. The
// program's process shows 300 ms after the click, so it is found by the look at 500 ms; its own delay
// (0.5 s) ends at 1000 ms.
TEST_F(LaunchFlowTest, WithChangeEventsAProgramIsRestoredAPollAfterItsLastChange) {
  const struct {
    const char* what;
    int stable;
    int window_after_ms;
    std::vector<int> retitled_at_ms;  // the window's title changes then
    int splash_until_ms;              // 0: no splash; else a second window of the program closes then
    int not_yet_at_ms;                // the window is still where the program put it
    int restored_by_ms;               // 0: not restored before Skip at `not_yet_at_ms`
  } cases[] = {
      {"settled during the delay: placed when the delay ends", 2, 400, {}, 0, 990, 1010},
      {"window after the delay: placed a poll after it showed", 2, 800, {}, 0, 1290, 1310},
      {"retitled during the delay: a poll after the new title", 2, 400, {900}, 0, 1390, 1410},
      {"a splash of the program closing during the delay counts as a change", 2, 400, {}, 900, 1390, 1410},
      {"one stable poll: placed when the delay ends", 1, 800, {}, 0, 990, 1010},
      {"a title that keeps changing is never settled", 2, 400, {600, 850, 1100, 1350, 1600, 1850, 2100}, 0,
       2000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    desk.reports_changes = true;
    PracticeWindow& w = launch_window();
    w.application_choices().set_restore_delays({{"scorepad", 0.5}});
    set_pref("restore_poll_interval_ms", 500);
    set_pref("restore_stable_polls_required", c.stable);
    set_pref("restore_global_delay_sec", 0.0);
    set_pref("timer_auto_start_on_item_launch", true);
    save_layout("asset", etude, {entry("scorepad", "Etude.pdf - Scorepad", ETUDE_SAVED)});
    programs["scorepad"].window_after_ms = c.window_after_ms;
    select(0);
    const int start = static_cast<int>(clock.now());
    w.on_start_practice_click();
    for (const int at : c.retitled_at_ms) {
      desk.at(start + at, [this, at](FakeDesktop& d) {
        d.window(windows.at("scorepad")).title = "Etude.pdf - page " + std::to_string(at);
      });
    }
    if (c.splash_until_ms > 0) {
      auto splash = std::make_shared<FakeDesktop::Handle>(0);
      desk.at(start + 350, [this, splash](FakeDesktop& d) { *splash = d.add_window(pids.at("scorepad"), "Loading"); });
      desk.at(start + c.splash_until_ms, [splash](FakeDesktop& d) {
        std::erase_if(d.windows, [&](const FakeDesktop::Window& x) { return x.hwnd == *splash; });
      });
    }
    clock.advance(start + c.not_yet_at_ms - clock.now());
    ASSERT_TRUE(windows.contains("scorepad"));
    EXPECT_NE(rect_of("scorepad"), ETUDE_SAVED) << "placed too early";
    ASSERT_EQ(visible_progress().size(), 1u);
    if (c.restored_by_ms > 0) {
      clock.advance(start + c.restored_by_ms - clock.now());
      EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED) << "not placed in time";
    } else {
      visible_progress()[0]->cancel();
    }
    clock.advance(1000);
    EXPECT_EQ(rect_of("scorepad"), ETUDE_SAVED);
    EXPECT_TRUE(visible_progress().empty()) << "the wait did not end";
    ASSERT_TRUE(w.timer_dialog());
    EXPECT_TRUE(w.timer_dialog()->is_running());
    start_next_case();
  }
}

// With six programs settling, the progress text lists four of them below its header, never more.
TEST_F(LaunchFlowTest, TheProgressTextListsAtMostFourPrograms) {
  PracticeWindow& w = launch_window();
  set_pref("restore_global_delay_sec", 0.0);
  std::vector<Json> layout;
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "player" + std::to_string(i);
    desk.add_window(desk.add_process(name), name + " window");
    layout.push_back(entry(name, name + " window", Rect{10 * i, 10 * i, 400, 300}));
  }
  Json list = Json::array();
  for (const auto& e : layout) list.push_back(e);
  store.save_window_snapshot({"asset", etude, "default"}, list.dump());
  select(0);
  w.on_start_practice_click();
  clock.advance(1100);
  ASSERT_EQ(visible_progress().size(), 1u);
  const QStringList lines = visible_progress()[0]->labelText().split('\n');
  ASSERT_EQ(lines.size(), 5) << visible_progress()[0]->labelText().toStdString();
  EXPECT_EQ(lines[0], "App settling... (0/6 restored)");
  EXPECT_EQ(lines[1], "player1: waiting app delay (0.5/2.0s)");
  EXPECT_TRUE(lines[4].startsWith("player4: "));
  visible_progress()[0]->cancel();
  clock.advance(1000);
}

// What the launch takes from where: a web address adds no program to close later; two files of one
// program are opened that program's delay apart; the unsaved tempo and division of the controls are used
// while the time signature comes from the library; auto-start without a layout starts the metronome too
// when asked.
TEST_F(LaunchFlowTest, ALaunchTakesEachSettingFromWhereItBelongs) {
  const auto lesson = store.add_asset("Lesson", "https://example.com/lesson", "url")->id;
  const auto second = add_file("Etude 2.pdf");
  const auto pair = store.create_collection("Two scores", {etude, second}).id;
  store.add_to_playlist(daily, {lesson});
  store.add_to_playlist(daily, {pair}, std::string(ITEM_TYPE_COLLECTION));
  PracticeWindow& w = launch_window();
  w.application_choices().set_restore_delays({{"scorepad", 1.5}});
  set_pref("timer_auto_start_on_item_launch", true);
  set_pref("timer_auto_start_with_metronome", true);

  select(3);  // the web lesson
  w.on_start_practice_click();
  clock.advance(2000);
  EXPECT_TRUE(w.owner_last_opened_apps().empty());
  ASSERT_TRUE(w.timer_dialog());
  EXPECT_TRUE(w.timer_dialog()->is_running());
  EXPECT_TRUE(w.timer_dialog()->metronome_running());

  select(4);  // the two scores
  std::vector<long long> opened_at;
  const auto open_file = w.launch_seams().open_file;
  w.launch_seams().open_file = [&](const std::string& path, const std::optional<std::string>& app,
                                   std::int64_t* pid) {
    opened_at.push_back(clock.now());
    return open_file(path, app, pid);
  };
  central<QSpinBox>(w, "PracticeBpm")->setValue(132);
  central<QComboBox>(w, "PracticeSubdivision")->setCurrentText("Eighth Notes");
  central<QComboBox>(w, "PracticeTimeSignature")->setCurrentText("3/4");
  w.on_start_practice_click();
  clock.advance(5000);
  ASSERT_EQ(opened_at.size(), 2u);
  EXPECT_GE(opened_at[1] - opened_at[0], 1500);
  EXPECT_LT(opened_at[1] - opened_at[0], 1600);
  ASSERT_TRUE(w.timer_dialog());
  EXPECT_EQ(w.timer_dialog()->current_bpm(), 132);
  EXPECT_EQ(w.timer_dialog()->current_subdivision(), "eighth");
  EXPECT_EQ(w.timer_dialog()->current_time_signature(), "4/4");
}

TEST(LaunchRules, WindowSignaturesIgnoreOrderCaseAndSurroundingSpace) {
  const auto signature = [](std::vector<std::pair<int, std::string>> windows) {
    std::vector<LiveWindow> live;
    for (const auto& [index, title] : windows) {
      LiveWindow window;
      window.index = index;
      window.title = title;
      live.push_back(window);
    }
    return PracticeWindow::window_signature(live);
  };
  EXPECT_FALSE(signature({}).has_value());
  EXPECT_EQ(signature({{2, "  Score - B "}, {1, "A"}}), signature({{1, "a"}, {2, "score - b"}}));
  EXPECT_EQ(signature({{1, "A"}})->entries, std::vector<std::string>{"1:a"});
  EXPECT_NE(signature({{1, "Page 1"}}), signature({{1, "Page 2"}}));
  EXPECT_NE(signature({{1, "A"}}), signature({{2, "A"}}));
}

TEST_F(LaunchFlowTest, RestoreDelaysAreFoundByExactNameThenByLetters) {
  PracticeWindow& w = launch_window();
  w.application_choices().set_restore_delays(
      {{"Guitar Pro 8", 4.0}, {"GuitarPro", 1.5}, {"Transcribe!", 3.0}});
  const std::pair<std::string, double> cases[] = {
      {"GuitarPro", 1.5}, {"guitarpro", 4.0}, {"Transcribe", 3.0}, {"vlc", 2.0}};
  for (const auto& [app, seconds] : cases)
    EXPECT_EQ(w.application_choices().restore_delay(app, 2.0), seconds) << app;
}

TEST(LaunchRules, NextUpTextIsCutAtSixtyCharacters) {
  EXPECT_EQ(next_up_text("Etude"), "Next up: Etude");
  const QString name(60, QChar('x'));
  const QString cut = next_up_text(name);
  EXPECT_EQ(cut.size(), 60);
  EXPECT_EQ(cut, "Next up: " + QString(48, QChar('x')) + "...");
  EXPECT_EQ(next_up_text(QString(51, QChar('y'))).size(), 60) << "exactly 60 stays whole";
  EXPECT_FALSE(next_up_text(QString(51, QChar('y'))).endsWith("..."));
}

}  // namespace
}  // namespace lumetto::testing
