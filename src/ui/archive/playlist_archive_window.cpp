#include "ui/archive/playlist_archive_window.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "core/database/store.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/library/playlist_list_model.h"
#include "ui/prompts.h"
#include "ui/style.h"

namespace lumetto {

namespace {

QLabel* titled_label(const QString& text, const char* object_name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(object_name));
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The archive's own, narrower test: "www." addresses are not counted as web addresses here.
bool is_archive_url(const Asset& asset) {
  return asset.kind.value_or(std::string()) == "url" || asset.path.rfind("http://", 0) == 0 ||
         asset.path.rfind("https://", 0) == 0;
}

// The style sheet gives every list row a transparent background, which would hide the highlight of
// matching entries; their colour is painted under the row here.
class HighlightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>()) painter->fillRect(option.rect, background.value<QBrush>());
    QStyledItemDelegate::paint(painter, option, index);
  }
};

bool is_collection_entry(const PlaylistItem& entry) { return entry.item_type == ITEM_TYPE_COLLECTION; }

QString archived_entry_name(const PlaylistItem& entry) {
  if (is_collection_entry(entry))
    return entry.collection ? QString::fromStdString(entry.collection->name) : QString();
  return entry.asset ? QString::fromStdString(entry.asset->name) : QString();
}

}  // namespace

bool archive_entry_has_type(const PlaylistItem& entry, const QString& file_type) {
  if (is_collection_entry(entry) || !entry.asset || file_type.isEmpty()) return false;
  if (file_type == QLatin1String("url")) return is_archive_url(*entry.asset);
  return QString::fromStdString(file_extension(entry.asset->path)) == file_type;
}

