#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/records.h"
#include "core/default_apps.h"
#include "ui/practice/application_choices.h"
#include "ui/timer/timer_owner.h"
#include "window_management/manager.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QSettings;
class QSlider;
class QSpinBox;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;

namespace lumetto {

class AudioOutput;
class BarShortcuts;
class LibraryWindow;
class MetronomeEngine;
class PracticePlaylistModel;
struct RestoreWait;
class Store;
class TimerDialog;
class WindowManager;

// What a launch waits on and opens files with. The defaults are Qt's timers, a nested event loop and
// the desktop's own opening of files; tests put a virtual clock and a scripted desktop behind them.
struct LaunchSeams {
  // Runs `action` once, `ms` from now, from the event loop (never before returning).
  std::function<void(int ms, std::function<void()> action)> single_shot;
  // A steady clock in milliseconds.
  std::function<std::int64_t()> now_ms;
  // Waits `ms` while the event loop keeps running.
  std::function<void(int ms)> pause;
  // Opens a file or web address; `started_pid` receives the started process where one is known, else 0.
  std::function<OpenResult(const std::string& path, const std::optional<std::string>& app_name,
                           std::int64_t* started_pid)>
      open_file;
  // Shows the settings, where the musician chooses applications per file type.
  std::function<void()> open_settings;
};

// What one poll saw of an application's windows: how many, and each one's index and title.
struct WindowSignature {
  int count = 0;
  std::vector<std::string> entries;  // "{index}:{title}", sorted
  bool operator==(const WindowSignature&) const = default;
};

// The main window of a practice session: the active playlists in a sidebar, the chosen playlist's
// entries in a table with editable minutes and tempo, the shared notes of the selected entry, and a
// control row with its duration and metronome settings plus a metronome that plays on its own.
//
// It also owns what practising needs from the desktop: the window manager, the application choices
// (`ApplicationChoices`: the library scan's, the musician's locked ones and the per-application
// restore delays), and the timer window of the entry being practised.
//
// Fields are public where the timer window and the library window read or set them directly.
class PracticeWindow : public QMainWindow, public TimerOwner {
  Q_OBJECT

 public:
  static constexpr int INITIAL_WIDTH = 1000;
  static constexpr int INITIAL_HEIGHT = 700;
  // The item panel's fallbacks where an entry sets nothing itself (the tempo falls back to
  // DEFAULT_BPM); the BPM box's value before any entry is selected.
  static constexpr int PANEL_DEFAULT_MINUTES = 5;
  static constexpr int BPM_BOX_INITIAL = 120;
  static constexpr int INITIAL_VOLUME = 80;
  // How long the Save button says "Saved ✓".
  static constexpr int SAVED_FEEDBACK_MS = 1500;
  // How long closing the previous entry's applications may take.
  static constexpr double CLEANUP_TIMEOUT_SEC = 5.0;

  // `wm` null takes the process's window manager; `audio_output` null plays the window's own
  // metronome on the default output device.
  explicit PracticeWindow(Store& store, WindowManager* wm = nullptr,
                          std::shared_ptr<AudioOutput> audio_output = nullptr, QWidget* parent = nullptr);
  ~PracticeWindow() override;

  // ---- what the timer window needs of its owner ----
  Store* store() override { return &store_; }
  void refresh_playlist_table() override;
  void show_practice_window() override;

  // ---- TimerOwner: launching and restoring ----
  std::set<std::string> owner_last_opened_apps() const override { return last_opened_apps; }
  TimerLaunchPreferences timer_launch_preferences() const override;
  // Opens the current entry's files, hands its window layout to the wait-and-restore and opens a new
  // compact timer. `progress` is a launch progress dialog already on screen, or null.
  void launch_timer(bool with_metronome = false, bool start_immediately = false,
                    QProgressDialog* progress = nullptr) override;
  void set_navigation_in_progress(bool in_progress) override { navigation_in_progress_ = in_progress; }
  bool navigation_in_progress() const override { return navigation_in_progress_; }
  // ---- end of launching and restoring ----

