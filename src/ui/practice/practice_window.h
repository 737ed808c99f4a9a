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
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QSettings;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;

namespace lumetto {

class AudioOutput;
class BarShortcuts;
class LibraryWindow;
class MetronomeEngine;
class PracticeControlsRow;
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
// Widgets and state are private; the timer window talks to it through `TimerOwner`, the library
// window and the settings through the operations below, and tests find the widgets by object name.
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

  // ---- TimerOwner: what the timer window needs of its owner ----
  Store* store() override { return &store_; }
  void refresh_playlist_table() override;
  void show_practice_window() override;
  std::set<std::string> owner_last_opened_apps() const override { return last_opened_apps_; }
  TimerLaunchPreferences timer_launch_preferences() const override;
  // Opens the current entry's files, hands its window layout to the wait-and-restore and opens a new
  // compact timer. `progress` is a launch progress dialog already on screen, or null.
  void launch_timer(bool with_metronome = false, bool start_immediately = false,
                    QProgressDialog* progress = nullptr) override;
  void set_navigation_in_progress(bool in_progress) override { navigation_in_progress_ = in_progress; }
  bool navigation_in_progress() const override { return navigation_in_progress_; }
  // Shows a playlist. With `preserve_selection` the selected entry stays selected if it is still there.
  void load_playlist(std::int64_t playlist_id, bool preserve_selection = false) override;
  // Moves the selection `offset` rows (no wrap-around); returns once the selection took effect.
  void navigate_playlist_relative(int offset) override;
  // Name of the entry `offset` rows from the current one, or absent.
  std::optional<QString> get_playlist_item_name(int offset) const override;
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

  // ---- operations other windows call ----
  // Rebuilds the sidebar from the library's active playlists.
  void populate_playlists();
  // Re-reads the shown playlist (nothing without one) and selects the current entry again.
  void refresh_current_playlist();
  // The applications per file type and their restore delays. The library scan runs right after the
  // window's first picture rather than delaying it; whatever needs the map before then (or while the
  // window is hidden) scans through this.
  ApplicationChoices& application_choices() { return choices_; }
  // Closes the applications opened for the last launched entry when desktop clean-up is on.
  void cleanup_practice_apps();
  // Tells the musician that edits cannot be kept. Start-up calls it once the Store can tell that its
  // file is read-only.
  void warn_library_read_only();
  // The practice window's preferences (group "PracticeWindow"), open for the window's lifetime.
  QSettings& settings() { return *settings_; }
  // Preferences… (the library window's menu follows it) and the switch to the library window.
  QAction* preferences_action() const { return preferences_action_; }
  QAction* library_action() const { return library_action_; }

  // ---- the library window ----
  // Linked at start-up (`link_windows`), or left to be made the first time the musician asks for it:
  // start-up on a library with files shows this window alone and hands over the maker.
  void link_library_window(LibraryWindow* library) { library_window_ = library; }
  void set_library_window_maker(std::function<std::unique_ptr<LibraryWindow>()> make);
  // The linked library window, made now when it was left to be made (null without either).
  LibraryWindow* library_window();
  // The linked library window, null while it is still to be made.
  LibraryWindow* linked_library_window() const { return library_window_; }

  // ---- practising ----
  // Start Practice: launches the selected entry, or brings back the timer of the one launched.
  void on_start_practice_click();
  // Asks whether to remove the entry at `row` from the playlist and removes it on Yes.
  void remove_item_at_row(int row);
  void update_total_time();
  // The table stored an entry's minutes or tempo: the control follows when it is the selected entry.
  void on_table_minutes_stored(std::int64_t playlist_item_id, int minutes);
  void on_table_bpm_stored(std::int64_t playlist_item_id, int bpm);
  // The timer window of the entry being practised, null when none.
  TimerDialog* timer_dialog() const;
  // Makes `timer` that timer window, as a launch does (the controls then retune its metronome, Start
  // Practice brings it back, and closing this window closes it); `opened_apps`, when given, are the
  // applications its launch opened. The caller keeps the timer.
  void attach_timer(TimerDialog* timer, std::optional<std::set<std::string>> opened_apps = std::nullopt);
  // The entry the last launch was for.
  std::optional<std::int64_t> last_launched_item_id() const { return last_launched_item_id_; }
  // How many waits for applications were begun; each supersedes the one before.
  int restore_waits_begun() const { return restore_cancel_token_; }