PlaylistArchiveWindow::PlaylistArchiveWindow(Store& store, QWidget* parent) : QDialog(parent), store_(store) {
  setWindowTitle(QStringLiteral("Playlist Archive"));
  setModal(true);
  resize(cap_size_to_screen(this, INITIAL_WIDTH, INITIAL_HEIGHT));
  auto* layout = new QVBoxLayout(this);
  apply_standard_margins(layout, 12, 8);
  layout->addWidget(titled_label(QStringLiteral("Archived Playlists"), "SectionTitle", this));

  auto* filters = new QHBoxLayout;
  filters->addStretch(1);
  search_edit = new QLineEdit(this);
  search_edit->setPlaceholderText(QStringLiteral("Search archived playlists..."));
  search_edit->setClearButtonEnabled(true);
  filters->addWidget(search_edit);
  filters->addWidget(new QLabel(QStringLiteral("Type:"), this));
  type_combo = new QComboBox(this);
  type_combo->setMinimumWidth(120);
  filters->addWidget(type_combo);
  filters->addWidget(new QLabel(QStringLiteral("Tags:"), this));
  tag_filter = new TagFilterWidget(store_, this, false);
  filters->addWidget(tag_filter);
  layout->addLayout(filters);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  playlist_title = titled_label(QStringLiteral("No playlist selected"), "SectionTitle", left);
  left_layout->addWidget(playlist_title);
  playlist_model = new PlaylistListModel(store_, true, this);
  playlist_list = new QListView(left);
  playlist_list->setModel(playlist_model);
  playlist_list->setAlternatingRowColors(true);
  playlist_list->setIconSize(QSize(16, 16));
  playlist_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  playlist_list->setDragEnabled(false);
  playlist_list->setContextMenuPolicy(Qt::CustomContextMenu);
  left_layout->addWidget(playlist_list, 1);
  count_label = titled_label(QString(), "StatusLabel", left);
  left_layout->addWidget(count_label);

  auto* right = new QWidget(splitter);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(titled_label(QStringLiteral("Playlist Items"), "SectionTitle", right));
  items_list = new QListWidget(right);
  items_list->setSelectionMode(QAbstractItemView::NoSelection);
  items_list->setItemDelegate(new HighlightDelegate(items_list));
  right_layout->addWidget(items_list, 1);
  items_count_label = titled_label(QStringLiteral("0 items"), "ItemCountLabel", right);
  right_layout->addWidget(items_count_label);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setSizes({280, 620});
  layout->addWidget(splitter, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  close_button = new QPushButton(QStringLiteral("Close"), this);
  bottom->addWidget(close_button);
  layout->addLayout(bottom);

  connect(search_edit, &QLineEdit::textChanged, this, [this] { on_filter_changed(); });
  connect(type_combo, &QComboBox::currentIndexChanged, this, [this] { on_filter_changed(); });
  connect(tag_filter, &TagFilterWidget::filter_changed, this, [this] { on_filter_changed(); });
  connect(playlist_list, &QListView::clicked, this, &PlaylistArchiveWindow::on_playlist_selected);
  connect(playlist_list, &QWidget::customContextMenuRequested, this,
          &PlaylistArchiveWindow::show_context_menu);
  connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

  refresh_list();
}

void PlaylistArchiveWindow::refresh_list() {
  resetting_ = true;
  playlist_model->refresh();
  items_list->clear();
  playlist_title->setText(QStringLiteral("No playlist selected"));
  items_count_label->setText(QStringLiteral("0 items"));
  shown_playlist_id.reset();
  search_edit->clear();
  tag_filter->clear_filters();
  search_text.clear();
  file_type.clear();
  active_tags.clear();
  refresh_file_types();
  type_combo->setCurrentIndex(0);
  resetting_ = false;
  for (int row = 0; row < playlist_model->rowCount(); ++row) playlist_list->setRowHidden(row, false);
  update_playlist_count();
}

void PlaylistArchiveWindow::refresh_file_types() {
  bool has_urls = false;
  std::set<std::string> extensions;
  try {
    for (const Playlist& playlist : playlist_model->playlists()) {
      for (const PlaylistItem& entry : store_.playlist_items(playlist.id)) {
        if (is_collection_entry(entry) || !entry.asset) continue;
        if (is_archive_url(*entry.asset)) {
          has_urls = true;
        } else if (!entry.asset->path.empty()) {
          const std::string extension = file_extension(entry.asset->path);
          if (!extension.empty()) extensions.insert(extension);
        }
      }
    }
  } catch (const std::exception& error) {
    log::root()->warn("Reading the archived playlists' file types failed: {}", error.what());
  }
  const QString previous = type_combo->currentData().toString();
  const bool was_resetting = resetting_;
  resetting_ = true;
  type_combo->clear();
  type_combo->addItem(QStringLiteral("All File Types"), QString());
  if (has_urls) type_combo->addItem(QStringLiteral("URLs"), QStringLiteral("url"));
  for (const std::string& extension : extensions) {
    const QString ext = QString::fromStdString(extension);
    type_combo->addItem(QStringLiteral("%1 files (*%2)").arg(ext.mid(1).toUpper(), ext), ext);
  }
  const int again = type_combo->findData(previous);
  type_combo->setCurrentIndex(again >= 0 ? again : 0);
  resetting_ = was_resetting;
}

void PlaylistArchiveWindow::on_filter_changed() {
  if (resetting_) return;
  search_text = search_edit->text().trimmed().toLower();
  file_type = type_combo->currentData().toString();
  active_tags = tag_filter->get_active_filters();
  apply_filters();
}

bool PlaylistArchiveWindow::_any_filter() const {
  return !search_text.isEmpty() || !file_type.isEmpty() || !active_tags.isEmpty();
}

bool PlaylistArchiveWindow::_matches(const Playlist& playlist) {
  if (!_any_filter()) return true;
  const std::vector<PlaylistItem> entries = store_.playlist_items(playlist.id);
  if (!search_text.isEmpty()) {
    bool found = QString::fromStdString(playlist.name).toLower().contains(search_text);
    for (const PlaylistItem& entry : entries)
      found = found || archived_entry_name(entry).toLower().contains(search_text);
    if (!found) return false;
  }
  if (!file_type.isEmpty()) {
    if (std::none_of(entries.begin(), entries.end(),
                     [this](const PlaylistItem& entry) { return archive_entry_has_type(entry, file_type); }))
      return false;
  }
  if (!active_tags.isEmpty()) {
    std::set<QString> carried;
    for (const PlaylistItem& entry : entries) {
      std::vector<std::string> tags;
      if (is_collection_entry(entry) && entry.collection) {
        tags = store_.get_collection_tags(entry.collection->id);
      } else if (!is_collection_entry(entry) && entry.asset) {
        tags = store_.get_asset_tags(entry.asset->id);
      }
      for (const std::string& tag : tags) carried.insert(QString::fromStdString(tag));
    }
    for (const QString& tag : active_tags)
      if (carried.count(tag) == 0) return false;
  }
  return true;
}

void PlaylistArchiveWindow::apply_filters() {
  try {
    for (int row = 0; row < playlist_model->rowCount(); ++row) {
      playlist_list->setRowHidden(row, !_matches(playlist_model->playlist_at(row)));
    }
  } catch (const std::exception& error) {
    log::root()->warn("Filtering the archive failed: {}", error.what());
  }
  update_playlist_count();
  if (!shown_playlist_id) return;
  for (int row = 0; row < playlist_model->rowCount(); ++row) {
    if (playlist_model->playlist_at(row).id == *shown_playlist_id) {
      on_playlist_selected(playlist_model->index(row));
      return;
    }
  }
}

void PlaylistArchiveWindow::update_playlist_count() {
  const int total = playlist_model->rowCount();
  if (_any_filter()) {
    int visible = 0;
    for (int row = 0; row < total; ++row) visible += playlist_list->isRowHidden(row) ? 0 : 1;
    count_label->setText(QStringLiteral("Showing %1 of %2 playlists").arg(visible).arg(total));
  } else if (total == 0) {
    count_label->setText(QStringLiteral("No archived playlists"));
  } else if (total == 1) {
    count_label->setText(QStringLiteral("1 playlist"));
  } else {
    count_label->setText(QStringLiteral("%1 playlists").arg(total));
  }
}

void PlaylistArchiveWindow::on_playlist_selected(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= playlist_model->rowCount()) return;
  const Playlist& playlist = playlist_model->playlist_at(index.row());
  shown_playlist_id = playlist.id;
  playlist_title->setText(QStringLiteral("Playlist: ") + QString::fromStdString(playlist.name));
  items_list->clear();
  std::vector<PlaylistItem> entries;
  try {
    entries = store_.playlist_items(playlist.id);
  } catch (const std::exception& error) {
    log::root()->warn("Reading an archived playlist failed: {}", error.what());
  }
  int n = 0;
  for (const PlaylistItem& entry : entries) {
    ++n;
    const bool collection = is_collection_entry(entry);
    const bool known = collection ? entry.collection.has_value() : entry.asset.has_value();
    QString text;
    if (!known) {
      text = QStringLiteral("%1. Unknown item").arg(n);
    } else if (collection) {
      text = QStringLiteral("%1. %2 (Collection)").arg(n).arg(archived_entry_name(entry));
    } else {
      text = QStringLiteral("%1. %2").arg(n).arg(archived_entry_name(entry));
    }
    auto* item = new QListWidgetItem(text, items_list);
    if (!known) continue;

    bool highlight = !search_text.isEmpty() && archived_entry_name(entry).toLower().contains(search_text);
    if (!highlight && !collection && !file_type.isEmpty())
      highlight = archive_entry_has_type(entry, file_type);
    if (!highlight && !active_tags.isEmpty()) {
      try {
        const std::vector<std::string> tags = collection ? store_.get_collection_tags(entry.collection->id)
                                                         : store_.get_asset_tags(entry.asset->id);
        for (const std::string& tag : tags)
          highlight = highlight || active_tags.contains(QString::fromStdString(tag));
      } catch (const std::exception& error) {
        log::root()->warn("Reading an entry's tags failed: {}", error.what());
      }
    }
    if (highlight) {
      item->setBackground(QColor(255, 255, 150));
      QFont font = item->font();
      font.setBold(true);
      item->setFont(font);
    }
  }
  items_count_label->setText(QStringLiteral("%1 item(s)").arg(n));
}

