#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/database/records.h"
#include "core/default_apps.h"
#include "ui/library/asset_table_model.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QSettings;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;

namespace lumetto {

class AssetTableView;
class CollectionItemsModel;
class CollectionItemsView;
class PlaylistItemsModel;
class PlaylistItemsView;
class PlaylistListModel;
class PracticeWindow;
class Store;
class TagFilterWidget;
class WelcomePanel;

// Extension maps handed to the default-applications editor: the extension map (with every extension
// that still lacks an application added with an empty one), the locked choices and the restore delays.
// It edits them in place and returns true when the musician accepted.
using DefaultAppsEditor = std::function<bool(AppMapping&, LockedApps&, std::map<std::string, double>&)>;

// Where the musician manages material: playlists on the left, the library (files, web links and
// collections) in the centre with its search, type and tag filters, and on the right the entries of
// the chosen playlist or the files of the chosen collection. Built once at start-up, then shown and
// hidden; linked both ways with the practice window.
//
// Fields and handlers are public: the practice window and the library's views reach them directly,
// and tests drive them.
class LibraryWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int INITIAL_WIDTH = 1100;
  static constexpr int INITIAL_HEIGHT = 700;
  static constexpr int TABLE_PAGE = 1;
  static constexpr int WELCOME_PAGE = 0;

  explicit LibraryWindow(Store& store, QWidget* parent = nullptr);
  ~LibraryWindow() override;

  Store& store;
  PracticeWindow* practice_window = nullptr;
  std::optional<std::int64_t> current_playlist_id;
  QString active_search_text;
  QString active_file_type;
  QStringList active_tag_filters;
  // Opens the default-applications editor after an import met file types without an application;
  // without one the musician is not asked.
  DefaultAppsEditor edit_default_apps;

  PlaylistListModel* playlist_model = nullptr;
  AssetTableModel* asset_model = nullptr;
  PlaylistItemsModel* pl_items_model = nullptr;
  CollectionItemsModel* collection_items_model = nullptr;

  // ---- widgets ----
  QToolBar* toolbar = nullptr;
  QAction* add_files_action = nullptr;
  QAction* add_url_action = nullptr;
  QAction* new_playlist_action = nullptr;
  QAction* add_selected_action = nullptr;
  QAction* view_archive_action = nullptr;
  QAction* return_to_practice_action = nullptr;
  QAction* preferences_action = nullptr;
  QSplitter* splitter = nullptr;
  QListView* playlist_list = nullptr;
  QLineEdit* search_edit = nullptr;
  QComboBox* type_combo = nullptr;
  TagFilterWidget* tag_filter = nullptr;
  QStackedWidget* center_stack = nullptr;
  QWidget* welcome_page = nullptr;
  WelcomePanel* welcome_panel = nullptr;  // made when first shown
  AssetTableView* asset_table = nullptr;
  QTabWidget* items_tab_widget = nullptr;
  static constexpr int COLLECTION_TAB = 1;  // the tab of items_tab_widget that edits a collection
  QLabel* lbl_pl = nullptr;
  PlaylistItemsView* pl_items_view = nullptr;
  QLabel* total_time_label = nullptr;
  QLabel* lbl_col = nullptr;
  CollectionItemsView* collection_items_view = nullptr;

  // ---- operations the practice window and the views use ----
  // Shows a message in the status bar for `ms` milliseconds.
  void status(const QString& text, int ms);
  void apply_all_filters();
  void update_total_playlist_time();
  void on_add_selected_to_playlist();
  void _load_playlist(const Playlist& playlist);
  // Selects the playlist with this id in the list (after a refresh) and shows its entries.
  void _select_playlist(std::int64_t playlist_id);
  void _show_quick_start();
  // Shows the practice window (with this window's playlist) and hides this one.
  void _return_to_practice();
  // The archived playlists, modally; a restore shows up in the playlist list at once.
  void _show_archive();

  // ---- handlers, public so that tests can drive them ----
  void _on_search_changed(const QString& text);
  void _on_type_changed(int index);
  void _on_tags_changed(const QStringList& tag_names);
  // Rebuilds the type list from the library as last read, then (unless told not to) filters again.
  void _rebuild_type_list(bool refilter = true);
  // Filters the library as last read (the filters changed, the library did not).
  void _refilter();
  void _update_center_page();
  void _show_welcome_page();
  void _on_add_files();
  void _import_files(const QStringList& paths);
  void _on_add_url();
  void _check_for_new_file_types();
  void _on_new_playlist();
  void _on_playlist_clicked(const QModelIndex& index);
  void _unload_playlist();
  void _rename_playlist(const Playlist& playlist);
  void _duplicate_playlist(const Playlist& playlist);
  void _archive_playlist(const Playlist& playlist);
  void _delete_playlist(const Playlist& playlist);
  // The playlist menu for a row (null on empty space); the caller shows it.
  QMenu* _build_playlist_menu(const QPoint& position);
  void _on_table_selection_changed();
  void _on_table_double_clicked(const QModelIndex& index);
  void _on_entry_double_clicked(const QModelIndex& index);
  void _on_member_double_clicked(const QModelIndex& index);
  void _check_for_updates();
  // Empties the collection pane and disables its tab.
  void _clear_collection_pane();

  // Opens one asset in the application chosen for its extension (web links in the browser).
  OpenResult _open_asset(const Asset& asset);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void _build_menus();
  void _build_toolbar();
  QWidget* _build_playlists_pane();
  QWidget* _build_library_pane();
  QWidget* _build_items_pane();
  void _save_window_state();
  // The table rows that are selected, in ascending row order.
  std::vector<LibraryRow> _selected_rows() const;
  void _refresh_practice_playlists();
  void _show_filtered(const std::shared_ptr<const LibraryContents>& contents);

  std::unique_ptr<QSettings> settings_;  // group "LibraryWindow"
};

// Start-up's link between the two main windows: each knows the other from now on.
void link_windows(LibraryWindow& library, PracticeWindow& practice);

}  // namespace lumetto