  // ---- operations other windows call ----
  // Rebuilds the sidebar from the library's active playlists.
  void _populate_playlists();
  // Re-reads the shown playlist (nothing without one) and selects the current entry again.
  void refresh_current_playlist();
  // Shows a playlist. With `preserve_selection` the selected entry stays selected if it is still there.
  void load_playlist(std::int64_t playlist_id, bool preserve_selection = false) override;
  // Moves the selection `offset` rows (no wrap-around); returns once the selection took effect.
  void navigate_playlist_relative(int offset) override;
  // Name of the entry `offset` rows from the current one, or absent.
  std::optional<QString> get_playlist_item_name(int offset) const override;
  // The applications per file type and their restore delays. The library scan runs right after the
  // window's first picture rather than delaying it; whatever needs the map before then (or while the
  // window is hidden) scans through this.
  ApplicationChoices& application_choices() { return choices_; }
  // Closes the applications opened for the last launched entry when desktop clean-up is on.
  void _cleanup_practice_apps();
  // Tells the musician that edits cannot be kept. Start-up calls it once the Store can tell that its
  // file is read-only.
  void _warn_library_read_only();

  // ---- TimerOwner: timer-bar calls ----
  bool can_navigate() const override;
  std::optional<std::int64_t> owner_current_playlist_id() const override;
  std::optional<std::int64_t> owner_current_playlist_item_id() const override;
  std::optional<PlaylistItem> owner_current_item() const override;
  // Also makes the item's entry the current one (the timer hands over the entry it now points at).
  void set_owner_current_item(const std::optional<PlaylistItem>& item) override;
  void select_playlist_item(std::int64_t playlist_item_id) override;
  WindowManager* window_manager() override;
  AppMapping owner_app_mapping() const override;
  LockedApps owner_locked_apps() const override;
  QWidget* owner_widget() override;

  // The bar's controls from keys of the whole desktop and foot pedals; made on first use with the
  // platform's backends unless a test set its own.
  BarShortcuts& bar_shortcuts();
  void set_bar_shortcuts(std::unique_ptr<BarShortcuts> shortcuts);

  // ---- state ----
  WindowManager* wm;
  LibraryWindow* library_window = nullptr;  // linked at start-up, or made when first asked for
  // Start-up on a library with files shows this window alone and leaves the library window to be made
  // the first time the musician asks for it (through _library_window); empty where it was made at once.
  std::function<std::unique_ptr<LibraryWindow>()> make_library_window;
  // The library window, made now when it was left to be made.
  LibraryWindow* _library_window();
  std::optional<std::int64_t> current_playlist_id;
  std::optional<std::int64_t> current_playlist_item_id;
  std::optional<PlaylistItem> current_item;
  QPointer<TimerDialog> timer_dialog;
  // Every timer window this window made and that still exists: they are windows of their own (no Qt
  // parent), so this window deletes them when it goes, a replaced one still waiting for its deletion
  // included.
  std::vector<QPointer<TimerDialog>> made_timers_;
  int _restore_cancel_token = 0;
  std::optional<std::int64_t> last_launched_item_id;
  std::set<std::string> last_opened_apps;
  std::unique_ptr<QSettings> settings;  // group "PracticeWindow", open for the window's lifetime
  std::unique_ptr<MetronomeEngine> _metro_engine;
  bool _metro_running = false;
  std::unique_ptr<BarShortcuts> bar_shortcuts_;

  // ---- widgets ----
  QAction* preferences_action = nullptr;
  QToolBar* toolbar = nullptr;
  QAction* start_practice_action = nullptr;
  QToolButton* start_practice_button = nullptr;
  QAction* library_action = nullptr;
  QAction* journal_action = nullptr;  // Practice > Practice Journal
  QToolButton* library_button = nullptr;
  QSplitter* splitter = nullptr;
  QListWidget* playlist_list = nullptr;
  QTableView* pl_items_view = nullptr;
  PracticePlaylistModel* pl_items_model = nullptr;
  QLabel* total_time_label = nullptr;
  QPlainTextEdit* notes_edit = nullptr;
  QSpinBox* spin_duration = nullptr;
  QSpinBox* spin_bpm = nullptr;
  QComboBox* combo_time_signature = nullptr;
  QComboBox* combo_subdivision = nullptr;
  QPushButton* btn_metro_play = nullptr;
  QSlider* volume_slider = nullptr;
  QLabel* volume_percent = nullptr;
  QPushButton* btn_metro_save = nullptr;

