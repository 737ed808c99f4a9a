// The library window's playlists (the sidebar, its menu, filling a playlist from the table) and the
// collection pane.

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTabWidget>
#include <exception>

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_views.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_items_model.h"
#include "ui/library/playlist_list_model.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"

namespace lumetto {

// ---------------------------------------------------------------------------------------------------
// The loaded playlist

void LibraryWindow::load_clicked_playlist(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= playlist_model_->rowCount()) return;
  load_playlist(playlist_model_->playlist_at(index.row()));
}

void LibraryWindow::load_playlist(const Playlist& playlist) {
  current_playlist_id_ = playlist.id;
  playlist_title_->setText(QStringLiteral("Playlist: ") + qstr(playlist.name));
  try {
    entries_model_->set_playlist(playlist.id);
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the playlist's entries: ") + error.what());
  }
  update_total_playlist_time();
}

void LibraryWindow::unload_playlist() {
  current_playlist_id_.reset();
  playlist_title_->setText(QStringLiteral("No playlist selected"));
  entries_model_->set_playlist(std::nullopt);
  update_total_playlist_time();
}

void LibraryWindow::refresh_entries() {
  entries_model_->refresh();
  update_total_playlist_time();
}

void LibraryWindow::update_total_playlist_time() {
  int total = 0;
  if (current_playlist_id_) {
    for (const PlaylistItem& entry : entries_model_->items()) total += entry.practice_time.value_or(0);
  }
  total_time_label_->setText(QStringLiteral("Total Time: %1 min").arg(total));
}

// ---------------------------------------------------------------------------------------------------
// Creating and filling playlists

void LibraryWindow::ask_and_create_playlist() {
  const std::optional<QString> name =
      prompts().get_text(this, QStringLiteral("New Playlist"), QStringLiteral("Name"));
  if (!name || name->isEmpty()) return;
  // A name of blanks only would be a playlist nobody can see in the list.
  if (name->trimmed().isEmpty()) {
    prompts().warning(this, QStringLiteral("Invalid Playlist Name"),
                      QStringLiteral("Playlist name cannot be empty."));
    return;
  }
  std::int64_t created = 0;
  try {
    created = store_.create_playlist(name->toStdString()).id;
  } catch (const StoreError& error) {
    prompts().warning(this, QStringLiteral("Invalid Playlist Name"), error_text(error));
    return;
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Error Creating Playlist"),
        QStringLiteral("An error occurred while creating the playlist:\n") + error_text(error));
    show_status(QStringLiteral("Error creating playlist"), 3000);
    return;
  }
  playlist_model_->refresh();
  // The new playlist is the one the musician fills next ("Add Selected to Playlist").
  select_playlist(created);
  refresh_practice_playlists();
  show_status(QStringLiteral("Created playlist '%1'").arg(*name), 3000);
}

void LibraryWindow::refresh_playlists() { playlist_model_->refresh(); }

void LibraryWindow::select_playlist(std::int64_t playlist_id) {
  const auto& playlists = playlist_model_->playlists();
  for (int row = 0; row < static_cast<int>(playlists.size()); ++row) {
    if (playlists[static_cast<std::size_t>(row)].id == playlist_id) {
      playlist_list_->setCurrentIndex(playlist_model_->index(row));
      load_playlist(playlists[static_cast<std::size_t>(row)]);
      return;
    }
  }
}

