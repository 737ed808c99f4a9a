#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

#include "core/database/records.h"

namespace lumetto {

class Store;

// The playlists by name, in the user's order: the active ones, or the archived ones for the archive
// window. A playlist is dragged between rows to reorder; the new order is stored at once.
class PlaylistListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static inline const QString MIME_TYPE = QStringLiteral("application/x-playlist-row");

  explicit PlaylistListModel(Store& store, bool archived = false, QObject* parent = nullptr);

  void refresh();
  // `row` must be inside the list.
  const Playlist& playlist_at(int row) const { return playlists_.at(static_cast<std::size_t>(row)); }
  const std::vector<Playlist>& playlists() const { return playlists_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // Moves the dragged playlist to the gap at `row` (-1: below the last row) and stores the new order.
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 private:
  Store& store_;
  bool archived_;
  std::vector<Playlist> playlists_;
};

}  // namespace lumetto
