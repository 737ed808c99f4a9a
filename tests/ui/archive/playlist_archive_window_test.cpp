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
#include "support/named_child.h"
#include "support/qt_print.h"
#include "support/test_environment.h"
#include "support/widget_texts.h"
#include "ui/archive/playlist_archive_window.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_list_model.h"

namespace lumetto {
namespace {

using testing::combo_texts;

using testing::DialogScript;
using testing::ScopedFakePrompts;

// The archive's widgets, found by their object names.
template <typename Child>
Child* child_of(const PlaylistArchiveWindow& w, const char* name) {
  Child* found = testing::named_child<Child>(w, name);
  EXPECT_NE(found, nullptr) << "the archive has no " << name;
  return found;
}
QListView* list_of(const PlaylistArchiveWindow& w) {
  return child_of<QListView>(w, PlaylistArchiveWindow::PLAYLIST_LIST_NAME);
}
QLineEdit* search_of(const PlaylistArchiveWindow& w) {
  return child_of<QLineEdit>(w, PlaylistArchiveWindow::SEARCH_NAME);
}
QComboBox* types_of(const PlaylistArchiveWindow& w) {
  return child_of<QComboBox>(w, PlaylistArchiveWindow::TYPE_FILTER_NAME);
}
TagFilterWidget* tags_of(const PlaylistArchiveWindow& w) {
  return child_of<TagFilterWidget>(w, PlaylistArchiveWindow::TAG_FILTER_NAME);
}
QListWidget* entries_of(const PlaylistArchiveWindow& w) {
  return child_of<QListWidget>(w, PlaylistArchiveWindow::ENTRIES_NAME);
}
QPushButton* close_of(const PlaylistArchiveWindow& w) {
  return child_of<QPushButton>(w, PlaylistArchiveWindow::CLOSE_NAME);
}

// The names of the playlists on show, in list order.
QStringList visible(const PlaylistArchiveWindow& w) {
  QStringList names;
  for (int row = 0; row < w.playlist_model()->rowCount(); ++row)
    if (!list_of(w)->isRowHidden(row))
      names << QString::fromStdString(w.playlist_model()->playlist_at(row).name);
  names.sort();
  return names;
}

int row_named(const PlaylistArchiveWindow& w, const std::string& name) {
  for (int row = 0; row < w.playlist_model()->rowCount(); ++row)
    if (w.playlist_model()->playlist_at(row).name == name) return row;
  ADD_FAILURE() << "no playlist " << name;
  return -1;
}

// The entry pane: each line's text, with "*" before it when highlighted.
QStringList entry_lines(const PlaylistArchiveWindow& w) {
  QStringList lines;
  for (int i = 0; i < entries_of(w)->count(); ++i) {
    const QListWidgetItem* item = entries_of(w)->item(i);
    lines << (item->font().bold() ? "*" : "") + item->text();
  }
  return lines;
}

void select_rows(PlaylistArchiveWindow& w, const std::vector<std::string>& names) {
  list_of(w)->clearSelection();
  for (const auto& name : names)
    list_of(w)->selectionModel()->select(w.playlist_model()->index(row_named(w, name)),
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
  EXPECT_EQ(combo_texts(types_of(w)),
            (QStringList{"All File Types", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));
  EXPECT_EQ(w.count_text(), "3 playlists");

  store.archive_playlist(web_id);
  types_of(w)->setCurrentIndex(types_of(w)->findData(".pdf"));
  w.reread_file_types();
  EXPECT_EQ(combo_texts(types_of(w)),
            (QStringList{"All File Types", "URLs", "MP3 files (*.mp3)", "PDF files (*.pdf)"}));
  EXPECT_EQ(types_of(w)->currentData().toString(), ".pdf") << "the chosen type stays chosen";
}

TEST_F(Archive, FiltersHideWhatFailsAnyOfThemAndTheEntryPaneHighlightsMatches) {
  PlaylistArchiveWindow w(store, &parent);
  EXPECT_EQ(w.count_text(), "4 playlists");
  EXPECT_EQ(w.playlist_title_text(), "No playlist selected");

  search_of(w)->setText("  BLUES ");
  EXPECT_EQ(visible(w), (QStringList{"Warm-ups"})) << "an entry's name counts";
  EXPECT_EQ(w.count_text(), "Showing 1 of 4 playlists");
  emit list_of(w)->clicked(w.playlist_model()->index(row_named(w, "Warm-ups")));
  EXPECT_EQ(w.playlist_title_text(), "Playlist: Warm-ups");
  EXPECT_EQ(entry_lines(w), (QStringList{"*1. Blues Shuffle", "2. Scale Drill"}));
  EXPECT_EQ(w.items_count_text(), "2 item(s)");

  search_of(w)->clear();
  types_of(w)->setCurrentIndex(types_of(w)->findData(".mp3"));
  EXPECT_EQ(visible(w), (QStringList{"Mixed", "Warm-ups"})) << "collection members do not count";
  EXPECT_EQ(entry_lines(w), (QStringList{"1. Blues Shuffle", "*2. Scale Drill"}))
      << "the shown entries follow";

  types_of(w)->setCurrentIndex(types_of(w)->findData("url"));
  EXPECT_EQ(visible(w), (QStringList{"Web"}));

  types_of(w)->setCurrentIndex(0);
  store.add_asset_tag(drill, "scales");
  tags_of(w)->refresh_tags();
  for (const QString tag : {"scales", "rhythm"}) {
    tags_of(w)->tag_actions.value(tag)->setChecked(true);
    tags_of(w)->on_tag_toggled(tag);
  }
  EXPECT_EQ(visible(w), (QStringList{"Mixed"})) << "each tag must be on some entry";
  emit list_of(w)->clicked(w.playlist_model()->index(row_named(w, "Mixed")));
  EXPECT_EQ(entry_lines(w), (QStringList{"*1. Grooves (Collection)", "*2. Scale Drill"}));
}

TEST_F(Archive, RestoringOneAsksNothingAndSeveralAskFirstThenTheFiltersAreReset) {
  PlaylistArchiveWindow w(store, &parent);
  QSignalSpy restored(&w, &PlaylistArchiveWindow::playlist_restored);
  search_of(w)->setText("w");
  select_rows(w, {"Warm-ups"});
  std::unique_ptr<QMenu> menu(w.build_context_menu());
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? "---" : a->text());
  EXPECT_EQ(texts, (QStringList{"Restore 'Warm-ups'", "---", "Delete 'Warm-ups' Permanently"}));
  menu->actions().front()->trigger();

  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(restored.count(), 1);
  EXPECT_EQ(parent.statusBar()->currentMessage(), "Restored playlist 'Warm-ups'");
  EXPECT_EQ(store.list_playlists().size(), 2u);
  EXPECT_EQ(search_of(w)->text(), "");
  EXPECT_EQ(w.count_text(), "3 playlists");

  select_rows(w, {"Mixed", "Links", "Web"});
  menu.reset(w.build_context_menu());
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
  EXPECT_EQ(w.count_text(), "1 playlist");
}

TEST_F(Archive, DeletingForGoodAsksEveryTimeAndNoChangesNothing) {
  PlaylistArchiveWindow w(store, &parent);
  QSignalSpy restored(&w, &PlaylistArchiveWindow::playlist_restored);
  search_of(w)->setText("web");
  prompts.button_answers = {"No"};
  w.delete_playlists_permanently({store.get_playlist(web_id).value()});
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "Delete Permanently");
  EXPECT_EQ(prompts.messages[0].text, "Permanently delete playlist 'Web'?\n\nThis cannot be undone.");
  EXPECT_EQ(prompts.messages[0].buttons[prompts.messages[0].default_button], "No");
  EXPECT_EQ(search_of(w)->text(), "web");
  EXPECT_EQ(store.list_archived_playlists().size(), 4u);

  prompts.button_answers = {"Yes", "Yes"};
  w.delete_playlists_permanently({store.get_playlist(web_id).value()});
  w.delete_playlists_permanently({store.get_playlist(warm_ups).value(), store.get_playlist(mixed).value(),
                                  store.get_playlist(links).value()});
  EXPECT_EQ(prompts.messages[2].text, "Permanently delete 3 selected playlists?\n\nThis cannot be undone.");
  EXPECT_EQ(parent.statusBar()->currentMessage(), "Permanently deleted 3 playlists");
  EXPECT_TRUE(store.list_archived_playlists().empty());
  EXPECT_EQ(store.list_playlists().size(), 1u) << "the active playlist stays";
  EXPECT_EQ(w.count_text(), "No archived playlists");
  EXPECT_EQ(search_of(w)->text(), "");
  EXPECT_EQ(restored.count(), 0);
}

TEST_F(Archive, TheLibraryWindowOpensItAndListsRestoredPlaylists) {
  LibraryWindow library(store);
  ASSERT_TRUE(testing::named_child<QAction>(library, LibraryWindow::VIEW_ARCHIVE_ACTION_NAME)->isEnabled());
  EXPECT_EQ(library.playlist_model()->rowCount(), 1);
  DialogScript script;
  script.then<PlaylistArchiveWindow>([](PlaylistArchiveWindow& w) {
    w.restore_playlists({w.playlist_model()->playlist_at(0)});
    close_of(w)->click();
    return w.result();
  });
  testing::named_child<QAction>(library, LibraryWindow::VIEW_ARCHIVE_ACTION_NAME)->trigger();
  EXPECT_TRUE(script.done());
  EXPECT_EQ(library.playlist_model()->rowCount(), 2);
}

}  // namespace
}  // namespace lumetto
