// The settings dialog over a practice window: its eight values come from the preferences and go back
// only on OK; the default-applications editor, the tag editor and the library's export and import
// opened from it act at once; an import restarts the program with its own arguments.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include "core/database/library_transfer.h"
#include "support/dialog_script.h"
#include "support/fixture_desktop.h"
#include "support/named_child.h"
#include "ui/dialogs/settings_actions.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/dialogs/tag_management_dialog.h"
#include "ui/library/library_window.h"
#include "ui/practice/practice_test_support.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto::testing {
namespace {

QVariant stored(const char* key) { return prefs::open(prefs::group::PRACTICE_WINDOW)->value(key); }

void store_pref(const char* key, const QVariant& value) {
  auto settings = prefs::open(prefs::group::PRACTICE_WINDOW);
  settings->setValue(key, value);
  settings->sync();
}

// The eight values as the preferences hold them.
QVariantList eight_values() {
  QVariantList values;
  for (const char* key :
       {"minimize_on_launch", "desktop_cleanup_enabled", "timer_auto_start_on_item_launch",
        "timer_auto_start_with_metronome", "compact_spacebar_mode", "restore_global_delay_sec",
        "restore_poll_interval_ms", "restore_stable_polls_required"})
    values << stored(key);
  return values;
}

class Settings : public PracticeTest {
 protected:
  // A freshly built practice window reads its group again, so values are set before it exists.
  PracticeWindow& window_with(const std::vector<std::pair<const char*, QVariant>>& values) {
    for (const auto& [key, value] : values) store_pref(key, value);
    return make_window();
  }
};

TEST_F(Settings, ShowsTheStoredValuesAndOkWritesTheEditedOnesBack) {
  PracticeWindow& w = window_with({{"minimize_on_launch", false},
                                   {"desktop_cleanup_enabled", true},
                                   {"timer_auto_start_on_item_launch", true},
                                   {"timer_auto_start_with_metronome", false},
                                   {"compact_spacebar_mode", "timer_and_metronome"},
                                   {"restore_global_delay_sec", 3.5},
                                   {"restore_poll_interval_ms", 700},
                                   {"restore_stable_polls_required", 4}});
  DialogScript script;
  script.then<SettingsDialog>([](SettingsDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Settings");
    EXPECT_EQ(d.tabs->count(), 4);
    EXPECT_EQ(d.tabs->tabText(0) + "|" + d.tabs->tabText(1) + "|" + d.tabs->tabText(2) + "|" +
                  d.tabs->tabText(3),
              "General|Practice|Data|Shortcuts");
    EXPECT_FALSE(d.minimize_on_launch_checkbox->isChecked());
    EXPECT_TRUE(d.cleanup_checkbox->isChecked());
    EXPECT_TRUE(d.auto_start_timer_checkbox->isChecked());
    EXPECT_FALSE(d.auto_start_with_metronome_checkbox->isChecked());
    EXPECT_EQ(d.spacebar_mode_combo->currentText(), "Timer and metronome");
    EXPECT_DOUBLE_EQ(d.global_restore_delay_spin->value(), 3.5);
    EXPECT_EQ(d.restore_poll_interval_spin->value(), 700);
    EXPECT_EQ(d.restore_stable_polls_spin->value(), 4);

    d.minimize_on_launch_checkbox->setChecked(true);
    d.cleanup_checkbox->setChecked(false);
    d.auto_start_timer_checkbox->setChecked(false);
    d.auto_start_with_metronome_checkbox->setChecked(true);
    d.spacebar_mode_combo->setCurrentIndex(0);
    d.global_restore_delay_spin->setValue(0.5);
    d.restore_poll_interval_spin->setValue(1200);
    d.restore_stable_polls_spin->setValue(1);
    d.ok_button->click();
    return d.result();
  });
  w.preferences_action()->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(eight_values().at(0).toBool(), true);
  EXPECT_EQ(eight_values().at(1).toBool(), false);
  EXPECT_EQ(eight_values().at(2).toBool(), false);
  EXPECT_EQ(eight_values().at(3).toBool(), true);
  EXPECT_EQ(eight_values().at(4).toString(), "metronome_only");
  EXPECT_DOUBLE_EQ(eight_values().at(5).toDouble(), 0.5);
  EXPECT_EQ(eight_values().at(6).toInt(), 1200);
  EXPECT_EQ(eight_values().at(7).toInt(), 1);
}

TEST_F(Settings, CountInIsOffUntilTickedAndOnlyOkStoresIt) {
  PracticeWindow& w = make_window();
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    DialogScript script;
    script.then<SettingsDialog>([ok](SettingsDialog& d) {
      EXPECT_FALSE(d.count_in_checkbox->isChecked());
      d.count_in_checkbox->setChecked(true);
      (ok ? d.ok_button : d.cancel_button)->click();
      return d.result();
    });
    show_settings(w);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(stored("count_in_enabled").isValid() && stored("count_in_enabled").toBool(), ok);
  }
  EXPECT_TRUE(prefs::read(prefs::count_in_enabled));
}

