// The right-hand lists of the library window: the loaded playlist's entries (reordered by dragging,
// filled with library rows) and the shown collection's files (filled with library files), with their
// context menus.

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <exception>

#include "core/database/store.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/library_mime.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_views.h"
#include "ui/library/playlist_items_model.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"

namespace lumetto {

namespace {

bool has_library_ids(const QMimeData* payload) {
  return is_from_this_process(payload) &&
         (payload->hasFormat(ASSET_IDS_MIME) || payload->hasFormat(COLLECTION_IDS_MIME));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// PlaylistItemsView

PlaylistItemsView::PlaylistItemsView(Store& store, PlaylistItemsModel& entries, LibraryViewHost& host,
                                     QWidget* parent)
    : QListView(parent), store_(store), entries_(entries), host_(host) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMouseTracking(true);
}

void PlaylistItemsView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press_position_ = event->position().toPoint();
  QListView::mousePressEvent(event);
}

void PlaylistItemsView::mouseMoveEvent(QMouseEvent* event) {
  // Moving with the button down never extends the selection here: it is either nothing yet, or a drag.
  if (!(event->buttons() & Qt::LeftButton) || !press_position_) return;
  if ((event->position().toPoint() - *press_position_).manhattanLength() < QApplication::startDragDistance())
    return;
  const QModelIndex index = indexAt(*press_position_);
  press_position_.reset();
  if (!index.isValid()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(drag_data_for_row(index.row()));
  const QPixmap preview = drag_preview(index.row());
  drag->setPixmap(preview);
  drag->setHotSpot(QPoint(preview.width(), preview.height()) / (2 * preview.devicePixelRatio()));
  drag->exec(Qt::MoveAction);
}

QMimeData* PlaylistItemsView::drag_data_for_row(int row) const {
  auto* payload = new QMimeData;
  payload->setText(QString::number(row));
  return payload;
}

QPixmap PlaylistItemsView::drag_preview(int row) const {
  QString text = model()->data(model()->index(row, 0)).toString();
  if (const qsizetype dash = text.indexOf(QStringLiteral(" — ")); dash >= 0) text.truncate(dash);
  const QFontMetrics metrics(font());
  const QSize text_size = metrics.size(Qt::TextSingleLine, text);
  const QSize size = text_size + QSize(16, 16);
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 4, 4);
  painter.fillPath(card, QColor(240, 240, 240, 230));
  painter.setPen(QPen(QColor(180, 180, 180), 1));
  painter.drawPath(card);
  painter.setPen(Qt::black);
  painter.setFont(font());
  painter.drawText(QRect(QPoint(8, 8), text_size), Qt::AlignLeft | Qt::AlignTop, text);
  return pixmap;
}

bool PlaylistItemsView::accepts(const QMimeData* payload, const QObject* source) const {
  if (payload == nullptr) return false;
  if (source == this && payload->hasText()) return true;
  return has_library_ids(payload);
}

void PlaylistItemsView::dragEnterEvent(QDragEnterEvent* event) {
  if (accepts(event->mimeData(), event->source())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void PlaylistItemsView::dragMoveEvent(QDragMoveEvent* event) {
  if (!accepts(event->mimeData(), event->source())) {
    event->ignore();
    return;
  }
  if (event->source() == this) {
    // The row under the pointer shows where the entry will go.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) setCurrentIndex(index);
  }
  event->acceptProposedAction();
}

void PlaylistItemsView::dropEvent(QDropEvent* event) {
  if (handle_drop(event->mimeData(), event->position().toPoint(), event->source())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

bool PlaylistItemsView::handle_drop(const QMimeData* payload, const QPoint& position, const QObject* source) {
  if (!accepts(payload, source)) return false;
  if (source == this && payload->hasText() && !has_library_ids(payload)) {
    bool ok = false;
    const int source_row = payload->text().trimmed().toInt(&ok);
    if (!ok) return false;
    return reorder(source_row, position);
  }
  return add_library_items(payload);
}

bool PlaylistItemsView::reorder(int source_row, const QPoint& position) {
  const int count = entries_.rowCount();
  if (source_row < 0 || source_row >= count) return false;
  const QModelIndex target_index = indexAt(position);
  const int target = target_index.isValid() ? target_index.row() : count - 1;
  if (target == source_row) return false;
  const PlaylistItem entry = entries_.item_at(source_row);
  try {
    store_.reorder_playlist_item(entry.id, target);
  } catch (const std::exception& error) {
    prompts().critical(
        window(), QStringLiteral("Error Reordering"),
        QStringLiteral("An error occurred while reordering the playlist:\n") + error_text(error));
    return false;
  }
  host_.refresh_entries();
  setCurrentIndex(entries_.index(target));
  host_.show_status(QStringLiteral("Moved '%1' to position %2")
                        .arg(PlaylistItemsModel::target_name(entry).value_or(QStringLiteral("Item")),
                             QString::number(target + 1)),
                    2000);
  return true;
}

bool PlaylistItemsView::add_library_items(const QMimeData* payload) {
  const std::vector<std::int64_t> assets = read_ids(payload, ASSET_IDS_MIME);
  const std::vector<std::int64_t> collections = read_ids(payload, COLLECTION_IDS_MIME);
  const std::optional<std::int64_t> loaded = host_.loaded_playlist_id();
  if (!loaded) {
    prompts().warning(window(), QStringLiteral("No Playlist Selected"),
                      QStringLiteral("Please select a playlist first."));
    return false;
  }
  const std::int64_t playlist_id = *loaded;
  try {
    // Always appended, whatever the drop point: assets first, then collections.
    if (!assets.empty()) store_.add_to_playlist(playlist_id, assets, std::string(ITEM_TYPE_ASSET));
    if (!collections.empty())
      store_.add_to_playlist(playlist_id, collections, std::string(ITEM_TYPE_COLLECTION));
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Adding to Playlist"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
    host_.refresh_entries();
    return false;
  }
  host_.refresh_entries();
  host_.show_status(
      QStringLiteral("Added %1 item(s) to playlist").arg(QString::number(assets.size() + collections.size())),
      2000);
  return true;
}

QMenu* PlaylistItemsView::build_context_menu(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  const std::vector<int> selected = selected_row_numbers(this);
  if (!index.isValid() || selected.empty()) return nullptr;
  const QString clicked_name =
      PlaylistItemsModel::target_name(entries_.item_at(index.row())).value_or(QString());
  auto* menu = new QMenu(this);
  const QString text = selected.size() == 1
                           ? QStringLiteral("Delete '%1' from Playlist").arg(clicked_name)
                           : QStringLiteral("Delete %1 Items from Playlist").arg(selected.size());
  connect(menu->addAction(text), &QAction::triggered, this,
          [this, clicked_name] { delete_selected_entries(clicked_name); });
  return menu;
}

void PlaylistItemsView::delete_selected_entries(const QString& clicked_name) {
  if (!host_.loaded_playlist_id()) return;
  std::vector<std::int64_t> ids;
  for (const int row : selected_row_numbers(this)) ids.push_back(entries_.item_at(row).id);
  if (ids.empty()) return;
  const bool one = ids.size() == 1;
  const bool confirmed =
      one ? ask_no_default(window(), QStringLiteral("Delete Item"),
                           QStringLiteral("Remove '%1' from this playlist?").arg(clicked_name))
          : ask_no_default(window(), QStringLiteral("Delete Items"),
                           QStringLiteral("Remove %1 items from this playlist?").arg(ids.size()));
  if (!confirmed) return;
  try {
    store_.delete_playlist_items(ids);
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Removing Items"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
    return;
  }
  host_.refresh_entries();
  host_.show_status(QStringLiteral("Removed %1 item(s) from playlist").arg(ids.size()), 3000);
}

// ---------------------------------------------------------------------------------------------------
// CollectionItemsView

CollectionItemsView::CollectionItemsView(CollectionItemsModel& members, LibraryViewHost& host,
                                         QWidget* parent)
    : QListView(parent), members_(members), host_(host) {
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMouseTracking(true);
}

void CollectionItemsView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(ASSET_IDS_MIME) && is_from_this_process(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CollectionItemsView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(ASSET_IDS_MIME) && is_from_this_process(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CollectionItemsView::dropEvent(QDropEvent* event) {
  if (handle_drop(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

bool CollectionItemsView::handle_drop(const QMimeData* payload) {
  // Collections never go into a collection: only the dragged files count.
  const std::vector<std::int64_t> assets = read_ids(payload, ASSET_IDS_MIME);
  if (assets.empty()) return false;
  if (!members_.collection_id()) {
    prompts().warning(window(), QStringLiteral("No Collection Selected"),
                      QStringLiteral("Please select a collection first."));
    return false;
  }
  try {
    members_.add_assets(assets);
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Adding to Collection"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
    return false;
  }
  host_.reload_library();
  host_.show_status(QStringLiteral("Added %1 item(s) to collection").arg(assets.size()), 2000);
  return true;
}

QMenu* CollectionItemsView::build_context_menu(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  const std::vector<int> selected = selected_row_numbers(this);
  if (!index.isValid() || selected.empty()) return nullptr;
  const CollectionItem& member = members_.item_at(index.row());
  const QString clicked_name = member.asset ? qstr(member.asset->name) : QStringLiteral("Unknown");
  auto* menu = new QMenu(this);
  const QString text = selected.size() == 1
                           ? QStringLiteral("Remove '%1' from Collection").arg(clicked_name)
                           : QStringLiteral("Remove %1 Items from Collection").arg(selected.size());
  connect(menu->addAction(text), &QAction::triggered, this,
          [this, clicked_name] { remove_selected_members(clicked_name); });
  return menu;
}

void CollectionItemsView::remove_selected_members(const QString& clicked_name) {
  if (!members_.collection_id()) return;
  const std::vector<int> rows = selected_row_numbers(this);
  if (rows.empty()) return;
  const bool one = rows.size() == 1;
  const bool confirmed =
      one ? ask_no_default(window(), QStringLiteral("Remove Item"),
                           QStringLiteral("Remove '%1' from this collection?").arg(clicked_name))
          : ask_no_default(window(), QStringLiteral("Remove Items"),
                           QStringLiteral("Remove %1 items from this collection?").arg(rows.size()));
  if (!confirmed) return;
  try {
    members_.remove_items(rows);
  } catch (const std::exception& error) {
    prompts().critical(window(), QStringLiteral("Error Removing Items"),
                       QStringLiteral("An error occurred:\n") + error_text(error));
    return;
  }
  // The collection's file count in the table changes; the status line comes after the filters' own.
  host_.reload_library();
  host_.show_status(QStringLiteral("Removed %1 item(s) from collection").arg(rows.size()), 3000);
}

}  // namespace lumetto
