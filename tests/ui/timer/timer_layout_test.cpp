// The bar's place on screen and the item's window layout: where a new bar opens, what dragging and
// closing store, the return to the playlist, and saving and clearing layouts through the window
// manager over a scripted desktop. Stored values are read through a second connection.

#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include "support/fake_prompts.h"
#include "timer_owner_fake.h"
#include "window_management/layout_format.h"
#include "window_management/support/fake_desktop.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto::testing {
namespace {

const std::string COMPACT_TIMER_RECORD{SNAPSHOT_COMPACT_TIMER};
const std::string LAYOUT_RECORD{SNAPSHOT_DEFAULT};

class TimerLayoutTest : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    clear_position_preferences();
    playlist.store_ptr = &lib.store;
    playlist.wm = &wm;
    playlist.load(lib.store, lib.playlist_id);
    TimerDialog::set_default_browser_lookup([this] { return default_browser; });
  }
  void TearDown() override {
    TimerDialog::set_default_browser_lookup({});
    clear_position_preferences();
    TimerTest::TearDown();
  }
  static void clear_position_preferences() {
    for (const auto* key : {&prefs::compact_x, &prefs::compact_y, &prefs::expanded_x, &prefs::expanded_y}) {
      prefs::remove(*key);
    }
  }

  // A bar for `entry`, switched to compact right after it was made, as the practice window does.
  TimerDialog& make_bar(const std::optional<PlaylistItem>& entry, TimerOwner* for_owner,
                        bool compact = true) {
    TimerItemSettings item;
    item.asset_name = QStringLiteral("etude");
    if (entry) item.playlist_item_id = entry->id;
    dialogs.push_back(std::make_unique<TimerDialog>(item, for_owner, nullptr, output));
    if (compact) dialogs.back()->switch_to_compact();
    return *dialogs.back();
  }
  TimerDialog& make_entry_bar(int row, bool compact = true) {
    playlist.select_row(row);
    return make_bar(playlist.entries.at(std::size_t(row)), &playlist, compact);
  }
  // The bar is placed 50 ms after the switch and looked at again 100 ms later; both are over after this.
  static void let_placement_settle() { QTest::qWait(300); }
  // Waits (up to 3 s, for a loaded machine) until the bar stands at `place`.
  static void wait_until_at(const TimerDialog& bar, QPoint place) {
    for (int waited = 0; waited < 3000 && bar.pos() != place; waited += 10) QTest::qWait(10);
  }

  static void drag(TimerDialog& dialog, QPoint from_global, QPoint to_global) {
    const QPoint local = dialog.mapFromGlobal(from_global);
    QMouseEvent press(QEvent::MouseButtonPress, local, from_global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &press);
    const QPoint moved_local = dialog.mapFromGlobal(to_global);
    QMouseEvent move(QEvent::MouseMove, moved_local, to_global, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, moved_local, to_global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&dialog, &release);
  }

  std::optional<std::string> stored(std::int64_t asset_id, const std::string& record) const {
    const auto snapshot = lib.second_connection()->get_window_snapshot("asset", asset_id, record);
    return snapshot ? std::optional<std::string>(snapshot->snapshot_data) : std::nullopt;
  }

  PlaylistLibrary lib;
  PlaylistOwner playlist;
  ScopedFakePrompts answers;
  FakeDesktop desk;
  WindowsWindowManager wm{desk};
  std::optional<std::string> default_browser;
};

// ---- remembered positions ----

