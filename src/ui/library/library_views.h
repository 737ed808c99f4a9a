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

class LibraryWindow;
struct LibraryRow;

// The library table: files and web addresses dropped in from other applications, library rows dragged
// out to playlists and collections, and the table's context menu.
class AssetTableView : public QTableView {
  Q_OBJECT

 public:
  explicit AssetTableView(LibraryWindow* window);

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

  // The press-and-drag state, visible to tests.
  std::optional<QPoint> press_position;
  std::vector<int> remembered_rows;
  bool dragging = false;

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
  std::vector<int> _selected_row_numbers() const;
  std::vector<LibraryRow> _selected_rows() const;
  void _start_library_drag();
  void _add_dropped_web_address(const QString& url);

  LibraryWindow* window_;
};

// The entries of the loaded playlist: reordered by dragging, filled by dropping library rows.
class PlaylistItemsView : public QListView {
  Q_OBJECT

 public:
  explicit PlaylistItemsView(LibraryWindow* window);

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
  bool _accepts(const QMimeData* data, const QObject* source) const;
  bool _reorder(int source_row, const QPoint& position);
  bool _add_library_items(const QMimeData* data);

  LibraryWindow* window_;
  std::optional<QPoint> press_position_;
};

// The files of the shown collection: filled by dropping library files.
class CollectionItemsView : public QListView {
  Q_OBJECT

 public:
  explicit CollectionItemsView(LibraryWindow* window);

  bool handle_drop(const QMimeData* payload);
  QMenu* build_context_menu(const QPoint& position);
  void remove_selected_members(const QString& clicked_name);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  LibraryWindow* window_;
};

// Row numbers of a view's selected rows, ascending and without repeats.
std::vector<int> selected_row_numbers(const QAbstractItemView* view);

}  // namespace lumetto
