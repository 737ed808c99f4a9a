// The library window through its public behaviour: the welcome panel, importing files (accepted and
// cancelled), web addresses, the three filters and the type list, the collection pane, opening
// material, the check for new file types, returning to practice, and the window's saved state.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "library_test_support.h"
#include "support/widget_texts.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/welcome_panel.h"

namespace lumetto::testing {
namespace {

using LibraryWindowFlow = LibraryWindowTest;

TEST_F(LibraryWindowFlow, AnEmptyLibraryWelcomesUntilTheFirstImportThenOpensPractice) {
  make_window();
  link_practice();
  window->show();
  EXPECT_EQ(center_stack()->currentIndex(), LibraryWindow::WELCOME_PAGE);
  EXPECT_EQ(window->windowTitle(), "Lumetto - Library");

  const std::string score = make_file("Étude in C.pdf");
  prompts.file_answers.push_back({QString::fromStdString(score)});
  accept_editor([](ItemEditDialog& editor) { EXPECT_EQ(editor.windowTitle(), "Add Files to Library"); });
  button_with_text(welcome_panel(), QStringLiteral("Add Files…"))->click();
  EXPECT_EQ(text("SELECT path FROM assets"), score);
  EXPECT_EQ(center_stack()->currentIndex(), LibraryWindow::TABLE_PAGE);
  // The practice window met .pdf for the first time.
  EXPECT_EQ(status_text(), "Detected 1 new file type(s) - updated app mappings");

  // Quick start shows the panel again until the next change of the filters.
  window->show_quick_start();
  EXPECT_EQ(center_stack()->currentIndex(), LibraryWindow::WELCOME_PAGE);
  search_edit()->setText("x");
  EXPECT_EQ(center_stack()->currentIndex(), LibraryWindow::TABLE_PAGE);

  button_with_text(welcome_panel(), QStringLiteral("Open Practice Window"))->click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(practice->isVisible());
}

TEST_F(LibraryWindowFlow, ImportingShowsOnlyNewFilesAndCancellingTakesThemOutAgain) {
  const std::string known = make_file("Known.pdf");
  store.add_assets({known});
  const QStringList three{QString::fromStdString(known), QString::fromStdString(make_file("New One.gp5")),
                          QString::fromStdString(make_file("New Two.mp3"))};
  make_window();

  accept_editor([](ItemEditDialog& editor) {
    EXPECT_EQ(editor.table->rowCount(), 2);
    editor.table->item(0, 0)->setText("Renamed One");
  });
  window->import_files(three);
  EXPECT_EQ(status_text(), "Added 2 file(s)");
  EXPECT_EQ(count("FROM assets"), 3);
  EXPECT_EQ(text("SELECT name FROM assets WHERE path LIKE '%New One.gp5'"), "Renamed One");
  EXPECT_EQ(combo_texts(type_combo()),
            (QStringList{"All File Types", "GP5 files (*.gp5)", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));

  peek.exec("DELETE FROM assets WHERE path NOT LIKE '%Known.pdf'");
  dialogs.then_cancel();
  window->import_files(three);
  EXPECT_EQ(status_text(), "Import cancelled");
  EXPECT_EQ(count("FROM assets"), 1);

  window->import_files({QString::fromStdString(known)});
  EXPECT_EQ(status_text(), "No new files added (files may already exist)");
  EXPECT_TRUE(dialogs.done());
}

TEST_F(LibraryWindowFlow, AddingAWebAddressOpensTheEditorAndADuplicateIsReported) {
  make_window();
  const QString url = "https://www.youtube.com/watch?v=blues";
  dialogs.then<AddUrlWithInputDialog>([&](AddUrlWithInputDialog& d) {
    d.url_edit->setText(url);
    d.name_edit->setText("Blues Lesson");
    d.add_button->click();
    return d.result();
  });
  accept_editor([](ItemEditDialog& editor) {
    EXPECT_EQ(editor.windowTitle(), "Edit Items");
    EXPECT_EQ(editor.table->item(0, 0)->text(), "Blues Lesson");
  });
  action(LibraryWindow::ADD_URL_ACTION_NAME)->trigger();
  EXPECT_EQ(text("SELECT name || '|' || kind || '|' || notes FROM assets"),
            "Blues Lesson|url|Web link: " + url.toStdString());
  EXPECT_EQ(table_names(), (QStringList{"Blues Lesson"}));
  EXPECT_EQ(window->asset_model()->data(window->asset_model()->index(0, 0)).toString(), "URL");

  dialogs.then<AddUrlWithInputDialog>([&](AddUrlWithInputDialog& d) {
    d.url_edit->setText(url);
    d.name_edit->setText("Again");
    d.add_button->click();
    return d.result();
  });
  action(LibraryWindow::ADD_URL_ACTION_NAME)->trigger();
  EXPECT_EQ(count("FROM assets"), 1);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "URL already exists in library as 'Blues Lesson'.");
  EXPECT_TRUE(dialogs.done());  // no editor for a duplicate
}

TEST_F(LibraryWindowFlow, TextTypeAndTagFiltersCombine) {
  const auto etude_pdf = add_file("Etude in C.pdf");
  const auto etude_tab = add_file("etude two.gp5");
  const auto scales = add_file("Scales.pdf");
  store.add_asset("Etude video", "https://www.youtube.com/watch?v=e", "url");
  store.create_collection("Etude set", {scales});
  store.create_collection("Tabs", {etude_tab});
  store.add_asset_tag(etude_pdf, "scales");
  store.add_asset_tag(etude_pdf, "song");
  store.add_asset_tag(scales, "scales");
  make_window();
  EXPECT_EQ(combo_texts(type_combo()),
            (QStringList{"All File Types", "URLs", "GP5 files (*.gp5)", "PDF files (*.pdf)"}));
  EXPECT_EQ(table_names().size(), 6);

  type_combo()->setCurrentIndex(type_combo()->findData(".pdf"));
  EXPECT_EQ(table_set(), (QSet<QString>{"Etude in C", "Scales", "Etude set (1 files)"}));
  search_edit()->setText("  ETUDE ");
  EXPECT_EQ(table_set(), (QSet<QString>{"Etude in C", "Etude set (1 files)"}));
  tag_filter()->tag_actions.value("scales")->trigger();
  EXPECT_EQ(table_names(), (QStringList{"Etude in C"}));
  EXPECT_EQ(status_text(),
            "Showing 1 item(s) (1 files, 0 collections) - search: 'etude' | type: .pdf | tags: scales");

  // Two tags keep only what carries both.
  search_edit()->clear();
  type_combo()->setCurrentIndex(0);
  EXPECT_EQ(table_set(), (QSet<QString>{"Etude in C", "Scales"}));
  tag_filter()->tag_actions.value("song")->trigger();
  EXPECT_EQ(table_names(), (QStringList{"Etude in C"}));

  tag_filter()->clear_filters();
  type_combo()->setCurrentIndex(type_combo()->findData("url"));
  EXPECT_EQ(table_names(), (QStringList{"Etude video"}));
  type_combo()->setCurrentIndex(0);
  EXPECT_EQ(status_text(), "Showing all items");
  EXPECT_EQ(table_names().size(), 6);
}

TEST_F(LibraryWindowFlow, TheCollectionPaneFollowsASingleSelectedCollection) {
  const auto a = add_file("A.pdf");
  const auto b = add_file("B.pdf");
  store.create_collection("Pair", {a, b});
  make_window();
  select_rows({"Pair"});
  EXPECT_TRUE(items_tabs()->isTabEnabled(1));
  EXPECT_EQ(collection_title()->text(), "Collection: Pair");
  EXPECT_EQ(window->members_model()->rowCount(), 2);
  EXPECT_EQ(items_tabs()->currentIndex(), 0);  // not brought to the front

  select_rows({"Pair", "A"});  // two rows: unchanged
  EXPECT_EQ(collection_title()->text(), "Collection: Pair");
  select_rows({});
  EXPECT_FALSE(items_tabs()->isTabEnabled(1));
  EXPECT_EQ(collection_title()->text(), "Collection: —");
  EXPECT_EQ(window->members_model()->rowCount(), 0);
}

TEST_F(LibraryWindowFlow, OpeningExplainsCollectionsAndReportsFailuresAfterTheOthers) {
  add_file("Broken.pdf");
  add_file("Fine.pdf");
  store.create_collection("Set", {});
  make_window();
  select_rows({"Broken", "Fine", "Set"});
  commands.answers = {FakeCommandRunner::exited(1), FakeCommandRunner::exited(0)};
  // Rows are handled top to bottom: the newest (the collection) first.
  emit asset_table()->doubleClicked(window->asset_model()->index(0, 1));
  ASSERT_EQ(commands.calls.size(), 2u);
  EXPECT_EQ(commands.calls[0].program, "xdg-open");
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0].title, "Collection Item");
  EXPECT_EQ(prompts.messages[0].text, "'Set' is a collection. Add it to a playlist to practice with it.");
  EXPECT_EQ(prompts.messages[1].title, "Error Opening Files");
  EXPECT_EQ(prompts.messages[1].text,
            "Some files could not be opened:\n\nError opening Fine: Failed to open file");
}