std::vector<Playlist> PlaylistArchiveWindow::selected_playlists() const {
  QModelIndexList rows = playlist_list->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<Playlist> playlists;
  for (const QModelIndex& index : rows) {
    if (!playlist_list->isRowHidden(index.row()))
      playlists.push_back(playlist_model->playlist_at(index.row()));
  }
  return playlists;
}

QMenu* PlaylistArchiveWindow::_build_context_menu() {
  const std::vector<Playlist> playlists = selected_playlists();
  if (playlists.empty()) return nullptr;
  auto* menu = new QMenu(this);
  const QString name = QString::fromStdString(playlists.front().name);
  const bool one = playlists.size() == 1;
  QAction* restore = menu->addAction(one ? QStringLiteral("Restore '%1'").arg(name)
                                         : QStringLiteral("Restore %1 Playlists").arg(playlists.size()));
  menu->addSeparator();
  QAction* remove =
      menu->addAction(one ? QStringLiteral("Delete '%1' Permanently").arg(name)
                          : QStringLiteral("Delete %1 Playlists Permanently").arg(playlists.size()));
  connect(restore, &QAction::triggered, this, [this, playlists] { restore_playlists(playlists); });
  connect(remove, &QAction::triggered, this, [this, playlists] { delete_playlists_permanently(playlists); });
  return menu;
}