  // The window's own metronome, which plays without a timer.
  bool metronome_running() const { return metronome_running_; }
  MetronomeEngine* metronome_engine() const { return metronome_engine_.get(); }

  // The bar's controls from keys of the whole desktop and foot pedals; made on first use with the
  // platform's backends unless a test set its own.
  BarShortcuts& bar_shortcuts();
  void set_bar_shortcuts(std::unique_ptr<BarShortcuts> shortcuts);
  // What a launch waits on and opens files with; tests put a virtual clock and a scripted desktop here.
  LaunchSeams& launch_seams() { return launch_seams_; }

  // What one poll of a program's windows saw (titles compared without case and outer blanks); absent
  // when it has none. The restore waits until this holds still.
  static std::optional<WindowSignature> window_signature(const std::vector<LiveWindow>& windows);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  void build_menus();
  void build_toolbar();
  QWidget* build_playlists_box();
  QWidget* build_items_box();
  QWidget* build_notes_box();
  QWidget* build_control_row();
  void setup_metronome(std::shared_ptr<AudioOutput> audio_output);
  void load_last_playlist();
  void switch_to_library();
  void check_for_updates();

  // ---- handlers ----
  void on_playlist_row_changed(int row);
  void on_playlists_reordered();
  void on_item_row_changed(int row);
  void on_notes_changed();
  void on_duration_changed(int minutes);
  void on_bpm_changed(int bpm);
  void on_subdivision_changed(const QString& label);
  void on_time_signature_changed(const QString& text);
  void on_metronome_save();
  void on_volume_changed(int value);
  void toggle_metronome();
  void start_metronome();
  void stop_metronome();
  void on_playlist_item_double_clicked(const QModelIndex& index);
  void show_items_context_menu(const QPoint& position);
  // Makes `row` the table's current, selected row (which selects its entry).
  void select_row(int row);
  // The row of `current_playlist_item_id_`, else the table's current row; absent when neither.
  std::optional<int> current_row() const;
  void load_notes();
  // Shows the entry's own settings in the four controls without treating that as a change.
  void show_item_settings(const PlaylistItem& item);
  void set_time_signature_text(const QString& text);
  void set_save_dirty(bool dirty);
  void set_metronome_playing(bool playing);
  void show_error(const QString& title, const std::exception& error);

  // ---- launching (practice_window_launch.cpp) ----
  // Resume: the controls' current values into the existing timer window.
  void update_timer_settings();
  void start_timer_dialog_now(bool with_metronome);
  void maybe_autostart_after_restore(bool with_metronome, bool start_immediately);
  // The timer window object `destroyed` is gone (null: whichever is referenced).
  void on_timer_closed(QObject* destroyed = nullptr);
  void minimize_browser_if_not_needed(const std::optional<PlaylistItem>& item);
  void minimize_browser_fallback(const std::optional<PlaylistItem>& item);
  // Closes the previous entry's applications one by one where the window manager cannot; returns the
  // progress dialog shown last (possibly closed already), which the launch then holds.
  QProgressDialog* desktop_cleanup_with_interaction_fallback(const QString& item_name);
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
  LaunchEntry launch_entry() const;
  void launch_entry_timer(const LaunchEntry& entry, bool with_metronome, bool start_immediately,
                          QProgressDialog* progress);
  LaunchSeams default_launch_seams();
  // Closes the timer window of an earlier launch, if any, and lets it go.
  void drop_timer_dialog();
  // Shows "Opening File" (or keeps the launch's dialog) for a second, then minimises the window.
  void pause_after_opening(QPointer<QProgressDialog>& progress, const QString& name);

