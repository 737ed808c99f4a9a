#include "ui/library/asset_table_model.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "core/database/store.h"
#include "core/file_kinds.h"
#include "ui/library/library_texts.h"

namespace lumetto {

namespace {

// The minutes column's tooltip: minutes are edited per playlist entry, not here.
const QString MINUTES_TOOLTIP = QStringLiteral(
    "Practice duration is set per playlist item.\n"
    "Open the Practice window, select this item in a playlist,\n"
    "and adjust the minutes there.");

// Sorting by type puts collections first, then files, then web links.
int type_group(const LibraryRow& row) {
  if (row.is_collection()) return 0;
  return row.is_web_link() ? 2 : 1;
}

// Rebuilds the record that asset_tooltip() takes from the row alone, without a query. refresh()
// stored an absent kind as an empty string; the test here turns it back into an absent one.
Asset asset_of(const LibraryRow& row) {
  Asset asset;
  asset.id = row.id;
  asset.name = row.name.toStdString();
  asset.path = row.path.toStdString();
  if (!row.kind.isEmpty()) asset.kind = row.kind.toStdString();
  return asset;
}

}  // namespace

AssetTableModel::AssetTableModel(Store& store, QObject* parent) : QAbstractTableModel(parent), store_(store) {
  refresh();
}

std::shared_ptr<const LibraryContents> LibraryContents::read(Store& store) {
  auto contents = std::make_shared<LibraryContents>();
  contents->assets = store.list_assets();
  contents->collections = store.list_collections();
  // Every collection's members in one read, rather than one read per collection.
  try {
    for (const Collection& collection : contents->collections) contents->members[collection.id];
    for (const auto& [collection_id, asset_id] : store.list_collection_members())
      contents->members[collection_id].push_back(asset_id);
  } catch (const std::exception&) {
    contents->members.clear();
  }
  return contents;
}

void AssetTableModel::refresh(const IdFilter& asset_ids, const IdFilter& collection_ids) {
  show(LibraryContents::read(store_), asset_ids, collection_ids);
}

void AssetTableModel::show(std::shared_ptr<const LibraryContents> contents, const IdFilter& asset_ids,
                           const IdFilter& collection_ids) {
  std::vector<LibraryRow> rows;
  rows.reserve(contents->assets.size() + contents->collections.size());
  for (const Asset& asset : contents->assets) {
    if (asset_ids && !asset_ids->contains(asset.id)) continue;
    LibraryRow row;
    row.id = asset.id;
    row.name = qstr(asset.name);
    row.type = LibraryRow::ASSET;
    row.minutes = asset.practice_time.value_or(0);
    row.created_at = asset.created_at;
    row.path = qstr(asset.path);
    row.kind = qstr(asset.kind.value_or(std::string()));
    rows.push_back(std::move(row));
  }
  for (const Collection& collection : contents->collections) {
    if (collection_ids && !collection_ids->contains(collection.id)) continue;
    LibraryRow row;
    row.id = collection.id;
    row.name = qstr(collection.name);
    row.type = LibraryRow::COLLECTION;
    row.minutes = collection.practice_time.value_or(0);
    row.created_at = collection.created_at;
    const auto members = contents->members.find(collection.id);
    row.file_count = members == contents->members.end() ? 0 : static_cast<int>(members->second.size());
    rows.push_back(std::move(row));
  }
  // Newest first; a row without a time sorts as the oldest. Equal times keep assets before
  // collections, as read.
  std::stable_sort(rows.begin(), rows.end(), [](const LibraryRow& a, const LibraryRow& b) {
    if (a.created_at.has_value() != b.created_at.has_value()) return a.created_at.has_value();
    return a.created_at && *a.created_at > *b.created_at;
  });

  beginResetModel();
  contents_ = std::move(contents);
  asset_filter_ = asset_ids;
  collection_filter_ = collection_ids;
  asset_tooltips_.clear();
  collection_tooltips_.clear();
  rows_ = std::move(rows);
  endResetModel();
}

int AssetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AssetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant AssetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const LibraryRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case TYPE_COLUMN:
      if (role == Qt::DisplayRole) return row.is_web_link() ? QStringLiteral("URL") : QString();
      if (role == Qt::DecorationRole) {
        if (row.is_collection()) return item_icons().folder;
        return row.is_web_link() ? item_icons().network : item_icons().file;
      }
      if (role == Qt::ToolTipRole) {
        if (row.is_collection()) return collection_row_tooltip(row);
        QString type = QStringLiteral("URL");
        if (!row.is_web_link()) {
          const std::string extension = file_extension(row.path.toStdString());
          type = extension.empty() ? QStringLiteral("(no extension)") : qstr(extension);
        }
        return type + QLatin1Char('\n') + row.path;
      }
      break;
    case NAME_COLUMN:
      if (role == Qt::DisplayRole) {
        if (row.is_collection()) {
          return QStringLiteral("%1 (%2 files)").arg(row.name, QString::number(row.file_count));
        }
        return row.name;
      }
      if (role == Qt::ToolTipRole)
        return row.is_collection() ? collection_row_tooltip(row) : asset_row_tooltip(row);
      break;
    case MINUTES_COLUMN:
      if (role == Qt::DisplayRole) return row.minutes;
      if (role == Qt::ToolTipRole) return MINUTES_TOOLTIP;
      break;
    default:
      break;
  }
  return {};
}

