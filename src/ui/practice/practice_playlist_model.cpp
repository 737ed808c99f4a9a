#include "ui/practice/practice_playlist_model.h"

#include <QSpinBox>
#include <exception>

#include "core/database/store.h"
#include "core/shared_tables.h"
#include "ui/library/library_texts.h"
#include "ui/library/playlist_items_model.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"

namespace lumetto {

PracticePlaylistModel::PracticePlaylistModel(Store& store, PracticeWindow* window)
    : QAbstractTableModel(window),
      store_(store),
      window_(window),
      items_model_(new PlaylistItemsModel(store, {}, this)) {}

void PracticePlaylistModel::set_playlist(std::optional<std::int64_t> playlist_id) {
  beginResetModel();
  // A failed read leaves the rows as they were; the reset is still closed before the caller hears.
  try {
    items_model_->set_playlist(playlist_id);
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

void PracticePlaylistModel::refresh() {
  if (!items_model_->playlist_id()) return;
  set_playlist(items_model_->playlist_id());
}

std::optional<std::int64_t> PracticePlaylistModel::playlist_id() const { return items_model_->playlist_id(); }

const PlaylistItem& PracticePlaylistModel::item_at(int row) const { return items_model_->item_at(row); }

const std::vector<PlaylistItem>& PracticePlaylistModel::items() const { return items_model_->items(); }

std::optional<int> PracticePlaylistModel::row_of_item(std::int64_t item_id) const {
  const auto& loaded = items();
  for (std::size_t row = 0; row < loaded.size(); ++row) {
    if (loaded[row].id == item_id) return static_cast<int>(row);
  }
  return std::nullopt;
}

void PracticePlaylistModel::set_target_notes(const std::string& item_type, std::int64_t target_id,
                                             const std::optional<std::string>& notes) {
  for (int row = 0; row < rowCount(); ++row) {
    PlaylistItem& item = items_model_->mutable_item_at(row);
    if (item.item_type != item_type || item.item_id != target_id) continue;
    if (item.asset) item.asset->notes = notes;
    if (item.collection) item.collection->notes = notes;
  }
}

int PracticePlaylistModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items().size());
}

int PracticePlaylistModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant PracticePlaylistModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PlaylistItem& item = item_at(index.row());
  if (role == ITEM_ID_ROLE) return QVariant::fromValue<qint64>(item.id);
  switch (index.column()) {
    case NAME_COLUMN:
      if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return PlaylistItemsModel::target_name(item).value_or(QStringLiteral("(Unknown)"));
      }
      if (role == Qt::DecorationRole) return item.collection ? item_icons().folder : item_icons().file;
      if (role == Qt::ToolTipRole) return name_tooltip(item);
      return {};
    case TIME_COLUMN:
      if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::number(item.practice_time.value_or(0));
      return {};
    case BPM_COLUMN:
      if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::number(item.bpm.value_or(0));
      return {};
    default:
      return {};
  }
}

QVariant PracticePlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case NAME_COLUMN:
      return QStringLiteral("Name");
    case TIME_COLUMN:
      return QStringLiteral("Time");
    case BPM_COLUMN:
      return QStringLiteral("BPM");
    default:
      return {};
  }
}

Qt::ItemFlags PracticePlaylistModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == TIME_COLUMN || index.column() == BPM_COLUMN) flags |= Qt::ItemIsEditable;
  return flags;
}

bool PracticePlaylistModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
  if (index.column() != TIME_COLUMN && index.column() != BPM_COLUMN) return false;
  bool ok = false;
  const int number = value.toString().trimmed().toInt(&ok);
  if (!ok) {
    prompts().warning(window_, QStringLiteral("Invalid Input"),
                      QStringLiteral("Please enter a valid number."));
    return false;
  }
  try {
    return index.column() == TIME_COLUMN ? set_time(index.row(), number) : set_bpm(index.row(), number);
  } catch (const std::exception& error) {
    prompts().critical(window_, QStringLiteral("Error Saving Item"),
                       QStringLiteral("An error occurred:\n%1").arg(QString::fromUtf8(error.what())));
    return false;
  }
}

bool PracticePlaylistModel::set_time(int row, int minutes) {
  if (minutes < MINUTES_TABLE_MIN || minutes > MINUTES_TABLE_MAX) {
    prompts().warning(window_, QStringLiteral("Invalid Time"),
                      QStringLiteral("Time must be between %1 and %2 minutes.")
                          .arg(MINUTES_TABLE_MIN)
                          .arg(MINUTES_TABLE_MAX));
    return false;
  }
  const std::int64_t item_id = item_at(row).id;
  store_.update_playlist_item_time(item_id, minutes);
  // Only this entry changed: show the stored minutes without reading the playlist again.
  items_model_->mutable_item_at(row).practice_time = minutes;
  emit dataChanged(index(row, TIME_COLUMN), index(row, TIME_COLUMN), {Qt::DisplayRole, Qt::EditRole});
  if (window_ != nullptr) window_->on_table_minutes_stored(item_id, minutes);
  return true;
}

bool PracticePlaylistModel::set_bpm(int row, int bpm) {
  if (bpm < BPM_TABLE_MIN || bpm > BPM_TABLE_MAX) {
    prompts().warning(window_, QStringLiteral("Invalid BPM"),
                      QStringLiteral("BPM must be between %1 and %2.").arg(BPM_TABLE_MIN).arg(BPM_TABLE_MAX));
    return false;
  }
  const PlaylistItem item = item_at(row);
  const std::string subdivision = item.metronome_subdivision.value_or(std::string(DEFAULT_SUBDIVISION));
  // Tempo belongs to the asset or collection: every entry of it in every playlist follows.
  if (item.item_type == ITEM_TYPE_COLLECTION) {
    store_.update_collection_metronome(item.item_id, bpm, subdivision);
  } else {
    store_.update_metronome_everywhere(item.item_id, bpm, subdivision);
  }
  refresh();
  if (window_ != nullptr) window_->on_table_bpm_stored(item.id, bpm);
  return true;
}

QString PracticePlaylistModel::name_tooltip(const PlaylistItem& item) const {
  if (item.asset) return asset_tooltip(*item.asset);
  if (!item.collection) return {};
  // Read each time it is asked for: a collection's members change in the library window.
  try {
    QStringList blocks;
    for (const CollectionItem& member : store_.get_collection_items(item.collection->id)) {
      if (member.asset)
        blocks << qstr(member.asset->name) + QStringLiteral("\n  ") + qstr(member.asset->path);
    }
    return blocks.isEmpty() ? QStringLiteral("(no files)") : blocks.join(QStringLiteral("\n\n"));
  } catch (const std::exception&) {
    return QStringLiteral("Collection: ") + qstr(item.collection->name);
  }
}

}  // namespace lumetto
