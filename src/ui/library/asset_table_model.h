#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/database/records.h"

namespace lumetto {

class Store;

// One row of the library table: an asset or a collection. Also what the small dialogs and the batch
// editor are handed (they read id, name and type).
struct LibraryRow {
  static inline const QString ASSET = QStringLiteral("asset");
  static inline const QString COLLECTION = QStringLiteral("collection");

  std::int64_t id = 0;
  QString name;
  QString type;     // ASSET or COLLECTION
  int minutes = 0;  // practice_time, 0 when absent
  std::optional<DateTime> created_at;
  QString path;        // assets: the file path or web address
  QString kind;        // assets: "url" for web links
  int file_count = 0;  // collections: members, 0 when they cannot be read

  bool is_collection() const { return type == COLLECTION; }
  bool is_web_link() const { return type == ASSET && kind == QLatin1String("url"); }
};

// The library as the table reads it: every asset and collection, and which assets each collection
// holds. Read in one go, so a window can filter it many times between reads.
struct LibraryContents {
  std::vector<Asset> assets;            // newest first
  std::vector<Collection> collections;  // newest first
  // Collection id to its members' asset ids (in no particular order); when the members could not be
  // read, every file count shows 0.
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> members;

  // Reads the whole library; throws what the library throws for the assets and collections.
  static std::shared_ptr<const LibraryContents> read(Store& store);
};

// The library's assets and collections, newest first, in three columns: Type, Name, Minutes.
// Rows are read once per refresh; tooltips are built when first asked for and kept until the next.
class AssetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { TYPE_COLUMN = 0, NAME_COLUMN = 1, MINUTES_COLUMN = 2, COLUMN_COUNT = 3 };
  using IdFilter = std::optional<QSet<std::int64_t>>;

  explicit AssetTableModel(Store& store, QObject* parent = nullptr);

  // Reloads every row. An absent filter keeps all rows of its kind; a present one keeps only the ids
  // it holds. Always returns to the newest-first order.
  void refresh(const IdFilter& asset_ids = std::nullopt, const IdFilter& collection_ids = std::nullopt);
  // The same from contents already read (a refresh shows what it reads through here).
  void show(std::shared_ptr<const LibraryContents> contents, const IdFilter& asset_ids = std::nullopt,
            const IdFilter& collection_ids = std::nullopt);
  // What the last refresh read.
  std::shared_ptr<const LibraryContents> contents() const { return contents_; }

  // `row` must be inside the table.
  const LibraryRow& item_at(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  bool is_collection(int row) const { return item_at(row).is_collection(); }
  const std::vector<LibraryRow>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Stable: rows that compare equal keep their current order, in either direction.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  QString asset_row_tooltip(const LibraryRow& row) const;
  QString collection_row_tooltip(const LibraryRow& row) const;

  Store& store_;
  std::shared_ptr<const LibraryContents> contents_;
  std::vector<LibraryRow> rows_;
  IdFilter asset_filter_;
  IdFilter collection_filter_;
  mutable QHash<std::int64_t, QString> asset_tooltips_;
  mutable QHash<std::int64_t, QString> collection_tooltips_;
};

}  // namespace lumetto
