// Drag and drop between the library's views and from other applications, driven through the real
// views' payloads and drop handlers, and the views' context menus (edit, delete with usage, collections,
// removing entries and members). What was written is read back through a second connection.

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <vector>

#include "library_test_support.h"
#include "support/widget_texts.h"
#include "ui/dialogs/delete_items_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/library_mime.h"
#include "ui/library/playlist_items_model.h"

namespace lumetto::testing {
namespace {

QStringList menu_texts_with_state(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      texts << "---";
    } else {
      texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
    }
  }
  return texts;
}

// A library with three files, a collection of two of them and a playlist "Daily" loaded in the pane.
class LibraryDragDrop : public LibraryWindowTest {
 protected:
  // The files, the collection and the playlist go into the store before make_window, so the window
  // lists them from the start. Tests that add collections through the store later have to call
  // apply_all_filters to get them into the table.
  void SetUp() override {
    LibraryWindowTest::SetUp();
    etude = add_file("Etude.pdf");
    backing = add_file("Backing.mp3");
    tab = add_file("Tab.gp5");
    warm_up = store.create_collection("Warm-up", {etude, backing}).id;
    daily = store.create_playlist("Daily").id;
    make_window();
  }

  void load_daily() { window->select_playlist(daily); }

  // The rows of the playlist in the file, as "type:id".
  std::string entries() {
    return text(
               "SELECT group_concat(item_type || ':' || item_id, ' ') FROM "
               "(SELECT * FROM playlist_items WHERE playlist_id = " +
               std::to_string(daily) + " ORDER BY position)")
        .value_or("");
  }
  std::string members(std::int64_t collection) {
    return text(
               "SELECT group_concat(asset_id, ' ') FROM (SELECT * FROM collection_items WHERE collection_id "
               "= " +
               std::to_string(collection) + " ORDER BY position)")
        .value_or("");
  }
  QPoint row_point(QAbstractItemView* view, int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
  }
  std::unique_ptr<QMimeData> library_drag(const QStringList& names) {
    select_rows(names);
    return std::unique_ptr<QMimeData>(asset_table()->make_drag_data());
  }
  std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
  }

  std::int64_t etude = 0, backing = 0, tab = 0, warm_up = 0, daily = 0;
};

TEST_F(LibraryDragDrop, LibraryRowsDroppedOnThePlaylistAreAppendedAssetsFirst) {
  load_daily();
  store.add_to_playlist(daily, {tab});
  window->select_playlist(daily);  // read again
  const auto drag = library_drag({"Warm-up", "Etude", "Backing"});
  EXPECT_EQ(QString::fromUtf8(drag->data(ASSET_IDS_MIME)).split(',').size(), 2);
  EXPECT_EQ(drag->data(COLLECTION_IDS_MIME), QByteArray::number(static_cast<qlonglong>(warm_up)));

  // Dropped onto the first row: still appended at the end.
  ASSERT_TRUE(entries_view()->handle_drop(drag.get(), row_point(entries_view(), 0), asset_table()));
  const auto asset_ids = read_ids(drag.get(), ASSET_IDS_MIME);
  EXPECT_EQ(entries(), "asset:" + std::to_string(tab) + " asset:" + std::to_string(asset_ids[0]) + " asset:" +
                           std::to_string(asset_ids[1]) + " collection:" + std::to_string(warm_up));
  EXPECT_EQ(window->entries_model()->rowCount(), 4);
  EXPECT_EQ(status_text(), "Added 3 item(s) to playlist");
  EXPECT_EQ(total_time_label()->text(), "Total Time: 40 min");
}

TEST_F(LibraryDragDrop, WithoutALoadedPlaylistADropWarnsAndChangesNothing) {
  const auto drag = library_drag({"Etude"});
  EXPECT_FALSE(entries_view()->handle_drop(drag.get(), QPoint(5, 5), asset_table()));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "No Playlist Selected");
  EXPECT_EQ(count("FROM playlist_items"), 0);

  // Other data from other sources is refused.
  QMimeData other;
  other.setText("3");
  EXPECT_FALSE(entries_view()->handle_drop(&other, QPoint(5, 5), nullptr));
}