TEST_F(Settings, ValuesTheControlsCannotShowAreWrittenBackAsShown) {
  PracticeWindow& w = window_with({{"compact_spacebar_mode", "everything"},
                                   {"restore_global_delay_sec", 20.0},
                                   {"restore_poll_interval_ms", 50},
                                   {"restore_stable_polls_required", 99}});
  DialogScript script;
  script.then<SettingsDialog>([](SettingsDialog& d) {
    EXPECT_EQ(d.spacebar_mode_combo->currentText(), "Metronome only");
    d.ok_button->click();
    return d.result();
  });
  show_settings(w);
  const QVariantList values = eight_values();
  EXPECT_EQ(values.at(0).toBool(), true) << "defaults fill what was never stored";
  EXPECT_EQ(values.at(1).toBool(), true);
  EXPECT_EQ(values.at(4).toString(), "metronome_only");
  EXPECT_DOUBLE_EQ(values.at(5).toDouble(), 10.0);
  EXPECT_EQ(values.at(6).toInt(), 100);
  EXPECT_EQ(values.at(7).toInt(), 10);
}

TEST_F(Settings, CancelWritesNoneOfTheEightButTheEditorsOpenedFromItHaveSaved) {
  // The desktop's own choice for PDFs is what gets locked: a desktop of the test's own, so this never
  // depends on what the machine has installed.
  testing::FixtureDesktop desktop;
  testing::FixtureDesktop::install(desktop.user_apps() / "scoreview.desktop", "Exec=scoreview %f");
  testing::write_file(desktop.config_home / "mimeapps.list",
                      "[Default Applications]\napplication/pdf=scoreview.desktop\n");
  PracticeWindow& w = make_window();
  LibraryWindow library(store);
  link_windows(library, w);
  const QVariantList before = eight_values();

  DialogScript script;
  script.then<SettingsDialog>([](SettingsDialog& d) {
    d.minimize_on_launch_checkbox->setChecked(false);
    d.spacebar_mode_combo->setCurrentIndex(1);
    d.global_restore_delay_spin->setValue(7.0);
    d.manage_tags_btn->click();
    d.manage_apps_btn->click();
    d.cancel_button->click();
    return d.result();
  });
  script.then<TagManagementDialog>([](TagManagementDialog& d) {
    d.name_edit_at(0)->setText("tunes");
    d.save_button->click();
    return d.result();
  });
  script.then<DefaultAppsDialog>([](DefaultAppsDialog& d) {
    d.lock_button_at(d.row_of(".pdf"))->click();
    d.save_button->click();
    return d.result();
  });
  ASSERT_TRUE(named_child<QAction>(library, LibraryWindow::PREFERENCES_ACTION_NAME)->isEnabled());
  named_child<QAction>(library, LibraryWindow::PREFERENCES_ACTION_NAME)
      ->trigger();  // the library window's entry opens the same dialog

  EXPECT_TRUE(script.done());
  EXPECT_EQ(eight_values(), before);
  EXPECT_EQ(store.list_tag_definitions().at(0).name, "tunes");
  EXPECT_TRUE(
      named_child<TagFilterWidget>(library, LibraryWindow::TAG_FILTER_NAME)->tag_actions.contains("tunes"))
      << "the library's tag filter read the tags again";
  EXPECT_EQ(stored("locked_apps").toMap(), (QVariantMap{{".pdf", "scoreview"}}))
      << "the default applications were saved";
}

// ---------------------------------------------------------------------------------------------------
// Default applications