void LibraryWindow::add_selected_to_playlist() {
  const QModelIndex current = playlist_list_->currentIndex();
  if (!current.isValid() || current.row() >= playlist_model_->rowCount()) {
    prompts().information(this, QStringLiteral("Select playlist"),
                          QStringLiteral("Please select a playlist first."));
    return;
  }
  const std::vector<LibraryRow> rows = selected_rows();
  if (rows.empty()) {
    prompts().information(this, QStringLiteral("Select items"),
                          QStringLiteral("Please select one or more items in the Library table."));
    return;
  }
  const Playlist playlist = playlist_model_->playlist_at(current.row());
  std::vector<std::int64_t> assets;
  std::vector<std::int64_t> collections;
  for (const LibraryRow& row : rows) (row.is_collection() ? collections : assets).push_back(row.id);
  try {
    // Files and collections are added together or not at all.
    Store::Session unit = store_.session();
    if (!assets.empty()) store_.add_to_playlist(playlist.id, assets, std::string(ITEM_TYPE_ASSET));
    if (!collections.empty())
      store_.add_to_playlist(playlist.id, collections, std::string(ITEM_TYPE_COLLECTION));
    unit.commit();
  } catch (const StoreError& error) {
    prompts().warning(this, QStringLiteral("Invalid Operation"), error_text(error));
    return;
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Error Adding to Playlist"),
        QStringLiteral("An error occurred while adding items to the playlist:\n") + error_text(error));
    show_status(QStringLiteral("Error adding to playlist"), 3000);
    return;
  }
  load_playlist(playlist);
  show_status(QStringLiteral("Added %1 item(s) to playlist").arg(rows.size()), 3000);
  if (practice_window_ != nullptr && practice_window_->owner_current_playlist_id() == playlist.id) {
    practice_window_->refresh_current_playlist();
  }
}

std::vector<LibraryRow> LibraryWindow::selected_rows() const {
  std::vector<LibraryRow> rows;
  for (const int row : selected_row_numbers(asset_table_)) rows.push_back(asset_model_->item_at(row));
  return rows;
}

// ---------------------------------------------------------------------------------------------------
// The playlist menu

QMenu* LibraryWindow::build_playlist_menu(const QPoint& position) {
  const QModelIndex index = playlist_list_->indexAt(position);
  if (!index.isValid() || index.row() >= playlist_model_->rowCount()) return nullptr;
  const Playlist playlist = playlist_model_->playlist_at(index.row());
  const QString name = qstr(playlist.name);
  auto* menu = new QMenu(this);
  connect(menu->addAction(QStringLiteral("Rename Playlist '%1'...").arg(name)), &QAction::triggered, this,
          [this, playlist] { rename_playlist(playlist); });
  connect(menu->addAction(QStringLiteral("Archive Playlist '%1'").arg(name)), &QAction::triggered, this,
          [this, playlist] { archive_playlist(playlist); });
  connect(menu->addAction(QStringLiteral("Duplicate Playlist '%1'...").arg(name)), &QAction::triggered, this,
          [this, playlist] { duplicate_playlist(playlist); });
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Delete Playlist '%1'").arg(name)), &QAction::triggered, this,
          [this, playlist] { delete_playlist(playlist); });
  return menu;
}

void LibraryWindow::rename_playlist(const Playlist& playlist) {
  const QString name = qstr(playlist.name);
  const std::optional<QString> answer = prompts().get_text(
      this, QStringLiteral("Rename Playlist"), QStringLiteral("Enter new name for '%1':").arg(name), name);
  if (!answer) return;
  const QString new_name = answer->trimmed();
  if (new_name.isEmpty()) {
    prompts().warning(this, QStringLiteral("Invalid Playlist Name"),
                      QStringLiteral("Playlist name cannot be empty."));
    return;
  }
  if (new_name == name) return;
  bool renamed = false;
  try {
    renamed = store_.rename_playlist(playlist.id, new_name.toStdString());
  } catch (const std::exception& error) {
    console_print(std::string("Could not rename the playlist: ") + error.what());
  }
  if (!renamed) {
    prompts().warning(
        this, QStringLiteral("Rename Failed"),
        QStringLiteral("Could not rename playlist to '%1'.\n\nA playlist with that name may already exist.")
            .arg(new_name));
    return;
  }
  playlist_model_->refresh();
  if (current_playlist_id_ == playlist.id) playlist_title_->setText(QStringLiteral("Playlist: ") + new_name);
  refresh_practice_playlists();
  show_status(QStringLiteral("Renamed playlist to '%1'").arg(new_name), 3000);
}