  // ---- waiting for the applications and putting their windows back (practice_window_restore.cpp) ----
  // Returns at once; the wait goes on on single-shot timers until it restores, is skipped, times out
  // or a newer wait supersedes it.
  void wait_for_apps_and_restore(const WindowSnapshot& layout, const QString& item_name,
                                 std::function<void()> on_complete, QProgressDialog* progress,
                                 const LaunchBaseline& baseline);
  RestoreResult restore_snapshot_for_apps(const WindowSnapshot& layout, const std::set<std::string>& apps,
                                          QProgressDialog* progress,
                                          const std::map<std::string, std::string>* runtime_names);
  void restore_collection_layout_selective(const WindowSnapshot& layout, const QString& item_name,
                                           QProgressDialog* progress);
  // The own delay of a program in a restore wait: by the layout's name, the running process's name,
  // or a configured program that runs as that process; else the default.
  double restore_delay_for(const std::string& app, const std::string& runtime);
  void poll_restore_wait(const std::shared_ptr<RestoreWait>& wait);
  void best_effort_restore(const std::shared_ptr<RestoreWait>& wait, const QString& text);
  void finish_restore_wait(const std::shared_ptr<RestoreWait>& wait);
  // Minimises this window for the practice material, and does so again should the window manager
  // show it in the next moments (it activates a dialog's parent when the dialog closes, at times
  // only once a busy desktop gets to it); the musician's own way back (the bar's ⬆) ends that watch.
  void step_aside();

  // ---- state ----
  WindowManager* wm_;
  LibraryWindow* library_window_ = nullptr;  // linked at start-up, or made when first asked for
  std::function<std::unique_ptr<LibraryWindow>()> make_library_window_;  // empty once made
  std::unique_ptr<LibraryWindow> made_library_window_;
  std::optional<std::int64_t> current_playlist_id_;
  std::optional<std::int64_t> current_playlist_item_id_;
  std::optional<PlaylistItem> current_item_;
  QPointer<TimerDialog> timer_dialog_;
  // Every timer window this window made and that still exists: they are windows of their own (no Qt
  // parent), so this window deletes them when it goes, a replaced one still waiting for its deletion
  // included.
  std::vector<QPointer<TimerDialog>> made_timers_;
  int restore_cancel_token_ = 0;
  std::optional<std::int64_t> last_launched_item_id_;
  std::set<std::string> last_opened_apps_;
  std::unique_ptr<QSettings> settings_;  // group "PracticeWindow", open for the window's lifetime
  std::unique_ptr<MetronomeEngine> metronome_engine_;
  bool metronome_running_ = false;
  std::unique_ptr<BarShortcuts> bar_shortcuts_;
  LaunchSeams launch_seams_;
  // Counts the step-asides; a later check of an earlier one, or one after the musician came back, does
  // nothing.
  int step_aside_generation_ = 0;
  Store& store_;
  std::shared_ptr<AudioOutput> timer_audio_output_;  // null: the timer plays on the default device
  bool navigation_in_progress_ = false;
  ApplicationChoices choices_;
  bool library_scan_scheduled_ = false;

  // ---- widgets ----
  QAction* preferences_action_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QAction* start_practice_action_ = nullptr;
  QToolButton* start_practice_button_ = nullptr;
  QAction* library_action_ = nullptr;
  QAction* journal_action_ = nullptr;  // Practice > Practice Journal
  QToolButton* library_button_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QListWidget* playlist_list_ = nullptr;
  QTableView* pl_items_view_ = nullptr;
  PracticePlaylistModel* pl_items_model_ = nullptr;
  QLabel* total_time_label_ = nullptr;
  QPlainTextEdit* notes_edit_ = nullptr;
  PracticeControlsRow* controls_ = nullptr;  // duration, metronome, volume and Save
};

}  // namespace lumetto
