// The library window's playlists: creating, renaming, duplicating, archiving and deleting them from the
// sidebar, filling one from the table, and the link with the practice window both ways.

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStackedWidget>
#include <memory>

#include "library_test_support.h"
#include "ui/library/playlist_items_model.h"
#include "ui/library/playlist_list_model.h"
#include "ui/practice/practice_playlist_model.h"

namespace lumetto::testing {
namespace {

class LibraryPlaylists : public LibraryWindowTest {
 protected:
  // The base set-up runs first because the helpers used here belong to it. The window is made
  // last, so it opens on a library that already holds Daily.
  void SetUp() override {
    LibraryWindowTest::SetUp();
    etude = add_file("Etude.pdf");
    tab = add_file("Tab.gp5");
    daily = store.create_playlist("Daily").id;
    // Two entries, which the update below sets to 25 minutes each; this is where the total of 50
    // comes from.
    store.add_to_playlist(daily, {etude, tab});
    // Daily's own minutes differ from its files'.
    peek.exec("UPDATE playlist_items SET practice_time = 25");
    make_window();
  }

  int playlist_row(const QString& name) {
    for (int row = 0; row < window->playlist_model()->rowCount(); ++row)
      if (window->playlist_model()->data(window->playlist_model()->index(row)).toString() == name) return row;
    return -1;
  }
  QStringList playlist_names() {
    QStringList names;
    for (int row = 0; row < window->playlist_model()->rowCount(); ++row)
      names << window->playlist_model()->data(window->playlist_model()->index(row)).toString();
    return names;
  }
  // Runs one entry of the playlist menu for the row named `name`.
  void playlist_menu(const QString& name, const QString& entry) {
    playlist_list()->resize(200, 300);
    const QPoint at =
        playlist_list()->visualRect(window->playlist_model()->index(playlist_row(name))).center();
    std::unique_ptr<QMenu> menu(window->build_playlist_menu(at));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == entry) {
        action->trigger();
        return;
      }
    }
    ADD_FAILURE() << "no entry " << entry.toStdString();
  }
  void load(const QString& name) {
    emit playlist_list()->clicked(window->playlist_model()->index(playlist_row(name)));
  }

  std::int64_t etude = 0, tab = 0, daily = 0;
};

TEST_F(LibraryPlaylists, ClickingLoadsAPlaylistWithItsTotal) {
  load("Daily");
  EXPECT_EQ(window->loaded_playlist_id(), daily);
  EXPECT_EQ(playlist_title()->text(), "Playlist: Daily");
  EXPECT_EQ(window->entries_model()->rowCount(), 2);
  EXPECT_EQ(total_time_label()->text(), "Total Time: 50 min");
}

TEST_F(LibraryPlaylists, NewPlaylistIsCreatedAsTypedAndTakenNamesAreReported) {
  link_practice();
  prompts.text_answers = {QString(" Warm-ups")};
  action(LibraryWindow::NEW_PLAYLIST_ACTION_NAME)->trigger();
  EXPECT_EQ(prompts.asked.at(0).title, "New Playlist");
  EXPECT_EQ(prompts.asked.at(0).label, "Name");
  EXPECT_EQ(count("FROM playlists WHERE name = ' Warm-ups'"), 1);
  EXPECT_TRUE(playlist_names().contains(" Warm-ups"));
  EXPECT_EQ(central<QListWidget>(*practice, "PlaylistList")->count(), 2);
  EXPECT_EQ(status_text(), "Created playlist ' Warm-ups'");

  prompts.text_answers = {QString("Daily")};
  action(LibraryWindow::NEW_PLAYLIST_ACTION_NAME)->trigger();
  EXPECT_EQ(prompts.messages.back().title, "Error Creating Playlist");
  EXPECT_TRUE(prompts.messages.back().text.startsWith("An error occurred while creating the playlist:\n"));
  EXPECT_EQ(status_text(), "Error creating playlist");

  prompts.text_answers = {QString("   ")};
  action(LibraryWindow::NEW_PLAYLIST_ACTION_NAME)->trigger();
  EXPECT_EQ(prompts.messages.back().title, "Invalid Playlist Name");
  EXPECT_EQ(count("FROM playlists"), 2);
}

// A musician makes a playlist and fills it at once: the new playlist is the selected one.
TEST_F(LibraryPlaylists, ANewPlaylistIsSelectedSoTheNextAddFillsIt) {
  load("Daily");
  prompts.text_answers = {QString("Warm-ups")};
  action(LibraryWindow::NEW_PLAYLIST_ACTION_NAME)->trigger();
  const auto warm_ups = peek.number("SELECT id FROM playlists WHERE name = 'Warm-ups'");
  ASSERT_TRUE(warm_ups);
  EXPECT_EQ(playlist_list()->currentIndex().row(), playlist_row("Warm-ups"));
  EXPECT_EQ(window->loaded_playlist_id(), *warm_ups);
  EXPECT_EQ(playlist_title()->text(), "Playlist: Warm-ups");

  select_rows({"Tab"});
  action(LibraryWindow::ADD_SELECTED_ACTION_NAME)->trigger();
  EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.back().text.toStdString();
  EXPECT_EQ(count("FROM playlist_items WHERE playlist_id = " + std::to_string(*warm_ups)), 1);
  EXPECT_EQ(count("FROM playlist_items WHERE playlist_id = " + std::to_string(daily)), 2);
  EXPECT_EQ(window->entries_model()->rowCount(), 1);
}

