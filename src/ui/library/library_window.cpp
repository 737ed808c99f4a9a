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
    : QMainWindow(parent), store(library), settings_(prefs::open(prefs::group::LIBRARY_WINDOW)) {
  setWindowTitle(QStringLiteral("Lumetto - Library"));
  resize(INITIAL_WIDTH, INITIAL_HEIGHT);

  playlist_model = new PlaylistListModel(store, false, this);
  asset_model = new AssetTableModel(store, this);
  pl_items_model = new PlaylistItemsModel(store, std::nullopt, this);
  collection_items_model = new CollectionItemsModel(store, std::nullopt, this);

  _build_toolbar();
  _build_menus();

  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(_build_playlists_pane());
  splitter->addWidget(_build_library_pane());
  splitter->addWidget(_build_items_pane());
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 0);
  setCentralWidget(splitter);

  _update_center_page();
  active_search_text.clear();
  active_file_type.clear();
  active_tag_filters.clear();
  statusBar();
  // The table has just read the library and no filter is set: the list only needs building.
  _rebuild_type_list(false);
  status(QStringLiteral("Showing all items"), 2000);
}

LibraryWindow::~LibraryWindow() = default;

// ---------------------------------------------------------------------------------------------------
// Building

void LibraryWindow::_build_toolbar() {
  toolbar = add_main_toolbar(this);

  add_files_action = toolbar->addAction(QStringLiteral("Add Files"));
  add_url_action = toolbar->addAction(QStringLiteral("Add URL"));
  new_playlist_action = toolbar->addAction(QStringLiteral("New Playlist"));
  add_selected_action = toolbar->addAction(QStringLiteral("Add Selected to Playlist"));
  view_archive_action = toolbar->addAction(QStringLiteral("View Archive"));
  add_toolbar_spacer(toolbar);
  toolbar->addSeparator();
  return_to_practice_action = toolbar->addAction(QStringLiteral("Return to Practice"));
  toolbar->widgetForAction(return_to_practice_action)->setObjectName(QStringLiteral("NavButton"));

  connect(add_files_action, &QAction::triggered, this, [this] { _on_add_files(); });
  connect(add_url_action, &QAction::triggered, this, [this] { _on_add_url(); });
  connect(new_playlist_action, &QAction::triggered, this, [this] { _on_new_playlist(); });
  connect(add_selected_action, &QAction::triggered, this, [this] { on_add_selected_to_playlist(); });
  connect(return_to_practice_action, &QAction::triggered, this, [this] { _return_to_practice(); });
  connect(view_archive_action, &QAction::triggered, this, [this] { _show_archive(); });
}

void LibraryWindow::_show_archive() {
  PlaylistArchiveWindow archive(store, this);
  connect(&archive, &PlaylistArchiveWindow::playlist_restored, this, [this] {
    playlist_model->refresh();
    _refresh_practice_playlists();
  });
  run_dialog(archive);
}

void LibraryWindow::_build_menus() {
  QMenu* preferences_menu = menuBar()->addMenu(QStringLiteral("Preferences"));
  preferences_action = preferences_menu->addAction(QStringLiteral("Preferences…"));
  preferences_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
  preferences_action->setMenuRole(QAction::PreferencesRole);
  // The preferences dialog belongs to the practice window; this entry follows its entry there.
  preferences_action->setEnabled(false);
  connect(preferences_action, &QAction::triggered, this, [this] {
    if (practice_window != nullptr && practice_window->preferences_action()->isEnabled())
      practice_window->preferences_action()->trigger();
  });
  build_help_menu(
      this, [this] { _show_quick_start(); }, [this] { _check_for_updates(); });
}