TEST_F(TimerLayoutTest, ANewBarOpensAtTheLayoutsPlaceElseTheRecordsElseThePreferences) {
  const struct {
    const char* name;
    bool preferences;
    bool record;
    bool layout;
    QPoint expected;
  } cases[] = {
      {"preferences only", true, false, false, {30, 40}},
      {"record beats preferences", true, true, false, {200, 150}},
      {"layout beats record", true, true, true, {500, 20}},
  };
  const std::int64_t asset = lib.score.id;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.preferences) {
      prefs::write(prefs::compact_x, 30);
      prefs::write(prefs::compact_y, 40);
    }
    if (c.record) {
      lib.store.save_window_snapshot(
          {"asset", asset, COMPACT_TIMER_RECORD},
          R"({"compact_x": 200, "compact_y": 150, "expanded_x": 7, "expanded_y": 8})");
    }
    if (c.layout) {
      lib.store.save_window_snapshot(
          {"asset", asset, LAYOUT_RECORD},
          R"([{"app": "SumatraPDF.exe", "title": "etude.pdf", "x": 1, "y": 2, "width": 300, "height": 200},)"
          R"( {"app": "CompactTimer", "app_display": "CompactTimer", "title": "Practice Timer",)"
          R"( "x": 500, "y": 20, "width": 400, "height": 60}])");
    }
    // The asset's entry in the other playlist: positions belong to the material, not the entry.
    const PlaylistItem elsewhere = lib.store.playlist_items(lib.other_playlist_id).at(0);
    TimerDialog& bar = make_bar(elsewhere, &playlist);
    wait_until_at(bar, c.expected);
    EXPECT_EQ(bar.pos(), c.expected);
  }
}

TEST_F(TimerLayoutTest, ABarTheDesktopShiftsAfterPlacingIsPutBackOnceUnlessTheShiftIsSmall) {
  const struct {
    QPoint shift;
    QPoint expected;
  } cases[] = {
      {{30, 0}, {200, 150}},   // moved back
      {{0, -25}, {200, 150}},  // moved back
      {{8, 10}, {208, 160}},   // within 10 px: left alone
  };
  prefs::write(prefs::compact_x, 200);
  prefs::write(prefs::compact_y, 150);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift.x() * 100 + c.shift.y());
    TimerDialog& bar = make_bar(std::nullopt, &playlist);
    // Placed shortly after the switch; the shift comes right after, before the bar looks again.
    for (int waited = 0; waited < 2000 && bar.pos() != QPoint(200, 150); waited += 2) QTest::qWait(2);
    ASSERT_EQ(bar.pos(), QPoint(200, 150));
    bar.move(bar.pos() + c.shift);  // what some desktops do to a frameless window just placed
    QTest::qWait(250);
    EXPECT_EQ(bar.pos(), c.expected);
  }
}

TEST_F(TimerLayoutTest, DraggingStoresTheCornerForTheMaterialAndANewBarOpensThere) {
  TimerDialog& bar = make_entry_bar(0);
  let_placement_settle();
  bar.move(100, 100);
  const QPoint grab = named<QLabel>(bar, "CompactNowPlaying")->mapToGlobal(QPoint(3, 3));
  drag(bar, grab, grab + QPoint(150, 60));
  EXPECT_EQ(bar.pos(), QPoint(250, 160));
  EXPECT_EQ(stored(lib.score.id, COMPACT_TIMER_RECORD),
            R"({"compact_x": 250, "compact_y": 160, "expanded_x": null, "expanded_y": null})");
  EXPECT_EQ(prefs::read(prefs::compact_x), std::nullopt)
      << "a bar with an entry keeps out of the preferences";

  // Dragged again: only the compact pair changes, what else the record holds stays.
  lib.store.save_window_snapshot({"asset", lib.score.id, COMPACT_TIMER_RECORD},
                                 R"({"compact_x": 250, "compact_y": 160, "expanded_x": 5, "expanded_y": 6})");
  const QPoint again = named<QLabel>(bar, "CompactNowPlaying")->mapToGlobal(QPoint(3, 3));
  drag(bar, again, again + QPoint(-50, 0));
  EXPECT_EQ(stored(lib.score.id, COMPACT_TIMER_RECORD),
            R"({"compact_x": 200, "compact_y": 160, "expanded_x": 5, "expanded_y": 6})");

  TimerDialog& next_time = make_bar(lib.store.playlist_items(lib.other_playlist_id).at(0), &playlist);
  wait_until_at(next_time, QPoint(200, 160));
  EXPECT_EQ(next_time.pos(), QPoint(200, 160));
}

