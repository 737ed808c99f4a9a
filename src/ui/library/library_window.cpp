// The library window: its construction, menus and tool bar, the filters and the centre page, showing
// and hiding, returning to practice and the link with the practice window. Adding and opening material
// live in library_window_material.cpp, the playlists and the collection pane in
// library_window_playlists.cpp.

#include "ui/library/library_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/version.h"
#include "ui/archive/playlist_archive_window.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/tag_filter_widget.h"
#include "ui/help_menu.h"
#include "ui/library/collection_items_model.h"
#include "ui/library/library_filters.h"
#include "ui/library/library_texts.h"
#include "ui/library/library_views.h"
#include "ui/library/playlist_items_model.h"
#include "ui/library/playlist_list_model.h"
#include "ui/library/welcome_panel.h"
#include "ui/practice/practice_window.h"
#include "ui/style.h"
#include "ui/update_notice.h"

namespace lumetto {

namespace {

const std::vector<Asset> NO_ASSETS;

QLabel* section_title(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("SectionTitle"));
  return label;
}

// The look and menu both lists of the items pane share.
void set_up_side_list(QListView* list, const char* object_name, QAbstractItemModel* model) {
  list->setObjectName(QLatin1String(object_name));
  list->setModel(model);
  list->setAlternatingRowColors(true);
  list->setIconSize(QSize(16, 16));
  list->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Re-applies the style sheet when the field gains or loses focus, so its focus look follows.
class RepolishOnFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      if (auto* widget = qobject_cast<QWidget*>(watched)) repolish(widget);
    }
    return false;
  }
};

}  // namespace

LibraryWindow::LibraryWindow(Store& library, QWidget* parent)
    : QMainWindow(parent), store_(library), settings_(prefs::open(prefs::group::LIBRARY_WINDOW)) {
  setWindowTitle(QStringLiteral("Lumetto - Library"));
  resize(INITIAL_WIDTH, INITIAL_HEIGHT);

  playlist_model_ = new PlaylistListModel(store_, false, this);
  asset_model_ = new AssetTableModel(store_, this);
  entries_model_ = new PlaylistItemsModel(store_, std::nullopt, this);
  members_model_ = new CollectionItemsModel(store_, std::nullopt, this);

  build_toolbar();
  build_menus();

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QLatin1String(SPLITTER_NAME));
  splitter_->addWidget(build_playlists_pane());
  splitter_->addWidget(build_library_pane());
  splitter_->addWidget(build_items_pane());
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setStretchFactor(2, 0);
  setCentralWidget(splitter_);

  update_center_page();
  active_search_text_.clear();
  active_file_type_.clear();
  active_tag_filters_.clear();
  statusBar();
  // The table has just read the library and no filter is set: the list only needs building.
  rebuild_type_list(false);
  show_status(QStringLiteral("Showing all items"), 2000);
}

LibraryWindow::~LibraryWindow() = default;

// ---------------------------------------------------------------------------------------------------
// Building

