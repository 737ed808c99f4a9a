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

void PracticeWindow::_populate_playlists() {
  const QSignalBlocker blocker(playlist_list);
  std::vector<Playlist> playlists;
  try {
    playlists = store_.list_playlists();
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the playlists: ") + error.what());
    return;
  }
  playlist_list->clear();
  int current_row = -1;
  for (const Playlist& playlist : playlists) {
    auto* entry = new QListWidgetItem(qstr(playlist.name), playlist_list);
    entry->setData(PLAYLIST_ID_ROLE, QVariant::fromValue<qint64>(playlist.id));
    entry->setToolTip(qstr(playlist.name));
    if (current_playlist_id == playlist.id) current_row = playlist_list->count() - 1;
  }
  playlist_list->setCurrentRow(current_row);
}

void PracticeWindow::_on_playlist_row_changed(int row) {
  if (row < 0 || row >= playlist_list->count()) return;
  const std::int64_t id = playlist_id_of(playlist_list->item(row));
  if (id != current_playlist_id) load_playlist(id);
}

void PracticeWindow::_on_playlists_reordered() {
  std::vector<std::int64_t> ids;
  ids.reserve(static_cast<std::size_t>(playlist_list->count()));
  for (int row = 0; row < playlist_list->count(); ++row)
    ids.push_back(playlist_id_of(playlist_list->item(row)));
  try {
    store_.reorder_playlists(ids);
  } catch (const std::exception& error) {
    _show_error(QStringLiteral("Error Reordering Playlists"), error);
    _populate_playlists();
    return;
  }
  if (library_window != nullptr) library_window->playlist_model->refresh();
}

// ---------------------------------------------------------------------------------------------------
// Loading and selecting

void PracticeWindow::load_playlist(std::int64_t playlist_id, bool preserve_selection) {
  std::optional<std::int64_t> remembered;
  if (preserve_selection) {
    const QModelIndex selected = pl_items_view->currentIndex();
    if (selected.isValid() && pl_items_view->selectionModel()->isRowSelected(selected.row())) {
      remembered = pl_items_model->item_at(selected.row()).id;
    }
  }
  current_playlist_id = playlist_id;
  try {
    if (!store_.get_playlist(playlist_id)) return;
    {
      const QSignalBlocker blocker(playlist_list);
      for (int row = 0; row < playlist_list->count(); ++row) {
        if (playlist_id_of(playlist_list->item(row)) == playlist_id) {
          playlist_list->setCurrentRow(row);
          break;
        }
      }
    }
    pl_items_model->set_playlist(playlist_id);
  } catch (const std::exception& error) {
    _show_error(QStringLiteral("Error Loading Playlist"), error);
    return;
  }
  _update_total_time();
  int row = 0;
  if (remembered) row = pl_items_model->row_of_item(*remembered).value_or(0);
  if (pl_items_model->rowCount() > 0) _select_row(row);
  // Writing the preferences file (and waiting for the disk) is the costliest part of a reload of the
  // same playlist: only a different playlist is written.
  if (settings->value(prefs::last_playlist_id.name).toLongLong() != playlist_id) {
    settings->setValue(prefs::last_playlist_id.name, QVariant::fromValue<qint64>(playlist_id));
  }
}

void PracticeWindow::_load_last_playlist() {
  _populate_playlists();
  const int last = prefs::read(*settings, prefs::last_playlist_id);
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
  if (!current_playlist_id) return;
  try {
    pl_items_model->refresh();
  } catch (const std::exception& error) {
    _show_error(QStringLiteral("Error Loading Playlist"), error);
    return;
  }
  _update_total_time();
  if (current_playlist_item_id) {
    if (const auto row = pl_items_model->row_of_item(*current_playlist_item_id)) _select_row(*row);
  }
}

void PracticeWindow::_select_row(int row) {
  const QModelIndex index = pl_items_model->index(row, PracticePlaylistModel::NAME_COLUMN);
  // Re-selecting the current row after a reload must load the entry again, as a fresh selection does.
  if (pl_items_view->currentIndex().row() == row) _on_item_row_changed(row);
  pl_items_view->setCurrentIndex(index);
  pl_items_view->selectRow(row);
}

void PracticeWindow::_on_item_row_changed(int row) {
  if (row < 0 || row >= pl_items_model->rowCount()) return;
  current_item = pl_items_model->item_at(row);
  current_playlist_item_id = current_item->id;
  _show_item_settings(*current_item);
  _set_save_dirty(false);
  _load_notes();
}