TEST_F(TimerLayoutTest, ABarWithoutAnEntryRemembersItsPlaceInThePreferencesOnly) {
  TimerDialog& bar = make_bar(std::nullopt, &playlist);
  let_placement_settle();
  bar.move(60, 70);
  const QPoint grab = named<QLabel>(bar, "CompactNowPlaying")->mapToGlobal(QPoint(3, 3));
  drag(bar, grab, grab + QPoint(10, 20));
  EXPECT_EQ(prefs::read(prefs::compact_x), 70);
  EXPECT_EQ(prefs::read(prefs::compact_y), 90);
  EXPECT_EQ(prefs::read(prefs::expanded_x), std::nullopt);
  EXPECT_EQ(stored(lib.score.id, COMPACT_TIMER_RECORD), std::nullopt);

  TimerDialog& next_time = make_bar(std::nullopt, &playlist);
  wait_until_at(next_time, QPoint(70, 90));
  EXPECT_EQ(next_time.pos(), QPoint(70, 90));
}

TEST_F(TimerLayoutTest, ABarThatNeverReachedTheScreenLeavesTheStoredPlaceAlone) {
  const std::string record = R"({"compact_x": 200, "compact_y": 150, "expanded_x": 7, "expanded_y": 8})";
  lib.store.save_window_snapshot({"asset", lib.score.id, COMPACT_TIMER_RECORD}, record);
  prefs::write(prefs::expanded_x, 11);
  prefs::write(prefs::expanded_y, 12);

  // Made and closed without ever being shown (a launch that was replaced at once).
  TimerDialog& entry_bar = make_entry_bar(0, /*compact=*/false);
  entry_bar.close();
  TimerDialog& lone_bar = make_bar(std::nullopt, &playlist, /*compact=*/false);
  lone_bar.close();

  EXPECT_EQ(stored(lib.score.id, COMPACT_TIMER_RECORD), record);
  EXPECT_EQ(prefs::read(prefs::expanded_x), 11);
  EXPECT_EQ(prefs::read(prefs::expanded_y), 12);
}

// ---- closing and returning ----

TEST_F(TimerLayoutTest, ClosingBringsBackThePracticeWindowsSelectionUnlessMovingOn) {
  enum class After { closed, moving_on, other_entry_chosen };
  for (const After after : {After::closed, After::moving_on, After::other_entry_chosen}) {
    SCOPED_TRACE(after == After::closed      ? "closed"
                 : after == After::moving_on ? "moving on"
                                             : "other entry chosen");
    playlist.selections.clear();
    playlist.select_row(1);
    TimerDialog& bar = make_entry_bar(1);
    bar.set_navigation_in_progress(after == After::moving_on);
    const int refreshes = playlist.refreshes;
    bar.close();
    EXPECT_TRUE(playlist.selections.empty()) << "not at once";
    // The musician picks another entry (and may already be launching it) before the refresh comes:
    // that choice stands.
    if (after == After::other_entry_chosen) playlist.select_row(2);
    // A moment later (long enough on a loaded machine, too).
    if (after == After::closed) {
      for (int waited = 0; waited < 2000 && playlist.selections.empty(); waited += 10) QTest::qWait(10);
    } else {
      QTest::qWait(400);
    }
    switch (after) {
      case After::closed:
        EXPECT_EQ(playlist.selections, std::vector<std::int64_t>{playlist.entries[1].id});
        EXPECT_EQ(playlist.refreshes, refreshes + 1);
        break;
      case After::moving_on:
        EXPECT_TRUE(playlist.selections.empty());
        EXPECT_EQ(playlist.refreshes, refreshes);
        break;
      case After::other_entry_chosen:
        EXPECT_TRUE(playlist.selections.empty()) << "the entry the bar had was chosen again";
        break;
    }
  }
}