// A second Lumetto on another library drags ids of its own library: here they would name other items.
// Only drags this process made are taken, by the playlist and by a collection alike.
TEST_F(LibraryDragDrop, LibraryRowsDraggedFromAnotherProcessAreRefused) {
  load_daily();
  const auto pair = store.create_collection("Pair", {}).id;
  window->reload_library();
  const auto ours = library_drag({"Etude", "Warm-up"});
  const auto copy_with_process = [&](const std::optional<QByteArray>& process) {
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : {ASSET_IDS_MIME, COLLECTION_IDS_MIME})
      copy->setData(format, ours->data(format));
    if (process) copy->setData(LIBRARY_PROCESS_MIME, *process);
    return copy;
  };
  const QByteArray other_pid = QByteArray::number(QCoreApplication::applicationPid() + 1);
  const std::vector<std::pair<const char*, std::unique_ptr<QMimeData>>> foreign = [&] {
    std::vector<std::pair<const char*, std::unique_ptr<QMimeData>>> drags;
    drags.emplace_back("another process", copy_with_process(other_pid));
    drags.emplace_back("no process named", copy_with_process(std::nullopt));
    drags.emplace_back("not a number", copy_with_process(QByteArray("me")));
    return drags;
  }();
  for (const auto& [what, drag] : foreign) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(read_ids(drag.get(), ASSET_IDS_MIME).empty());
    EXPECT_FALSE(entries_view()->handle_drop(drag.get(), QPoint(5, 5), nullptr));
    EXPECT_EQ(count("FROM playlist_items"), 0);
    select_rows({"Pair"});
    ASSERT_EQ(window->members_model()->collection_id(), pair);
    EXPECT_FALSE(members_view()->handle_drop(drag.get()));
    EXPECT_EQ(count("FROM collection_items WHERE collection_id = " + std::to_string(pair)), 0);
  }
  // The same rows dragged here are taken.
  load_daily();
  EXPECT_TRUE(entries_view()->handle_drop(ours.get(), QPoint(5, 5), asset_table()));
  EXPECT_EQ(count("FROM playlist_items"), 2);
}

TEST_F(LibraryDragDrop, OnlyFilesGoIntoACollection) {
  const auto pair = store.create_collection("Pair", {}).id;
  window->reload_library();
  select_rows({"Pair"});
  ASSERT_EQ(window->members_model()->collection_id(), pair);

  const auto mixed = library_drag({"Warm-up", "Tab", "Etude"});
  EXPECT_TRUE(members_view()->handle_drop(mixed.get()));
  EXPECT_EQ(count("FROM collection_items WHERE collection_id = " + std::to_string(pair)), 2);
  EXPECT_EQ(status_text(), "Added 2 item(s) to collection");
  EXPECT_EQ(window->members_model()->rowCount(), 2);
  EXPECT_TRUE(table_names().contains("Pair (2 files)"));

  const auto collections_only = library_drag({"Warm-up"});
  EXPECT_FALSE(members_view()->handle_drop(collections_only.get()));
  EXPECT_EQ(count("FROM collection_items WHERE collection_id = " + std::to_string(pair)), 2);
}

TEST_F(LibraryDragDrop, DraggingTheFirstEntryBelowTheLastMovesItToTheEnd) {
  const auto extra = add_file("Extra.pdf");
  store.add_to_playlist(daily, {etude, backing, tab, extra});
  load_daily();
  entries_view()->resize(300, 400);
  const std::unique_ptr<QMimeData> drag(entries_view()->drag_data_for_row(0));
  EXPECT_EQ(drag->text(), "0");
  const QPoint below_all(10, entries_view()->viewport()->height() - 2);
  ASSERT_TRUE(entries_view()->handle_drop(drag.get(), below_all, entries_view()));
  EXPECT_EQ(entries(), "asset:" + std::to_string(backing) + " asset:" + std::to_string(tab) +
                           " asset:" + std::to_string(extra) + " asset:" + std::to_string(etude));
  EXPECT_EQ(text("SELECT group_concat(position, ' ') FROM playlist_items"), "3 0 1 2");
  EXPECT_EQ(status_text(), "Moved 'Etude' to position 4");
  EXPECT_EQ(entries_view()->currentIndex().row(), 3);

  // Dropped on its own row: nothing happens. The plain-text row only counts from this list itself.
  const std::unique_ptr<QMimeData> again(entries_view()->drag_data_for_row(1));
  EXPECT_FALSE(entries_view()->handle_drop(again.get(), row_point(entries_view(), 1), entries_view()));
  EXPECT_FALSE(entries_view()->handle_drop(again.get(), row_point(entries_view(), 0), nullptr));
  EXPECT_EQ(text("SELECT group_concat(position, ' ') FROM playlist_items"), "3 0 1 2");

  const QPixmap preview = entries_view()->drag_preview(0);
  EXPECT_FALSE(preview.isNull());
  EXPECT_EQ(preview.toImage().pixelColor(0, 0).alpha(), 0);  // transparent outside the rounded card
}

