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
#include "ui/library/library_views.h"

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
// Its widgets and state are its own. Others ask it through the methods below; its views (the table,
// the entries, the collection's files) through LibraryViewHost. Tests find the widgets by their
// object names (the *_NAME constants) and read the models through the const accessors.
class LibraryWindow : public QMainWindow, private LibraryViewHost {
  Q_OBJECT

 public:
  static constexpr int INITIAL_WIDTH = 1100;
  static constexpr int INITIAL_HEIGHT = 700;
  static constexpr int TABLE_PAGE = 1;
  static constexpr int WELCOME_PAGE = 0;
  static constexpr int COLLECTION_TAB = 1;  // the tab of the items pane that edits a collection

  // Object names of the widgets, for findChild.
  static constexpr const char* PLAYLIST_LIST_NAME = "LibraryPlaylistList";
  static constexpr const char* SEARCH_NAME = "LibrarySearch";
  static constexpr const char* TYPE_FILTER_NAME = "LibraryTypeFilter";
  static constexpr const char* TAG_FILTER_NAME = "LibraryTagFilter";
  static constexpr const char* CENTER_STACK_NAME = "LibraryCenterStack";
  static constexpr const char* TABLE_NAME = "LibraryTable";
  static constexpr const char* ITEMS_TABS_NAME = "LibraryItemsTabs";
  static constexpr const char* PLAYLIST_TITLE_NAME = "LibraryPlaylistTitle";
  static constexpr const char* ENTRIES_NAME = "LibraryPlaylistEntries";
  static constexpr const char* TOTAL_TIME_NAME = "TotalTimeLabel";  // also the style sheet's
  static constexpr const char* COLLECTION_TITLE_NAME = "LibraryCollectionTitle";
  static constexpr const char* MEMBERS_NAME = "LibraryCollectionMembers";
  static constexpr const char* SPLITTER_NAME = "LibrarySplitter";
  static constexpr const char* ADD_FILES_ACTION_NAME = "AddFilesAction";
  static constexpr const char* ADD_URL_ACTION_NAME = "AddUrlAction";
  static constexpr const char* NEW_PLAYLIST_ACTION_NAME = "NewPlaylistAction";
  static constexpr const char* ADD_SELECTED_ACTION_NAME = "AddSelectedAction";
  static constexpr const char* VIEW_ARCHIVE_ACTION_NAME = "ViewArchiveAction";
  static constexpr const char* RETURN_TO_PRACTICE_ACTION_NAME = "ReturnToPracticeAction";
  static constexpr const char* PREFERENCES_ACTION_NAME = "PreferencesAction";

  explicit LibraryWindow(Store& store, QWidget* parent = nullptr);
  ~LibraryWindow() override;

  // ---- the link with the practice window (see link_windows) ----
  // From now on returning to practice, the Preferences entry and the application choices go through
  // `practice`; the Preferences entry is enabled while the practice window's is.
  void link_practice_window(PracticeWindow& practice);
  PracticeWindow* practice_window() const { return practice_window_; }
  // Opens the default-applications editor after an import met file types without an application;
  // without one the musician is not asked.
  void set_default_apps_editor(DefaultAppsEditor editor);

  // ---- what the practice window and the settings ask of it ----
  // Reads the library again and shows it through the current filters.
  void reload_library() override;
  // Reads the playlists again (another window changed them).
  void refresh_playlists();
  // Selects the playlist with this id in the list and shows its entries; nothing for an unknown id.
  void select_playlist(std::int64_t playlist_id);
  // Shows the window with the welcome panel (Help > Quick Start).
  void show_quick_start();
  // Reads the tag definitions again into the tag filter (the tag manager changed them).
  void refresh_tag_filter();
  // Adds the files to the library with the import editor, as a drop or Add Files does.
  void import_files(const QStringList& paths);
  // The playlist menu for a row of the playlist list (null on empty space); the caller shows it.
  QMenu* build_playlist_menu(const QPoint& position);