void PlaylistArchiveWindow::show_context_menu(const QPoint& position) {
  QMenu* menu = _build_context_menu();
  if (menu == nullptr) return;
  menu->exec(playlist_list->viewport()->mapToGlobal(position));
  menu->deleteLater();
}

void PlaylistArchiveWindow::_show_status(const QString& text) {
  if (auto* window = qobject_cast<QMainWindow*>(parentWidget())) window->statusBar()->showMessage(text, 3000);
}

void PlaylistArchiveWindow::restore_playlists(const std::vector<Playlist>& playlists) {
  if (playlists.empty()) return;
  if (playlists.size() > 1) {
    const auto answer =
        prompts().question(this, QStringLiteral("Restore Playlists"),
                           QStringLiteral("Restore %1 selected playlists?").arg(playlists.size()),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) return;
  }
  try {
    for (const Playlist& playlist : playlists) store_.restore_playlist(playlist.id);
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Restore Failed"),
        QStringLiteral("Could not restore the playlists:\n%1").arg(QString::fromUtf8(error.what())));
    refresh_list();
    emit playlist_restored();
    return;
  }
  refresh_list();
  emit playlist_restored();
  _show_status(
      playlists.size() == 1
          ? QStringLiteral("Restored playlist '%1'").arg(QString::fromStdString(playlists.front().name))
          : QStringLiteral("Restored %1 playlists").arg(playlists.size()));
}

void PlaylistArchiveWindow::delete_playlists_permanently(const std::vector<Playlist>& playlists) {
  if (playlists.empty()) return;
  const bool one = playlists.size() == 1;
  const QString question =
      (one ? QStringLiteral("Permanently delete playlist '%1'?")
                 .arg(QString::fromStdString(playlists.front().name))
           : QStringLiteral("Permanently delete %1 selected playlists?").arg(playlists.size())) +
      QStringLiteral("\n\nThis cannot be undone.");
  const auto answer = prompts().question(this, QStringLiteral("Delete Permanently"), question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  try {
    for (const Playlist& playlist : playlists) store_.delete_playlist(playlist.id);
  } catch (const std::exception& error) {
    prompts().critical(
        this, QStringLiteral("Delete Failed"),
        QStringLiteral("Could not delete the playlists:\n%1").arg(QString::fromUtf8(error.what())));
    refresh_list();
    return;
  }
  refresh_list();
  _show_status(one ? QStringLiteral("Permanently deleted playlist '%1'")
                         .arg(QString::fromStdString(playlists.front().name))
                   : QStringLiteral("Permanently deleted %1 playlists").arg(playlists.size()));
}

}  // namespace lumetto