TEST_F(LibraryWindowFlow, NewFileTypesWithoutAnApplicationCanBeAssignedAtOnce) {
  make_window();
  link_practice();
  std::optional<std::string> offered;
  window->set_default_apps_editor(
      [&](AppMapping& mapping, LockedApps& locked, std::map<std::string, double>& delays) {
        offered = mapping.contains(".xyz") ? mapping.at(".xyz") : std::optional<std::string>("missing");
        mapping[".xyz"] = "mousepad";
        locked[".xyz"] = "mousepad";
        delays["mousepad"] = 1.5;
        return true;
      });
  prompts.button_answers = {"Yes"};
  accept_editor();
  window->import_files({QString::fromStdString(make_file("notes.xyz"))});
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "Unknown File Type(s)");
  EXPECT_EQ(prompts.messages[0].text,
            "The following imported file type(s) have no default app configured:\n\n    .xyz\n\n"
            "Would you like to assign an app now?");
  EXPECT_EQ(offered, std::optional<std::string>(""));
  EXPECT_EQ(practice->application_choices().locked_apps().at(".xyz"), "mousepad");
  EXPECT_EQ(practice->application_choices().restore_delays().at("mousepad"), 1.5);
  EXPECT_EQ(prefs::open(prefs::group::PRACTICE_WINDOW)->value("locked_apps").toMap().value(".xyz").toString(),
            "mousepad");
}