TEST_F(TimerLayoutTest, ReturningToThePlaylistStopsTheBarAndClosesIt) {
  TimerDialog& bar = make_entry_bar(0);
  let_placement_settle();
  bar.move(321, 123);
  bar.toggle_compact_timer(true);
  ASSERT_TRUE(output->has_started_stream());

  bar.bar_button(TimerDialog::BarButton::back)->click();

  EXPECT_FALSE(bar.is_running() || bar.metronome_running() || bar.is_compact());
  EXPECT_FALSE(output->has_started_stream());
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(playlist.practice_window_shows, 1);
  EXPECT_EQ(stored(lib.score.id, COMPACT_TIMER_RECORD),
            R"({"compact_x": 321, "compact_y": 123, "expanded_x": 321, "expanded_y": 123})")
      << "the bar's place, then the closing window's";
  EXPECT_TRUE(playlist.loads.empty()) << "the playlist is reloaded a moment later";
  for (int waited = 0; waited < 2000 && playlist.loads.empty(); waited += 10) QTest::qWait(10);
  EXPECT_EQ(playlist.loads, (std::vector<std::pair<std::int64_t, bool>>{{lib.playlist_id, true}}));

  // While a move to another entry hands over, the bar only forgets that it was moving.
  TimerDialog& handing_over = make_entry_bar(0);
  handing_over.set_navigation_in_progress(true);
  handing_over.switch_to_expanded();
  EXPECT_TRUE(handing_over.isVisible());
  EXPECT_FALSE(handing_over.navigation_in_progress());
}

// ---- window layouts ----