TEST_F(Settings, ChangingAnExtensionsApplicationMovesItsSavedLayoutsAndDropsStaleLocks) {
  const std::string layout = R"([{"app": "OldPdf", "x": 10}, {"app": "Other", "x": 20}])";
  store.save_window_snapshot({"asset", etude, std::string("default")}, layout);
  store.save_window_snapshot({"collection", warm_up, std::string("default")}, layout);
  store.save_window_snapshot({"asset", scales, std::string("default")}, layout);  // an .mp3: not touched
  store_pref("locked_apps", QVariantMap{{".pdf", "OldPdf"}, {".xyz", "Gone"}});
  PracticeWindow& w = make_window();
  prompts.file_answers = {{"/Applications/NewPdf.app"}};

  DialogScript script;
  script.then<DefaultAppsDialog>([](DefaultAppsDialog& d) {
    EXPECT_EQ(d.row_of(".xyz"), -1) << "no asset has that type any more";
    const int pdf = d.row_of(".pdf");
    EXPECT_EQ(d.table->item(pdf, 1)->text(), "OldPdf");
    EXPECT_FALSE(d.choose_button_at(pdf)->isEnabled()) << "locked";
    d.lock_button_at(pdf)->click();  // unlock ...
    EXPECT_TRUE(d.choose_button_at(d.row_of(".pdf"))->isEnabled());
    d.choose_button_at(d.row_of(".pdf"))->click();  // ... and choose another, which locks it again
    EXPECT_EQ(d.table->item(d.row_of(".pdf"), 1)->text(), "NewPdf");
    EXPECT_TRUE(d.lock_button_at(d.row_of(".pdf"))->isChecked());
    d.save_button->click();
    return d.result();
  });
  show_default_apps_dialog(w, nullptr);

  EXPECT_EQ(prompts.asked.at(0).title, "Select Default App for .pdf files");
  EXPECT_EQ(prompts.asked.at(0).initial, "/Applications");
  EXPECT_EQ(stored("locked_apps").toMap(), (QVariantMap{{".pdf", "NewPdf"}}));
  const std::string moved = R"("app": "NewPdf")";
  EXPECT_NE(store.get_window_snapshot("asset", etude, std::string("default"))->snapshot_data.find(moved),
            std::string::npos);
  EXPECT_NE(
      store.get_window_snapshot("collection", warm_up, std::string("default"))->snapshot_data.find(moved),
      std::string::npos);
  EXPECT_EQ(store.get_window_snapshot("asset", scales, std::string("default"))->snapshot_data.find(moved),
            std::string::npos);
  EXPECT_EQ(w.statusBar()->currentMessage(), "Transferred 2 saved window position(s) from OldPdf to NewPdf");
}

TEST_F(Settings, DefaultAppsRowsFollowLocksAndCancelDiscardsEverything) {
  const AppMapping mapping = {{".mp3", "/usr/bin/vlc"}, {".pdf", "Preview"}, {".gp5", std::nullopt}};
  DefaultAppsDialog d(mapping, {{".txt", "Editor.app"}}, {{"/usr/bin/vlc", 3.0}}, nullptr);
  struct Row {
    const char* extension;
    const char* app;
    const char* tooltip;
    double delay;
    bool delay_enabled, choose_enabled, locked;
  };
  for (const Row& row : {Row{".gp5", "Not set", "", 2.0, false, true, false},
                         Row{".mp3", "vlc", "/usr/bin/vlc", 3.0, true, true, false},
                         Row{".pdf", "Preview", "Preview", 2.0, true, true, false},
                         Row{".txt", "Editor", "Editor.app", 2.0, false, false, true}}) {
    SCOPED_TRACE(row.extension);
    const int r = d.row_of(row.extension);
    ASSERT_GE(r, 0);
    EXPECT_EQ(d.table->item(r, 1)->text(), row.app);
    EXPECT_EQ(d.table->item(r, 1)->toolTip(), row.tooltip);
    EXPECT_DOUBLE_EQ(d.delay_spin_at(r)->value(), row.delay);
    EXPECT_EQ(d.delay_spin_at(r)->isEnabled(), row.delay_enabled);
    EXPECT_EQ(d.choose_button_at(r)->isEnabled(), row.choose_enabled);
    EXPECT_EQ(d.lock_button_at(r)->text(), row.locked ? "🔒" : "🔓");
  }
  EXPECT_EQ(d.row_of(".gp5"), 0) << "sorted by extension";

  d.lock_button_at(d.row_of(".pdf"))->click();
  d.lock_button_at(d.row_of(".txt"))->click();
  d.delay_spin_at(d.row_of(".mp3"))->setValue(6.5);
  const auto [edited_mapping, edited_locked, edited_delays] = d.get_mappings();
  EXPECT_EQ(edited_locked, (LockedApps{{".pdf", "Preview"}}));
  EXPECT_EQ(edited_mapping.at(".txt"), std::optional<std::string>("Editor.app"));
  EXPECT_EQ(edited_delays, (AppRestoreDelayMap{{"/usr/bin/vlc", 6.5}}));
  EXPECT_FALSE(d.delay_spin_at(d.row_of(".pdf"))->isEnabled());
  EXPECT_TRUE(d.delay_spin_at(d.row_of(".txt"))->isEnabled());
}

