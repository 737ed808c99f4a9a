// The practice window's playlists: the sidebar, loading a playlist into the table, selecting an entry,
// its notes and minutes, removing entries and moving through the playlist.

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <exception>
#include <vector>

#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/shared_tables.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_window.h"
#include "ui/library/playlist_list_model.h"
#include "ui/library/playlist_items_model.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

constexpr int PLAYLIST_ID_ROLE = Qt::UserRole;

std::int64_t playlist_id_of(const QListWidgetItem* entry) {
  return entry->data(PLAYLIST_ID_ROLE).value<qint64>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Sidebar

void PracticeWindow::populate_playlists() {
  const QSignalBlocker blocker(playlist_list_);
  std::vector<Playlist> playlists;
  try {
    playlists = store_.list_playlists();
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the playlists: ") + error.what());
    return;
  }
  playlist_list_->clear();
  int current_row = -1;
  for (const Playlist& playlist : playlists) {
    auto* entry = new QListWidgetItem(qstr(playlist.name), playlist_list_);
    entry->setData(PLAYLIST_ID_ROLE, QVariant::fromValue<qint64>(playlist.id));
    entry->setToolTip(qstr(playlist.name));
    if (current_playlist_id_ == playlist.id) current_row = playlist_list_->count() - 1;
  }
  playlist_list_->setCurrentRow(current_row);
}

void PracticeWindow::on_playlist_row_changed(int row) {
  if (row < 0 || row >= playlist_list_->count()) return;
  const std::int64_t id = playlist_id_of(playlist_list_->item(row));
  if (id != current_playlist_id_) load_playlist(id);
}

void PracticeWindow::on_playlists_reordered() {
  std::vector<std::int64_t> ids;
  ids.reserve(static_cast<std::size_t>(playlist_list_->count()));
  for (int row = 0; row < playlist_list_->count(); ++row)
    ids.push_back(playlist_id_of(playlist_list_->item(row)));
  try {
    store_.reorder_playlists(ids);
  } catch (const std::exception& error) {
    show_error(QStringLiteral("Error Reordering Playlists"), error);
    populate_playlists();
    return;
  }
  if (library_window_ != nullptr) library_window_->refresh_playlists();
}

// ---------------------------------------------------------------------------------------------------
// Loading and selecting

void PracticeWindow::load_playlist(std::int64_t playlist_id, bool preserve_selection) {
  std::optional<std::int64_t> remembered;
  if (preserve_selection) {
    const QModelIndex selected = pl_items_view_->currentIndex();
    if (selected.isValid() && pl_items_view_->selectionModel()->isRowSelected(selected.row())) {
      remembered = pl_items_model_->item_at(selected.row()).id;
    }
  }
  current_playlist_id_ = playlist_id;
  try {
    if (!store_.get_playlist(playlist_id)) return;
    {
      const QSignalBlocker blocker(playlist_list_);
      for (int row = 0; row < playlist_list_->count(); ++row) {
        if (playlist_id_of(playlist_list_->item(row)) == playlist_id) {
          playlist_list_->setCurrentRow(row);
          break;
        }
      }
    }
    pl_items_model_->set_playlist(playlist_id);
  } catch (const std::exception& error) {
    show_error(QStringLiteral("Error Loading Playlist"), error);
    return;
  }
  update_total_time();
  int row = 0;
  if (remembered) row = pl_items_model_->row_of_item(*remembered).value_or(0);
  if (pl_items_model_->rowCount() > 0) select_row(row);
  // Writing the preferences file (and waiting for the disk) is the costliest part of a reload of the
  // same playlist: only a different playlist is written.
  if (settings_->value(prefs::last_playlist_id.name).toLongLong() != playlist_id) {
    settings_->setValue(prefs::last_playlist_id.name, QVariant::fromValue<qint64>(playlist_id));
  }
}

void PracticeWindow::load_last_playlist() {
  populate_playlists();
  const int last = prefs::read(*settings_, prefs::last_playlist_id);
  if (last == 0) return;
  try {
    if (!store_.get_playlist(last)) return;
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the last playlist: ") + error.what());
    return;
  }
  load_playlist(last);
}

void PracticeWindow::refresh_current_playlist() {
  if (!current_playlist_id_) return;
  try {
    pl_items_model_->refresh();
  } catch (const std::exception& error) {
    show_error(QStringLiteral("Error Loading Playlist"), error);
    return;
  }
  update_total_time();
  if (current_playlist_item_id_) {
    if (const auto row = pl_items_model_->row_of_item(*current_playlist_item_id_)) select_row(*row);
  }
}

void PracticeWindow::select_row(int row) {
  const QModelIndex index = pl_items_model_->index(row, PracticePlaylistModel::NAME_COLUMN);
  // Re-selecting the current row after a reload must load the entry again, as a fresh selection does.
  if (pl_items_view_->currentIndex().row() == row) on_item_row_changed(row);
  pl_items_view_->setCurrentIndex(index);
  pl_items_view_->selectRow(row);
}

void PracticeWindow::on_item_row_changed(int row) {
  if (row < 0 || row >= pl_items_model_->rowCount()) return;
  current_item_ = pl_items_model_->item_at(row);
  current_playlist_item_id_ = current_item_->id;
  show_item_settings(*current_item_);
  set_save_dirty(false);
  load_notes();
}

void PracticeWindow::show_item_settings(const PlaylistItem& item) {
  const QSignalBlocker duration_blocker(controls_->minutes());
  const QSignalBlocker bpm_blocker(controls_->bpm());
  const QSignalBlocker signature_blocker(controls_->time_signature());
  const QSignalBlocker subdivision_blocker(controls_->subdivision());
  // The entry's own values; 0 counts as unset, as it does everywhere minutes and tempo are shown.
  const int minutes = item.practice_time.value_or(0);
  controls_->minutes()->setValue(minutes > 0 ? minutes : PANEL_DEFAULT_MINUTES);
  const int bpm = item.bpm.value_or(0);
  controls_->bpm()->setValue(bpm > 0 ? bpm : DEFAULT_BPM);
  set_time_signature_text(qstr(item.time_signature.value_or(std::string(DEFAULT_TIME_SIGNATURE))));
  const std::string_view label = subdivision_label(item.metronome_subdivision.value_or(std::string()));
  controls_->subdivision()->setCurrentText(
      QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
}

void PracticeWindow::set_time_signature_text(const QString& text) {
  // A stored signature the list does not offer (from an imported library, say) is shown as it is
  // rather than leaving the previous entry's value in view; it leaves the list with the next entry.
  while (controls_->time_signature()->count() > static_cast<int>(TIME_SIGNATURES.size())) {
    controls_->time_signature()->removeItem(controls_->time_signature()->count() - 1);
  }
  if (controls_->time_signature()->findText(text) < 0) controls_->time_signature()->addItem(text);
  controls_->time_signature()->setCurrentText(text);
}

// ---------------------------------------------------------------------------------------------------
// Notes and minutes

void PracticeWindow::load_notes() {
  const QSignalBlocker blocker(notes_edit_);
  if (!current_item_) {
    notes_edit_->clear();
    return;
  }
  std::optional<std::string> notes;
  if (current_item_->asset) {
    notes = current_item_->asset->notes;
  } else if (current_item_->collection) {
    notes = current_item_->collection->notes;
  }
  notes_edit_->setPlainText(qstr(notes.value_or(std::string())));
}

void PracticeWindow::on_notes_changed() {
  if (!current_item_) return;
  const std::string text = notes_edit_->toPlainText().toStdString();
  try {
    if (current_item_->asset) {
      store_.update_asset_notes(current_item_->asset->id, text);
      current_item_->asset->notes = text;
    } else if (current_item_->collection) {
      store_.update_collection_notes(current_item_->collection->id, text);
      current_item_->collection->notes = text;
    } else {
      return;
    }
    // Other rows of the same asset or collection show the new text when selected.
    pl_items_model_->set_target_notes(current_item_->item_type, current_item_->item_id, text);
  } catch (const std::exception& error) {
    show_error(QStringLiteral("Error Saving Notes"), error);
  }
}

void PracticeWindow::on_duration_changed(int minutes) {
  if (!current_playlist_item_id_) return;
  const std::int64_t item_id = *current_playlist_item_id_;
  try {
    store_.update_playlist_item_time(item_id, minutes);
    pl_items_model_->refresh();
  } catch (const std::exception& error) {
    show_error(QStringLiteral("Error Saving Duration"), error);
    return;
  }
  if (const auto row = pl_items_model_->row_of_item(item_id)) select_row(*row);
  update_total_time();
}

void PracticeWindow::update_total_time() {
  int total = 0;
  for (const PlaylistItem& item : pl_items_model_->items()) total += item.practice_time.value_or(0);
  total_time_label_->setText(QStringLiteral("Total Time: %1 min").arg(total));
}

// ---------------------------------------------------------------------------------------------------
// Removing entries

void PracticeWindow::show_items_context_menu(const QPoint& position) {
  const QModelIndex index = pl_items_view_->indexAt(position);
  if (!index.isValid()) return;
  QMenu menu(this);
  QAction* remove = menu.addAction(QStringLiteral("Remove from Playlist"));
  if (menu.exec(pl_items_view_->viewport()->mapToGlobal(position)) == remove) remove_item_at_row(index.row());
}

void PracticeWindow::remove_item_at_row(int row) {
  if (row < 0 || row >= pl_items_model_->rowCount()) return;
  const PlaylistItem item = pl_items_model_->item_at(row);
  QString name = QStringLiteral("Unknown");
  if (item.collection) {
    name = qstr(item.collection->name);
  } else if (item.asset) {
    name = qstr(item.asset->name);
  }
  const auto answer = prompts().question(this, QStringLiteral("Remove Item"),
                                         QStringLiteral("Remove '%1' from this playlist?").arg(name),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  try {
    store_.delete_playlist_items({item.id});
    if (current_playlist_id_) {
      pl_items_model_->set_playlist(current_playlist_id_);
    } else {
      pl_items_model_->refresh();
    }
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Removing Item"),
                       QStringLiteral("An error occurred:\n%1").arg(QString::fromUtf8(error.what())));
    return;
  }
  update_total_time();
  if (current_playlist_item_id_ == item.id) {
    current_playlist_item_id_.reset();
    current_item_.reset();
    load_notes();
  }
}

// ---------------------------------------------------------------------------------------------------
// Moving through the playlist

std::optional<int> PracticeWindow::current_row() const {
  if (current_playlist_item_id_) {
    if (const auto row = pl_items_model_->row_of_item(*current_playlist_item_id_)) return row;
  }
  const QModelIndex index = pl_items_view_->currentIndex();
  if (index.isValid()) return index.row();
  return std::nullopt;
}

void PracticeWindow::navigate_playlist_relative(int offset) {
  if (!current_playlist_id_ || pl_items_model_->rowCount() == 0) return;
  const auto row = current_row();
  int target = 0;
  if (!row) {
    if (offset <= 0) return;
  } else {
    target = *row + offset;
    if (target < 0 || target >= pl_items_model_->rowCount()) return;
  }
  select_row(target);
  QCoreApplication::processEvents();
}

std::optional<QString> PracticeWindow::get_playlist_item_name(int offset) const {
  const auto row = current_row();
  if (!row) return std::nullopt;
  const int target = *row + offset;
  if (target < 0 || target >= pl_items_model_->rowCount()) return std::nullopt;
  return PlaylistItemsModel::target_name(pl_items_model_->item_at(target));
}

void PracticeWindow::on_table_minutes_stored(std::int64_t playlist_item_id, int minutes) {
  // The Duration box's own change stores its (possibly clamped) value for the selected entry.
  if (current_playlist_item_id_ == playlist_item_id) controls_->minutes()->setValue(minutes);
  update_total_time();
}

void PracticeWindow::on_table_bpm_stored(std::int64_t playlist_item_id, int bpm) {
  if (current_playlist_item_id_ == playlist_item_id) controls_->bpm()->setValue(bpm);
}

}  // namespace lumetto
