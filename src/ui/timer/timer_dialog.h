#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/database/records.h"
#include "core/database/store.h"
#include "core/shared_tables.h"
#include "ui/timer/alarm_sound.h"
#include "ui/timer/tap_tempo.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace lumetto {

class AudioOutput;
class BeatIndicator;
class Store;
class ClickableLabel;
class MetronomeEngine;
class PracticeRunRecorder;
class TimerOwner;
class VolumePopup;

// What the practice window hands a new timer window: the item being practised and its settings.
struct TimerItemSettings {
  int minutes = DEFAULT_PRACTICE_MINUTES;
  QString asset_name;
  std::optional<std::int64_t> playlist_item_id;  // absent: nothing is written to the library
  int bpm = DEFAULT_BPM;
  QString subdivision = QString::fromUtf8(DEFAULT_SUBDIVISION);
  QString timer_mode = QString::fromUtf8(TIMER_MODE_COUNTDOWN);
  QString time_signature = QString::fromUtf8(DEFAULT_TIME_SIGNATURE);
};

// The practice window's duration and metronome controls, as the timer takes them over on resume.
struct PracticeControlValues {
  int minutes = DEFAULT_PRACTICE_MINUTES;
  int bpm = DEFAULT_BPM;
  std::string subdivision = std::string(DEFAULT_SUBDIVISION);  // the key ("eighth")
  QString time_signature = QString::fromUtf8(DEFAULT_TIME_SIGNATURE);
};