void LibraryWindow::duplicate_playlist(const Playlist& playlist) {
  const QString name = qstr(playlist.name);
  const std::optional<QString> answer = prompts().get_text(
      this, QStringLiteral("Duplicate Playlist"), QStringLiteral("Enter name for copy of '%1':").arg(name),
      QStringLiteral("%1 (Copy)").arg(name));
  if (!answer || answer->trimmed().isEmpty()) return;
  const QString new_name = answer->trimmed();
  try {
    std::vector<Playlist> every = store_.list_playlists();
    for (Playlist& archived : store_.list_archived_playlists()) every.push_back(std::move(archived));
    for (const Playlist& existing : every) {
      if (qstr(existing.name) == new_name) {
        prompts().warning(
            this, QStringLiteral("Duplicate Name"),
            QStringLiteral("A playlist named '%1' already exists.\n\nPlease choose a different name.")
                .arg(new_name));
        return;
      }
    }
    const std::vector<PlaylistItem> entries = store_.playlist_items(playlist.id);
    Playlist copy;
    {
      // The copy is made whole or not at all: a failure halfway leaves no partial playlist behind.
      Store::Session unit = store_.session();
      copy = store_.create_playlist(new_name.toStdString());
      // One entry at a time, in order: the copies take their settings from their targets, as new
      // entries do.
      for (const PlaylistItem& entry : entries)
        store_.add_to_playlist(copy.id, {entry.item_id}, entry.item_type);
      unit.commit();
    }
    playlist_model_->refresh();
    select_playlist(copy.id);
    refresh_practice_playlists();
    show_status(
        QStringLiteral("Created playlist '%1' with %2 items").arg(new_name, QString::number(entries.size())),
        3000);
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Error Duplicating Playlist"),
        QStringLiteral("An error occurred while duplicating the playlist:\n") + error_text(error));
    playlist_model_->refresh();
  }
}

void LibraryWindow::archive_playlist(const Playlist& playlist) {
  const QString name = qstr(playlist.name);
  if (!ask_no_default(
          this, QStringLiteral("Archive Playlist"),
          QStringLiteral("Archive playlist '%1'?\n\nYou can restore it later from the archive.").arg(name))) {
    return;
  }
  try {
    store_.archive_playlist(playlist.id);
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Error Archiving Playlist"),
        QStringLiteral("An error occurred while archiving the playlist:\n") + error_text(error));
    return;
  }
  playlist_model_->refresh();
  if (current_playlist_id_ == playlist.id) unload_playlist();
  refresh_practice_playlists();
  show_status(QStringLiteral("Archived playlist '%1'").arg(name), 3000);
}

void LibraryWindow::delete_playlist(const Playlist& playlist) {
  const QString name = qstr(playlist.name);
  if (!ask_no_default(this, QStringLiteral("Delete Playlist"),
                      QStringLiteral("Delete playlist '%1'?\n\nThis cannot be undone.").arg(name))) {
    return;
  }
  try {
    store_.delete_playlist(playlist.id);
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Error Deleting Playlist"),
        QStringLiteral("An error occurred while deleting the playlist:\n") + error_text(error));
    return;
  }
  playlist_model_->refresh();
  if (current_playlist_id_ == playlist.id) unload_playlist();
  refresh_practice_playlists();
  show_status(QStringLiteral("Deleted playlist '%1'").arg(name), 3000);
}

// ---------------------------------------------------------------------------------------------------
// The collection pane

void LibraryWindow::show_selected_collection() {
  const std::vector<int> rows = selected_row_numbers(asset_table_);
  if (rows.empty()) {
    clear_collection_pane();
    return;
  }
  if (rows.size() != 1 || !asset_model_->is_collection(rows.front())) return;
  const LibraryRow& collection = asset_model_->item_at(rows.front());
  try {
    members_model_->set_collection(collection.id);
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the collection's files: ") + error.what());
    return;
  }
  collection_title_->setText(QStringLiteral("Collection: ") + collection.name);
  items_tabs_->setTabEnabled(COLLECTION_TAB, true);
}

void LibraryWindow::show_collection_tab() { items_tabs_->setCurrentIndex(COLLECTION_TAB); }

void LibraryWindow::clear_collection_pane() {
  members_model_->set_collection(std::nullopt);
  collection_title_->setText(QStringLiteral("Collection: —"));
  items_tabs_->setTabEnabled(COLLECTION_TAB, false);
}

}  // namespace lumetto
