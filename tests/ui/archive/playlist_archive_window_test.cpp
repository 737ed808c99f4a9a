// The playlist archive: its file-type choices, the name / type / tag filters with the entry pane's
// highlighting, restoring (reported to the library window) and deleting for good.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <filesystem>

#include "core/database/store.h"
#include "support/dialog_script.h"
#include "support/fake_prompts.h"
#include "support/qt_print.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/archive/playlist_archive_window.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/library/library_children.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_list_model.h"

namespace lumetto {
namespace {

using testing::combo_texts;

using testing::DialogScript;
using testing::ScopedFakePrompts;

// The names of the playlists on show, in list order.
QStringList visible(const PlaylistArchiveWindow& w) {
  QStringList names;
  for (int row = 0; row < w.playlist_model->rowCount(); ++row)
    if (!w.playlist_list->isRowHidden(row))
      names << QString::fromStdString(w.playlist_model->playlist_at(row).name);
  names.sort();
  return names;
}

int row_named(const PlaylistArchiveWindow& w, const std::string& name) {
  for (int row = 0; row < w.playlist_model->rowCount(); ++row)
    if (w.playlist_model->playlist_at(row).name == name) return row;
  ADD_FAILURE() << "no playlist " << name;
  return -1;
}

// The entry pane: each line's text, with "*" before it when highlighted.
QStringList entry_lines(const PlaylistArchiveWindow& w) {
  QStringList lines;
  for (int i = 0; i < w.items_list->count(); ++i) {
    const QListWidgetItem* item = w.items_list->item(i);
    lines << (item->font().bold() ? "*" : "") + item->text();
  }
  return lines;
}

void select_rows(PlaylistArchiveWindow& w, const std::vector<std::string>& names) {
  w.playlist_list->clearSelection();
  for (const auto& name : names)
    w.playlist_list->selectionModel()->select(w.playlist_model->index(row_named(w, name)),
                                              QItemSelectionModel::Select);
}

// Archived: "Warm-ups" (Blues Shuffle.pdf tagged scales, Scale Drill.mp3), "Mixed" (the collection
// "Grooves" tagged rhythm, Scale Drill.mp3 tagged scales), "Links" (a www. address of another kind),
// "Web" (an http address); active: "Current".
class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    blues = store.add_assets({(dir / "Blues Shuffle.pdf").string()}).at(0).id;
    drill = store.add_assets({(dir / "Scale Drill.mp3").string()}).at(0).id;
    store.add_asset_tag(blues, "scales");
    const std::int64_t www = store.add_asset("Example", "www.example.com/lesson", "webpage")->id;
    const std::int64_t web = store.add_asset("Backing Track", "https://example.com/track", "url")->id;
    const std::int64_t grooves = store.create_collection("Grooves", {blues}).id;
    store.add_collection_tag(grooves, "rhythm");

    const auto archived = [&](const std::string& name, const std::vector<std::int64_t>& assets,
                              std::optional<std::int64_t> collection = std::nullopt) {
      const std::int64_t id = store.create_playlist(name).id;
      if (collection) store.add_to_playlist(id, {*collection}, std::string(ITEM_TYPE_COLLECTION));
      store.add_to_playlist(id, assets);
      store.archive_playlist(id);
      return id;
    };
    warm_ups = archived("Warm-ups", {blues, drill});
    mixed = archived("Mixed", {drill}, grooves);
    links = archived("Links", {www});
    web_id = archived("Web", {web});
    store.create_playlist("Current");
  }

  std::filesystem::path dir = testing::make_temp_dir("archive");
  Store store{(dir / "library.sqlite3").string()};
  ScopedFakePrompts prompts;
  QMainWindow parent;
  std::int64_t blues = 0, drill = 0, warm_ups = 0, mixed = 0, links = 0, web_id = 0;
};