TEST(DefaultAppsNames, ChosenFilesAndShownNames) {
  struct Chosen {
    const char* path;
    bool windows;
    const char* stored;
  };
  for (const Chosen& c :
       {Chosen{"C:\\Program Files\\VideoLAN\\VLC\\vlc.exe", true,
               "C:\\Program Files\\VideoLAN\\VLC\\vlc.exe"},
        Chosen{"/Applications/VLC.app", false, "VLC"}, Chosen{"/Applications/Tool.APP", false, "Tool"},
        Chosen{"/usr/bin/musescore", false, "musescore"}}) {
    EXPECT_EQ(DefaultAppsDialog::app_from_chosen_file(c.path, c.windows), c.stored) << c.path;
  }
  struct Shown {
    const char* app;
    const char* text;
  };
  for (const Shown& s : {Shown{"C:\\Program Files\\VideoLAN\\VLC\\vlc.exe", "vlc.exe"},
                         Shown{"/Applications/Preview.app", "Preview"}, Shown{"Preview", "Preview"},
                         Shown{"vlc.exe", "vlc.exe"}}) {
    EXPECT_EQ(DefaultAppsDialog::app_display_name(s.app), s.text) << s.app;
  }
}

// ---------------------------------------------------------------------------------------------------
// Export and import

TEST_F(Settings, ExportProposesTodaysNameAndRefusesTheLibraryItself) {
  const std::filesystem::path out = make_temp_dir("export") / "copy.sqlite3";
  prompts.file_answers = {{QString::fromStdString(out.string())}, {QString::fromStdString(db_path)}};
  handle_export_db(store, nullptr);
  handle_export_db(store, nullptr);

  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[0].title, "Export Library Database");
  EXPECT_EQ(prompts.asked[0].initial,
            QString::fromStdString((dir / "library_backup_").string()) + today + ".sqlite3");
  ASSERT_EQ(prompts.message_titles(), (QStringList{"Export Complete", "Export Failed"}));
  EXPECT_EQ(prompts.messages[0].text, "Library exported to:\n" + QString::fromStdString(out.string()));
  EXPECT_TRUE(prompts.messages[1].text.startsWith("Could not export the database:\n"));
  EXPECT_EQ(prompts.messages[1].icon, Prompts::Icon::Critical);
  EXPECT_NO_THROW(check_library_file(out.string()));
}

TEST_F(Settings, ImportReplacesTheLibraryAndRestartsWithTheSameArguments) {
  const std::filesystem::path other_dir = make_temp_dir("other");
  const std::filesystem::path other = other_dir / "other.sqlite3";
  {
    Store other_store(other.string());
    other_store.create_playlist("Imported");
  }
  PracticeWindow& w = make_window();
  w.show();
  prompts.file_answers = {{QString::fromStdString(other.string())}};
  prompts.button_answers = {"Yes"};
  DialogScript script;
  script.then<SettingsDialog>([](SettingsDialog& d) {
    d.minimize_on_launch_checkbox->setChecked(false);
    d.import_db_btn->click();
    EXPECT_FALSE(d.isVisible());
    return d.result();
  });
  show_settings(w);

  EXPECT_EQ(prompts.message_titles(), (QStringList{"Replace Library?", "Import Complete"}));
  EXPECT_EQ(prompts.messages[1].text, "Library database restored successfully.\n\nThe app will now restart.");
  EXPECT_FALSE(stored("minimize_on_launch").isValid()) << "the dialog closed as cancelled";
  ASSERT_EQ(commands.calls.size(), 1u);
  EXPECT_TRUE(commands.calls[0].detached);
  EXPECT_EQ(commands.calls[0].program, QCoreApplication::applicationFilePath().toStdString());
  std::vector<std::string> arguments;
  for (const QString& a : QCoreApplication::arguments().mid(1)) arguments.push_back(a.toStdString());
  EXPECT_EQ(commands.calls[0].arguments, arguments);
  EXPECT_FALSE(w.isVisible()) << "this run ends";
  EXPECT_EQ(store.list_playlists().size(), 1u);
  EXPECT_EQ(store.list_playlists().at(0).name, "Imported");
}