  // ---- handlers, public so that tests and the other windows can drive them ----
  void _on_playlist_row_changed(int row);
  void _on_playlists_reordered();
  void _on_item_row_changed(int row);
  void _on_notes_changed();
  void _on_duration_changed(int minutes);
  void _on_bpm_changed(int bpm);
  void _on_subdivision_changed(const QString& label);
  void _on_time_signature_changed(const QString& text);
  void _on_metronome_save();
  void _on_volume_changed(int value);
  void _toggle_metronome();
  void _start_metronome();
  void _stop_metronome();
  void _update_total_time();
  // Asks whether to remove the entry at `row` from the playlist and removes it on Yes.
  void _remove_item_at_row(int row);
  void _on_start_practice_click();
  void _on_playlist_item_double_clicked(const QModelIndex& index);
  // Resume: the controls' current values into the existing timer window.
  void _update_timer_settings();
  void _start_timer_dialog_now(bool with_metronome);
  void _maybe_autostart_after_restore(bool with_metronome, bool start_immediately);
  // The timer window object `destroyed` is gone (null: whichever is referenced).
  void _on_timer_closed(QObject* destroyed = nullptr);
  void _minimize_browser_if_not_needed(const std::optional<PlaylistItem>& item);
  void _minimize_browser_fallback(const std::optional<PlaylistItem>& item);
  // Closes the previous entry's applications one by one where the window manager cannot; returns the
  // progress dialog shown last (possibly closed already), which the launch then holds.
  QProgressDialog* _desktop_cleanup_with_interaction_fallback(const QString& item_name);

  // ---- waiting for the applications and putting their windows back ----
  // Returns at once; the wait goes on on single-shot timers until it restores, is skipped, times out
  // or a newer wait supersedes it.
  void _wait_for_apps_and_restore(const WindowSnapshot& layout, const QString& item_name,
                                  std::function<void()> on_complete, QProgressDialog* progress,
                                  const LaunchBaseline& baseline);
  RestoreResult _restore_snapshot_for_apps(const WindowSnapshot& layout, const std::set<std::string>& apps,
                                           QProgressDialog* progress,
                                           const std::map<std::string, std::string>* runtime_names);
  void _restore_collection_layout_selective(const WindowSnapshot& layout, const QString& item_name,
                                            QProgressDialog* progress);
  static std::optional<WindowSignature> _window_signature(const std::vector<LiveWindow>& windows);
  // The own delay of a program in a restore wait: by the layout's name, the running process's name,
  // or a configured program that runs as that process; else the default.
  double _restore_delay_for(const std::string& app, const std::string& runtime);

  LaunchSeams launch_seams;
  void _switch_to_library();
  void _check_for_updates();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  std::unique_ptr<LibraryWindow> made_library_window_;  // see make_library_window
  void _build_menus();
  void _build_toolbar();
  QWidget* _build_playlists_box();
  QWidget* _build_items_box();
  QWidget* _build_notes_box();
  QWidget* _build_control_row();
  void _setup_metronome(std::shared_ptr<AudioOutput> audio_output);
  void _load_last_playlist();

  void _show_items_context_menu(const QPoint& position);
  // Makes `row` the table's current, selected row (which selects its entry).
  void _select_row(int row);
  // The row of `current_playlist_item_id`, else the table's current row; absent when neither.
  std::optional<int> _current_row() const;
  void _load_notes();
  // Shows the entry's own settings in the four controls without treating that as a change.
  void _show_item_settings(const PlaylistItem& item);
  void _set_time_signature_text(const QString& text);
  void _set_save_dirty(bool dirty);
  void _set_metronome_playing(bool playing);
  void _show_error(const QString& title, const std::exception& error);

  // The entry a launch works on, as it stood when the launch began: the launch's pauses run the event
  // loop, and the selection and the controls may change meanwhile.
  struct LaunchEntry {
    std::optional<PlaylistItem> item;
    std::optional<std::int64_t> playlist_item_id;
    QString name;
    int minutes = 0;
    int bpm = 0;
    QString subdivision;
  };
  LaunchEntry _launch_entry() const;
  void _launch_entry_timer(const LaunchEntry& entry, bool with_metronome, bool start_immediately,
                           QProgressDialog* progress);
  LaunchSeams _default_launch_seams();
  void _poll_restore_wait(const std::shared_ptr<RestoreWait>& wait);
  void _best_effort_restore(const std::shared_ptr<RestoreWait>& wait, const QString& text);
  void _finish_restore_wait(const std::shared_ptr<RestoreWait>& wait);
  // Closes the timer window of an earlier launch, if any, and lets it go.
  void _drop_timer_dialog();
  // Shows "Opening File" (or keeps the launch's dialog) for a second, then minimises the window.
  void _pause_after_opening(QPointer<QProgressDialog>& progress, const QString& name);

  Store& store_;
  std::shared_ptr<AudioOutput> timer_audio_output_;  // null: the timer plays on the default device
  bool navigation_in_progress_ = false;
  ApplicationChoices choices_;
  bool library_scan_scheduled_ = false;
};

}  // namespace lumetto