// The practice timer. Built as a small expanded window (title, duration, metronome settings, start
// buttons) and switched at once into the compact bar: a frameless, always-on-top strip that counts the
// practice time down (or up), runs the window's own metronome and flashes a beat light on every tick.
// The hidden expanded controls stay the holders of duration, tempo, subdivision, time signature and
// volume; the practice window hands its own values over through the methods below, never by
// reaching into the window.
//
// The clock counts whole seconds: every tick of the one-second timer is one second, so a busy event
// loop makes the practice a little longer rather than skipping seconds. The beat light follows the
// engine's beat queue, drained completely every 8 ms.
class TimerDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int CLOCK_INTERVAL_MS = 1000;
  static constexpr int BEAT_POLL_INTERVAL_MS = 8;
  static constexpr int MAX_VISIBLE_CHARS = 52;
  static constexpr int SCROLL_STEP_MS = 150;
  static constexpr int SCROLL_REST_MS = 800;

  // Which of the bar's buttons `bar_button` returns. Several share an object name (the style sheet
  // styles them by it), so tests reach them through this instead of by name.
  enum class BarButton { notes, timer, metronome, previous, reset, next, back, volume };

  // `owner` is the practice window (may be null); `audio_output` null plays through the default
  // output device.
  explicit TimerDialog(const TimerItemSettings& item, TimerOwner* owner = nullptr, QWidget* parent = nullptr,
                       std::shared_ptr<AudioOutput> audio_output = nullptr);
  ~TimerDialog() override;

  // "MM:SS", minutes not capped at two digits: 65 -> "01:05", 6000 -> "100:00".
  static QString format_time(int seconds);
  // Beats per measure: the number before the first "/" ("6/8" clicks six beats at the tempo); 4 when
  // it is not a number, and within 1..MAX_BEATS_PER_MEASURE, as the engine plays it.
  static int parse_time_signature(const QString& text);

  // ---- the clock and the metronome ----
  // Prepare a start from the expanded form and switch to the bar; neither starts the clock.
  void start_timer();
  void start_with_metronome();
  // Starts the clock, or pauses it (and the metronome). `with_metronome` given: remember whether
  // starting the clock starts the metronome too; absent: keep what the last start chose.
  void toggle_compact_timer(std::optional<bool> with_metronome = std::nullopt);
  // The metronome alone; the clock is left as it is.
  void toggle_compact_metronome_only();
  void stop_timer();
  // True while a practice run is being timed (the journal records it when it ends).
  bool practice_run_in_progress() const;
  void reset_timer();
  // One second of the clock (the slot of its one-second timer).
  void update_countdown();
  // The time left on the countdown; the clock goes on from it.
  void set_remaining_seconds(int seconds);
  void switch_to_compact();
  void switch_to_expanded();
  // With `count_in`, one accented bar comes first (the metronome then plays on only when enabled).
  void start_metronome(bool count_in = false);
  void stop_metronome();

  // ---- what the practice window hands over ----
  // The practice window's controls on resume: a changed duration restarts the countdown from it, and
  // the tempo, subdivision and time signature replace the bar's (a playing metronome starts again
  // with them).
  void apply_entry_settings(const PracticeControlValues& values);
  // While the metronome plays, the practice window's controls retune it directly: the engine plays
  // the new value at once and the bar shows it. Nothing happens while it is stopped.
  void retune_bpm(int bpm);
  void retune_subdivision(const std::string& key);
  void retune_time_signature(const QString& text);
  // The metronome's volume in percent, as the practice window's slider sets it.
  void set_volume(int percent);

  // ---- beats and the bar's display ----
  // Takes every beat the engine has queued (the slot of the 8 ms poll).
  void poll_beat_queue();
  // One tick shown: the beat position follows a beat that is not a subdivision, the light flashes.
  void process_beat(int beat_index, bool is_downbeat, bool is_subdivision);
  // The time signature chosen (also from the practice window's control).
  void on_time_signature_changed(const QString& text);
  void update_beat_position_display();
  // One step of a long item name sliding along the bar.
  void scroll_playlist_text();

  // ---- moving between items and editing the item in place ----
  void navigate_previous();
  void navigate_next();
  // Set while the bar closes itself to move to another entry: the close then leaves the practice
  // window's selection to the move.
  void set_navigation_in_progress(bool in_progress) { navigation_in_progress_ = in_progress; }
  void handle_item_name_right_click(const QPoint& pos);
  // Opened without a nested event loop; the answer arrives through the dialog's signals.
  void show_url_update_dialog(const Asset& asset, Store& store);
  void show_notes_tooltip();
  void edit_notes();
  void edit_duration_inline();
  void show_timer_mode_menu(const QPoint& pos);
  void switch_timer_mode(const QString& new_mode);
  // Moves the tempo by `delta` BPM within the tempo prompt's range, played and stored as typed.
  void step_tempo(int delta);

  // ---- the item's window layout ----
  void save_window_layout();
  void show_window_layout_menu(const QPoint& pos);

  // The web-address dialog, the notes editor, the last pop-up menu and the last progress window
  // while they are open (null otherwise).
  QDialog* url_dialog() const;
  QDialog* notes_editor() const;
  QMenu* popup_menu() const;
  QProgressDialog* progress_window() const;

  // Which browser the desktop opens web addresses in; the platform's answer unless replaced (tests
  // replace it so the machine's own browser settings do not matter). An empty function restores it.
  using DefaultBrowserLookup = std::function<std::optional<std::string>()>;
  static void set_default_browser_lookup(DefaultBrowserLookup lookup);

  // ---- count-in, tap tempo and the tempo trainer (timer_dialog_trainer.cpp) ----
  // One tap of the tempo (the T key); ignored while a text field has the focus. From the third tap
  // on, the tempo is set and stored as a typed one.
  void tap_tempo();
  // When a tap happens, in milliseconds on a steady clock; tests give taps times of their own.
  using TapClock = std::function<std::int64_t()>;
  void set_tap_clock(TapClock clock) { tap_clock_ = std::move(clock); }
  // The trainer's settings (right-click on the bar's tempo); opened without a nested event loop.
  void show_tempo_trainer();
  QDialog* tempo_trainer_dialog() const;

  // ---- read-only views of the state ----
  std::optional<std::int64_t> playlist_item_id() const { return playlist_item_id_; }
  const QString& asset_name() const { return asset_name_; }
  const QString& timer_mode() const { return timer_mode_; }
  int total_seconds() const { return total_seconds_; }
  int remaining_seconds() const { return remaining_seconds_; }
  int elapsed_seconds() const { return elapsed_seconds_; }
  int current_bpm() const { return current_bpm_; }
  const QString& current_subdivision() const { return current_subdivision_; }
  const QString& current_time_signature() const { return current_time_signature_; }
  int beats_per_measure() const { return beats_per_measure_; }
  int current_beat() const { return current_beat_; }
  bool is_running() const { return is_running_; }
  bool metronome_running() const { return metronome_running_; }
  // Whether starting the clock starts the metronome too (the last start's choice).
  bool metronome_enabled() const { return metronome_enabled_; }
  bool is_compact() const { return is_compact_; }
  // The clock waits for the count-in bar to end.
  bool counting_in() const { return counting_in_; }
  bool navigation_in_progress() const { return navigation_in_progress_; }
  QPushButton* bar_button(BarButton which) const;

  // The window's own metronome (tests listen to what it renders).
  MetronomeEngine& metronome_engine() { return *metronome_engine_; }
  const AlarmSound* alarm_sound() const { return alarm_sound_.get(); }
  bool alarm_loaded() const { return alarm_loaded_; }
  // The volume pop-up while it is open.
  VolumePopup* volume_popup() const;

 public slots:
  // Escape and the like close the window properly, so the clock and the metronome stop with it.
  void reject() override;

 signals:
  // The countdown reached zero and the alarm was played.
  void alarm_sounded();
  // A tick was shown on the beat light (after the beat position was updated).
  void beat_processed(int beat_index, bool is_downbeat, bool is_subdivision);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void build_expanded_form();
  void build_compact_bar();
  void setup_audio();
  void start_timer_common(bool with_metronome);
  void pause_clock();
  void stop_clock();
  int mode_seconds() const;
  void show_time(int seconds);
  void set_countdown_state(const char* state);
  void update_timer_button();
  void update_mode_arrow();
  void set_metronome_button(bool playing);
  void refresh_compact_display();
  void on_subdivision_changed(const QString& label);
  void on_bpm_changed(int bpm);
  void on_volume_changed(int value);
  void show_volume_popup();
  void save_metronome_to_database(int bpm, const QString& subdivision);
  // `no_output`: the device failed; otherwise the measure could not be rendered.
  void report_metronome_failure(const QString& error, bool no_output);
  // Plays a count-in bar first when the preference asks for one; true when one began.
  bool start_count_in();
  void end_count_in();
  // Stopped before its end: the bar shows the first beat again.
  void cancel_count_in();
  // The bar counts the beats left before the clock starts: "−4" .. "−1" in 4/4.
  void show_count_in_beat(int beat_index);
  // Shows the tempo the trainer has stepped to.
  void follow_engine_tempo();
  void load_tempo_trainer();
  void apply_tempo_trainer();
  void save_tempo_trainer(const TempoTrainerSettings& settings);
  // Plays and stores a tempo as the bar's tempo prompt does.
  void set_bpm_as_typed(int bpm);
  void connect_trainer_controls();
  void show_time_signature(const QString& text);
  void navigate(int offset);
  // Clears the move's flags on the owner and, when it still exists, on the bar that began the move.
  // Static: the launch may have deleted the bar.
  static void end_navigation(const QPointer<TimerDialog>& self, TimerOwner* owner);
  void update_navigation_tooltips();
  void update_item_name_tooltip();
  void connect_item_actions();
  void restart_name_scroll();
  void apply_url_update(std::int64_t asset_id, const QString& current_url, const QString& entered);
  void switch_to_existing_url_asset(const Asset& existing);
  void save_notes(QPlainTextEdit* editor);
  void edit_bpm_inline();
  void save_timer_mode_to_db();
  void save_duration_to_db(int minutes);
  void save_bpm_to_db(int bpm);
  void show_mode_time();
  QProgressDialog* busy_progress(const QString& title, const QString& text, QWidget* parent);
  // The item's entry read again, or absent without a playlist item or library.
  std::optional<PlaylistItem> read_entry() const;
  // ("asset" | "collection", id) of the entry's material.
  static std::pair<std::string, std::int64_t> reference_of(const PlaylistItem& entry);
  // The bar's place on screen and the item's window layout.
  void save_position();
  void restore_position();
  // Where the window's corner is on screen: pos(), or on a desktop where a program does not learn its
  // own position (Wayland) what the window manager tells.
  QPoint screen_corner();
  // Where the desktop places our windows (Wayland), asks the window manager to keep the compact bar
  // above the other windows (the expanded window is let go) and, with `at`, to put it there, which the
  // window cannot do itself.
  void keep_placed_by_desktop(std::optional<QPoint> at);
  void clear_window_layout();
  void update_window_layout_button();

  TimerOwner* owner_;

  // ---- the item and the clock ----
  std::optional<std::int64_t> playlist_item_id_;  // absent: nothing is written to the library
  QString asset_name_;
  QString timer_mode_;
  int total_seconds_ = 0;
  int remaining_seconds_ = 0;
  int elapsed_seconds_ = 0;
  bool is_running_ = false;
  bool is_compact_ = false;
  bool position_restored_ = false;
  bool navigation_in_progress_ = false;
  // Set on the first show: a window that never reached the screen has no place of the user's to keep.
  bool shown_once_ = false;
  // Pointer offset from the window's corner while the bar is dragged.
  std::optional<QPoint> drag_offset_;

  // ---- the metronome ----
  int current_bpm_ = DEFAULT_BPM;
  QString current_subdivision_;
  QString current_time_signature_;
  int beats_per_measure_ = 4;
  int current_beat_ = 0;
  bool metronome_running_ = false;
  bool metronome_enabled_ = false;
  bool counting_in_ = false;
  // The trainer of the item's asset or collection, as stored (read on the first metronome start).
  std::optional<TempoTrainerSettings> tempo_trainer_;
  bool trainer_loaded_ = false;
  std::unique_ptr<MetronomeEngine> metronome_engine_;
  std::unique_ptr<AlarmSound> alarm_sound_;
  bool alarm_loaded_ = false;
  bool audio_failure_reported_ = false;
  TapTempo tap_tempo_{BPM_ENGINE_MIN, BPM_ENGINE_MAX};  // the engine's range
  TapClock tap_clock_;

  // The item name as shown on the bar, and where its scrolling stands.
  QString full_playlist_text_;
  int scroll_position_ = 0;
  int scroll_direction_ = 1;

  QTimer* clock_ = nullptr;            // one tick per second
  QTimer* beat_poll_timer_ = nullptr;  // drains the engine's beat queue
  QTimer* scroll_timer_ = nullptr;     // slides a long item name along the bar

  // ---- expanded form; the value holders stay alive (hidden) while the bar is shown ----
  QLabel* title_label_ = nullptr;
  QWidget* duration_row_ = nullptr;
  QSpinBox* spin_minutes_ = nullptr;
  QLabel* countdown_label_ = nullptr;
  QGroupBox* metronome_group_ = nullptr;
  QSpinBox* spin_bpm_ = nullptr;
  QComboBox* combo_time_signature_ = nullptr;
  QComboBox* combo_subdivision_ = nullptr;
  QSlider* volume_slider_ = nullptr;
  QLabel* volume_label_ = nullptr;
  BeatIndicator* beat_indicator_ = nullptr;
  QWidget* button_row_ = nullptr;
  QPushButton* btn_compact_ = nullptr;
  QPushButton* btn_start_ = nullptr;
  QPushButton* btn_start_metronome_ = nullptr;
  QPushButton* btn_stop_ = nullptr;
  QPushButton* btn_reset_ = nullptr;

  // ---- compact bar ----
  QWidget* compact_container_ = nullptr;
  QPushButton* compact_layout_btn_ = nullptr;
  QLabel* compact_now_playing_ = nullptr;
  QPushButton* compact_notes_btn_ = nullptr;
  BeatIndicator* compact_beat_indicator_ = nullptr;
  QLabel* compact_beat_position_ = nullptr;
  ClickableLabel* compact_mode_arrow_ = nullptr;
  ClickableLabel* compact_countdown_ = nullptr;
  QPushButton* compact_timer_btn_ = nullptr;
  ClickableLabel* compact_bpm_label_ = nullptr;
  QPushButton* compact_metronome_btn_ = nullptr;
  QPushButton* compact_prev_btn_ = nullptr;
  QPushButton* compact_reset_btn_ = nullptr;
  QPushButton* compact_next_btn_ = nullptr;
  QPushButton* compact_back_btn_ = nullptr;
  QPushButton* compact_volume_btn_ = nullptr;

  QPointer<QDialog> url_dialog_;
  QPointer<QDialog> notes_editor_;
  QPointer<QMenu> popup_menu_;
  QPointer<QProgressDialog> progress_window_;
  QPointer<VolumePopup> volume_popup_;
  QPointer<QDialog> trainer_dialog_;
  std::unique_ptr<PracticeRunRecorder> run_recorder_;  // the practice journal's runs
};

}  // namespace lumetto
