#include "ui/library/playlist_list_model.h"

#include <QMimeData>
#include <exception>

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/library/library_texts.h"

namespace lumetto {

PlaylistListModel::PlaylistListModel(Store& store, bool archived, QObject* parent)
    : QAbstractListModel(parent), store_(store), archived_(archived) {
  refresh();
}

void PlaylistListModel::refresh() {
  std::vector<Playlist> playlists = archived_ ? store_.list_archived_playlists() : store_.list_playlists();
  beginResetModel();
  playlists_ = std::move(playlists);
  endResetModel();
}

int PlaylistListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(playlists_.size());
}

QVariant PlaylistListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  return qstr(playlists_[static_cast<std::size_t>(index.row())].name);
}

Qt::ItemFlags PlaylistListModel::flags(const QModelIndex& index) const {
  // Rows are dragged; only the gaps between them (the invalid parent) take a drop.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions PlaylistListModel::supportedDropActions() const { return Qt::MoveAction; }

Qt::DropActions PlaylistListModel::supportedDragActions() const { return Qt::MoveAction; }

QStringList PlaylistListModel::mimeTypes() const { return {MIME_TYPE}; }

QMimeData* PlaylistListModel::mimeData(const QModelIndexList& indexes) const {
  QStringList rows;
  for (const QModelIndex& index : indexes) {
    if (index.isValid()) rows << QString::number(index.row());
  }
  auto* data = new QMimeData;
  data->setData(MIME_TYPE, rows.join(QLatin1Char(',')).toUtf8());
  return data;
}

bool PlaylistListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                     const QModelIndex& parent) {
  if (action == Qt::IgnoreAction) return true;
  if (data == nullptr || !data->hasFormat(MIME_TYPE) || parent.isValid()) return false;
  const QStringList rows = QString::fromUtf8(data->data(MIME_TYPE)).split(QLatin1Char(','));
  bool ok = false;
  const int source = rows.size() == 1 ? rows.front().trimmed().toInt(&ok) : -1;
  const int count = rowCount();
  if (!ok || source < 0 || source >= count) return false;
  const int destination = row < 0 ? count : std::min(row, count);
  // Dropping a playlist on the gap just above or below itself changes nothing.
  if (destination == source || destination == source + 1) return false;

  std::vector<Playlist> reordered = playlists_;
  Playlist moved = reordered[static_cast<std::size_t>(source)];
  reordered.erase(reordered.begin() + source);
  reordered.insert(reordered.begin() + (destination < source ? destination : destination - 1), moved);
  std::vector<std::int64_t> ids;
  ids.reserve(reordered.size());
  for (std::size_t i = 0; i < reordered.size(); ++i) {
    ids.push_back(reordered[i].id);
    reordered[i].sort_order = static_cast<int>(i);
  }

  // Stored before the list changes: if the library cannot take the new order, the list keeps the
  // order the library has.
  try {
    store_.reorder_playlists(ids);
  } catch (const std::exception& error) {
    console_print(std::string("Could not store the playlist order: ") + error.what());
    return false;
  }
  if (!beginMoveRows(QModelIndex(), source, source, QModelIndex(), destination)) return false;
  playlists_ = std::move(reordered);
  endMoveRows();
  return true;
}

}  // namespace lumetto
