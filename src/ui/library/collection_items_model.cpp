#include "ui/library/collection_items_model.h"

#include "core/database/store.h"
#include "ui/library/library_texts.h"

namespace lumetto {

CollectionItemsModel::CollectionItemsModel(Store& store, std::optional<std::int64_t> collection_id,
                                           QObject* parent)
    : QAbstractListModel(parent), store_(store) {
  if (collection_id) load(collection_id);
}

void CollectionItemsModel::set_collection(std::optional<std::int64_t> collection_id) { load(collection_id); }

void CollectionItemsModel::refresh() {
  if (collection_id_) load(collection_id_);
}

void CollectionItemsModel::load(std::optional<std::int64_t> collection_id) {
  std::vector<CollectionItem> items;
  if (collection_id) items = store_.get_collection_items(*collection_id);
  beginResetModel();
  collection_id_ = collection_id;
  items_ = std::move(items);
  endResetModel();
}

void CollectionItemsModel::add_assets(const std::vector<std::int64_t>& asset_ids) {
  if (!collection_id_) return;
  store_.add_assets_to_collection(*collection_id_, asset_ids);
  refresh();
}

void CollectionItemsModel::remove_items(const std::vector<int>& rows) {
  if (!collection_id_) return;
  std::vector<std::int64_t> asset_ids;
  for (int row : rows) {
    if (row >= 0 && row < rowCount()) asset_ids.push_back(items_[static_cast<std::size_t>(row)].asset_id);
  }
  if (!asset_ids.empty()) store_.remove_assets_from_collection(*collection_id_, asset_ids);
  refresh();
}

int CollectionItemsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant CollectionItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const CollectionItem& item = items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return QStringLiteral("%1. %2").arg(QString::number(index.row() + 1),
                                          item.asset ? qstr(item.asset->name) : QStringLiteral("Unknown"));
    case Qt::DecorationRole:
      return item_icons().file;
    case Qt::ToolTipRole:
      return item.asset ? asset_tooltip(*item.asset) : QStringLiteral("Unknown asset");
    default:
      return {};
  }
}

}  // namespace lumetto
