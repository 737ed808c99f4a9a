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

bool archive_entry_has_type(const PlaylistItem& entry, const QString& file_type_) {
  if (is_collection_entry(entry) || !entry.asset || file_type_.isEmpty()) return false;
  if (file_type_ == QLatin1String("url")) return is_archive_url(*entry.asset);
  return QString::fromStdString(file_extension(entry.asset->path)) == file_type_;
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
  search_edit_ = new QLineEdit(this);
  search_edit_->setObjectName(QLatin1String(SEARCH_NAME));
  search_edit_->setPlaceholderText(QStringLiteral("Search archived playlists..."));
  search_edit_->setClearButtonEnabled(true);
  filters->addWidget(search_edit_);
  filters->addWidget(new QLabel(QStringLiteral("Type:"), this));
  type_combo_ = new QComboBox(this);
  type_combo_->setObjectName(QLatin1String(TYPE_FILTER_NAME));
  type_combo_->setMinimumWidth(120);
  filters->addWidget(type_combo_);
  filters->addWidget(new QLabel(QStringLiteral("Tags:"), this));
  tag_filter_ = new TagFilterWidget(store_, this, false);
  tag_filter_->setObjectName(QLatin1String(TAG_FILTER_NAME));
  filters->addWidget(tag_filter_);
  layout->addLayout(filters);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  playlist_title_ = titled_label(QStringLiteral("No playlist selected"), "SectionTitle", left);
  left_layout->addWidget(playlist_title_);
  playlist_model_ = new PlaylistListModel(store_, true, this);
  playlist_list_ = new QListView(left);
  playlist_list_->setObjectName(QLatin1String(PLAYLIST_LIST_NAME));
  playlist_list_->setModel(playlist_model_);
  playlist_list_->setAlternatingRowColors(true);
  playlist_list_->setIconSize(QSize(16, 16));
  playlist_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  playlist_list_->setDragEnabled(false);
  playlist_list_->setContextMenuPolicy(Qt::CustomContextMenu);
  left_layout->addWidget(playlist_list_, 1);
  count_label_ = titled_label(QString(), "StatusLabel", left);
  left_layout->addWidget(count_label_);

  auto* right = new QWidget(splitter);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->addWidget(titled_label(QStringLiteral("Playlist Items"), "SectionTitle", right));
  items_list_ = new QListWidget(right);
  items_list_->setObjectName(QLatin1String(ENTRIES_NAME));
  items_list_->setSelectionMode(QAbstractItemView::NoSelection);
  items_list_->setItemDelegate(new HighlightDelegate(items_list_));
  right_layout->addWidget(items_list_, 1);
  items_count_label_ = titled_label(QStringLiteral("0 items"), "ItemCountLabel", right);
  right_layout->addWidget(items_count_label_);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setSizes({280, 620});
  layout->addWidget(splitter, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  close_button_ = new QPushButton(QStringLiteral("Close"), this);
  close_button_->setObjectName(QLatin1String(CLOSE_NAME));
  bottom->addWidget(close_button_);
  layout->addLayout(bottom);

  connect(search_edit_, &QLineEdit::textChanged, this, [this] { on_filter_changed(); });
  connect(type_combo_, &QComboBox::currentIndexChanged, this, [this] { on_filter_changed(); });
  connect(tag_filter_, &TagFilterWidget::filter_changed, this, [this] { on_filter_changed(); });
  connect(playlist_list_, &QListView::clicked, this, &PlaylistArchiveWindow::show_playlist);
  connect(playlist_list_, &QWidget::customContextMenuRequested, this,
          &PlaylistArchiveWindow::show_context_menu);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);

  refresh_list();
}

void PlaylistArchiveWindow::refresh_list() {
  resetting_ = true;
  playlist_model_->refresh();
  items_list_->clear();
  playlist_title_->setText(QStringLiteral("No playlist selected"));
  items_count_label_->setText(QStringLiteral("0 items"));
  shown_playlist_id_.reset();
  search_edit_->clear();
  tag_filter_->clear_filters();
  search_text_.clear();
  file_type_.clear();
  active_tags_.clear();
  refresh_file_types();
  type_combo_->setCurrentIndex(0);
  resetting_ = false;
  for (int row = 0; row < playlist_model_->rowCount(); ++row) playlist_list_->setRowHidden(row, false);
  update_playlist_count();
}

void PlaylistArchiveWindow::reread_file_types() {
  playlist_model_->refresh();
  refresh_file_types();
}

QString PlaylistArchiveWindow::playlist_title_text() const { return playlist_title_->text(); }
QString PlaylistArchiveWindow::count_text() const { return count_label_->text(); }
QString PlaylistArchiveWindow::items_count_text() const { return items_count_label_->text(); }