// Nothing of the old library goes into the new one: a practice run under way ends in the library it
// started in (kept as the backup), and the timer's later ticks and its closing write nothing.
TEST_F(Settings, ImportEndsAPracticeRunFirstAndWritesNothingOfTheOldLibraryIntoTheNewOne) {
  const std::filesystem::path other = make_temp_dir("other") / "other.sqlite3";
  {
    Store other_store(other.string());
    other_store.create_playlist("Imported");
  }
  PracticeWindow& w = make_window();
  w.show();
  TimerItemSettings item;
  item.minutes = 10;
  item.asset_name = QStringLiteral("Etude");
  item.playlist_item_id = etude_entry;
  auto* timer = new TimerDialog(item, &w, &w, output);
  w.attach_timer(timer);
  timer->switch_to_compact();
  timer->toggle_compact_timer(false);
  for (int i = 0; i < 5; ++i) timer->update_countdown();
  ASSERT_TRUE(timer->practice_run_in_progress());

  prompts.file_answers = {{QString::fromStdString(other.string())}};
  prompts.button_answers = {"Yes"};
  DialogScript script;
  script.then<SettingsDialog>([](SettingsDialog& d) {
    d.import_db_btn->click();
    return d.result();
  });
  show_settings(w);
  ASSERT_EQ(prompts.message_titles(), (QStringList{"Replace Library?", "Import Complete"}));
  if (timer != nullptr && w.timer_dialog()) {
    timer->update_countdown();
    timer->close();
  }

  std::filesystem::path backup;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("library_before_import_")) backup = entry.path();
  ASSERT_FALSE(backup.empty());
  SqlitePeek old_library{backup.string()};
  EXPECT_EQ(old_library.number("SELECT count(*) FROM practice_runs WHERE seconds = 5"), 1)
      << "the run ended in its own library";
  SqlitePeek new_library{db_path};  // the fixture's own connection still reads the replaced file
  EXPECT_EQ(new_library.number("SELECT count(*) FROM practice_runs"), 0);
  EXPECT_EQ(new_library.number("SELECT count(*) FROM window_snapshots"), 0);
  EXPECT_EQ(new_library.number("SELECT count(*) FROM assets"), 0);
  EXPECT_THROW(store.create_playlist("Written after the import"), StoreError);
}

// When the program cannot start again, this run says so and ends; it writes nothing more.
TEST_F(Settings, ARestartThatFailsAfterAnImportStopsEveryWrite) {
  const std::filesystem::path other = make_temp_dir("other") / "other.sqlite3";
  {
    Store other_store(other.string());
    other_store.create_playlist("Imported");
  }
  PracticeWindow& w = make_window();
  commands.detached_starts = false;
  prompts.file_answers = {{QString::fromStdString(other.string())}};
  prompts.button_answers = {"Yes"};
  DialogScript script;
  script.then<SettingsDialog>([](SettingsDialog& d) {
    d.import_db_btn->click();
    return d.result();
  });
  show_settings(w);
  ASSERT_EQ(prompts.message_titles(), (QStringList{"Replace Library?", "Import Complete", "Restart Failed"}));
  EXPECT_TRUE(prompts.messages[2].text.contains("closes now"));
  EXPECT_THROW(store.create_playlist("Written after the import"), StoreError);
  EXPECT_THROW(store.add_assets({(dir / "late.pdf").string()}), StoreError);
  EXPECT_EQ(SqlitePeek{db_path}.text("SELECT group_concat(name) FROM playlists"), "Imported");
}

TEST_F(Settings, ImportStopsAtNoAndReportsAFileThatIsNoLibrary) {
  const std::filesystem::path other_dir = make_temp_dir("other");
  write_file(other_dir / "notes.txt", "not a library");
  store.close_connections();
  const std::string before = read_file(db_path);
  prompts.file_answers = {{QString::fromStdString((other_dir / "notes.txt").string())},
                          {QString::fromStdString((other_dir / "notes.txt").string())},
                          {}};
  prompts.button_answers = {"No", "Yes"};
  EXPECT_FALSE(handle_import_db(store, nullptr));
  EXPECT_FALSE(handle_import_db(store, nullptr));
  EXPECT_FALSE(handle_import_db(store, nullptr));  // no file chosen

  EXPECT_EQ(prompts.message_titles(), (QStringList{"Replace Library?", "Replace Library?", "Import Failed"}));
  EXPECT_TRUE(prompts.messages[2].text.startsWith("Could not import the database:\n"));
  EXPECT_EQ(prompts.asked[0].initial, "");
  EXPECT_TRUE(commands.calls.empty());
  EXPECT_EQ(read_file(db_path), before);
}

}  // namespace
}  // namespace lumetto::testing