TEST_F(TimerLayoutTest, SavingALayoutStoresTheApplicationsWindowsAndTheBarAndClearingRemovesIt) {
  playlist.mapping = {{".pdf", "SumatraPDF.exe"}};
  const auto reader = desk.add_process("SumatraPDF.exe");
  desk.add_window(reader, "etude.pdf - SumatraPDF", "SUMATRA_PDF_FRAME", {100, 120, 900, 700});
  lib.store.save_window_snapshot({"asset", lib.score.id, COMPACT_TIMER_RECORD},
                                 R"({"compact_x": 1, "compact_y": 2})");

  TimerDialog& bar = make_entry_bar(0);
  let_placement_settle();
  EXPECT_EQ(named<QPushButton>(bar, "WindowLayoutButton")->property("hasSnapshot").toString(),
            QStringLiteral("false"));
  EXPECT_EQ(named<QPushButton>(bar, "WindowLayoutButton")->toolTip(), QStringLiteral("Save window layout"));
  bar.move(640, 10);

  named<QPushButton>(bar, "WindowLayoutButton")->click();

  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, QStringLiteral("Layout Saved"));
  EXPECT_EQ(answers.messages[0].text, QStringLiteral("Saved 2 window(s) from 2 app(s)"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(bar.progress_window(), nullptr) << "the progress window does not outlive the capture";

  const WindowLayout layout = parse_window_layout(*stored(lib.score.id, LAYOUT_RECORD));
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(entry_text(layout[0], "app"), "SumatraPDF.exe");
  EXPECT_EQ(entry_text(layout[0], "title"), "etude.pdf - SumatraPDF");
  EXPECT_EQ(entry_text(layout[1], "app"), "CompactTimer");
  EXPECT_EQ(entry_text(layout[1], "app_display"), "CompactTimer");
  EXPECT_EQ(entry_text(layout[1], "app_id"), "name:compacttimer");
  EXPECT_EQ(entry_text(layout[1], "title"), "Practice Timer");
  EXPECT_EQ(entry_integer(layout[1], "x"), 640);
  EXPECT_EQ(entry_integer(layout[1], "y"), 10);
  EXPECT_EQ(entry_integer(layout[1], "width"), bar.width());
  EXPECT_EQ(entry_integer(layout[1], "height"), bar.height());
  EXPECT_EQ(named<QPushButton>(bar, "WindowLayoutButton")->property("hasSnapshot").toString(),
            QStringLiteral("true"));
  EXPECT_EQ(named<QPushButton>(bar, "WindowLayoutButton")->toolTip(),
            QStringLiteral("Window layout saved (click to save again)"));

  bar.show_window_layout_menu(QPoint(1, 1));
  ASSERT_NE(bar.popup_menu(), nullptr);
  QStringList entries;
  for (QAction* action : bar.popup_menu()->actions()) entries << action->text();
  EXPECT_EQ(entries,
            (QStringList{QStringLiteral("Save Window Layout"), QStringLiteral("Clear Saved Layout")}));
  bar.popup_menu()->actions()[1]->trigger();
  bar.popup_menu()->close();

  EXPECT_EQ(answers.messages.back().title, QStringLiteral("Layout Cleared"));
  EXPECT_EQ(answers.messages.back().text, QStringLiteral("Saved window layout has been cleared."));
  EXPECT_EQ(stored(lib.score.id, LAYOUT_RECORD), std::nullopt);
  EXPECT_NE(stored(lib.score.id, COMPACT_TIMER_RECORD), std::nullopt) << "the bar's own place stays";
  EXPECT_EQ(named<QPushButton>(bar, "WindowLayoutButton")->property("hasSnapshot").toString(),
            QStringLiteral("false"));
  bar.show_window_layout_menu(QPoint(1, 1));
  EXPECT_EQ(bar.popup_menu()->actions().size(), 1);
  bar.popup_menu()->close();
}

// Where programs cannot place their own windows (Wayland), the window manager keeps the bar above at
// its saved place and tells where it is when a layout is saved; elsewhere it is never asked.
TEST_F(TimerLayoutTest, WhereTheDesktopPlacesOurWindowsItKeepsTheBarAboveAndTellsWhereItIs) {
  playlist.mapping = {{".pdf", "SumatraPDF.exe"}};
  desk.add_window(desk.add_process("SumatraPDF.exe"), "etude.pdf - SumatraPDF", "SUMATRA_PDF_FRAME",
                  {100, 120, 900, 700});
  lib.store.save_window_snapshot({"asset", lib.score.id, COMPACT_TIMER_RECORD},
                                 R"({"compact_x": 200, "compact_y": 150})");
  for (const bool places : {false, true}) {
    SCOPED_TRACE(places ? "Wayland" : "X11");
    desk.places_own_windows = places;
    desk.ops.clear();
    answers.messages.clear();
    TimerDialog& bar = make_entry_bar(0);
    const desktop::WindowHandle own =
        desk.add_window(desk.own_pid, bar.windowTitle().toStdString(), "lumetto", {0, 0, 10, 10});
    let_placement_settle();
    std::vector<FakeDesktop::Op> kept;
    for (const auto& op : desk.ops)
      if (op.what == "keep_above" || op.what == "let_go") kept.push_back(op);
    if (!places) {
      EXPECT_TRUE(kept.empty());
    } else {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].what, "keep_above");
      EXPECT_EQ(kept[0].hwnd, own);
      EXPECT_EQ(QRect(kept[0].x, kept[0].y, kept[0].width, kept[0].height),
                QRect(200, 150, bar.width(), bar.height()));
    }

    // The musician drags the bar; only the window manager knows where it went.
    desk.windows.back().normal = {700, 5, 700 + bar.width(), 5 + bar.height()};
    named<QPushButton>(bar, "WindowLayoutButton")->click();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, QStringLiteral("Layout Saved"));
    const WindowLayout layout = parse_window_layout(*stored(lib.score.id, LAYOUT_RECORD));
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(entry_integer(layout[1], "x"), places ? 700 : bar.pos().x());
    EXPECT_EQ(entry_integer(layout[1], "y"), places ? 5 : bar.pos().y());
    lib.store.delete_window_snapshot("asset", lib.score.id, LAYOUT_RECORD);
    desk.windows.pop_back();
  }
}