TEST_F(LibraryWindowFlow, SizePlaceAndPaneWidthsComeBackAfterHiding) {
  add_file("A.pdf");
  make_window();
  window->show();
  // Within the offscreen screen (800 x 600), or the window would be put back on it.
  window->setGeometry(4, 30, 700, 500);
  splitter()->setSizes({150, 350, 200});
  const QRect geometry = window->geometry();
  const QList<int> sizes = splitter()->sizes();
  window->hide();
  window->setGeometry(0, 0, 600, 400);
  splitter()->setSizes({200, 200, 200});
  window->show();
  EXPECT_EQ(window->geometry(), geometry);
  EXPECT_EQ(splitter()->sizes(), sizes);
}

TEST_F(LibraryWindowFlow, ReturningToPracticeShowsTheLoadedPlaylistThere) {
  const auto a = add_file("A.pdf");
  const auto daily = store.create_playlist("Daily").id;
  const auto evening = store.create_playlist("Evening").id;
  store.add_to_playlist(evening, {a});
  make_window();
  link_practice();
  practice->load_playlist(daily);
  window->select_playlist(evening);
  window->show();
  action(LibraryWindow::RETURN_TO_PRACTICE_ACTION_NAME)->trigger();
  EXPECT_EQ(practice->owner_current_playlist_id(), evening);
  EXPECT_TRUE(practice->isVisible());
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace lumetto::testing