TEST_F(LibraryDragDrop, FilesDroppedFromAFileManagerAreImported) {
  const std::string spaced = make_file("Autumn Leaves – Lead Sheet.pdf");
  accept_editor([](ItemEditDialog& editor) {
    EXPECT_EQ(editor.windowTitle(), "Add Files to Library");
    EXPECT_EQ(editor.table->item(0, 0)->text(), "Autumn Leaves – Lead Sheet");
  });
  // Through the table's own drag and drop events, as a file manager's drop arrives.
  const auto drop = urls({QUrl::fromLocalFile(QString::fromStdString(spaced))});
  QWidget* viewport = asset_table()->viewport();
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, drop.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, drop.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &dropped);
  EXPECT_TRUE(dropped.isAccepted());
  EXPECT_EQ(text("SELECT path FROM assets WHERE name LIKE 'Autumn%'"), spaced);

  // Two files, not as a collection: both through the import editor.
  const std::string one = make_file("Ça Plane Pour Moi.mp3");
  const std::string two = make_file("日本 の 歌.gp5");
  prompts.button_answers = {"No"};
  accept_editor([](ItemEditDialog& editor) { EXPECT_EQ(editor.table->rowCount(), 2); });
  const auto pair = urls(
      {QUrl::fromLocalFile(QString::fromStdString(one)), QUrl::fromLocalFile(QString::fromStdString(two))});
  EXPECT_TRUE(asset_table()->handle_drop(pair.get()));
  EXPECT_EQ(count("FROM assets WHERE path IN ('" + one + "', '" + two + "')"), 2);
  EXPECT_EQ(prompts.messages.at(0).title, "Add as Collection?");

  // Yes, then no name: the same import.
  peek.exec("DELETE FROM assets WHERE path IN ('" + one + "', '" + two + "')");
  prompts.button_answers = {"Yes"};
  dialogs.then_cancel();
  accept_editor([](ItemEditDialog& editor) { EXPECT_EQ(editor.table->rowCount(), 2); });
  EXPECT_TRUE(asset_table()->handle_drop(pair.get()));
  EXPECT_EQ(count("FROM assets WHERE path IN ('" + one + "', '" + two + "')"), 2);
  EXPECT_EQ(count("FROM collections"), 1);  // only Warm-up

  // A library drag is no drop for the table itself.
  const auto own = library_drag({"Etude"});
  QDragEnterEvent own_enter(QPoint(10, 10), Qt::CopyAction, own.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &own_enter);
  EXPECT_FALSE(own_enter.isAccepted());
  EXPECT_TRUE(dialogs.done());
}