void PlaylistArchiveWindow::refresh_file_types() {
  bool has_urls = false;
  std::set<std::string> extensions;
  try {
    for (const Playlist& playlist : playlist_model_->playlists()) {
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
  const QString previous = type_combo_->currentData().toString();
  const bool was_resetting = resetting_;
  resetting_ = true;
  type_combo_->clear();
  type_combo_->addItem(QStringLiteral("All File Types"), QString());
  if (has_urls) type_combo_->addItem(QStringLiteral("URLs"), QStringLiteral("url"));
  for (const std::string& extension : extensions) {
    const QString ext = QString::fromStdString(extension);
    type_combo_->addItem(QStringLiteral("%1 files (*%2)").arg(ext.mid(1).toUpper(), ext), ext);
  }
  const int again = type_combo_->findData(previous);
  type_combo_->setCurrentIndex(again >= 0 ? again : 0);
  resetting_ = was_resetting;
}

void PlaylistArchiveWindow::on_filter_changed() {
  if (resetting_) return;
  search_text_ = search_edit_->text().trimmed().toLower();
  file_type_ = type_combo_->currentData().toString();
  active_tags_ = tag_filter_->get_active_filters();
  apply_filters();
}

bool PlaylistArchiveWindow::any_filter() const {
  return !search_text_.isEmpty() || !file_type_.isEmpty() || !active_tags_.isEmpty();
}

bool PlaylistArchiveWindow::matches(const Playlist& playlist) {
  if (!any_filter()) return true;
  const std::vector<PlaylistItem> entries = store_.playlist_items(playlist.id);
  if (!search_text_.isEmpty()) {
    bool found = QString::fromStdString(playlist.name).toLower().contains(search_text_);
    for (const PlaylistItem& entry : entries)
      found = found || archived_entry_name(entry).toLower().contains(search_text_);
    if (!found) return false;
  }
  if (!file_type_.isEmpty()) {
    if (std::none_of(entries.begin(), entries.end(),
                     [this](const PlaylistItem& entry) { return archive_entry_has_type(entry, file_type_); }))
      return false;
  }
  if (!active_tags_.isEmpty()) {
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
    for (const QString& tag : active_tags_)
      if (carried.count(tag) == 0) return false;
  }
  return true;
}

void PlaylistArchiveWindow::apply_filters() {
  try {
    for (int row = 0; row < playlist_model_->rowCount(); ++row) {
      playlist_list_->setRowHidden(row, !matches(playlist_model_->playlist_at(row)));
    }
  } catch (const std::exception& error) {
    log::root()->warn("Filtering the archive failed: {}", error.what());
  }
  update_playlist_count();
  if (!shown_playlist_id_) return;
  for (int row = 0; row < playlist_model_->rowCount(); ++row) {
    if (playlist_model_->playlist_at(row).id == *shown_playlist_id_) {
      show_playlist(playlist_model_->index(row));
      return;
    }
  }
}

void PlaylistArchiveWindow::update_playlist_count() {
  const int total = playlist_model_->rowCount();
  if (any_filter()) {
    int visible = 0;
    for (int row = 0; row < total; ++row) visible += playlist_list_->isRowHidden(row) ? 0 : 1;
    count_label_->setText(QStringLiteral("Showing %1 of %2 playlists").arg(visible).arg(total));
  } else if (total == 0) {
    count_label_->setText(QStringLiteral("No archived playlists"));
  } else if (total == 1) {
    count_label_->setText(QStringLiteral("1 playlist"));
  } else {
    count_label_->setText(QStringLiteral("%1 playlists").arg(total));
  }
}

void PlaylistArchiveWindow::show_playlist(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= playlist_model_->rowCount()) return;
  const Playlist& playlist = playlist_model_->playlist_at(index.row());
  shown_playlist_id_ = playlist.id;
  playlist_title_->setText(QStringLiteral("Playlist: ") + QString::fromStdString(playlist.name));
  items_list_->clear();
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
    auto* item = new QListWidgetItem(text, items_list_);
    if (!known) continue;

    bool highlight = !search_text_.isEmpty() && archived_entry_name(entry).toLower().contains(search_text_);
    if (!highlight && !collection && !file_type_.isEmpty())
      highlight = archive_entry_has_type(entry, file_type_);
    if (!highlight && !active_tags_.isEmpty()) {
      try {
        const std::vector<std::string> tags = collection ? store_.get_collection_tags(entry.collection->id)
                                                         : store_.get_asset_tags(entry.asset->id);
        for (const std::string& tag : tags)
          highlight = highlight || active_tags_.contains(QString::fromStdString(tag));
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
  items_count_label_->setText(QStringLiteral("%1 item(s)").arg(n));
}

std::vector<Playlist> PlaylistArchiveWindow::selected_playlists() const {
  QModelIndexList rows = playlist_list_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<Playlist> playlists;
  for (const QModelIndex& index : rows) {
    if (!playlist_list_->isRowHidden(index.row()))
      playlists.push_back(playlist_model_->playlist_at(index.row()));
  }
  return playlists;
}

QMenu* PlaylistArchiveWindow::build_context_menu() {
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
  QMenu* menu = build_context_menu();
  if (menu == nullptr) return;
  menu->exec(playlist_list_->viewport()->mapToGlobal(position));
  menu->deleteLater();
}

void PlaylistArchiveWindow::show_status(const QString& text) {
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
  show_status(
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
  show_status(one ? QStringLiteral("Permanently deleted playlist '%1'")
                        .arg(QString::fromStdString(playlists.front().name))
                  : QStringLiteral("Permanently deleted %1 playlists").arg(playlists.size()));
}

}  // namespace lumetto