  // ---- read-only: what the window shows ----
  std::optional<std::int64_t> loaded_playlist_id() const override { return current_playlist_id_; }
  const PlaylistListModel* playlist_model() const { return playlist_model_; }
  const AssetTableModel* asset_model() const { return asset_model_; }
  const PlaylistItemsModel* entries_model() const { return entries_model_; }
  const CollectionItemsModel* members_model() const { return members_model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // ---- LibraryViewHost ----
  void show_status(const QString& text, int ms) override;
  void refresh_entries() override;
  void update_total_playlist_time();
  void add_selected_to_playlist() override;
  void show_collection_tab() override;
  // Empties the collection pane and disables its tab.
  void clear_collection_pane() override;

  // ---- building ----
  void build_menus();
  void build_toolbar();
  QWidget* build_playlists_pane();
  QWidget* build_library_pane();
  QWidget* build_items_pane();

  // ---- filters and the centre page ----
  void on_search_changed(const QString& text);
  void on_type_changed(int index);
  void on_tags_changed(const QStringList& tag_names);
  // Rebuilds the type list from the library as last read, then (unless told not to) filters again.
  void rebuild_type_list(bool then_refilter = true);
  // Filters the library as last read (the filters changed, the library did not).
  void refilter();
  void show_filtered(const std::shared_ptr<const LibraryContents>& contents);
  void update_center_page();
  void show_welcome_page();

  // ---- material (library_window_material.cpp) ----
  void ask_and_add_files();
  void ask_and_add_url();
  void check_for_new_file_types();
  // Opens one asset in the application chosen for its extension (web links in the browser).
  OpenResult open_asset(const Asset& asset);
  void open_selected_rows();
  void open_entry(const QModelIndex& index);
  void open_member(const QModelIndex& index);

  // ---- playlists and the collection pane (library_window_playlists.cpp) ----
  void load_clicked_playlist(const QModelIndex& index);
  void load_playlist(const Playlist& playlist);
  void unload_playlist();
  void ask_and_create_playlist();
  void rename_playlist(const Playlist& playlist);
  void duplicate_playlist(const Playlist& playlist);
  void archive_playlist(const Playlist& playlist);
  void delete_playlist(const Playlist& playlist);
  // The table rows that are selected, in ascending row order.
  std::vector<LibraryRow> selected_rows() const;
  void show_selected_collection();

  // ---- the other windows ----
  // Shows the practice window (with this window's playlist) and hides this one.
  void return_to_practice();
  // The archived playlists, modally; a restore shows up in the playlist list at once.
  void show_archive();
  void check_for_updates();
  void refresh_practice_playlists();
  void save_window_state();

  Store& store_;
  PracticeWindow* practice_window_ = nullptr;
  DefaultAppsEditor edit_default_apps_;
  std::unique_ptr<QSettings> settings_;  // group "LibraryWindow"
  std::optional<std::int64_t> current_playlist_id_;
  QString active_search_text_;
  QString active_file_type_;
  QStringList active_tag_filters_;

  PlaylistListModel* playlist_model_ = nullptr;
  AssetTableModel* asset_model_ = nullptr;
  PlaylistItemsModel* entries_model_ = nullptr;
  CollectionItemsModel* members_model_ = nullptr;

  QAction* add_files_action_ = nullptr;
  QAction* add_url_action_ = nullptr;
  QAction* new_playlist_action_ = nullptr;
  QAction* add_selected_action_ = nullptr;
  QAction* view_archive_action_ = nullptr;
  QAction* return_to_practice_action_ = nullptr;
  QAction* preferences_action_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QListView* playlist_list_ = nullptr;
  QLineEdit* search_edit_ = nullptr;
  QComboBox* type_combo_ = nullptr;
  TagFilterWidget* tag_filter_ = nullptr;
  QStackedWidget* center_stack_ = nullptr;
  QWidget* welcome_page_ = nullptr;
  WelcomePanel* welcome_panel_ = nullptr;  // made when first shown
  AssetTableView* asset_table_ = nullptr;
  QTabWidget* items_tabs_ = nullptr;
  QLabel* playlist_title_ = nullptr;
  PlaylistItemsView* entries_view_ = nullptr;
  QLabel* total_time_label_ = nullptr;
  QLabel* collection_title_ = nullptr;
  CollectionItemsView* members_view_ = nullptr;
};

// Start-up's link between the two main windows: each knows the other from now on.
void link_windows(LibraryWindow& library, PracticeWindow& practice);

}  // namespace lumetto