QVariant AssetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // The row headers stay blank; Qt would number them otherwise.
  if (orientation == Qt::Vertical) return QString();
  switch (section) {
    case TYPE_COLUMN:
      return QStringLiteral("Type");
    case NAME_COLUMN:
      return QStringLiteral("Name");
    case MINUTES_COLUMN:
      return QStringLiteral("Minutes");
    default:
      return {};
  }
}

void AssetTableModel::sort(int column, Qt::SortOrder order) {
  std::function<bool(const LibraryRow&, const LibraryRow&)> less;
  switch (column) {
    case TYPE_COLUMN:
      less = [](const LibraryRow& a, const LibraryRow& b) {
        const int ga = type_group(a);
        const int gb = type_group(b);
        if (ga != gb) return ga < gb;
        return a.name.toLower() < b.name.toLower();
      };
      break;
    case NAME_COLUMN:
      less = [](const LibraryRow& a, const LibraryRow& b) { return a.name.toLower() < b.name.toLower(); };
      break;
    case MINUTES_COLUMN:
      less = [](const LibraryRow& a, const LibraryRow& b) { return a.minutes < b.minutes; };
      break;
    default:
      return;
  }
  const bool descending = order == Qt::DescendingOrder;

  // Sort positions rather than rows, so the views' persistent indexes can follow their rows.
  std::vector<int> order_of_rows(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) order_of_rows[i] = static_cast<int>(i);
  std::stable_sort(order_of_rows.begin(), order_of_rows.end(), [&](int a, int b) {
    const LibraryRow& ra = rows_[static_cast<std::size_t>(a)];
    const LibraryRow& rb = rows_[static_cast<std::size_t>(b)];
    // Descending swaps the arguments instead of negating the result, so equal rows stay equal and
    // keep their order. Names b, A, B become A, b, B ascending and b, B, A descending.
    return descending ? less(rb, ra) : less(ra, rb);
  });

  // Must come before rows_ changes: views and selection models respond by saving their positions
  // as persistent indexes, which are remapped below.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> new_row_of(rows_.size());
  std::vector<LibraryRow> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t to = 0; to < order_of_rows.size(); ++to) {
    // new_row_of is the inverse of order_of_rows: it leads from old row to new row. Minutes 30,
    // 10, 20 sorted ascending give order_of_rows {1, 2, 0} and new_row_of {2, 0, 1}, so the row
    // with 30 moves from 0 to 2.
    new_row_of[static_cast<std::size_t>(order_of_rows[to])] = static_cast<int>(to);
    sorted.push_back(std::move(rows_[static_cast<std::size_t>(order_of_rows[to])]));
  }
  rows_ = std::move(sorted);
  // These indexes still carry the old row numbers, although rows_ is already in its new order.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    after << this->index(new_row_of[static_cast<std::size_t>(index.row())], index.column());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString AssetTableModel::asset_row_tooltip(const LibraryRow& row) const {
  auto cached = asset_tooltips_.constFind(row.id);
  if (cached != asset_tooltips_.constEnd()) return *cached;
  return asset_tooltips_.insert(row.id, asset_tooltip(asset_of(row))).value();
}

QString AssetTableModel::collection_row_tooltip(const LibraryRow& row) const {
  auto cached = collection_tooltips_.constFind(row.id);
  if (cached != collection_tooltips_.constEnd()) return *cached;
  Collection collection;
  collection.id = row.id;
  collection.name = row.name.toStdString();
  return collection_tooltips_.insert(row.id, collection_tooltip(store_, collection)).value();
}

}  // namespace lumetto