TEST_F(Archive, FileTypesComeFromAssetEntriesAndWwwAddressesAreNotUrls) {
  store.restore_playlist(web_id);
  PlaylistArchiveWindow w(store, &parent);
  EXPECT_EQ(w.windowTitle(), "Playlist Archive");
  EXPECT_EQ(combo_texts(w.type_combo),
            (QStringList{"All File Types", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));
  EXPECT_EQ(w.count_label->text(), "3 playlists");

  store.archive_playlist(web_id);
  w.type_combo->setCurrentIndex(w.type_combo->findData(".pdf"));
  w.playlist_model->refresh();
  w.refresh_file_types();
  EXPECT_EQ(combo_texts(w.type_combo),
            (QStringList{"All File Types", "URLs", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));
  EXPECT_EQ(w.type_combo->currentData().toString(), ".pdf") << "the chosen type stays chosen";
}

TEST_F(Archive, FiltersHideWhatFailsAnyOfThemAndTheEntryPaneHighlightsMatches) {
  PlaylistArchiveWindow w(store, &parent);
  EXPECT_EQ(w.count_label->text(), "4 playlists");
  EXPECT_EQ(w.playlist_title->text(), "No playlist selected");

  w.search_edit->setText("  BLUES ");
  EXPECT_EQ(visible(w), (QStringList{"Warm-ups"})) << "an entry's name counts";
  EXPECT_EQ(w.count_label->text(), "Showing 1 of 4 playlists");
  w.on_playlist_selected(w.playlist_model->index(row_named(w, "Warm-ups")));
  EXPECT_EQ(w.playlist_title->text(), "Playlist: Warm-ups");
  EXPECT_EQ(entry_lines(w), (QStringList{"*1. Blues Shuffle", "2. Scale Drill"}));
  EXPECT_EQ(w.items_count_label->text(), "2 item(s)");

  w.search_edit->clear();
  w.type_combo->setCurrentIndex(w.type_combo->findData(".mp3"));
  EXPECT_EQ(visible(w), (QStringList{"Mixed", "Warm-ups"})) << "collection members do not count";
  EXPECT_EQ(entry_lines(w), (QStringList{"1. Blues Shuffle", "*2. Scale Drill"}))
      << "the shown entries follow";

  w.type_combo->setCurrentIndex(w.type_combo->findData("url"));
  EXPECT_EQ(visible(w), (QStringList{"Web"}));

  w.type_combo->setCurrentIndex(0);
  store.add_asset_tag(drill, "scales");
  w.tag_filter->refresh_tags();
  for (const QString tag : {"scales", "rhythm"}) {
    w.tag_filter->tag_actions.value(tag)->setChecked(true);
    w.tag_filter->on_tag_toggled(tag);
  }
  EXPECT_EQ(visible(w), (QStringList{"Mixed"})) << "each tag must be on some entry";
  w.on_playlist_selected(w.playlist_model->index(row_named(w, "Mixed")));
  EXPECT_EQ(entry_lines(w), (QStringList{"*1. Grooves (Collection)", "*2. Scale Drill"}));
}

TEST_F(Archive, RestoringOneAsksNothingAndSeveralAskFirstThenTheFiltersAreReset) {
  PlaylistArchiveWindow w(store, &parent);
  QSignalSpy restored(&w, &PlaylistArchiveWindow::playlist_restored);
  w.search_edit->setText("w");
  select_rows(w, {"Warm-ups"});
  std::unique_ptr<QMenu> menu(w._build_context_menu());
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? "---" : a->text());
  EXPECT_EQ(texts, (QStringList{"Restore 'Warm-ups'", "---", "Delete 'Warm-ups' Permanently"}));
  menu->actions().front()->trigger();

  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(restored.count(), 1);
  EXPECT_EQ(parent.statusBar()->currentMessage(), "Restored playlist 'Warm-ups'");
  EXPECT_EQ(store.list_playlists().size(), 2u);
  EXPECT_EQ(w.search_edit->text(), "");
  EXPECT_EQ(w.count_label->text(), "3 playlists");

  select_rows(w, {"Mixed", "Links", "Web"});
  menu.reset(w._build_context_menu());
  EXPECT_EQ(menu->actions().front()->text(), "Restore 3 Playlists");
  prompts.button_answers = {"No", "Yes"};
  w.restore_playlists({store.get_playlist(mixed).value(), store.get_playlist(links).value()});
  EXPECT_EQ(restored.count(), 1) << "No stops it";
  w.restore_playlists({store.get_playlist(mixed).value(), store.get_playlist(links).value()});
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[1].title, "Restore Playlists");
  EXPECT_EQ(prompts.messages[1].text, "Restore 2 selected playlists?");
  EXPECT_EQ(prompts.messages[1].buttons[prompts.messages[1].default_button], "Yes");
  EXPECT_EQ(restored.count(), 2);
  EXPECT_EQ(parent.statusBar()->currentMessage(), "Restored 2 playlists");
  EXPECT_EQ(w.count_label->text(), "1 playlist");
}

TEST_F(Archive, DeletingForGoodAsksEveryTimeAndNoChangesNothing) {
  PlaylistArchiveWindow w(store, &parent);
  QSignalSpy restored(&w, &PlaylistArchiveWindow::playlist_restored);
  w.search_edit->setText("web");
  prompts.button_answers = {"No"};
  w.delete_playlists_permanently({store.get_playlist(web_id).value()});
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "Delete Permanently");
  EXPECT_EQ(prompts.messages[0].text, "Permanently delete playlist 'Web'?\n\nThis cannot be undone.");
  EXPECT_EQ(prompts.messages[0].buttons[prompts.messages[0].default_button], "No");
  EXPECT_EQ(w.search_edit->text(), "web");
  EXPECT_EQ(store.list_archived_playlists().size(), 4u);

  prompts.button_answers = {"Yes", "Yes"};
  w.delete_playlists_permanently({store.get_playlist(web_id).value()});
  w.delete_playlists_permanently({store.get_playlist(warm_ups).value(), store.get_playlist(mixed).value(),
                                  store.get_playlist(links).value()});
  EXPECT_EQ(prompts.messages[2].text, "Permanently delete 3 selected playlists?\n\nThis cannot be undone.");
  EXPECT_EQ(parent.statusBar()->currentMessage(), "Permanently deleted 3 playlists");
  EXPECT_TRUE(store.list_archived_playlists().empty());
  EXPECT_EQ(store.list_playlists().size(), 1u) << "the active playlist stays";
  EXPECT_EQ(w.count_label->text(), "No archived playlists");
  EXPECT_EQ(w.search_edit->text(), "");
  EXPECT_EQ(restored.count(), 0);
}

TEST_F(Archive, TheLibraryWindowOpensItAndListsRestoredPlaylists) {
  LibraryWindow library(store);
  ASSERT_TRUE(testing::library_child<QAction>(library, LibraryWindow::VIEW_ARCHIVE_ACTION_NAME)->isEnabled());
  EXPECT_EQ(library.playlist_model()->rowCount(), 1);
  DialogScript script;
  script.then<PlaylistArchiveWindow>([](PlaylistArchiveWindow& w) {
    w.restore_playlists({w.playlist_model->playlist_at(0)});
    w.close_button->click();
    return w.result();
  });
  testing::library_child<QAction>(library, LibraryWindow::VIEW_ARCHIVE_ACTION_NAME)->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(library.playlist_model()->rowCount(), 2);
}

}  // namespace
}  // namespace lumetto