QWidget* LibraryWindow::_build_playlists_pane() {
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  apply_standard_margins(layout, 8, 8);
  layout->addWidget(section_title(QStringLiteral("Playlists"), pane));
  playlist_list = new QListView(pane);
  playlist_list->setModel(playlist_model);
  playlist_list->setAlternatingRowColors(true);
  playlist_list->setIconSize(QSize(16, 16));
  playlist_list->setSelectionMode(QAbstractItemView::SingleSelection);
  playlist_list->setDragDropMode(QAbstractItemView::InternalMove);
  playlist_list->setDefaultDropAction(Qt::MoveAction);
  playlist_list->setDropIndicatorShown(true);
  playlist_list->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(playlist_list);

  connect(playlist_list, &QListView::clicked, this, &LibraryWindow::_on_playlist_clicked);
  connect(playlist_list, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = _build_playlist_menu(position)) {
      menu->exec(playlist_list->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  connect(playlist_model, &QAbstractItemModel::rowsMoved, this, [this] { _refresh_practice_playlists(); });
  return pane;
}

QWidget* LibraryWindow::_build_library_pane() {
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  apply_standard_margins(layout, 8, 8);
  layout->addWidget(section_title(QStringLiteral("Library"), pane));

  auto* filter_bar = new QHBoxLayout;
  search_edit = new QLineEdit(pane);
  search_edit->setPlaceholderText(QStringLiteral("Search library..."));
  search_edit->setClearButtonEnabled(true);
  search_edit->installEventFilter(new RepolishOnFocus(search_edit));
  filter_bar->addWidget(search_edit, 2);
  filter_bar->addWidget(new QLabel(QStringLiteral("Type:"), pane));
  type_combo = new QComboBox(pane);
  type_combo->setMinimumWidth(150);
  filter_bar->addWidget(type_combo, 1);
  filter_bar->addWidget(new QLabel(QStringLiteral("Tags:"), pane));
  tag_filter = new TagFilterWidget(store, pane, false);
  filter_bar->addWidget(tag_filter, 1);
  layout->addLayout(filter_bar);

  center_stack = new QStackedWidget(pane);
  // The welcome panel is made the first time it is shown: a library with files may never need it.
  welcome_page = new QWidget(center_stack);
  new QVBoxLayout(welcome_page);
  center_stack->addWidget(welcome_page);

  asset_table = new AssetTableView(this);
  asset_table->setModel(asset_model);
  asset_table->setAlternatingRowColors(true);
  asset_table->setIconSize(QSize(16, 16));
  asset_table->verticalHeader()->hide();
  QHeaderView* header = asset_table->horizontalHeader();
  header->setSectionResizeMode(AssetTableModel::TYPE_COLUMN, QHeaderView::Fixed);
  header->resizeSection(AssetTableModel::TYPE_COLUMN, 80);
  header->setSectionResizeMode(AssetTableModel::NAME_COLUMN, QHeaderView::Stretch);
  header->setSectionResizeMode(AssetTableModel::MINUTES_COLUMN, QHeaderView::Fixed);
  header->resizeSection(AssetTableModel::MINUTES_COLUMN, 80);
  // No column is sorted at first, so enabling sorting keeps the library's newest-first order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  asset_table->setSortingEnabled(true);
  center_stack->addWidget(asset_table);
  layout->addWidget(center_stack, 1);

  connect(search_edit, &QLineEdit::textChanged, this, &LibraryWindow::_on_search_changed);
  connect(type_combo, &QComboBox::currentIndexChanged, this, &LibraryWindow::_on_type_changed);
  connect(tag_filter, &TagFilterWidget::filter_changed, this, &LibraryWindow::_on_tags_changed);
  connect(asset_table, &AssetTableView::files_dropped, this, &LibraryWindow::_import_files);
  connect(asset_table, &QTableView::doubleClicked, this, &LibraryWindow::_on_table_double_clicked);
  connect(asset_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { _on_table_selection_changed(); });
  connect(asset_table, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = asset_table->build_context_menu(position)) {
      menu->exec(asset_table->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  return pane;
}

QWidget* LibraryWindow::_build_items_pane() {
  items_tab_widget = new QTabWidget(this);

  auto* playlist_tab = new QWidget(items_tab_widget);
  auto* playlist_layout = new QVBoxLayout(playlist_tab);
  lbl_pl = new QLabel(QStringLiteral("Playlist: —"), playlist_tab);
  playlist_layout->addWidget(lbl_pl);
  pl_items_view = new PlaylistItemsView(this);
  pl_items_view->setModel(pl_items_model);
  pl_items_view->setAlternatingRowColors(true);
  pl_items_view->setIconSize(QSize(16, 16));
  pl_items_view->setContextMenuPolicy(Qt::CustomContextMenu);
  playlist_layout->addWidget(pl_items_view, 1);
  total_time_label = new QLabel(QStringLiteral("Total Time: 0 min"), playlist_tab);
  total_time_label->setObjectName(QStringLiteral("TotalTimeLabel"));
  playlist_layout->addWidget(total_time_label);
  items_tab_widget->addTab(playlist_tab, QStringLiteral("Playlist Items"));

  auto* collection_tab = new QWidget(items_tab_widget);
  auto* collection_layout = new QVBoxLayout(collection_tab);
  lbl_col = new QLabel(QStringLiteral("Collection: —"), collection_tab);
  collection_layout->addWidget(lbl_col);
  collection_items_view = new CollectionItemsView(this);
  collection_items_view->setModel(collection_items_model);
  collection_items_view->setAlternatingRowColors(true);
  collection_items_view->setIconSize(QSize(16, 16));
  collection_items_view->setContextMenuPolicy(Qt::CustomContextMenu);
  collection_layout->addWidget(collection_items_view, 1);
  items_tab_widget->addTab(collection_tab, QStringLiteral("Collection Items"));
  items_tab_widget->setTabEnabled(1, false);

  connect(pl_items_view, &QListView::doubleClicked, this, &LibraryWindow::_on_entry_double_clicked);
  connect(pl_items_view, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
    if (QMenu* menu = pl_items_view->build_context_menu(position)) {
      menu->exec(pl_items_view->viewport()->mapToGlobal(position));
      menu->deleteLater();
    }
  });
  connect(collection_items_view, &QListView::doubleClicked, this, &LibraryWindow::_on_member_double_clicked);
  connect(collection_items_view, &QListView::customContextMenuRequested, this,
          [this](const QPoint& position) {
            if (QMenu* menu = collection_items_view->build_context_menu(position)) {
              menu->exec(collection_items_view->viewport()->mapToGlobal(position));
              menu->deleteLater();
            }
          });
  return items_tab_widget;
}

// ---------------------------------------------------------------------------------------------------
// Filters and the centre page

void LibraryWindow::status(const QString& text, int ms) { statusBar()->showMessage(text, ms); }

void LibraryWindow::_on_search_changed(const QString& text) {
  active_search_text = text.trimmed().toLower();
  _refilter();
}

void LibraryWindow::_on_type_changed(int index) {
  active_file_type = index >= 0 ? type_combo->itemData(index).toString() : QString();
  _refilter();
}

void LibraryWindow::_on_tags_changed(const QStringList& tag_names) {
  active_tag_filters = tag_names;
  _refilter();
}

void LibraryWindow::apply_all_filters() {
  std::shared_ptr<const LibraryContents> contents;
  try {
    contents = LibraryContents::read(store);
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the library: ") + error.what());
    return;
  }
  _show_filtered(contents);
}

void LibraryWindow::_refilter() {
  // A change of the filters alone works on the library as last read: typing in the search field must
  // not read ten thousand rows per keystroke. Every change to the library re-reads it
  // (apply_all_filters).
  if (const auto contents = asset_model->contents()) {
    _show_filtered(contents);
  } else {
    apply_all_filters();
  }
}

void LibraryWindow::_show_filtered(const std::shared_ptr<const LibraryContents>& contents) {
  const LibraryFilter filter{active_search_text, active_file_type, active_tag_filters};
  try {
    if (filter.active()) {
      const FilteredIds ids = filter_library(store, *contents, filter);
      asset_model->show(contents, ids.assets, ids.collections);
      status(filter_status_text(filter, ids), 4000);
    } else {
      asset_model->show(contents);
      status(QStringLiteral("Showing all items"), 2000);
    }
  } catch (const std::exception& error) {
    console_print(std::string("Could not filter the library: ") + error.what());
  }
  _update_center_page();
}

void LibraryWindow::_update_center_page() {
  const auto contents = asset_model->contents();
  const bool empty = contents != nullptr && contents->assets.empty();
  if (empty) {
    _show_welcome_page();
  } else {
    center_stack->setCurrentIndex(TABLE_PAGE);
  }
}

void LibraryWindow::_show_welcome_page() {
  if (welcome_panel == nullptr) {
    // The panel keeps its own width, centred on its page.
    welcome_panel = new WelcomePanel(welcome_page);
    welcome_page->layout()->addWidget(welcome_panel);
    welcome_page->layout()->setAlignment(welcome_panel, Qt::AlignCenter);
    connect(welcome_panel, &WelcomePanel::add_files_requested, this, [this] { _on_add_files(); });
    connect(welcome_panel, &WelcomePanel::open_practice_requested, this, [this] { _return_to_practice(); });
  }
  center_stack->setCurrentIndex(WELCOME_PAGE);
}

void LibraryWindow::_rebuild_type_list(bool refilter) {
  const QString remembered = type_combo->currentData().toString();
  const auto contents = asset_model->contents();
  const std::vector<TypeChoice> choices = type_choices(contents != nullptr ? contents->assets : NO_ASSETS);
  {
    const QSignalBlocker quiet(type_combo);
    type_combo->clear();
    for (const TypeChoice& choice : choices) type_combo->addItem(choice.label, choice.value);
    const int again = remembered.isEmpty() ? -1 : type_combo->findData(remembered);
    type_combo->setCurrentIndex(again >= 0 ? again : 0);
  }
  active_file_type = type_combo->currentData().toString();
  if (refilter) _refilter();
}

// ---------------------------------------------------------------------------------------------------
// Showing, hiding, returning to practice

void LibraryWindow::_show_quick_start() {
  show();
  raise();
  activateWindow();
  _show_welcome_page();
}

void LibraryWindow::_return_to_practice() {
  if (practice_window != nullptr) {
    if (current_playlist_id) practice_window->load_playlist(*current_playlist_id, true);
    practice_window->showNormal();
    practice_window->raise();
    practice_window->activateWindow();
  }
  hide();
}

void LibraryWindow::_check_for_updates() { check_for_updates_now(QString::fromUtf8(APP_VERSION), this); }

void LibraryWindow::_refresh_practice_playlists() {
  if (practice_window != nullptr) practice_window->populate_playlists();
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
    splitter->restoreState(*state);
}

void LibraryWindow::_save_window_state() {
  settings_->setValue(prefs::library_window_geometry.name, saveGeometry());
  settings_->setValue(prefs::library_splitter_state.name, splitter->saveState());
  settings_->sync();
}

void LibraryWindow::hideEvent(QHideEvent* event) {
  _save_window_state();
  QMainWindow::hideEvent(event);
}

void LibraryWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) _save_window_state();
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
  _save_window_state();
  event->accept();
  // Closing the library ends the program: through the practice window, which tidies up as it quits.
  if (practice_window != nullptr) {
    practice_window->close();
  } else {
    QCoreApplication::quit();
  }
}

// ---------------------------------------------------------------------------------------------------

void link_windows(LibraryWindow& library, PracticeWindow& practice) {
  library.practice_window = &practice;
  practice.link_library_window(&library);
  library.preferences_action->setEnabled(practice.preferences_action()->isEnabled());
  QObject::connect(practice.preferences_action(), &QAction::changed, &library, [&library, &practice] {
    library.preferences_action->setEnabled(practice.preferences_action()->isEnabled());
  });
  practice.library_action()->setEnabled(true);
  library.edit_default_apps = [&library](AppMapping& mapping, LockedApps& locked,
                                         std::map<std::string, double>& delays) {
    DefaultAppsDialog dialog(mapping, locked, delays, &library);
    if (run_dialog(dialog) != QDialog::Accepted) return false;
    std::tie(mapping, locked, delays) = dialog.get_mappings();
    return true;
  };
}

}  // namespace lumetto
