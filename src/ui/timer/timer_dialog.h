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
#include "ui/timer/tap_tempo.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QSlider;
class QSoundEffect;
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

// The practice timer. Built as a small expanded window (title, duration, metronome settings, start
// buttons) and switched at once into the compact bar: a frameless, always-on-top strip that counts the
// practice time down (or up), runs the window's own metronome and flashes a beat light on every tick.
// The hidden expanded controls stay the holders of duration, tempo, subdivision, time signature and
// volume, which the bar and the practice window read and set.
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

  // `owner` is the practice window (may be null); `audio_output` null plays through the default
  // output device.
  explicit TimerDialog(const TimerItemSettings& item, TimerOwner* owner = nullptr, QWidget* parent = nullptr,
                       std::shared_ptr<AudioOutput> audio_output = nullptr);
  ~TimerDialog() override;

  // "MM:SS", minutes not capped at two digits: 65 -> "01:05", 6000 -> "100:00".
  static QString format_time(int seconds);
  // Beats per measure: the number before the first "/" ("6/8" clicks six beats at the tempo); 4 when
  // it is not a number, and within 1..MAX_BEATS_PER_MEASURE, as the engine plays it.
  static int _parse_time_signature(const QString& text);

  // ---- operations of the practice window ----
  // Prepare a start from the expanded form and switch to the bar; neither starts the clock.
  void start_timer();
  void start_with_metronome();
  // Starts the clock, or pauses it (and the metronome). `with_metronome` given: remember whether
  // starting the clock starts the metronome too; absent: keep what the last start chose.
  void _toggle_compact_timer(std::optional<bool> with_metronome = std::nullopt);
  // The metronome alone; the clock is left as it is.
  void _toggle_compact_metronome_only();
  void stop_timer();
  // True while a practice run is being timed (the journal records it when it ends).
  bool practice_run_in_progress() const;
  void reset_timer();
  void _switch_to_compact();
  void _switch_to_expanded();
  // With `count_in`, one accented bar comes first (the metronome then plays on only when enabled).
  void _start_metronome(bool count_in = false);
  void _stop_metronome();
  void _on_time_signature_changed(const QString& text);
  void _update_beat_position_display();

  // ---- clock and beat handlers (slots of the window's timers) ----
  void update_countdown();
  void _poll_beat_queue();
  void _process_beat(int beat_index, bool is_downbeat, bool is_subdivision);
  void _scroll_playlist_text();
  void _show_volume_popup();

  // ---- moving between items and editing the item in place ----
  void _navigate_previous();
  void _navigate_next();
  void _update_navigation_tooltips();
  void _update_item_name_tooltip();
  void _handle_item_name_right_click(const QPoint& pos);
  // Opened without a nested event loop; the answer arrives through the dialog's signals.
  void _show_url_update_dialog(const Asset& asset, Store& store);
  void _show_notes_tooltip();
  void _edit_notes();
  void _edit_duration_inline();
  void _edit_bpm_inline();
  void _show_timer_mode_menu(const QPoint& pos);
  void _switch_timer_mode(const QString& new_mode);
  void _save_timer_mode_to_db();
  void _save_duration_to_db(int minutes);
  void _save_bpm_to_db(int bpm);
  // Moves the tempo by `delta` BPM within the tempo prompt's range, played and stored as typed.
  void _step_tempo(int delta);

  // ---- the bar's place on screen and the item's window layout ----
  void _save_position();
  void _restore_position();
  // Where the window's corner is on screen: pos(), or on a desktop where a program does not learn its
  // own position (Wayland) what the window manager tells.
  QPoint _screen_corner();
  // Where the desktop places our windows (Wayland), asks the window manager to keep the compact bar
  // above the other windows (the expanded window is let go) and, with `at`, to put it there, which the
  // window cannot do itself.
  void _keep_placed_by_desktop(std::optional<QPoint> at);
  void _save_window_layout();
  void _clear_window_layout();
  void _show_window_layout_menu(const QPoint& pos);
  void _update_window_layout_button();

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
  void _tap_tempo();
  // When a tap happens, in milliseconds on a steady clock; tests give taps times of their own.
  using TapClock = std::function<std::int64_t()>;
  void set_tap_clock(TapClock clock) { tap_clock_ = std::move(clock); }
  // The trainer's settings (right-click on the bar's tempo); opened without a nested event loop.
  void _show_tempo_trainer();
  QDialog* tempo_trainer_dialog() const;
  // The clock waits for the count-in bar to end.
  bool counting_in = false;
  // The trainer of the item's asset or collection, as stored (read on the first metronome start).
  std::optional<TempoTrainerSettings> tempo_trainer;

  // The practice window retunes this engine directly while the timer's metronome runs.
  MetronomeEngine& metronome_engine() { return *_metronome_engine; }
  QSoundEffect* alarm_sound() const { return alarm_sound_; }
  bool alarm_loaded() const { return alarm_loaded_; }
  // The volume pop-up while it is open.
  VolumePopup* volume_popup() const;

  // ---- state, read and set by the practice window ----
  std::optional<std::int64_t> playlist_item_id;
  QString asset_name;
  QString timer_mode;
  int total_seconds = 0;
  int remaining_seconds = 0;
  int elapsed_seconds = 0;
  int current_bpm = DEFAULT_BPM;
  QString current_subdivision;
  QString current_time_signature;
  int beats_per_measure = 4;
  int current_beat = 0;
  bool is_running = false;
  bool metronome_running = false;
  bool metronome_enabled = false;
  bool is_compact = false;
  bool position_restored = false;
  bool navigation_in_progress = false;

  // The item name as shown on the bar, and where its scrolling stands.
  QString full_playlist_text;
  int scroll_position = 0;
  int scroll_direction = 1;

  QTimer* timer = nullptr;            // the clock: one tick per second
  QTimer* beat_poll_timer = nullptr;  // drains the engine's beat queue
  QTimer* scroll_timer = nullptr;     // slides a long item name along the bar

  // Expanded form. The value holders stay alive (hidden) while the bar is shown.
  QLabel* title_label = nullptr;
  QWidget* duration_row = nullptr;
  QSpinBox* spin_minutes = nullptr;
  QLabel* countdown_label = nullptr;
  QGroupBox* metronome_group = nullptr;
  QSpinBox* spin_bpm = nullptr;
  QComboBox* combo_time_signature = nullptr;
  QComboBox* combo_subdivision = nullptr;
  QSlider* volume_slider = nullptr;
  QLabel* volume_label = nullptr;
  BeatIndicator* beat_indicator = nullptr;
  QWidget* button_row = nullptr;
  QPushButton* btn_compact = nullptr;
  QPushButton* btn_start = nullptr;
  QPushButton* btn_start_metronome = nullptr;
  QPushButton* btn_stop = nullptr;
  QPushButton* btn_reset = nullptr;

  // Compact bar.
  QWidget* compact_container = nullptr;
  QPushButton* compact_layout_btn = nullptr;
  QLabel* compact_now_playing = nullptr;
  QPushButton* compact_notes_btn = nullptr;
  BeatIndicator* compact_beat_indicator = nullptr;
  QLabel* compact_beat_position = nullptr;
  ClickableLabel* compact_mode_arrow = nullptr;
  ClickableLabel* compact_countdown = nullptr;
  QPushButton* compact_timer_btn = nullptr;
  ClickableLabel* compact_bpm_label = nullptr;
  QPushButton* compact_metronome_btn = nullptr;
  QPushButton* compact_prev_btn = nullptr;
  QPushButton* compact_reset_btn = nullptr;
  QPushButton* compact_next_btn = nullptr;
  QPushButton* compact_back_btn = nullptr;
  QPushButton* compact_volume_btn = nullptr;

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
  void _build_expanded_form();
  void _build_compact_bar();
  void _setup_audio();
  void _start_timer_common(bool with_metronome);
  void _pause_clock();
  void _stop_clock();
  int _mode_seconds() const;
  void _show_time(int seconds);
  void _set_countdown_state(const char* state);
  void _update_timer_button();
  void _update_mode_arrow();
  void _set_metronome_button(bool playing);
  void _refresh_compact_display();
  void _on_subdivision_changed(const QString& label);
  void _on_bpm_changed(int bpm);
  void _on_volume_changed(int value);
  void _save_metronome_to_database(int bpm, const QString& subdivision);
  // `no_output`: the device failed; otherwise the measure could not be rendered.
  void _report_metronome_failure(const QString& error, bool no_output);
  // Plays a count-in bar first when the preference asks for one; true when one began.
  bool _start_count_in();
  void _end_count_in();
  // Stopped before its end: the bar shows the first beat again.
  void _cancel_count_in();
  // The bar counts the beats left before the clock starts: "−4" .. "−1" in 4/4.
  void _show_count_in_beat(int beat_index);
  // Shows the tempo the trainer has stepped to.
  void _follow_engine_tempo();
  void _load_tempo_trainer();
  void _apply_tempo_trainer();
  void _save_tempo_trainer(const TempoTrainerSettings& settings);
  // Plays and stores a tempo as the bar's tempo prompt does.
  void _set_bpm_as_typed(int bpm);
  void _connect_trainer_controls();
  void _show_time_signature(const QString& text);
  void _navigate(int offset);
  // Clears the move's flags on the owner and, when it still exists, on the bar that began the move.
  // Static: the launch may have deleted the bar.
  static void _end_navigation(const QPointer<TimerDialog>& self, TimerOwner* owner);
  void _connect_item_actions();
  void _restart_name_scroll();
  void _apply_url_update(std::int64_t asset_id, const QString& current_url, const QString& entered);
  void _switch_to_existing_url_asset(const Asset& existing);
  void _save_notes(QPlainTextEdit* editor);
  void _show_mode_time();
  QProgressDialog* _busy_progress(const QString& title, const QString& text, QWidget* parent);
  // The item's entry read again, or absent without a playlist item or library.
  std::optional<PlaylistItem> _read_entry() const;
  // ("asset" | "collection", id) of the entry's material.
  static std::pair<std::string, std::int64_t> _reference_of(const PlaylistItem& entry);

  TimerOwner* owner_;
  QPointer<QDialog> url_dialog_;
  QPointer<QDialog> notes_editor_;
  QPointer<QMenu> popup_menu_;
  QPointer<QProgressDialog> progress_window_;
  // Set on the first show: a window that never reached the screen has no place of the user's to keep.
  bool shown_once_ = false;
  // Pointer offset from the window's corner while the bar is dragged.
  std::optional<QPoint> drag_offset_;
  std::unique_ptr<MetronomeEngine> _metronome_engine;
  QSoundEffect* alarm_sound_ = nullptr;
  bool alarm_loaded_ = false;
  bool audio_failure_reported_ = false;
  QPointer<VolumePopup> volume_popup_;
  TapTempo tap_tempo_{BPM_ENGINE_MIN, BPM_ENGINE_MAX};  // the engine's range
  TapClock tap_clock_;
  bool trainer_loaded_ = false;
  QPointer<QDialog> trainer_dialog_;
  std::unique_ptr<PracticeRunRecorder> run_recorder_;  // the practice journal's runs
};

}  // namespace lumetto