TEST_F(TimerLayoutTest, OnADesktopWithoutWindowLayoutsSavingOneSaysWhyAndStoresNothing) {
  playlist.mapping = {{".pdf", "SumatraPDF.exe"}};
  desk.add_window(desk.add_process("SumatraPDF.exe"), "etude.pdf - SumatraPDF", "SUMATRA_PDF_FRAME",
                  {100, 120, 900, 700});
  wm.set_layouts_unavailable("sway (Wayland) lets no program move other programs' windows.");
  TimerDialog& bar = make_entry_bar(0);
  let_placement_settle();
  named<QPushButton>(bar, "WindowLayoutButton")->click();
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, QStringLiteral("Window Layouts Not Available"));
  EXPECT_TRUE(answers.messages[0].text.startsWith(
      QStringLiteral("Window layouts are not available on this desktop: sway (Wayland) lets no program")));
  EXPECT_EQ(stored(lib.score.id, LAYOUT_RECORD), std::nullopt);
}

TEST_F(TimerLayoutTest, SavingALayoutSaysWhyItCannotAndStoresNothing) {
  const struct {
    const char* name;
    AppMapping mapping;
    bool reader_runs;
    bool bar_shown;
    const char* title;
    const char* text;
  } cases[] = {
      {"no application for the file",
       {{".pdf", std::nullopt}},
       false,
       true,
       "No Applications",
       "Could not determine which applications to capture."},
      {"application not running",
       {{".pdf", "SumatraPDF.exe"}},
       false,
       true,
       "Apps Not Running",
       "The following applications need to be running:\n\n  • SumatraPDF.exe\n\n"
       "Please open the files, arrange windows, then try again."},
      {"no window and no bar",
       {{".pdf", "SumatraPDF.exe"}},
       true,
       false,
       "No Windows Found",
       "Could not find any windows for the running application(s)."},
  };
  desk.add_process("SumatraPDF.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.messages.clear();
    playlist.mapping = c.mapping;
    desk.process_list.at(0).alive = c.reader_runs;
    TimerDialog& bar = make_entry_bar(0, c.bar_shown);
    bar.save_window_layout();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(answers.messages[0].icon, Prompts::Icon::Warning);
    EXPECT_EQ(stored(lib.score.id, LAYOUT_RECORD), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar.progress_window(), nullptr);
  }
}

TEST_F(TimerLayoutTest, AWebAddressEntryCapturesTheRunningBrowsersElseTheDefaultOne) {
  const auto firefox = desk.add_process("firefox.exe");
  desk.add_window(firefox, "Lesson — Mozilla Firefox", "MozillaWindowClass", {0, 0, 800, 600});
  const auto brave = desk.add_process("brave.exe");
  desk.add_window(brave, "Lesson - Brave", "Chrome_WidgetWin_1", {800, 0, 800, 600});
  const auto editor = desk.add_process("notepad.exe");
  desk.add_window(editor, "notes.txt - Notepad", "Notepad", {0, 600, 400, 300});

  TimerDialog& bar = make_entry_bar(1);
  bar.save_window_layout();
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].text, QStringLiteral("Saved 3 window(s) from 3 app(s)"));
  std::set<std::string> apps;
  for (const auto& window : parse_window_layout(*stored(lib.lesson.id, LAYOUT_RECORD))) {
    apps.insert(entry_text(window, "app").value_or(""));
  }
  EXPECT_EQ(apps, (std::set<std::string>{"CompactTimer", "brave.exe", "firefox.exe"}));

  // No browser running: the default one is named, and it is not there to capture.
  desk.process(firefox).alive = false;
  desk.process(brave).alive = false;
  answers.messages.clear();
  default_browser = "vivaldi.exe";
  bar.save_window_layout();
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, QStringLiteral("Apps Not Running"));
  EXPECT_TRUE(answers.messages[0].text.contains(QStringLiteral("  • vivaldi.exe")))
      << answers.messages[0].text.toStdString();
}

}  // namespace
}  // namespace lumetto::testing
