#pragma once

#include <QListView>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;

namespace lumetto {

class AssetTableModel;
class CollectionItemsModel;
class PlaylistItemsModel;
class Store;
struct LibraryRow;

// What the library's views ask of their window (LibraryWindow): each view changes the library
// through the Store and its own model, and tells the window so that its other panes follow.
class LibraryViewHost {
 public:
  // A message in the status bar for `ms` milliseconds.
  virtual void show_status(const QString& text, int ms) = 0;
  // The library changed: the table reads it again (through the current filters).
  virtual void reload_library() = 0;
  // The loaded playlist's entries (or their targets) changed: they are read again, and their total.
  virtual void refresh_entries() = 0;
  // The playlist whose entries are shown; absent when none is.
  virtual std::optional<std::int64_t> loaded_playlist_id() const = 0;
  // Adds the table's selected rows to the playlist chosen in the playlist list.
  virtual void add_selected_to_playlist() = 0;
  // Brings the collection's tab of the items pane to the front.
  virtual void show_collection_tab() = 0;
  // Empties the collection pane (its collection is gone).
  virtual void clear_collection_pane() = 0;

 protected:
  ~LibraryViewHost() = default;
};

// The library table: files and web addresses dropped in from other applications, library rows dragged
// out to playlists and collections, and the table's context menu.
class AssetTableView : public QTableView {
  Q_OBJECT

 public:
  // `rows` is the table's model, `members` the collection pane's; `parent` is the window.
  AssetTableView(Store& store, AssetTableModel& rows, CollectionItemsModel& members, LibraryViewHost& host,
                 QWidget* parent);

  // The drag payload of the remembered rows, else of the selection; null when nothing is selected.
  QMimeData* make_drag_data() const;
  // Takes what another application dropped: web addresses first, then the files. True when the drop
  // held at least one file.
  bool handle_drop(const QMimeData* payload);
  // The context menu for the row at `position` (viewport coordinates); null on empty space.
  QMenu* build_context_menu(const QPoint& position);

  // The batch editor on these rows; on acceptance every pane shows the changes.
  void edit_rows(const std::vector<LibraryRow>& rows);
  void add_selected_to_collection(std::int64_t collection_id);
  void delete_selected();
  void create_collection_from_selected();
  // Creates the collection, then lets the musician tag it and its files; cancelling that deletes the
  // collection again (the files stay).
  void create_collection_with(const QString& name, const std::vector<std::int64_t>& asset_ids);

  // The press-and-drag state: the rows a press on a selected row kept for the drag, and whether a
  // drag is under way.
  const std::vector<int>& remembered_rows() const { return remembered_rows_; }
  bool is_dragging() const { return dragging_; }

 signals:
  void files_dropped(const QStringList& paths);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;

 private:
  std::vector<int> selected_rows_in_order() const;
  std::vector<LibraryRow> selected_rows() const;
  void start_library_drag();
  void add_dropped_web_address(const QString& url);

  Store& store_;
  AssetTableModel& rows_;
  CollectionItemsModel& members_;
  LibraryViewHost& host_;
  std::optional<QPoint> press_position_;
  std::vector<int> remembered_rows_;
  bool dragging_ = false;
};

// The entries of the loaded playlist: reordered by dragging, filled by dropping library rows.
class PlaylistItemsView : public QListView {
  Q_OBJECT

 public:
  PlaylistItemsView(Store& store, PlaylistItemsModel& entries, LibraryViewHost& host, QWidget* parent);

  // The drag payload for one entry: its row number as plain text.
  QMimeData* drag_data_for_row(int row) const;
  // What the drag shows: "{n}. {name}" on a light rounded card.
  QPixmap drag_preview(int row) const;
  // A drop at `position` (viewport coordinates); `source` is where the drag began. True when taken.
  bool handle_drop(const QMimeData* payload, const QPoint& position, const QObject* source);
  // The entries' context menu for the row at `position`; null without a selected row there.
  QMenu* build_context_menu(const QPoint& position);
  void delete_selected_entries(const QString& clicked_name);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool accepts(const QMimeData* data, const QObject* source) const;
  bool reorder(int source_row, const QPoint& position);
  bool add_library_items(const QMimeData* data);

  Store& store_;
  PlaylistItemsModel& entries_;
  LibraryViewHost& host_;
  std::optional<QPoint> press_position_;
};

// The files of the shown collection: filled by dropping library files.
class CollectionItemsView : public QListView {
  Q_OBJECT

 public:
  CollectionItemsView(CollectionItemsModel& members, LibraryViewHost& host, QWidget* parent);

  bool handle_drop(const QMimeData* payload);
  QMenu* build_context_menu(const QPoint& position);
  void remove_selected_members(const QString& clicked_name);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  CollectionItemsModel& members_;
  LibraryViewHost& host_;
};

// Row numbers of a view's selected rows, ascending and without repeats.
std::vector<int> selected_row_numbers(const QAbstractItemView* view);

}  // namespace lumetto