TEST_F(LibraryDragDrop, SeveralDroppedFilesBecomeACollection) {
  const std::string one = make_file("Verse.pdf");
  const std::string known = (dir / "Etude.pdf").string();  // already in the library
  prompts.button_answers = {"Yes"};
  dialogs.then<CreateCollectionDialog>([](CreateCollectionDialog& d) {
    EXPECT_EQ(d.files_box->toPlainText(), "• Verse.pdf\n• Etude.pdf");
    d.name_edit->setText(" Song Parts ");
    d.ok_button->click();
    return d.result();
  });
  accept_editor([](ItemEditDialog& editor) {
    EXPECT_EQ(editor.windowTitle(), "Tag Collection: Song Parts");
    EXPECT_EQ(editor.table->rowCount(), 3);
  });
  const auto drop = urls(
      {QUrl::fromLocalFile(QString::fromStdString(one)), QUrl::fromLocalFile(QString::fromStdString(known))});
  EXPECT_TRUE(asset_table()->handle_drop(drop.get()));
  const auto collection = store.get_collection_by_name("Song Parts");
  ASSERT_TRUE(collection.has_value());
  EXPECT_EQ(count("FROM collection_items WHERE collection_id = " + std::to_string(collection->id)), 2);
  EXPECT_EQ(status_text(), "Created collection 'Song Parts' with 2 files");
  EXPECT_TRUE(table_names().contains("Song Parts (2 files)"));

  // Cancelling the editor deletes the collection; the dropped files stay.
  const std::string three = make_file("Bridge.pdf");
  prompts.button_answers = {"Yes"};
  dialogs.then<CreateCollectionDialog>([](CreateCollectionDialog& d) {
    d.name_edit->setText("Bridge Parts");
    d.ok_button->click();
    return d.result();
  });
  dialogs.then_cancel();
  const auto second = urls(
      {QUrl::fromLocalFile(QString::fromStdString(one)), QUrl::fromLocalFile(QString::fromStdString(three))});
  EXPECT_TRUE(asset_table()->handle_drop(second.get()));
  EXPECT_FALSE(store.get_collection_by_name("Bridge Parts").has_value());
  EXPECT_EQ(count("FROM assets WHERE path = '" + three + "'"), 1);

  // A name that is taken is reported, and the files stay.
  const std::string four = make_file("Coda.pdf");
  prompts.button_answers = {"Yes"};
  dialogs.then<CreateCollectionDialog>([](CreateCollectionDialog& d) {
    d.name_edit->setText("Warm-up");
    d.ok_button->click();
    return d.result();
  });
  const auto taken = urls(
      {QUrl::fromLocalFile(QString::fromStdString(one)), QUrl::fromLocalFile(QString::fromStdString(four))});
  EXPECT_TRUE(asset_table()->handle_drop(taken.get()));
  EXPECT_EQ(prompts.messages.back().title, "Error Creating Collection");
  EXPECT_TRUE(prompts.messages.back().text.startsWith("An error occurred:\n"));
  EXPECT_EQ(count("FROM assets WHERE path = '" + four + "'"), 1);
  EXPECT_TRUE(dialogs.done());
}

TEST_F(LibraryDragDrop, FoldersCountOnlyAsPackagesAndWebAddressesAreNamedFirst) {
  const auto plain_folder = dir / "Scans";
  const auto package = dir / "Song.band";
  std::filesystem::create_directories(plain_folder);
  std::filesystem::create_directories(package);
  const auto folders = urls({QUrl::fromLocalFile(QString::fromStdString(plain_folder.string())),
                             QUrl::fromLocalFile(QString::fromStdString(package.string()) + "/")});
  accept_editor();
  EXPECT_TRUE(asset_table()->handle_drop(folders.get()));
  EXPECT_EQ(count("FROM assets WHERE path = '" + package.string() + "'"), 1);
  EXPECT_EQ(count("FROM assets WHERE path LIKE '%Scans'"), 0);

  const auto web = urls({QUrl("https://example.com/backing_track.mp3"), QUrl("https://example.com/skip")});
  dialogs.then<AddUrlDialog>([](AddUrlDialog& d) {
    EXPECT_EQ(d.name_edit->text(), "Backing Track");
    d.add_button->click();
    return d.result();
  });
  dialogs.then_cancel();  // the second address is not named: it is skipped
  EXPECT_FALSE(asset_table()->handle_drop(web.get()));
  EXPECT_EQ(text("SELECT name || '|' || kind || '|' || notes FROM assets WHERE path LIKE 'https:%'"),
            "Backing Track|url|Web link: https://example.com/backing_track.mp3");
  EXPECT_EQ(count("FROM assets WHERE path = 'https://example.com/skip'"), 0);
}

