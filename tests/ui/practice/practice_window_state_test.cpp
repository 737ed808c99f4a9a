// The practice window as a whole: its controls as built, the preferences it keeps (last playlist,
// application maps, restore tuning, geometry), the library rescan, and what closing it does.

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "practice_test_support.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto::testing {
namespace {

QStringList action_texts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    texts << (action->isSeparator() ? QStringLiteral("-")
                                    : action->text() + (action->isEnabled() ? "" : " [off]"));
  }
  return texts;
}

QMenu* menu_named(const QMainWindow& window, const QString& title) {
  for (QAction* action : window.menuBar()->actions()) {
    if (action->text() == title) return action->menu();
  }
  return nullptr;
}

using PracticeWindowTest = PracticeTest;

TEST_F(PracticeWindowTest, WindowIsBuiltWithTheControlsMusiciansExpect) {
  PracticeWindow& w = make_window();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Lumetto - Practice Session"));
  EXPECT_EQ(w.size(), QSize(1000, 700));

  QMenu* preferences = menu_named(w, QStringLiteral("Preferences"));
  ASSERT_NE(preferences, nullptr);
  EXPECT_EQ(action_texts(preferences), (QStringList{"Preferences…"}));
  EXPECT_EQ(w.preferences_action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
  EXPECT_EQ(w.preferences_action()->menuRole(), QAction::PreferencesRole);
  QMenu* help = menu_named(w, QStringLiteral("Help"));
  ASSERT_NE(help, nullptr);
  // Quick Start shows the linked library window's panel (and does nothing while none is linked).
  EXPECT_EQ(action_texts(help), (QStringList{"Quick Start Guide", "-", "User Manual", "Visit Website", "-",
                                             "Check for Updates…", "-", "About Lumetto"}));

  EXPECT_EQ(named<QToolBar>(w, "MainToolbar")->objectName(), QStringLiteral("MainToolbar"));
  EXPECT_TRUE(named<QToolBar>(w, "MainToolbar")->isMovable());
  EXPECT_FALSE(named<QToolBar>(w, "MainToolbar")->isFloatable());
  EXPECT_EQ(named<QToolBar>(w, "MainToolbar")->iconSize(), QSize(16, 16));
  EXPECT_EQ(toolbar_button(w, "StartPracticeAction")->objectName(), QStringLiteral("NavButton"));
  EXPECT_EQ(toolbar_button(w, "StartPracticeAction")->text(), QStringLiteral("Start Practice"));
  EXPECT_EQ(toolbar_button(w, "StartPracticeAction")->toolTip(),
            QStringLiteral("Start the playlist from the selected item"));
  EXPECT_EQ(toolbar_button(w, "StartPracticeAction")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_FALSE(named<QAction>(w, "StartPracticeAction")->icon().isNull());
  EXPECT_EQ(toolbar_button(w, "LibraryAction")->objectName(), QStringLiteral("NavButton"));
  EXPECT_EQ(toolbar_button(w, "LibraryAction")->text(), QStringLiteral("Library"));

  QStringList boxes;
  for (const QGroupBox* box : w.findChildren<QGroupBox*>()) boxes << box->title();
  boxes.sort();
  EXPECT_EQ(boxes, (QStringList{"Metronome", "Notes", "Playlist Items", "Playlists", "Timer"}));
  EXPECT_EQ(central<QSplitter>(w, "PracticeSplitter")->count(), 3);
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->objectName(), QStringLiteral("TotalTimeLabel"));
  EXPECT_EQ(central<QLabel>(w, "TotalTimeLabel")->text(), QStringLiteral("Total Time: 0 min"));
  EXPECT_EQ(central<QPlainTextEdit>(w, "NotesEditor")->placeholderText(),
            QStringLiteral("Add notes for this practice item..."));
  EXPECT_EQ(central<QTableView>(w, "PlaylistItemsView")->editTriggers(), QAbstractItemView::EditKeyPressed);
  EXPECT_EQ(central<QListWidget>(w, "PlaylistList")->dragDropMode(), QAbstractItemView::InternalMove);

  struct Spin {
    const QSpinBox* box;
    int minimum, maximum, value;
    const char* suffix;
  };
  for (const Spin& s : {Spin{central<QSpinBox>(w, "PracticeMinutes"), 1, 120, 5, " min"},
                        Spin{central<QSpinBox>(w, "PracticeBpm"), 40, 208, 120, ""}}) {
    EXPECT_EQ(s.box->minimum(), s.minimum);
    EXPECT_EQ(s.box->maximum(), s.maximum);
    EXPECT_EQ(s.box->value(), s.value);
    EXPECT_EQ(s.box->suffix(), QString::fromUtf8(s.suffix));
  }
  QStringList signatures, divisions;
  for (int i = 0; i < central<QComboBox>(w, "PracticeTimeSignature")->count(); ++i)
    signatures << central<QComboBox>(w, "PracticeTimeSignature")->itemText(i);
  for (int i = 0; i < central<QComboBox>(w, "PracticeSubdivision")->count(); ++i)
    divisions << central<QComboBox>(w, "PracticeSubdivision")->itemText(i);
  EXPECT_EQ(signatures, (QStringList{"2/4", "3/4", "4/4", "5/4", "6/8", "7/8"}));
  EXPECT_EQ(central<QComboBox>(w, "PracticeTimeSignature")->currentText(), QStringLiteral("4/4"));
  EXPECT_EQ(divisions, (QStringList{"Quarter Notes", "Eighth Notes", "Triplets", "Sixteenth Notes"}));

  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->objectName(), QStringLiteral("MetronomePlayBtn"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->text(), QStringLiteral("▶"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->toolTip(), QStringLiteral("Start/Stop Metronome"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->width(), 36);
  EXPECT_EQ(central<QPushButton>(w, "MetronomePlayBtn")->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(central<QSlider>(w, "PracticeVolume")->minimum(), 0);
  EXPECT_EQ(central<QSlider>(w, "PracticeVolume")->maximum(), 100);
  EXPECT_EQ(central<QSlider>(w, "PracticeVolume")->value(), 80);
  EXPECT_EQ(central<QLabel>(w, "VolumePercent")->objectName(), QStringLiteral("VolumePercent"));
  EXPECT_EQ(central<QLabel>(w, "VolumePercent")->text(), QStringLiteral("80%"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->objectName(), QStringLiteral("MetronomeSaveBtn"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->text(), QStringLiteral("Save"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->toolTip(),
            QStringLiteral("Save metronome settings for this item"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->property("dirty").toString(),
            QStringLiteral("false"));
  EXPECT_EQ(central<QPushButton>(w, "MetronomeSaveBtn")->focusPolicy(), Qt::NoFocus);
}

TEST_F(PracticeWindowTest, TheLastPlaylistReopensAtTheNextStart) {
  {
    PracticeWindow& w = make_window();
    EXPECT_EQ(w.owner_current_playlist_id(), std::nullopt);
    central<QListWidget>(w, "PlaylistList")->setCurrentRow(0);  // Evening
    ASSERT_EQ(w.owner_current_playlist_id(), evening);
  }
  window.reset();
  PracticeWindow& again = make_window();
  EXPECT_EQ(again.owner_current_playlist_id(), evening);
  EXPECT_EQ(central<QListWidget>(again, "PlaylistList")->currentItem()->text(), QStringLiteral("Evening"));
  EXPECT_EQ(named<PracticePlaylistModel>(again, "PlaylistItemsModel")->rowCount(), 1);
  EXPECT_EQ(again.owner_current_playlist_item_id(), evening_entry);

  // A playlist that is gone loads nothing and says nothing.
  window.reset();
  store.delete_playlist(evening);
  PracticeWindow& after_delete = make_window();
  EXPECT_EQ(after_delete.owner_current_playlist_id(), std::nullopt);
  EXPECT_EQ(named<PracticePlaylistModel>(after_delete, "PlaylistItemsModel")->rowCount(), 0);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PracticeWindowTest, PreferencesAreReadMendedAndWrittenBack) {
  {
    auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
    settings->setValue("locked_apps",
                       QVariantMap{{".xsc", "Transcribe"}, {".gp5", "Guitar Pro"}, {".pdf", "Preview"}});
    settings->setValue("app_restore_delays", QVariantMap{{"vlc", 3.5}, {"Preview", "1.25"}});
    settings->setValue("restore_poll_interval_ms", 250);
  }
  PracticeWindow& w = make_window();
  EXPECT_EQ(w.application_choices().locked_apps(),
            (LockedApps{{".gp5", "Guitar Pro 8"}, {".pdf", "Preview"}, {".xsc", "Transcribe!"}}));
  EXPECT_EQ(w.application_choices().restore_delays(), (AppRestoreDelays{{"Preview", 1.25}, {"vlc", 3.5}}));

  auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
  const QVariantMap stored = settings->value("locked_apps").toMap();
  EXPECT_EQ(stored.value(".xsc").toString(), QStringLiteral("Transcribe!"));
  EXPECT_EQ(stored.value(".gp5").toString(), QStringLiteral("Guitar Pro 8"));
  // The tuning keys are written once with their defaults; a value already there stays.
  EXPECT_EQ(settings->value("restore_global_delay_sec").toDouble(), 2.0);
  EXPECT_EQ(settings->value("restore_poll_interval_ms").toInt(), 250);
  EXPECT_EQ(settings->value("restore_stable_polls_required").toInt(), 2);

  AppRestoreDelays delays = w.application_choices().restore_delays();
  delays["Guitar Pro 8"] = 4.0;
  w.application_choices().set_restore_delays(delays);
  EXPECT_EQ(settings->value("app_restore_delays").toMap().value("Guitar Pro 8").toDouble(), 4.0);
}

TEST_F(PracticeWindowTest, MapsStoredAsSomethingElseReadAsEmpty) {
  {
    auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
    settings->setValue("locked_apps", QStringLiteral("Preview"));
    settings->setValue("app_restore_delays", 7);
  }
  PracticeWindow& w = make_window();
  EXPECT_TRUE(w.application_choices().locked_apps().empty());
  EXPECT_TRUE(w.application_choices().restore_delays().empty());
  EXPECT_EQ(prefs::open(prefs::group::PRACTICE_WINDOW)->value("locked_apps").toString(),
            QStringLiteral("Preview"));
}

TEST_F(PracticeWindowTest, RescanReportsNewExtensionsAndThoseWithoutAnApplication) {
  PracticeWindow& w = make_window();
  EXPECT_TRUE(w.application_choices().mapping_so_far().empty())
      << "the scan waits for the window's first picture";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (int i = 0; i < 50 && w.application_choices().mapping_so_far().empty(); ++i) QTest::qWait(10);
  EXPECT_TRUE(w.application_choices().mapping_so_far().contains(".pdf"));
  EXPECT_EQ(w.application_choices().rescan_for_new_file_types(),
            (std::pair<int, std::set<std::string>>{0, {}}));

  add_file("Groove.xyz");  // no application anywhere
  add_file("Chart.lck");   // no application, but locked by the user
  LockedApps locked = w.application_choices().locked_apps();
  locked[".lck"] = "Notepad";
  w.application_choices().set_locked_apps(locked);
  const auto [count, unassigned] = w.application_choices().rescan_for_new_file_types();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(unassigned, (std::set<std::string>{".xyz"}));
  EXPECT_TRUE(w.application_choices().mapping_so_far().contains(".xyz"));
  EXPECT_FALSE(w.application_choices().mapping_so_far().at(".xyz").has_value());
  EXPECT_EQ(w.application_choices().rescan_for_new_file_types().first, 0);
}

TEST_F(PracticeWindowTest, ClosingSavesTheWindowAndCleansUpOnlyWhenTheUserWantsIt) {
  struct Case {
    const char* name;
    std::optional<bool> cleanup_enabled;  // absent: the default
    std::set<std::string> opened;
    bool cleans_up;
  };
  const Case cases[] = {
      {"default", std::nullopt, {"vlc", "mupdf"}, true},
      {"turned off", false, {"vlc"}, false},
      {"nothing open", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
    if (c.cleanup_enabled) prefs::write(prefs::desktop_cleanup_enabled, *c.cleanup_enabled);
    wm.cleanups.clear();
    PracticeWindow& w = make_window();
    w.show();
    auto* timer = new TimerDialog(TimerItemSettings{}, &w, &w, output);
    timer->show();
    w.attach_timer(timer, c.opened);

    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(timer->isVisible());
    if (c.cleans_up) {
      ASSERT_EQ(wm.cleanups.size(), 1u);
      EXPECT_EQ(wm.cleanups[0].apps, (std::vector<std::string>{"mupdf", "vlc"}));
      EXPECT_EQ(wm.cleanups[0].timeout, 5.0);
      EXPECT_TRUE(w.owner_last_opened_apps().empty());
    } else {
      EXPECT_TRUE(wm.cleanups.empty());
      EXPECT_EQ(w.owner_last_opened_apps(), c.opened);
    }
    auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
    EXPECT_FALSE(settings->value("window_geometry").toByteArray().isEmpty());
    EXPECT_FALSE(settings->value("splitter_state").toByteArray().isEmpty());
    window.reset();
  }
}

TEST_F(PracticeWindowTest, TheSavedSplitterIsRestoredWhenShown) {
  QList<int> saved;
  {
    PracticeWindow& w = make_window();
    w.show();
    central<QSplitter>(w, "PracticeSplitter")->setSizes({350, 300, 350});
    saved = central<QSplitter>(w, "PracticeSplitter")->sizes();
    w.close();
  }
  window.reset();
  PracticeWindow& again = make_window();
  EXPECT_NE(central<QSplitter>(again, "PracticeSplitter")->sizes(), saved);
  again.show();
  EXPECT_EQ(central<QSplitter>(again, "PracticeSplitter")->sizes(), saved);
}

}  // namespace
}  // namespace lumetto::testing