void LibraryWindow::build_toolbar() {
  QToolBar* toolbar = add_main_toolbar(this);

  add_files_action_ = toolbar->addAction(QStringLiteral("Add Files"));
  add_url_action_ = toolbar->addAction(QStringLiteral("Add URL"));
  new_playlist_action_ = toolbar->addAction(QStringLiteral("New Playlist"));
  add_selected_action_ = toolbar->addAction(QStringLiteral("Add Selected to Playlist"));
  view_archive_action_ = toolbar->addAction(QStringLiteral("View Archive"));
  add_toolbar_spacer(toolbar);
  toolbar->addSeparator();
  return_to_practice_action_ = toolbar->addAction(QStringLiteral("Return to Practice"));
  toolbar->widgetForAction(return_to_practice_action_)->setObjectName(QStringLiteral("NavButton"));
  add_files_action_->setObjectName(QLatin1String(ADD_FILES_ACTION_NAME));
  add_url_action_->setObjectName(QLatin1String(ADD_URL_ACTION_NAME));
  new_playlist_action_->setObjectName(QLatin1String(NEW_PLAYLIST_ACTION_NAME));
  add_selected_action_->setObjectName(QLatin1String(ADD_SELECTED_ACTION_NAME));
  view_archive_action_->setObjectName(QLatin1String(VIEW_ARCHIVE_ACTION_NAME));
  return_to_practice_action_->setObjectName(QLatin1String(RETURN_TO_PRACTICE_ACTION_NAME));

  connect(add_files_action_, &QAction::triggered, this, [this] { ask_and_add_files(); });
  connect(add_url_action_, &QAction::triggered, this, [this] { ask_and_add_url(); });
  connect(new_playlist_action_, &QAction::triggered, this, [this] { ask_and_create_playlist(); });
  connect(add_selected_action_, &QAction::triggered, this, [this] { add_selected_to_playlist(); });
  connect(return_to_practice_action_, &QAction::triggered, this, [this] { return_to_practice(); });
  connect(view_archive_action_, &QAction::triggered, this, [this] { show_archive(); });
}

void LibraryWindow::show_archive() {
  PlaylistArchiveWindow archive(store_, this);
  connect(&archive, &PlaylistArchiveWindow::playlist_restored, this, [this] {
    playlist_model_->refresh();
    refresh_practice_playlists();
  });
  run_dialog(archive);
}

void LibraryWindow::build_menus() {
  QMenu* preferences_menu = menuBar()->addMenu(QStringLiteral("Preferences"));
  preferences_action_ = preferences_menu->addAction(QStringLiteral("Preferences…"));
  preferences_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  preferences_action_->setMenuRole(QAction::PreferencesRole);
  preferences_action_->setObjectName(QLatin1String(PREFERENCES_ACTION_NAME));
  // The preferences dialog belongs to the practice window; this entry follows its entry there.
  preferences_action_->setEnabled(false);
  connect(preferences_action_, &QAction::triggered, this, [this] {
    if (practice_window_ != nullptr && practice_window_->preferences_action()->isEnabled())
      practice_window_->preferences_action()->trigger();
  });
  build_help_menu(
      this, [this] { show_quick_start(); }, [this] { check_for_updates(); });
}

