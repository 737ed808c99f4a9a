// The library table's direct manipulation: dragging_ rows out, taking files and web addresses dropped
// from other applications, and its context menu (edit, add to a playlist or collection, delete, make
// a collection).

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>
#include <exception>
#include <set>

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/dialogs/delete_items_dialog.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/item_edit_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/library/asset_table_model.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/library_mime.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_views.h"
#include "ui/library/playlist_items_model.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"

namespace lumetto {

namespace {}  // namespace

// Turns selected cells into row numbers. With whole rows selected, each row arrives once per
// column, so the set removes repeats and sorts: rows 4 and 2 in three columns give six indexes and
// the result {2, 4}. A view without a selection model gives an empty list.
std::vector<int> selected_row_numbers(const QAbstractItemView* view) {
  std::set<int> rows;
  if (view->selectionModel() != nullptr) {
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) rows.insert(index.row());
  }
  return {rows.begin(), rows.end()};
}

AssetTableView::AssetTableView(Store& store, AssetTableModel& rows, CollectionItemsModel& members,
                               LibraryViewHost& host, QWidget* parent)
    : QTableView(parent), store_(store), rows_(rows), members_(members), host_(host) {
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setMouseTracking(true);
}

std::vector<LibraryRow> AssetTableView::selected_rows() const {
  std::vector<LibraryRow> rows;
  for (const int row : selected_row_numbers(this)) rows.push_back(rows_.item_at(row));
  return rows;
}

// ---------------------------------------------------------------------------------------------------
// Dragging rows out

void AssetTableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    press_position_ = event->position().toPoint();
    const QModelIndex index = indexAt(*press_position_);
    const std::vector<int> selected = selected_row_numbers(this);
    if (index.isValid() && selected.size() >= 2 &&
        std::find(selected.begin(), selected.end(), index.row()) != selected.end()) {
      // A press on a multi-row selection starts a drag of all of it; it must not select anew.
      remembered_rows_ = selected;
      dragging_ = true;
      event->accept();
      return;
    }
    remembered_rows_.clear();
    dragging_ = false;
  }
  QTableView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags AssetTableView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
  if (dragging_) return QItemSelectionModel::NoUpdate;
  return QTableView::selectionCommand(index, event);
}

void AssetTableView::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && press_position_ &&
      (event->position().toPoint() - *press_position_).manhattanLength() >=
          QApplication::startDragDistance()) {
    start_library_drag();
    dragging_ = false;
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void AssetTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    press_position_.reset();
    remembered_rows_.clear();
    dragging_ = false;
  }
  QTableView::mouseReleaseEvent(event);
}

QMimeData* AssetTableView::make_drag_data() const {
  const std::vector<int> rows = remembered_rows_.empty() ? selected_row_numbers(this) : remembered_rows_;
  if (rows.empty()) return nullptr;
  std::vector<std::int64_t> assets;
  std::vector<std::int64_t> collections;
  for (const int row : rows) {
    if (row < 0 || row >= rows_.rowCount()) continue;
    const LibraryRow& item = rows_.item_at(row);
    (item.is_collection() ? collections : assets).push_back(item.id);
  }
  auto* payload = new QMimeData;
  payload->setData(ASSET_IDS_MIME, write_ids(assets));
  payload->setData(COLLECTION_IDS_MIME, write_ids(collections));
  mark_from_this_process(payload);
  return payload;
}