void PracticeWindow::_show_item_settings(const PlaylistItem& item) {
  const QSignalBlocker duration_blocker(spin_duration);
  const QSignalBlocker bpm_blocker(spin_bpm);
  const QSignalBlocker signature_blocker(combo_time_signature);
  const QSignalBlocker subdivision_blocker(combo_subdivision);
  // The entry's own values; 0 counts as unset, as it does everywhere minutes and tempo are shown.
  const int minutes = item.practice_time.value_or(0);
  spin_duration->setValue(minutes > 0 ? minutes : PANEL_DEFAULT_MINUTES);
  const int bpm = item.bpm.value_or(0);
  spin_bpm->setValue(bpm > 0 ? bpm : DEFAULT_BPM);
  _set_time_signature_text(qstr(item.time_signature.value_or(std::string(DEFAULT_TIME_SIGNATURE))));
  const std::string_view label = subdivision_label(item.metronome_subdivision.value_or(std::string()));
  combo_subdivision->setCurrentText(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
}

void PracticeWindow::_set_time_signature_text(const QString& text) {
  // A stored signature the list does not offer (from an imported library, say) is shown as it is
  // rather than leaving the previous entry's value in view; it leaves the list with the next entry.
  while (combo_time_signature->count() > static_cast<int>(TIME_SIGNATURES.size())) {
    combo_time_signature->removeItem(combo_time_signature->count() - 1);
  }
  if (combo_time_signature->findText(text) < 0) combo_time_signature->addItem(text);
  combo_time_signature->setCurrentText(text);
}

// ---------------------------------------------------------------------------------------------------
// Notes and minutes

void PracticeWindow::_load_notes() {
  const QSignalBlocker blocker(notes_edit);
  if (!current_item) {
    notes_edit->clear();
    return;
  }
  std::optional<std::string> notes;
  if (current_item->asset) {
    notes = current_item->asset->notes;
  } else if (current_item->collection) {
    notes = current_item->collection->notes;
  }
  notes_edit->setPlainText(qstr(notes.value_or(std::string())));
}

void PracticeWindow::_on_notes_changed() {
  if (!current_item) return;
  const std::string text = notes_edit->toPlainText().toStdString();
  try {
    if (current_item->asset) {
      store_.update_asset_notes(current_item->asset->id, text);
      current_item->asset->notes = text;
    } else if (current_item->collection) {
      store_.update_collection_notes(current_item->collection->id, text);
      current_item->collection->notes = text;
    } else {
      return;
    }
    // Other rows of the same asset or collection show the new text when selected.
    pl_items_model->set_target_notes(current_item->item_type, current_item->item_id, text);
  } catch (const std::exception& error) {
    _show_error(QStringLiteral("Error Saving Notes"), error);
  }
}

void PracticeWindow::_on_duration_changed(int minutes) {
  if (!current_playlist_item_id) return;
  const std::int64_t item_id = *current_playlist_item_id;
  try {
    store_.update_playlist_item_time(item_id, minutes);
    pl_items_model->refresh();
  } catch (const std::exception& error) {
    _show_error(QStringLiteral("Error Saving Duration"), error);
    return;
  }
  if (const auto row = pl_items_model->row_of_item(item_id)) _select_row(*row);
  _update_total_time();
}

void PracticeWindow::_update_total_time() {
  int total = 0;
  for (const PlaylistItem& item : pl_items_model->items()) total += item.practice_time.value_or(0);
  total_time_label->setText(QStringLiteral("Total Time: %1 min").arg(total));
}

// ---------------------------------------------------------------------------------------------------
// Removing entries

void PracticeWindow::_show_items_context_menu(const QPoint& position) {
  const QModelIndex index = pl_items_view->indexAt(position);
  if (!index.isValid()) return;
  QMenu menu(this);
  QAction* remove = menu.addAction(QStringLiteral("Remove from Playlist"));
  if (menu.exec(pl_items_view->viewport()->mapToGlobal(position)) == remove) _remove_item_at_row(index.row());
}

void PracticeWindow::_remove_item_at_row(int row) {
  if (row < 0 || row >= pl_items_model->rowCount()) return;
  const PlaylistItem item = pl_items_model->item_at(row);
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
    if (current_playlist_id) {
      pl_items_model->set_playlist(current_playlist_id);
    } else {
      pl_items_model->refresh();
    }
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Removing Item"),
                       QStringLiteral("An error occurred:\n%1").arg(QString::fromUtf8(error.what())));
    return;
  }
  _update_total_time();
  if (current_playlist_item_id == item.id) {
    current_playlist_item_id.reset();
    current_item.reset();
    _load_notes();
  }
}

// ---------------------------------------------------------------------------------------------------
// Moving through the playlist

std::optional<int> PracticeWindow::_current_row() const {
  if (current_playlist_item_id) {
    if (const auto row = pl_items_model->row_of_item(*current_playlist_item_id)) return row;
  }
  const QModelIndex index = pl_items_view->currentIndex();
  if (index.isValid()) return index.row();
  return std::nullopt;
}

void PracticeWindow::navigate_playlist_relative(int offset) {
  if (!current_playlist_id || pl_items_model->rowCount() == 0) return;
  const auto row = _current_row();
  int target = 0;
  if (!row) {
    if (offset <= 0) return;
  } else {
    target = *row + offset;
    if (target < 0 || target >= pl_items_model->rowCount()) return;
  }
  _select_row(target);
  QCoreApplication::processEvents();
}

std::optional<QString> PracticeWindow::get_playlist_item_name(int offset) const {
  const auto row = _current_row();
  if (!row) return std::nullopt;
  const int target = *row + offset;
  if (target < 0 || target >= pl_items_model->rowCount()) return std::nullopt;
  return PlaylistItemsModel::target_name(pl_items_model->item_at(target));
}

}  // namespace lumetto
