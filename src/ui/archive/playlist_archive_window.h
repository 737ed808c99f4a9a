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

  PlaylistArchiveWindow(Store& store, QWidget* parent);

  void refresh_list();
  void refresh_file_types();
  void on_filter_changed();
  void apply_filters();
  void update_playlist_count();
  void on_playlist_selected(const QModelIndex& index);
  void show_context_menu(const QPoint& position);
  // The menu for the selected playlists; null when none is selected. The caller shows and deletes it.
  QMenu* _build_context_menu();
  void restore_playlists(const std::vector<Playlist>& playlists);
  void delete_playlists_permanently(const std::vector<Playlist>& playlists);

  // The selected playlists, in list order.
  std::vector<Playlist> selected_playlists() const;

  // Filter state.
  QString search_text;
  QString file_type;
  QStringList active_tags;
  std::optional<std::int64_t> shown_playlist_id;

  PlaylistListModel* playlist_model = nullptr;
  QLineEdit* search_edit = nullptr;
  QComboBox* type_combo = nullptr;
  TagFilterWidget* tag_filter = nullptr;
  QLabel* playlist_title = nullptr;
  QListView* playlist_list = nullptr;
  QLabel* count_label = nullptr;
  QListWidget* items_list = nullptr;
  QLabel* items_count_label = nullptr;
  QPushButton* close_button = nullptr;

 signals:
  void playlist_restored();

 private:
  // Whether the playlist passes every active filter.
  bool _matches(const Playlist& playlist);
  bool _any_filter() const;
  void _show_status(const QString& text);

  Store& store_;
  // Filter changes made while the filters are being reset are not applied one by one.
  bool resetting_ = false;
};

}  // namespace lumetto
