#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <set>
#include <vector>

#include "ui/library/asset_table_model.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetto {

class Store;

// What the musician chose to delete.
struct DeletionChoice {
  std::set<std::int64_t> collections_to_delete;
  std::set<std::int64_t> assets_to_delete;
};

// Where an asset is used, as the delete dialog shows it.
struct UsageInfo {
  QStringList playlists;                 // active playlists listing the asset directly
  QStringList collections;               // collections containing it
  QStringList via_collection_playlists;  // active playlists listing one of those collections
};

// "🎵 2  📁 1", or "—" when the asset is in no playlist and no collection.
QString usage_text(const UsageInfo& usage);
// Up to three lines naming the collections (and the playlists reached through them) and the playlists.
QString usage_tooltip(const UsageInfo& usage);

// The confirmation before assets and collections leave the library. It lists every selected collection
// with its member files and every other selected file, all ticked, each with where it is used; the
// musician unticks what should stay. Reads the library, changes nothing.
class DeleteItemsDialog : public QDialog {
  Q_OBJECT

 public:
  // Only `id` and `name` of the rows are read.
  DeleteItemsDialog(Store& store, const std::vector<LibraryRow>& assets,
                    const std::vector<LibraryRow>& collections, QWidget* parent = nullptr);

  // The ticked collections and the ticked files (a file ticked under any collection counts).
  DeletionChoice get_selections() const;

  void select_all();
  void select_none();
  void only_collections();
  void only_items();
  void refresh_summary();

  QTreeWidget* tree = nullptr;
  QLabel* summary_label = nullptr;
  QPushButton* delete_button = nullptr;
  QPushButton* cancel_button = nullptr;

 private:
  void build_tree(const std::vector<LibraryRow>& assets, const std::vector<LibraryRow>& collections);
  QTreeWidgetItem* asset_item(std::int64_t asset_id, const QString& name, bool is_url, bool ticked);
  UsageInfo usage_of(std::int64_t asset_id);
  // Ticks collection rows and asset rows (children and standalone alike) as told, quietly.
  void set_ticks(bool collections, bool assets);

  Store& store_;
  bool refreshing_ = false;
};

}  // namespace lumetto