TEST_F(LibraryPlaylists, RenamingTrimsRefusesEmptyAndTakenNamesAndFollowsTheLoadedLabel) {
  store.create_playlist("Evening");
  window->refresh_playlists();
  load("Daily");
  prompts.text_answers = {QString("  Daily  ")};  // unchanged: nothing happens
  playlist_menu("Daily", "Rename Playlist 'Daily'...");
  EXPECT_EQ(prompts.asked.back().label, "Enter new name for 'Daily':");
  EXPECT_EQ(prompts.asked.back().initial, "Daily");
  EXPECT_TRUE(prompts.messages.empty());

  prompts.text_answers = {QString("  ")};
  playlist_menu("Daily", "Rename Playlist 'Daily'...");
  EXPECT_EQ(prompts.messages.back().text, "Playlist name cannot be empty.");

  prompts.text_answers = {QString("evening")};
  playlist_menu("Daily", "Rename Playlist 'Daily'...");
  EXPECT_EQ(prompts.messages.back().title, "Rename Failed");
  EXPECT_EQ(prompts.messages.back().text,
            "Could not rename playlist to 'evening'.\n\nA playlist with that name may already exist.");

  prompts.text_answers = {QString(" Morning ")};
  playlist_menu("Daily", "Rename Playlist 'Daily'...");
  EXPECT_EQ(text("SELECT name FROM playlists WHERE id = " + std::to_string(daily)), "Morning");
  EXPECT_EQ(playlist_title()->text(), "Playlist: Morning");
  EXPECT_EQ(status_text(), "Renamed playlist to 'Morning'");
}

TEST_F(LibraryPlaylists, DuplicatingCopiesEntriesWithTheirTargetsMinutes) {
  store.archive_playlist(store.create_playlist("Old").id);
  prompts.text_answers = {QString("Old")};
  playlist_menu("Daily", "Duplicate Playlist 'Daily'...");
  EXPECT_EQ(prompts.asked.back().initial, "Daily (Copy)");
  EXPECT_EQ(prompts.messages.back().title, "Duplicate Name");
  EXPECT_EQ(prompts.messages.back().text,
            "A playlist named 'Old' already exists.\n\nPlease choose a different name.");

  prompts.text_answers = {QString(" Daily (Copy) ")};
  playlist_menu("Daily", "Duplicate Playlist 'Daily'...");
  const auto copy = store.get_playlist(window->loaded_playlist_id().value_or(0));
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->name, "Daily (Copy)");
  EXPECT_EQ(
      text("SELECT group_concat(item_id || ':' || practice_time, ' ') FROM (SELECT * FROM playlist_items "
           "WHERE playlist_id = " +
           std::to_string(copy->id) + " ORDER BY position)"),
      std::to_string(etude) + ":10 " + std::to_string(tab) + ":10");
  EXPECT_EQ(playlist_list()->currentIndex().row(), playlist_row("Daily (Copy)"));
  EXPECT_EQ(status_text(), "Created playlist 'Daily (Copy)' with 2 items");
}