QWidget* LibraryWindow::build_playlists_pane() {
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  apply_standard_margins(layout, 8, 8);
  layout->addWidget(section_title(QStringLiteral("Playlists"), pane));
  playlist_list_ = new QListView(pane);
  playlist_list_->setObjectName(QLatin1String(PLAYLIST_LIST_NAME));
  playlist_list_->setModel(playlist_model_);
  playlist_list_->setAlternatingRowColors(true);
  playlist_list_->setIconSize(QSize(16, 16));
  playlist_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  playlist_list_->setDragDropMode(QAbstractItemView::InternalMove);
  playlist_list_->setDefaultDropAction(Qt::MoveAction);
  playlist_list_->setDropIndicatorShown(true);
  playlist_list_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(playlist_list_);

  connect(playlist_list_, &QListView::clicked, this, &LibraryWindow::load_clicked_playlist);
  connect(playlist_list_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = build_playlist_menu(position)) {
      menu->exec(playlist_list_->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  connect(playlist_model_, &QAbstractItemModel::rowsMoved, this, [this] { refresh_practice_playlists(); });
  return pane;
}

QWidget* LibraryWindow::build_library_pane() {
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  apply_standard_margins(layout, 8, 8);
  layout->addWidget(section_title(QStringLiteral("Library"), pane));

  auto* filter_bar = new QHBoxLayout;
  search_edit_ = new QLineEdit(pane);
  search_edit_->setObjectName(QLatin1String(SEARCH_NAME));
  search_edit_->setPlaceholderText(QStringLiteral("Search library..."));
  search_edit_->setClearButtonEnabled(true);
  search_edit_->installEventFilter(new RepolishOnFocus(search_edit_));
  filter_bar->addWidget(search_edit_, 2);
  filter_bar->addWidget(new QLabel(QStringLiteral("Type:"), pane));
  type_combo_ = new QComboBox(pane);
  type_combo_->setObjectName(QLatin1String(TYPE_FILTER_NAME));
  type_combo_->setMinimumWidth(150);
  filter_bar->addWidget(type_combo_, 1);
  filter_bar->addWidget(new QLabel(QStringLiteral("Tags:"), pane));
  tag_filter_ = new TagFilterWidget(store_, pane, false);
  tag_filter_->setObjectName(QLatin1String(TAG_FILTER_NAME));
  filter_bar->addWidget(tag_filter_, 1);
  layout->addLayout(filter_bar);

  center_stack_ = new QStackedWidget(pane);
  center_stack_->setObjectName(QLatin1String(CENTER_STACK_NAME));
  // The welcome panel is made the first time it is shown: a library with files may never need it.
  welcome_page_ = new QWidget(center_stack_);
  new QVBoxLayout(welcome_page_);
  center_stack_->addWidget(welcome_page_);

  asset_table_ = new AssetTableView(store_, *asset_model_, *members_model_, *this, this);
  asset_table_->setObjectName(QLatin1String(TABLE_NAME));
  asset_table_->setModel(asset_model_);
  asset_table_->setAlternatingRowColors(true);
  asset_table_->setIconSize(QSize(16, 16));
  asset_table_->verticalHeader()->hide();
  QHeaderView* header = asset_table_->horizontalHeader();
  header->setSectionResizeMode(AssetTableModel::TYPE_COLUMN, QHeaderView::Fixed);
  header->resizeSection(AssetTableModel::TYPE_COLUMN, 80);
  header->setSectionResizeMode(AssetTableModel::NAME_COLUMN, QHeaderView::Stretch);
  header->setSectionResizeMode(AssetTableModel::MINUTES_COLUMN, QHeaderView::Fixed);
  header->resizeSection(AssetTableModel::MINUTES_COLUMN, 80);
  // No column is sorted at first, so enabling sorting keeps the library's newest-first order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  asset_table_->setSortingEnabled(true);
  center_stack_->addWidget(asset_table_);
  layout->addWidget(center_stack_, 1);

  connect(search_edit_, &QLineEdit::textChanged, this, &LibraryWindow::on_search_changed);
  connect(type_combo_, &QComboBox::currentIndexChanged, this, &LibraryWindow::on_type_changed);
  connect(tag_filter_, &TagFilterWidget::filter_changed, this, &LibraryWindow::on_tags_changed);
  connect(asset_table_, &AssetTableView::files_dropped, this, &LibraryWindow::import_files);
  connect(asset_table_, &QTableView::doubleClicked, this, [this] { open_selected_rows(); });
  connect(asset_table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { show_selected_collection(); });
  connect(asset_table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = asset_table_->build_context_menu(position)) {
      menu->exec(asset_table_->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  return pane;
}

QWidget* LibraryWindow::build_items_pane() {
  items_tabs_ = new QTabWidget(this);
  items_tabs_->setObjectName(QLatin1String(ITEMS_TABS_NAME));

  auto* playlist_tab = new QWidget(items_tabs_);
  auto* playlist_layout = new QVBoxLayout(playlist_tab);
  playlist_title_ = new QLabel(QStringLiteral("Playlist: —"), playlist_tab);
  playlist_title_->setObjectName(QLatin1String(PLAYLIST_TITLE_NAME));
  playlist_layout->addWidget(playlist_title_);
  entries_view_ = new PlaylistItemsView(store_, *entries_model_, *this, this);
  set_up_side_list(entries_view_, ENTRIES_NAME, entries_model_);
  playlist_layout->addWidget(entries_view_, 1);
  total_time_label_ = new QLabel(QStringLiteral("Total Time: 0 min"), playlist_tab);
  total_time_label_->setObjectName(QLatin1String(TOTAL_TIME_NAME));
  playlist_layout->addWidget(total_time_label_);
  items_tabs_->addTab(playlist_tab, QStringLiteral("Playlist Items"));

  auto* collection_tab = new QWidget(items_tabs_);
  auto* collection_layout = new QVBoxLayout(collection_tab);
  collection_title_ = new QLabel(QStringLiteral("Collection: —"), collection_tab);
  collection_title_->setObjectName(QLatin1String(COLLECTION_TITLE_NAME));
  collection_layout->addWidget(collection_title_);
  members_view_ = new CollectionItemsView(*members_model_, *this, this);
  set_up_side_list(members_view_, MEMBERS_NAME, members_model_);
  collection_layout->addWidget(members_view_, 1);
  items_tabs_->addTab(collection_tab, QStringLiteral("Collection Items"));
  items_tabs_->setTabEnabled(COLLECTION_TAB, false);

  connect(entries_view_, &QListView::doubleClicked, this, &LibraryWindow::open_entry);
  connect(entries_view_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = entries_view_->build_context_menu(position)) {
      menu->exec(entries_view_->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  connect(members_view_, &QListView::doubleClicked, this, &LibraryWindow::open_member);
  connect(members_view_, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = members_view_->build_context_menu(position)) {
      menu->exec(members_view_->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  return items_tabs_;
}

// ---------------------------------------------------------------------------------------------------
// Filters and the centre page

void LibraryWindow::show_status(const QString& text, int ms) { statusBar()->showMessage(text, ms); }

void LibraryWindow::refresh_tag_filter() { tag_filter_->refresh(); }

void LibraryWindow::on_search_changed(const QString& text) {
  active_search_text_ = text.trimmed().toLower();
  refilter();
}

void LibraryWindow::on_type_changed(int index) {
  active_file_type_ = index >= 0 ? type_combo_->itemData(index).toString() : QString();
  refilter();
}

void LibraryWindow::on_tags_changed(const QStringList& tag_names) {
  active_tag_filters_ = tag_names;
  refilter();
}

void LibraryWindow::reload_library() {
  std::shared_ptr<const LibraryContents> contents;
  try {
    contents = LibraryContents::read(store_);
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the library: ") + error.what());
    return;
  }
  show_filtered(contents);
}

void LibraryWindow::refilter() {
  // A change of the filters alone works on the library as last read: typing in the search field must
  // not read ten thousand rows per keystroke. Every change to the library re-reads it
  // (reload_library).
  if (const auto contents = asset_model_->contents()) {
    show_filtered(contents);
  } else {
    reload_library();
  }
}

void LibraryWindow::show_filtered(const std::shared_ptr<const LibraryContents>& contents) {
  const LibraryFilter filter{active_search_text_, active_file_type_, active_tag_filters_};
  try {
    if (filter.active()) {
      const FilteredIds ids = filter_library(store_, *contents, filter);
      asset_model_->show(contents, ids.assets, ids.collections);
      show_status(filter_status_text(filter, ids), 4000);
    } else {
      asset_model_->show(contents);
      show_status(QStringLiteral("Showing all items"), 2000);
    }
  } catch (const std::exception& error) {
    console_print(std::string("Could not filter the library: ") + error.what());
  }
  update_center_page();
}

void LibraryWindow::update_center_page() {
  const auto contents = asset_model_->contents();
  const bool empty = contents != nullptr && contents->assets.empty();
  if (empty) {
    show_welcome_page();
  } else {
    center_stack_->setCurrentIndex(TABLE_PAGE);
  }
}

void LibraryWindow::show_welcome_page() {
  if (welcome_panel_ == nullptr) {
    // The panel keeps its own width, centred on its page.
    welcome_panel_ = new WelcomePanel(welcome_page_);
    welcome_page_->layout()->addWidget(welcome_panel_);
    welcome_page_->layout()->setAlignment(welcome_panel_, Qt::AlignCenter);
    connect(welcome_panel_, &WelcomePanel::add_files_requested, this, [this] { ask_and_add_files(); });
    connect(welcome_panel_, &WelcomePanel::open_practice_requested, this, [this] { return_to_practice(); });
  }
  center_stack_->setCurrentIndex(WELCOME_PAGE);
}

void LibraryWindow::rebuild_type_list(bool then_refilter) {
  const QString remembered = type_combo_->currentData().toString();
  const auto contents = asset_model_->contents();
  const std::vector<TypeChoice> choices = type_choices(contents != nullptr ? contents->assets : NO_ASSETS);
  {
    const QSignalBlocker quiet(type_combo_);
    type_combo_->clear();
    for (const TypeChoice& choice : choices) type_combo_->addItem(choice.label, choice.value);
    const int again = remembered.isEmpty() ? -1 : type_combo_->findData(remembered);
    type_combo_->setCurrentIndex(again >= 0 ? again : 0);
  }
  active_file_type_ = type_combo_->currentData().toString();
  if (then_refilter) refilter();
}

// ---------------------------------------------------------------------------------------------------
// Showing, hiding, returning to practice

void LibraryWindow::show_quick_start() {
  show();
  raise();
  activateWindow();
  show_welcome_page();
}

void LibraryWindow::return_to_practice() {
  if (practice_window_ != nullptr) {
    if (current_playlist_id_) practice_window_->load_playlist(*current_playlist_id_, true);
    practice_window_->showNormal();
    practice_window_->raise();
    practice_window_->activateWindow();
  }
  hide();
}

void LibraryWindow::check_for_updates() { check_for_updates_now(QString::fromUtf8(APP_VERSION), this); }

void LibraryWindow::refresh_practice_playlists() {
  if (practice_window_ != nullptr) practice_window_->populate_playlists();
}

void LibraryWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only when the program shows the window: coming back from minimised keeps what the user did since.
  if (event->spontaneous()) return;
  if (const auto geometry = prefs::read(*settings_, prefs::library_window_geometry)) {
    restoreGeometry(*geometry);
    ensure_geometry_on_screen(this, INITIAL_WIDTH, INITIAL_HEIGHT);
  } else {
    center_on_screen(this);
  }
  if (const auto state = prefs::read(*settings_, prefs::library_splitter_state))
    splitter_->restoreState(*state);
}

void LibraryWindow::save_window_state() {
  settings_->setValue(prefs::library_window_geometry.name, saveGeometry());
  settings_->setValue(prefs::library_splitter_state.name, splitter_->saveState());
  settings_->sync();
}

void LibraryWindow::hideEvent(QHideEvent* event) {
  save_window_state();
  QMainWindow::hideEvent(event);
}

void LibraryWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) save_window_state();
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
  save_window_state();
  event->accept();
  // Closing the library ends the program: through the practice window, which tidies up as it quits.
  if (practice_window_ != nullptr) {
    practice_window_->close();
  } else {
    QCoreApplication::quit();
  }
}

// ---------------------------------------------------------------------------------------------------

void LibraryWindow::link_practice_window(PracticeWindow& practice) {
  practice_window_ = &practice;
  preferences_action_->setEnabled(practice.preferences_action()->isEnabled());
  connect(practice.preferences_action(), &QAction::changed, this,
          [this, &practice] { preferences_action_->setEnabled(practice.preferences_action()->isEnabled()); });
}

void LibraryWindow::set_default_apps_editor(DefaultAppsEditor editor) {
  edit_default_apps_ = std::move(editor);
}

void link_windows(LibraryWindow& library, PracticeWindow& practice) {
  library.link_practice_window(practice);
  practice.link_library_window(&library);
  practice.library_action()->setEnabled(true);
  library.set_default_apps_editor(
      [&library](AppMapping& mapping, LockedApps& locked, std::map<std::string, double>& delays) {
        DefaultAppsDialog dialog(mapping, locked, delays, &library);
        if (run_dialog(dialog) != QDialog::Accepted) return false;
        std::tie(mapping, locked, delays) = dialog.get_mappings();
        return true;
      });
}

}  // namespace lumetto