TEST_F(LibraryDragDrop, PressingOnAMultiRowSelectionKeepsItForTheDrag) {
  window->show();
  select_rows({"Etude", "Backing", "Tab"});
  QWidget* viewport = asset_table()->viewport();
  const QPoint on_tab = asset_table()->visualRect(window->asset_model()->index(row_of("Tab"), 1)).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, on_tab);
  EXPECT_TRUE(asset_table()->is_dragging());
  EXPECT_EQ(asset_table()->remembered_rows().size(), 3u);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, on_tab);
  EXPECT_EQ(selected_row_numbers(asset_table()).size(), 3u);

  // A press on a row outside the selection selects as usual.
  const QPoint on_collection =
      asset_table()->visualRect(window->asset_model()->index(row_of("Warm-up"), 1)).center();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, on_collection);
  EXPECT_EQ(selected_row_numbers(asset_table()), (std::vector<int>{row_of("Warm-up")}));
}

TEST_F(LibraryDragDrop, TheTableMenuFollowsTheClickedRowAndTheSelection) {
  asset_table()->resize(600, 400);
  select_rows({"Etude"});
  std::unique_ptr<QMenu> menu(asset_table()->build_context_menu(row_point(asset_table(), row_of("Etude"))));
  EXPECT_EQ(menu_texts_with_state(menu.get()),
            (QStringList{"Edit…", "---", "Add to Playlist", "Add to Collection (None Selected) (disabled)",
                         "---", "Delete from Library"}));
  select_rows({"Warm-up"});
  menu.reset(asset_table()->build_context_menu(row_point(asset_table(), row_of("Warm-up"))));
  EXPECT_EQ(menu_texts_with_state(menu.get()),
            (QStringList{"Edit…", "---", "Add to Playlist", "---", "Delete Collection"}));
  // The collection pane shows Warm-up now; a file row offers to add to it.
  select_rows({"Tab", "Etude"});
  menu.reset(asset_table()->build_context_menu(row_point(asset_table(), row_of("Tab"))));
  EXPECT_EQ(menu_texts_with_state(menu.get()),
            (QStringList{"Edit…", "---", "Add to Playlist", "Add to Collection 'Warm-up'", "---",
                         "Delete 2 Items", "---", "Create Collection from Selected…"}));
  EXPECT_FALSE(menu.get()->actions().at(5)->icon().isNull());

  menu_action(menu.get(), "Add to Collection 'Warm-up'")->hover();
  EXPECT_EQ(items_tabs()->currentIndex(), 1);
  menu_action(menu.get(), "Add to Collection 'Warm-up'")->trigger();
  EXPECT_EQ(status_text(), "Added 2 item(s) to 'Warm-up'");
  EXPECT_EQ(members(warm_up),
            std::to_string(etude) + " " + std::to_string(backing) + " " + std::to_string(tab));
  EXPECT_EQ(window->members_model()->rowCount(), 3);

  EXPECT_EQ(asset_table()->build_context_menu(QPoint(5, 390)), nullptr);  // empty space
}

TEST_F(LibraryDragDrop, BatchEditingTagsAndSettingsAcrossRows) {
  store.add_to_playlist(daily, {tab});
  load_daily();
  select_rows({"Tab", "Etude"});
  accept_editor([](ItemEditDialog& editor) {
    ASSERT_EQ(editor.table->rowCount(), 2);
    // "scales" for every row through its column header, then a tempo for the selected row.
    editor.header->set_checked(ItemEditDialog::FIRST_TAG_COLUMN + 2, true);
    editor.toggle_tag_column(ItemEditDialog::FIRST_TAG_COLUMN + 2);
    for (int row = 0; row < editor.table->rowCount(); ++row)
      if (editor.table->item(row, 0)->text() == "Tab") editor.table->selectRow(row);
    editor.spin_bpm->setValue(96);
  });
  std::unique_ptr<QMenu> menu(asset_table()->build_context_menu(row_point(asset_table(), row_of("Tab"))));
  menu_action(menu.get(), "Edit…")->trigger();
  EXPECT_EQ(count("FROM asset_tags WHERE tag_name = 'scales'"), 2);
  EXPECT_EQ(peek.number("SELECT bpm FROM playlist_items WHERE item_id = " + std::to_string(tab)), 96);
  EXPECT_EQ(status_text(), "Updated 2 item(s)");
  EXPECT_EQ(window->entries_model()->item_at(0).bpm, 96);  // the loaded playlist was reloaded
}

