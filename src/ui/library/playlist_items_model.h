#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/database/records.h"

namespace lumetto {

class Store;

// The entries of one playlist, each with its asset or collection attached, shown as
// "{n}. {name} — {minutes} min". Tooltips are built when first asked for and kept until the next
// reload.
class PlaylistItemsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit PlaylistItemsModel(Store& store, std::optional<std::int64_t> playlist_id = std::nullopt,
                              QObject* parent = nullptr);

  // Clears the rows and loads the entries of that playlist, if one is given.
  void set_playlist(std::optional<std::int64_t> playlist_id);
  // Reloads the current playlist's entries; nothing without a playlist.
  void refresh();
  std::optional<std::int64_t> playlist_id() const { return playlist_id_; }

  // `row` must be inside the list.
  const PlaylistItem& item_at(int row) const { return items_.at(static_cast<std::size_t>(row)); }
  const std::vector<PlaylistItem>& items() const { return items_; }
  // Changes a loaded record in place (the caller has just stored the same change).
  PlaylistItem& mutable_item_at(int row) { return items_.at(static_cast<std::size_t>(row)); }

  // The asset's or collection's name, absent when the entry has neither.
  static std::optional<QString> target_name(const PlaylistItem& item);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  void load(std::optional<std::int64_t> playlist_id);
  QString entry_tooltip(const PlaylistItem& item) const;

  Store& store_;
  std::optional<std::int64_t> playlist_id_;
  std::vector<PlaylistItem> items_;
  mutable QHash<std::int64_t, QString> asset_tooltips_;
  mutable QHash<std::int64_t, QString> collection_tooltips_;
};

}  // namespace lumetto
