#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/database/records.h"

namespace lumetto {

class PlaylistItemsModel;
class PracticeWindow;
class Store;

// The practice window's table of one playlist's entries: Name, Time (minutes) and BPM. Time and BPM
// are edited in place; an edit is checked, stored at once and, for the selected entry, shown in the
// window's controls as well.
class PracticePlaylistModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { NAME_COLUMN = 0, TIME_COLUMN = 1, BPM_COLUMN = 2, COLUMN_COUNT = 3 };
  // The user role of every cell carries the entry's id.
  static constexpr int ITEM_ID_ROLE = Qt::UserRole;

  // `window` (may be null) is told about edits of its selected entry; it is also the parent.
  PracticePlaylistModel(Store& store, PracticeWindow* window);

  // Loads the playlist's entries (none for an absent id).
  void set_playlist(std::optional<std::int64_t> playlist_id);
  // Re-reads the current playlist; nothing without one.
  void refresh();
  std::optional<std::int64_t> playlist_id() const;

  // `row` must be inside the table.
  const PlaylistItem& item_at(int row) const;
  const std::vector<PlaylistItem>& items() const;
  // Notes belong to the asset or collection: every loaded entry of the same target shows the new text.
  void set_target_notes(const std::string& item_type, std::int64_t target_id,
                        const std::optional<std::string>& notes);
  // The row of the entry with this id, if it is loaded.
  std::optional<int> row_of_item(std::int64_t item_id) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  QString name_tooltip(const PlaylistItem& item) const;
  bool set_time(int row, int minutes);
  bool set_bpm(int row, int bpm);

  Store& store_;
  PracticeWindow* window_;
  PlaylistItemsModel* items_model_;
};

}  // namespace lumetto
