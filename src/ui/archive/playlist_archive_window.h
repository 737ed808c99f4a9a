#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/database/records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPushButton;

namespace lumetto {

class PlaylistListModel;
class Store;
class TagFilterWidget;

// Whether an archived playlist's entry counts as a file of `file_type` for the archive's type filter:
// "url" for web addresses (kind "url", or a path starting "http://" or "https://"), else a lower-case
// extension such as ".pdf". Only asset entries have a type.
bool archive_entry_has_type(const PlaylistItem& entry, const QString& file_type);

// The archived playlists: browsed and filtered by name, file type and tag, with a playlist's entries
// on the right, and restored to the active list or deleted for good. Modal; built anew each time.
class PlaylistArchiveWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int INITIAL_WIDTH = 900;
  static constexpr int INITIAL_HEIGHT = 600;

  // Object names of the widgets, for findChild.
  static constexpr const char* SEARCH_NAME = "ArchiveSearch";
  static constexpr const char* TYPE_FILTER_NAME = "ArchiveTypeFilter";
  static constexpr const char* TAG_FILTER_NAME = "ArchiveTagFilter";
  static constexpr const char* PLAYLIST_LIST_NAME = "ArchivePlaylistList";
  static constexpr const char* ENTRIES_NAME = "ArchiveEntries";
  static constexpr const char* CLOSE_NAME = "ArchiveClose";

  PlaylistArchiveWindow(Store& store, QWidget* parent);

  // Reads the archive again with every filter cleared and no playlist shown.
  void refresh_list();
  // Reads the archived playlists again and rebuilds the type list from them; the chosen type stays
  // chosen while the archive still has it.
  void reread_file_types();
  // The menu for the selected playlists; null when none is selected. The caller shows and deletes it.
  QMenu* build_context_menu();
  void restore_playlists(const std::vector<Playlist>& playlists);
  void delete_playlists_permanently(const std::vector<Playlist>& playlists);

  // ---- read-only: what the window shows ----
  // The selected playlists, in list order.
  std::vector<Playlist> selected_playlists() const;
  const PlaylistListModel* playlist_model() const { return playlist_model_; }
  // The title over the entries ("Playlist: Warm-ups"), the count under the list, the entries' count.
  QString playlist_title_text() const;
  QString count_text() const;
  QString items_count_text() const;

 signals:
  void playlist_restored();

 private:
  void refresh_file_types();
  void on_filter_changed();
  void apply_filters();
  void update_playlist_count();
  void show_playlist(const QModelIndex& index);
  void show_context_menu(const QPoint& position);
  // Whether the playlist passes every active filter.
  bool matches(const Playlist& playlist);
  bool any_filter() const;
  void show_status(const QString& text);

  Store& store_;
  // Filter changes made while the filters are being reset are not applied one by one.
  bool resetting_ = false;

  // Filter state.
  QString search_text_;
  QString file_type_;
  QStringList active_tags_;
  std::optional<std::int64_t> shown_playlist_id_;

  PlaylistListModel* playlist_model_ = nullptr;
  QLineEdit* search_edit_ = nullptr;
  QComboBox* type_combo_ = nullptr;
  TagFilterWidget* tag_filter_ = nullptr;
  QLabel* playlist_title_ = nullptr;
  QListView* playlist_list_ = nullptr;
  QLabel* count_label_ = nullptr;
  QListWidget* items_list_ = nullptr;
  QLabel* items_count_label_ = nullptr;
  QPushButton* close_button_ = nullptr;
};

}  // namespace lumetto