TEST_F(LibraryDragDrop, DeletingShowsUsageAndEmptiesTheCollectionPaneItShowed) {
  store.add_to_playlist(daily, {etude});
  store.add_to_playlist(daily, {warm_up}, "collection");
  load_daily();
  select_rows({"Warm-up"});
  ASSERT_TRUE(items_tabs()->isTabEnabled(1));
  select_rows({"Warm-up", "Tab"});
  dialogs.then<DeleteItemsDialog>([](DeleteItemsDialog& d) {
    EXPECT_EQ(d.tree->topLevelItemCount(), 2);
    const QTreeWidgetItem* etude_row = d.tree->topLevelItem(0)->child(0);
    EXPECT_EQ(etude_row->text(0), "Etude");
    EXPECT_EQ(etude_row->text(2), "🎵 1  📁 1");
    EXPECT_EQ(
        etude_row->toolTip(2),
        "📁 Collections: Warm-up\n  ↳ 🎵 In playlists (via collection): Daily\n🎵 Playlists (direct): Daily");
    EXPECT_EQ(d.tree->topLevelItem(0)->child(1)->checkState(0), Qt::Unchecked);  // Backing stays
    d.tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);  // Etude goes with the collection
    d.delete_button->click();
    return d.result();
  });
  std::unique_ptr<QMenu> menu(asset_table()->build_context_menu(row_point(asset_table(), row_of("Tab"))));
  menu_action(menu.get(), "Delete 2 Items")->trigger();
  EXPECT_EQ(count("FROM collections"), 0);
  EXPECT_EQ(text("SELECT group_concat(name, ',') FROM assets"), "Backing");
  EXPECT_EQ(status_text(), "Deleted 3 item(s) from library");
  EXPECT_EQ(count("FROM playlist_items"), 0);
  EXPECT_EQ(window->entries_model()->rowCount(), 0);
  EXPECT_EQ(total_time_label()->text(), "Total Time: 0 min");
  EXPECT_FALSE(items_tabs()->isTabEnabled(1));
  EXPECT_EQ(collection_title()->text(), "Collection: —");
  EXPECT_EQ(table_names(), (QStringList{"Backing"}));
}

TEST_F(LibraryDragDrop, RemovingEntriesAndMembersAsksFirst) {
  store.add_to_playlist(daily, {etude, tab});
  load_daily();
  entries_view()->resize(300, 300);
  entries_view()->selectionModel()->select(window->entries_model()->index(0), QItemSelectionModel::Select);
  std::unique_ptr<QMenu> menu(entries_view()->build_context_menu(row_point(entries_view(), 0)));
  EXPECT_EQ(menu_texts_with_state(menu.get()), (QStringList{"Delete 'Etude' from Playlist"}));
  prompts.button_answers = {"No"};
  menu->actions().front()->trigger();
  EXPECT_EQ(prompts.messages.back().text, "Remove 'Etude' from this playlist?");
  EXPECT_EQ(count("FROM playlist_items"), 2);
  entries_view()->selectAll();
  menu.reset(entries_view()->build_context_menu(row_point(entries_view(), 1)));
  EXPECT_EQ(menu_texts_with_state(menu.get()), (QStringList{"Delete 2 Items from Playlist"}));
  prompts.button_answers = {"Yes"};
  menu->actions().front()->trigger();
  EXPECT_EQ(prompts.messages.back().text, "Remove 2 items from this playlist?");
  EXPECT_EQ(prompts.messages.back().buttons.at(prompts.messages.back().default_button), "No");
  EXPECT_EQ(count("FROM playlist_items"), 0);
  EXPECT_EQ(status_text(), "Removed 2 item(s) from playlist");

  select_rows({"Warm-up"});
  members_view()->resize(300, 300);
  members_view()->selectAll();
  menu.reset(members_view()->build_context_menu(row_point(members_view(), 0)));
  EXPECT_EQ(menu_texts_with_state(menu.get()), (QStringList{"Remove 2 Items from Collection"}));
  prompts.button_answers = {"Yes"};
  menu->actions().front()->trigger();
  EXPECT_EQ(prompts.messages.back().title, "Remove Items");
  EXPECT_EQ(count("FROM collection_items"), 0);
  EXPECT_EQ(status_text(), "Removed 2 item(s) from collection");
  EXPECT_TRUE(table_names().contains("Warm-up (0 files)"));
}

}  // namespace
}  // namespace lumetto::testing
