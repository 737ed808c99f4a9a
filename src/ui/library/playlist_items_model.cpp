#include "ui/library/playlist_items_model.h"

#include "core/database/store.h"
#include "ui/library/library_texts.h"

namespace lumetto {

PlaylistItemsModel::PlaylistItemsModel(Store& store, std::optional<std::int64_t> playlist_id, QObject* parent)
    : QAbstractListModel(parent), store_(store) {
  if (playlist_id) load(playlist_id);
}

void PlaylistItemsModel::set_playlist(std::optional<std::int64_t> playlist_id) { load(playlist_id); }

void PlaylistItemsModel::refresh() {
  if (playlist_id_) load(playlist_id_);
}

void PlaylistItemsModel::load(std::optional<std::int64_t> playlist_id) {
  // Read first: when the library cannot be read the rows stay as they were and the caller hears why.
  std::vector<PlaylistItem> items;
  if (playlist_id) items = store_.playlist_items(*playlist_id);
  beginResetModel();
  playlist_id_ = playlist_id;
  asset_tooltips_.clear();
  collection_tooltips_.clear();
  items_ = std::move(items);
  endResetModel();
  if (!items_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
}

std::optional<QString> PlaylistItemsModel::target_name(const PlaylistItem& item) {
  if (item.asset) return qstr(item.asset->name);
  if (item.collection) return qstr(item.collection->name);
  return std::nullopt;
}

int PlaylistItemsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant PlaylistItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PlaylistItem& item = items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      // One pass over the pattern: a name may itself contain "%3".
      return QStringLiteral("%1. %2 — %3 min")
          .arg(QString::number(index.row() + 1), target_name(item).value_or(QStringLiteral("Unknown")),
               QString::number(item.practice_time.value_or(0)));
    case Qt::DecorationRole:
      if (item.collection) return item_icons().folder;
      if (item.asset) return item_icons().file;
      return {};
    case Qt::ToolTipRole:
      if (!item.asset && !item.collection) return {};
      return entry_tooltip(item);
    default:
      return {};
  }
}

QString PlaylistItemsModel::entry_tooltip(const PlaylistItem& item) const {
  if (item.collection) {
    auto cached = collection_tooltips_.constFind(item.collection->id);
    if (cached != collection_tooltips_.constEnd()) return *cached;
    return collection_tooltips_.insert(item.collection->id, collection_tooltip(store_, *item.collection))
        .value();
  }
  auto cached = asset_tooltips_.constFind(item.asset->id);
  if (cached != asset_tooltips_.constEnd()) return *cached;
  return asset_tooltips_.insert(item.asset->id, asset_tooltip(*item.asset)).value();
}

}  // namespace lumetto