void AssetTableView::start_library_drag() {
  QMimeData* payload = make_drag_data();
  if (payload == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(payload);
  drag->exec(Qt::CopyAction);
  remembered_rows_.clear();
  dragging_ = false;
  press_position_.reset();
}

// ---------------------------------------------------------------------------------------------------
// Drops from other applications

void AssetTableView::dragEnterEvent(QDragEnterEvent* event) {
  // Only addresses and files: a library drag cannot land back on the table.
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void AssetTableView::dragMoveEvent(QDragMoveEvent* event) {
  // Repeats the test of dragEnterEvent(), since the base view would otherwise judge each move by
  // the model's flags, and AssetTableModel offers none for drops.
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void AssetTableView::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  if (handle_drop(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void AssetTableView::add_dropped_web_address(const QString& url) {
  const QString name = AddUrlDialog::ask(url, window());
  if (name.isEmpty()) return;
  try {
    const std::optional<Asset> added = store_.add_asset(
        name.toStdString(), url.toStdString(), "url", QStringLiteral("Web link: %1").arg(url).toStdString());
    if (!added) {
      if (const std::optional<Asset> existing = store_.get_asset_by_path(url.toStdString())) {
        host_.show_status(QStringLiteral("URL already exists in library as '%1'.").arg(qstr(existing->name)),
                          3000);
      }
    }
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Adding URL"),
                       QStringLiteral("An error occurred while adding URL:\n") + error_text(error));
  }
  host_.reload_library();
}

bool AssetTableView::handle_drop(const QMimeData* payload) {
  if (payload == nullptr || !payload->hasUrls()) return false;
  const DroppedUrls dropped = sort_dropped_urls(payload->urls());
  for (const QString& url : dropped.web_addresses) add_dropped_web_address(url);
  if (dropped.files.isEmpty()) return false;

  if (dropped.files.size() >= 2 &&
      AddAsCollectionDialog::ask(static_cast<int>(dropped.files.size()), window())) {
    QStringList names;
    for (const QString& path : dropped.files) names << QFileInfo(path).fileName();
    const QString name = CreateCollectionDialog::ask(static_cast<int>(dropped.files.size()), names, window());
    if (!name.isEmpty()) {
      try {
        std::vector<std::string> paths;
        for (const QString& path : dropped.files) paths.push_back(path.toStdString());
        store_.add_assets(paths);
        // Files already in the library take part too.
        const std::vector<std::int64_t> ids = store_.get_assets_by_paths(paths);
        if (ids.empty()) {
          prompts().warning(window(), QStringLiteral("No Assets Found"),
                            QStringLiteral("Could not find assets for the selected files."));
          return true;
        }
        create_collection_with(name, ids);
      } catch (const std::exception& error) {
        prompts().critical(window(), QStringLiteral("Error Creating Collection"),
                           QStringLiteral("An error occurred:\n") + error_text(error));
        host_.reload_library();
      }
      return true;
    }
  }
  emit files_dropped(dropped.files);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Collections

void AssetTableView::create_collection_with(const QString& name, const std::vector<std::int64_t>& asset_ids) {
  try {
    Store& store = store_;
    store.create_collection(name.toStdString(), asset_ids);
    const std::optional<Collection> collection = store.get_collection_by_name(name.toStdString());
    if (!collection) throw std::runtime_error("Failed to create collection");
    LibraryRow collection_row;
    collection_row.id = collection->id;
    collection_row.name = qstr(collection->name);
    collection_row.type = LibraryRow::COLLECTION;
    std::vector<LibraryRow> rows{collection_row};
    for (const std::int64_t id : asset_ids) {
      const std::optional<Asset> asset = store.get_asset(id);
      if (!asset) continue;
      LibraryRow row;
      row.id = asset->id;
      row.name = qstr(asset->name);
      row.type = LibraryRow::ASSET;
      rows.push_back(std::move(row));
    }
    ItemEditDialog editor(rows, store, window(), ItemEditDialog::MODE_CREATE_COLLECTION, collection->id);
    const bool accepted = run_dialog(editor) == QDialog::Accepted;
    // Cancelled, the editor has deleted the collection again; the files stay in the library.
    host_.reload_library();
    if (accepted) {
      host_.show_status(QStringLiteral("Created collection '%1' with %2 files")
                            .arg(name, QString::number(asset_ids.size())),
                        3000);
    }
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Creating Collection"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
    host_.reload_library();
  }
}

void AssetTableView::create_collection_from_selected() {
  std::vector<std::int64_t> ids;
  QStringList names;
  for (const LibraryRow& row : selected_rows()) {
    if (row.is_collection()) continue;
    ids.push_back(row.id);
    names << row.name;
  }
  if (ids.size() < 2) {
    prompts().warning(
        window(), QStringLiteral("Not Enough Files"),
        QStringLiteral("Please select at least 2 files (not collections) to create a collection."));
    return;
  }
  const QString name = CreateCollectionDialog::ask(static_cast<int>(ids.size()), names, window());
  if (name.isEmpty()) return;
  create_collection_with(name, ids);
}

void AssetTableView::add_selected_to_collection(std::int64_t collection_id) {
  std::vector<std::int64_t> ids;
  for (const LibraryRow& row : selected_rows())
    if (!row.is_collection()) ids.push_back(row.id);
  if (ids.empty()) {
    prompts().information(
        window(), QStringLiteral("No Assets Selected"),
        QStringLiteral("Please select one or more assets (files) to add to the collection."));
    return;
  }
  try {
    Store& store = store_;
    store.add_assets_to_collection(collection_id, ids);
    const std::optional<Collection> collection = store.get_collection(collection_id);
    const QString name = collection ? qstr(collection->name) : QStringLiteral("collection");
    if (members_.collection_id() == collection_id) members_.refresh();
    host_.reload_library();
    host_.show_status(QStringLiteral("Added %1 item(s) to '%2'").arg(QString::number(ids.size()), name),
                      3000);
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Adding to Collection"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
  }
}

// ---------------------------------------------------------------------------------------------------
// Editing and deleting

void AssetTableView::edit_rows(const std::vector<LibraryRow>& rows) {
  if (rows.empty()) return;
  try {
    ItemEditDialog editor(rows, store_, window(), ItemEditDialog::MODE_EDIT);
    if (run_dialog(editor) != QDialog::Accepted) return;
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Editing Items"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
    return;
  }
  host_.reload_library();
  host_.refresh_entries();
  host_.show_status(QStringLiteral("Updated %1 item(s)").arg(rows.size()), 3000);
}

void AssetTableView::delete_selected() {
  std::vector<LibraryRow> assets;
  std::vector<LibraryRow> collections;
  for (const LibraryRow& row : selected_rows()) (row.is_collection() ? collections : assets).push_back(row);
  if (assets.empty() && collections.empty()) return;
  Store& store = store_;

  std::set<std::int64_t> deleted_collections;
  int deleted = 0;
  try {
    DeleteItemsDialog dialog(store, assets, collections, window());
    if (run_dialog(dialog) == QDialog::Accepted) {
      const DeletionChoice choice = dialog.get_selections();
      for (const std::int64_t id : choice.assets_to_delete) {
        std::optional<Asset> asset;
        try {
          asset = store.get_asset(id);
          store.delete_asset(id);
          ++deleted;
        } catch (const std::exception& error) {
          prompts().warning(window(), QStringLiteral("Error"),
                            QStringLiteral("Could not delete '%1':\n%2")
                                .arg(asset ? qstr(asset->name) : QString::number(id), error_text(error)));
        }
      }
      for (const std::int64_t id : choice.collections_to_delete) {
        std::optional<Collection> collection;
        try {
          collection = store.get_collection(id);
          store.delete_collection(id);
          deleted_collections.insert(id);
          ++deleted;
        } catch (const std::exception& error) {
          prompts().warning(
              window(), QStringLiteral("Error"),
              QStringLiteral("Could not delete collection '%1':\n%2")
                  .arg(collection ? qstr(collection->name) : QString::number(id), error_text(error)));
        }
      }
    }
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
  }

  // Confirmed or not, every pane shows what the library now holds.
  host_.reload_library();
  host_.refresh_entries();
  if (const auto shown = members_.collection_id()) {
    if (deleted_collections.contains(*shown)) {
      host_.clear_collection_pane();
    } else {
      members_.refresh();
    }
  }
  // Said last, so the filters' own status line does not hide it.
  if (deleted > 0) host_.show_status(QStringLiteral("Deleted %1 item(s) from library").arg(deleted), 3000);
}

// ---------------------------------------------------------------------------------------------------
// The context menu

QMenu* AssetTableView::build_context_menu(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  if (!index.isValid() || index.row() >= rows_.rowCount()) return nullptr;
  const LibraryRow clicked = rows_.item_at(index.row());
  const std::vector<int> selected = selected_row_numbers(this);
  auto* menu = new QMenu(this);

  connect(menu->addAction(QStringLiteral("Edit…")), &QAction::triggered, this, [this, clicked] {
    std::vector<LibraryRow> rows = selected_rows();
    if (rows.empty()) rows.push_back(clicked);
    edit_rows(rows);
  });
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Add to Playlist")), &QAction::triggered, this,
          [this] { host_.add_selected_to_playlist(); });
  if (!clicked.is_collection()) {
    if (const auto shown = members_.collection_id()) {
      QString name = QStringLiteral("Current Collection");
      try {
        if (const auto collection = store_.get_collection(*shown)) name = qstr(collection->name);
      } catch (const std::exception&) {
        // The entry still works by id; only its label is generic.
      }
      QAction* add = menu->addAction(QStringLiteral("Add to Collection '%1'").arg(name));
      const std::int64_t collection_id = *shown;
      connect(add, &QAction::triggered, this,
              [this, collection_id] { add_selected_to_collection(collection_id); });
      connect(add, &QAction::hovered, this, [this] { host_.show_collection_tab(); });
    } else {
      menu->addAction(QStringLiteral("Add to Collection (None Selected)"))->setEnabled(false);
    }
  }
  menu->addSeparator();
  QString delete_text = QStringLiteral("Delete from Library");
  if (selected.size() > 1) {
    delete_text = QStringLiteral("Delete %1 Items").arg(selected.size());
  } else if (clicked.is_collection()) {
    delete_text = QStringLiteral("Delete Collection");
  }
  connect(menu->addAction(style()->standardIcon(QStyle::SP_TrashIcon), delete_text), &QAction::triggered,
          this, [this] { delete_selected(); });
  if (selected.size() >= 2) {
    menu->addSeparator();
    connect(menu->addAction(style()->standardIcon(QStyle::SP_DirIcon),
                            QStringLiteral("Create Collection from Selected…")),
            &QAction::triggered, this, [this] { create_collection_from_selected(); });
  }
  return menu;
}

}  // namespace lumetto