// Writes that take several steps are one unit of work: a failure at the second step (here the library
// refuses a second entry, or any collection entry) leaves no half-made copy and no half-added
// selection behind.
TEST_F(LibraryPlaylists, ACopyOrAnAddThatFailsHalfwayLeavesNothingHalfDone) {
  store.create_collection("Warm-up", {etude});
  window->reload_library();
  peek.exec(
      "CREATE TRIGGER refuse_second BEFORE INSERT ON playlist_items WHEN NEW.position > 0 OR "
      "NEW.item_type = 'collection' BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  prompts.text_answers = {QString("Daily (Copy)")};
  playlist_menu("Daily", "Duplicate Playlist 'Daily'...");
  EXPECT_EQ(count("FROM playlists WHERE name = 'Daily (Copy)'"), 0) << "a partial copy was left";
  ASSERT_FALSE(prompts.messages.empty());

  const auto empty = store.create_playlist("Empty").id;
  window->refresh_playlists();
  window->select_playlist(empty);
  select_rows({"Etude", "Warm-up"});
  prompts.messages.clear();
  action(LibraryWindow::ADD_SELECTED_ACTION_NAME)->trigger();
  EXPECT_EQ(count("FROM playlist_items WHERE playlist_id = " + std::to_string(empty)), 0)
      << "the files were added without the collection";
  ASSERT_FALSE(prompts.messages.empty());
  peek.exec("DROP TRIGGER refuse_second");
}

TEST_F(LibraryPlaylists, ArchivingOrDeletingTheLoadedPlaylistEmptiesThePane) {
  const struct {
    const char* entry;
    const char* title;
    const char* question;
    const char* done;
  } cases[] = {
      {"Archive Playlist 'Daily'", "Archive Playlist",
       "Archive playlist 'Daily'?\n\nYou can restore it later from the archive.",
       "Archived playlist 'Daily'"},
      {"Delete Playlist 'Daily'", "Delete Playlist", "Delete playlist 'Daily'?\n\nThis cannot be undone.",
       "Deleted playlist 'Daily'"},
  };
  for (const auto& c : cases) {
    peek.exec("UPDATE playlists SET archived = 0, archived_at = NULL");
    if (count("FROM playlists") == 0) {
      daily = store.create_playlist("Daily").id;
      store.add_to_playlist(daily, {etude});
    }
    window->refresh_playlists();
    load("Daily");
    prompts.button_answers = {"No"};
    playlist_menu("Daily", c.entry);
    EXPECT_EQ(prompts.messages.back().title, c.title);
    EXPECT_EQ(prompts.messages.back().text, c.question);
    EXPECT_EQ(prompts.messages.back().buttons.at(prompts.messages.back().default_button), "No");
    EXPECT_EQ(window->loaded_playlist_id(), daily);

    prompts.button_answers = {"Yes"};
    playlist_menu("Daily", c.entry);
    EXPECT_FALSE(window->loaded_playlist_id().has_value()) << c.entry;
    EXPECT_EQ(playlist_title()->text(), "No playlist selected");
    EXPECT_EQ(window->entries_model()->rowCount(), 0);
    EXPECT_EQ(total_time_label()->text(), "Total Time: 0 min");
    EXPECT_FALSE(playlist_names().contains("Daily"));
    EXPECT_EQ(status_text(), c.done);
  }
  EXPECT_EQ(count("FROM playlists"), 0);  // deleted for good
}

TEST_F(LibraryPlaylists, AddSelectedToPlaylistNeedsAPlaylistAndRows) {
  link_practice();
  const auto evening = store.create_playlist("Evening").id;
  const auto set = store.create_collection("Set", {etude}).id;
  window->refresh_playlists();
  window->reload_library();
  practice->load_playlist(evening);

  action(LibraryWindow::ADD_SELECTED_ACTION_NAME)->trigger();
  EXPECT_EQ(prompts.messages.back().title, "Select playlist");
  playlist_list()->setCurrentIndex(window->playlist_model()->index(playlist_row("Evening")));
  action(LibraryWindow::ADD_SELECTED_ACTION_NAME)->trigger();
  EXPECT_EQ(prompts.messages.back().title, "Select items");
  EXPECT_EQ(prompts.messages.back().text, "Please select one or more items in the Library table.");

  select_rows({"Set", "Tab"});
  action(LibraryWindow::ADD_SELECTED_ACTION_NAME)->trigger();
  EXPECT_EQ(text("SELECT group_concat(item_type || ':' || item_id, ' ') FROM (SELECT * FROM playlist_items "
                 "WHERE playlist_id = " +
                 std::to_string(evening) + " ORDER BY position)"),
            "asset:" + std::to_string(tab) + " collection:" + std::to_string(set));
  EXPECT_EQ(window->loaded_playlist_id(), evening);
  EXPECT_EQ(status_text(), "Added 2 item(s) to playlist");
  EXPECT_EQ(named<PracticePlaylistModel>(*practice, "PlaylistItemsModel")->rowCount(),
            2);  // the practice window showed Evening and reloaded
}

TEST_F(LibraryPlaylists, ThePracticeWindowFollowsReorderingAndOpensTheLibraryOnItsPlaylist) {
  store.create_playlist("Evening");
  window->refresh_playlists();
  link_practice();
  practice->populate_playlists();
  const QStringList before = playlist_names();
  ASSERT_EQ(before.size(), 2);
  EXPECT_EQ(central<QListWidget>(*practice, "PlaylistList")->item(0)->text(), before[0]);

  // A drag in the library's list: the first playlist onto the gap below the second.
  // The list's own drag and drop: the model it shows takes the move.
  QAbstractItemModel* list = playlist_list()->model();
  std::unique_ptr<QMimeData> drag(list->mimeData({list->index(0, 0)}));
  ASSERT_TRUE(list->dropMimeData(drag.get(), Qt::MoveAction, 2, 0, {}));
  EXPECT_EQ(central<QListWidget>(*practice, "PlaylistList")->item(0)->text(), before[1]);
  EXPECT_EQ(central<QListWidget>(*practice, "PlaylistList")->item(1)->text(), before[0]);

  // The practice window's Library action shows this window on the practice window's playlist.
  practice->load_playlist(daily);
  practice->show();
  ASSERT_TRUE(practice->library_action()->isEnabled());
  practice->library_action()->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->loaded_playlist_id(), daily);
  EXPECT_EQ(playlist_list()->currentIndex().row(), playlist_row("Daily"));

  // Quick start from the practice window's Help menu shows the welcome panel here.
  window->hide();
  window->show_quick_start();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(center_stack()->currentIndex(), LibraryWindow::WELCOME_PAGE);

  // Closing the library closes the practice window, which hides the library as it goes.
  window->close();
  EXPECT_FALSE(practice->isVisible());
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace lumetto::testing
