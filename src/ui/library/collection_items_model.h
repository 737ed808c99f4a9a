#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/database/records.h"

namespace lumetto {

class Store;

// The members of one collection in their order, shown as "{n}. {name}".
class CollectionItemsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit CollectionItemsModel(Store& store, std::optional<std::int64_t> collection_id = std::nullopt,
                                QObject* parent = nullptr);

  // Clears the rows and loads that collection's members, if one is given.
  void set_collection(std::optional<std::int64_t> collection_id);
  // Reloads the current collection's members; nothing without a collection.
  void refresh();
  std::optional<std::int64_t> collection_id() const { return collection_id_; }

  // `row` must be inside the list.
  const CollectionItem& item_at(int row) const { return items_.at(static_cast<std::size_t>(row)); }
  const std::vector<CollectionItem>& items() const { return items_; }

  // Appends the assets to the current collection (those already in it are skipped by the library).
  void add_assets(const std::vector<std::int64_t>& asset_ids);
  // Takes the members at these rows out of the current collection; rows past the end are ignored.
  void remove_items(const std::vector<int>& rows);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  void load(std::optional<std::int64_t> collection_id);

  Store& store_;
  std::optional<std::int64_t> collection_id_;
  std::vector<CollectionItem> items_;
};

}  // namespace lumetto
