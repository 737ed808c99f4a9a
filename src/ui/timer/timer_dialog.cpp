#include "ui/timer/timer_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "audio/audio_output.h"
#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/dialogs/practice_controls.h"
#include "ui/prompts.h"
#include "ui/style.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/practice_run_recorder.h"
#include "ui/timer/timer_owner.h"
#include "ui/timer/timer_resources.h"
#include "ui/timer/volume_popup.h"

namespace lumetto {

namespace {

// Colours the window's own buttons carry, as the practice timer has always looked.
constexpr const char* COMPACT_BUTTON_STYLE =
    "QPushButton { color: white; font-weight: bold; background-color: #3498DB; padding: 6px 12px; }"
    "QPushButton:hover { background-color: #2980B9; }";
constexpr const char* START_METRONOME_STYLE =
    "QPushButton { color: white; font-weight: bold; background-color: #4CAF50; }";

// The slider starts here; the saved volume replaces it during construction.
constexpr int INITIAL_VOLUME = 80;

QString percent_text(int value) { return QStringLiteral("%1%").arg(value); }

}  // namespace

TimerDialog::TimerDialog(const TimerItemSettings& item, TimerOwner* owner, QWidget* parent,
                         std::shared_ptr<AudioOutput> audio_output)
    : QDialog(parent),
      owner_(owner),
      playlist_item_id_(item.playlist_item_id),
      asset_name_(item.asset_name),
      timer_mode_(item.timer_mode),
      total_seconds_(item.minutes * 60),
      remaining_seconds_(item.minutes * 60),
      elapsed_seconds_(0),
      current_bpm_(item.bpm),
      current_subdivision_(item.subdivision),
      current_time_signature_(item.time_signature),
      beats_per_measure_(parse_time_signature(item.time_signature)),
      full_playlist_text_(item.asset_name),
      run_recorder_(std::make_unique<PracticeRunRecorder>()) {
  clock_ = new QTimer(this);
  clock_->setObjectName(QStringLiteral("ClockTimer"));
  clock_->setInterval(CLOCK_INTERVAL_MS);
  connect(clock_, &QTimer::timeout, this, &TimerDialog::update_countdown);

  // Ticks are queued a block ahead of being heard; a precise 8 ms poll keeps the light within one
  // poll of the sound.
  beat_poll_timer_ = new QTimer(this);
  beat_poll_timer_->setObjectName(QStringLiteral("BeatPollTimer"));
  beat_poll_timer_->setTimerType(Qt::PreciseTimer);
  beat_poll_timer_->setInterval(BEAT_POLL_INTERVAL_MS);
  connect(beat_poll_timer_, &QTimer::timeout, this, &TimerDialog::poll_beat_queue);

  scroll_timer_ = new QTimer(this);
  scroll_timer_->setObjectName(QStringLiteral("NameScrollTimer"));
  scroll_timer_->setInterval(SCROLL_STEP_MS);
  connect(scroll_timer_, &QTimer::timeout, this, &TimerDialog::scroll_playlist_text);

  build_expanded_form();
  build_compact_bar();

  metronome_engine_ =
      std::make_unique<MetronomeEngine>(audio_output ? std::move(audio_output) : default_audio_output(),
                                        MetronomeEngine::DEFAULT_SAMPLE_RATE, beats_per_measure_);
  setup_audio();

  setWindowTitle(QStringLiteral("Practice Timer — %1").arg(asset_name_));
  setModal(false);
  setFocusPolicy(Qt::StrongFocus);
  resize(350, 450);

  // Tooltips must show even while another application is active (the bar sits over the practice
  // material, which has the focus). Qt only asks an inactive window's widgets for tooltips when the
  // window allows it, and then every child's request comes here to be shown at once.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect_item_actions();
  connect_trainer_controls();
  update_item_name_tooltip();
  update_window_layout_button();
}

TimerDialog::~TimerDialog() {
  // The engine's stream calls back into it until stopped; stop before anything is torn down.
  clock_->stop();
  beat_poll_timer_->stop();
  metronome_engine_->stop();
}

QString TimerDialog::format_time(int seconds) {
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int TimerDialog::parse_time_signature(const QString& text) {
  // Bounded as the engine bounds it, so the display counts what is heard.
  return lumetto::beats_per_measure(text.toStdString());
}

// ---------------------------------------------------------------------------------------------------
// Expanded form

void TimerDialog::build_expanded_form() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  title_label_ = new QLabel(asset_name_, this);
  title_label_->setObjectName(QStringLiteral("TimerTitle"));
  title_label_->setAlignment(Qt::AlignCenter);
  // A long item name wraps instead of widening the window.
  title_label_->setWordWrap(true);
  layout->addWidget(title_label_);

  duration_row_ = new QWidget(this);
  duration_row_->setObjectName(QStringLiteral("DurationRow"));
  auto* duration_layout = new QHBoxLayout(duration_row_);
  duration_layout->setContentsMargins(0, 0, 0, 0);
  duration_layout->addWidget(new QLabel(QStringLiteral("Duration (min):"), duration_row_));
  spin_minutes_ = make_minutes_box(duration_row_);
  spin_minutes_->setObjectName(QStringLiteral("TimerMinutes"));
  spin_minutes_->setValue(total_seconds_ / 60);
  duration_layout->addWidget(spin_minutes_);
  layout->addWidget(duration_row_);

  countdown_label_ = new QLabel(format_time(mode_seconds()), this);
  countdown_label_->setObjectName(QStringLiteral("CountdownLabel"));
  countdown_label_->setAlignment(Qt::AlignCenter);
  countdown_label_->setProperty("state", QStringLiteral("normal"));
  layout->addWidget(countdown_label_);

  metronome_group_ = new QGroupBox(QStringLiteral("Metronome"), this);
  metronome_group_->setObjectName(QStringLiteral("MetronomeGroup"));
  auto* form = new QFormLayout(metronome_group_);

  spin_bpm_ = make_bpm_box(metronome_group_);
  spin_bpm_->setObjectName(QStringLiteral("TimerBpm"));
  spin_bpm_->setSuffix(QStringLiteral(" bpm"));
  spin_bpm_->setValue(current_bpm_);
  form->addRow(QStringLiteral("BPM:"), spin_bpm_);

  combo_time_signature_ = make_time_signature_combo(metronome_group_);
  combo_time_signature_->setObjectName(QStringLiteral("TimerTimeSignature"));
  show_time_signature(current_time_signature_);
  form->addRow(QStringLiteral("Time Sig:"), combo_time_signature_);

  combo_subdivision_ = make_subdivision_combo(SubdivisionText::labels, metronome_group_);
  combo_subdivision_->setObjectName(QStringLiteral("TimerSubdivision"));
  const std::string_view label = subdivision_label(current_subdivision_.toStdString());
  combo_subdivision_->setCurrentText(QString::fromUtf8(label.data(), qsizetype(label.size())));
  form->addRow(QStringLiteral("Division:"), combo_subdivision_);

  auto* volume_row = new QWidget(metronome_group_);
  auto* volume_layout = new QHBoxLayout(volume_row);
  volume_layout->setContentsMargins(0, 0, 0, 0);
  volume_slider_ = make_volume_slider(INITIAL_VOLUME, 120, volume_row);
  volume_slider_->setObjectName(QStringLiteral("TimerVolume"));
  volume_layout->addWidget(volume_slider_);
  volume_label_ = make_volume_percent(INITIAL_VOLUME, volume_row);
  volume_layout->addWidget(volume_label_);
  volume_layout->addStretch();
  form->addRow(QStringLiteral("Volume:"), volume_row);

  beat_indicator_ = new BeatIndicator(metronome_group_);
  beat_indicator_->setObjectName(QStringLiteral("TimerBeatIndicator"));
  form->addRow(beat_indicator_);
  form->setAlignment(beat_indicator_, Qt::AlignHCenter);
  layout->addWidget(metronome_group_);

  // The compact bar goes here, between the settings and the buttons (built next).

  button_row_ = new QWidget(this);
  button_row_->setObjectName(QStringLiteral("TimerButtonRow"));
  auto* buttons = new QHBoxLayout(button_row_);
  buttons->setContentsMargins(0, 0, 0, 0);
  btn_compact_ = new QPushButton(QStringLiteral("⬇ Compact"), button_row_);
  btn_compact_->setObjectName(QStringLiteral("CompactModeButton"));
  btn_compact_->setToolTip(QStringLiteral("Switch to compact mode"));
  btn_compact_->setStyleSheet(QString::fromUtf8(COMPACT_BUTTON_STYLE));
  btn_start_ = new QPushButton(QStringLiteral("Start"), button_row_);
  btn_start_->setObjectName(QStringLiteral("StartButton"));
  btn_start_metronome_ = new QPushButton(QStringLiteral("Start with Metronome"), button_row_);
  btn_start_metronome_->setObjectName(QStringLiteral("StartMetronomeButton"));
  btn_start_metronome_->setStyleSheet(QString::fromUtf8(START_METRONOME_STYLE));
  btn_stop_ = new QPushButton(QStringLiteral("Stop"), button_row_);
  btn_stop_->setObjectName(QStringLiteral("StopButton"));
  btn_reset_ = new QPushButton(QStringLiteral("Reset"), button_row_);
  btn_reset_->setObjectName(QStringLiteral("ResetButton"));
  for (QPushButton* button : {btn_compact_, btn_start_, btn_start_metronome_, btn_stop_, btn_reset_}) {
    // Enter on the bar must not fire whichever button Qt thinks is the default.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addWidget(button_row_);

  connect(btn_compact_, &QPushButton::clicked, this, &TimerDialog::switch_to_compact);
  connect(btn_start_, &QPushButton::clicked, this, &TimerDialog::start_timer);
  connect(btn_start_metronome_, &QPushButton::clicked, this, &TimerDialog::start_with_metronome);
  connect(btn_stop_, &QPushButton::clicked, this, &TimerDialog::stop_timer);
  connect(btn_reset_, &QPushButton::clicked, this, &TimerDialog::reset_timer);

  // Connected after the initial values are in place, so building the window stores nothing.
  connect(spin_bpm_, &QSpinBox::valueChanged, this, &TimerDialog::on_bpm_changed);
  connect(combo_subdivision_, &QComboBox::currentTextChanged, this, &TimerDialog::on_subdivision_changed);
  connect(combo_time_signature_, &QComboBox::currentTextChanged, this,
          &TimerDialog::on_time_signature_changed);
  connect(volume_slider_, &QSlider::valueChanged, this, &TimerDialog::on_volume_changed);
}

void TimerDialog::setup_audio() {
  const int volume = std::clamp(prefs::read(prefs::metronome_volume), 0, 100);

  alarm_sound_ = new_alarm_sound();
  const QString alarm_path = find_timer_resource(QString::fromUtf8(ALARM_FILE_NAME));
  if (!alarm_path.isEmpty()) {
    alarm_loaded_ = alarm_sound_->load(alarm_path);
  } else {
    log::get(log::TIMER_LOGGER)->warn("{} not found; the countdown will end silently", ALARM_FILE_NAME);
  }
  alarm_sound_->set_volume(float(volume) / 100.0f);

  metronome_engine_->set_volume(volume / 100.0);
  metronome_engine_->set_bpm(current_bpm_);
  metronome_engine_->set_subdivision(current_subdivision_.toStdString());

  volume_slider_->setValue(volume);  // runs the volume handler only when it differs from the start value
  volume_label_->setText(percent_text(volume));
}

// ---------------------------------------------------------------------------------------------------
// Clock

int TimerDialog::mode_seconds() const {
  return timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data()) ? elapsed_seconds_ : remaining_seconds_;
}

void TimerDialog::show_time(int seconds) {
  const QString text = format_time(seconds);
  countdown_label_->setText(text);
  if (is_compact_) compact_countdown_->setText(text);
}

void TimerDialog::set_countdown_state(const char* state) {
  set_style_property(countdown_label_, "state", QString::fromLatin1(state));
}

void TimerDialog::start_timer_common(bool with_metronome) {
  const int minutes = spin_minutes_->value();
  if (minutes != total_seconds_ / 60) {
    total_seconds_ = minutes * 60;
    remaining_seconds_ = total_seconds_;
    show_time(mode_seconds());
    Store* store = owner_ ? owner_->store() : nullptr;
    if (playlist_item_id_ && store) {
      try {
        store->update_playlist_item_time(*playlist_item_id_, minutes);
        owner_->refresh_playlist_table();
      } catch (const std::exception& error) {
        console_print(std::string("Error saving duration: ") + error.what());
      }
    }
  }
  metronome_enabled_ = with_metronome;
  switch_to_compact();
}

void TimerDialog::start_timer() { start_timer_common(false); }

void TimerDialog::start_with_metronome() { start_timer_common(true); }

void TimerDialog::stop_clock() {
  if (clock_->isActive()) clock_->stop();
  stop_metronome();
  is_running_ = false;
  if (counting_in_) cancel_count_in();
}

void TimerDialog::pause_clock() {
  stop_clock();
  update_timer_button();
  set_metronome_button(false);
}

void TimerDialog::toggle_compact_timer(std::optional<bool> with_metronome) {
  if (is_running_) {
    pause_clock();
    return;
  }
  if (with_metronome) metronome_enabled_ = *with_metronome;
  is_running_ = true;
  run_recorder_->clock_started(owner_ ? owner_->store() : nullptr, playlist_item_id_,
                               asset_name_.toStdString());
  if (!start_count_in()) {
    clock_->start(CLOCK_INTERVAL_MS);
    if (metronome_enabled_) start_metronome();
  }
  update_timer_button();
  set_metronome_button(true);
}

void TimerDialog::toggle_compact_metronome_only() {
  if (metronome_running_) {
    stop_metronome();
    metronome_enabled_ = false;
    set_metronome_button(false);
  } else {
    metronome_enabled_ = true;
    start_metronome();
    set_metronome_button(true);
  }
}

void TimerDialog::update_countdown() {
  if (timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data())) {
    ++elapsed_seconds_;
    run_recorder_->second_counted();
    show_time(elapsed_seconds_);
    return;
  }
  if (remaining_seconds_ > 0) {
    --remaining_seconds_;
    run_recorder_->second_counted();
    if (remaining_seconds_ == 0) run_recorder_->end(PracticeRunRecorder::EndReason::Completed, current_bpm_);
    show_time(remaining_seconds_);
    return;
  }
  // The tick after "00:00" was first shown. The running state stays set, so the next press of a
  // start button acts as a pause, as it would have a second earlier.
  clock_->stop();
  run_recorder_->end(PracticeRunRecorder::EndReason::Completed, current_bpm_);
  stop_metronome();
  countdown_label_->setText(format_time(0));
  compact_countdown_->setText(format_time(0));
  set_countdown_state("warning");
  if (alarm_loaded_) {
    alarm_sound_->play();
    emit alarm_sounded();
  }
}

bool TimerDialog::practice_run_in_progress() const { return run_recorder_->in_run(); }

void TimerDialog::stop_timer() {
  run_recorder_->end(PracticeRunRecorder::EndReason::Stopped, current_bpm_);
  stop_clock();
  if (is_compact_) {
    update_timer_button();
    set_metronome_button(false);
  } else {
    switch_to_expanded();
  }
}

void TimerDialog::reset_timer() {
  run_recorder_->end(PracticeRunRecorder::EndReason::Reset, current_bpm_);
  stop_clock();
  remaining_seconds_ = total_seconds_;
  if (timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data())) elapsed_seconds_ = 0;
  show_time(mode_seconds());
  set_countdown_state("normal");
  if (is_compact_) {
    update_timer_button();
    set_metronome_button(false);
  } else {
    switch_to_expanded();
  }
}

// ---------------------------------------------------------------------------------------------------
// Metronome

void TimerDialog::start_metronome(bool count_in) {
  if (metronome_running_) return;
  metronome_running_ = true;
  // The expanded controls hold the tempo and the subdivision; what was last played does not matter.
  current_bpm_ = spin_bpm_->value();
  const std::string_view key = subdivision_key(combo_subdivision_->currentText().toStdString());
  current_subdivision_ = QString::fromUtf8(key.data(), qsizetype(key.size()));
  current_beat_ = 0;
  if (is_compact_) update_beat_position_display();

  metronome_engine_->set_bpm(current_bpm_);
  metronome_engine_->set_subdivision(key);
  metronome_engine_->set_beats_per_measure(beats_per_measure_);
  apply_tempo_trainer();
  try {
    using CountIn = MetronomeEngine::CountIn;
    metronome_engine_->start(!count_in            ? CountIn::none
                             : metronome_enabled_ ? CountIn::then_play
                                                  : CountIn::then_silence);
  } catch (const MetronomeRenderError& error) {
    report_metronome_failure(QString::fromUtf8(error.what()), false);
    return;
  } catch (const std::exception& error) {
    // The clock carries on without clicks; the flag stays set so the buttons keep their meaning,
    // and nothing flashes until the next stop.
    report_metronome_failure(QString::fromUtf8(error.what()), true);
    return;
  }
  beat_poll_timer_->start();
}

void TimerDialog::report_metronome_failure(const QString& error, bool no_output) {
  log::get(log::TIMER_LOGGER)->warn("Metronome could not start: {}", error.toStdString());
  if (audio_failure_reported_) return;
  audio_failure_reported_ = true;
  const QString reason = no_output ? QStringLiteral("no audio output is available")
                                   : QStringLiteral("there is not enough memory for its measure");
  prompts().warning(this,
                    no_output ? QStringLiteral("No Audio Output") : QStringLiteral("Metronome Unavailable"),
                    QStringLiteral("The metronome cannot play: %1.\n\n%2\n\n"
                                   "The timer keeps running without clicks.")
                        .arg(reason, error));
}

void TimerDialog::stop_metronome() {
  if (!metronome_running_) return;
  metronome_running_ = false;
  beat_poll_timer_->stop();
  metronome_engine_->stop();
  beat_indicator_->reset();
  compact_beat_indicator_->reset();
}

void TimerDialog::poll_beat_queue() {
  if (!metronome_running_) return;
  // Everything queued so far, so a late poll catches up at once instead of trailing the sound.
  while (const std::optional<BeatNotification> beat = metronome_engine_->take_beat()) {
    if (counting_in_ && !beat->is_count_in) {
      end_count_in();
      if (!metronome_running_) return;
    }
    process_beat(beat->beat_index, beat->is_downbeat, beat->is_subdivision);
    if (beat->is_count_in) show_count_in_beat(beat->beat_index);
  }
  follow_engine_tempo();
}

void TimerDialog::update_beat_position_display() {
  compact_beat_position_->setText(QStringLiteral("%1/%2").arg(current_beat_ + 1).arg(beats_per_measure_));
}

void TimerDialog::set_remaining_seconds(int seconds) {
  remaining_seconds_ = seconds;
  show_time(mode_seconds());
}

void TimerDialog::apply_entry_settings(const PracticeControlValues& values) {
  if (values.minutes != total_seconds_ / 60) {
    {
      const QSignalBlocker blocker(spin_minutes_);
      spin_minutes_->setValue(values.minutes);
    }
    total_seconds_ = remaining_seconds_ = values.minutes * 60;
    countdown_label_->setText(format_time(remaining_seconds_));
    if (is_compact_) compact_countdown_->setText(format_time(remaining_seconds_));
  }
  spin_bpm_->setValue(values.bpm);
  const std::string_view label_view = subdivision_label(values.subdivision);
  const QString label = QString::fromUtf8(label_view.data(), qsizetype(label_view.size()));
  if (combo_subdivision_->findText(label) >= 0) combo_subdivision_->setCurrentText(label);
  if (combo_time_signature_->findText(values.time_signature) >= 0)
    combo_time_signature_->setCurrentText(values.time_signature);

  if (metronome_running_) {
    stop_metronome();
    start_metronome();
  } else {
    current_bpm_ = values.bpm;
    current_subdivision_ = QString::fromStdString(values.subdivision);
    current_time_signature_ = values.time_signature;
    beats_per_measure_ = parse_time_signature(values.time_signature);
    if (is_compact_) update_beat_position_display();
  }
}

void TimerDialog::retune_bpm(int bpm) {
  if (!metronome_running_) return;
  current_bpm_ = bpm;
  metronome_engine_->set_bpm(bpm);
}

void TimerDialog::retune_subdivision(const std::string& key) {
  if (!metronome_running_) return;
  current_subdivision_ = QString::fromStdString(key);
  metronome_engine_->set_subdivision(key);
}

void TimerDialog::retune_time_signature(const QString& text) {
  // The window's own handler keeps the beat display in step with what it plays.
  if (metronome_running_) on_time_signature_changed(text);
}

void TimerDialog::set_volume(int percent) {
  // The slider's handler applies and keeps the volume.
  volume_slider_->setValue(percent);
}

void TimerDialog::process_beat(int beat_index, bool is_downbeat, bool is_subdivision) {
  if (!is_subdivision) {
    current_beat_ = beat_index;
    if (is_compact_) update_beat_position_display();
  }
  (is_compact_ ? compact_beat_indicator_ : beat_indicator_)->flash(is_downbeat);
  emit beat_processed(beat_index, is_downbeat, is_subdivision);
}

void TimerDialog::show_time_signature(const QString& text) {
  // A stored signature outside the offered ones (from an imported library, say) is what plays, so
  // it is what the field shows; it joins the list rather than leaving the field on another value.
  int index = combo_time_signature_->findText(text);
  if (index < 0) {
    combo_time_signature_->addItem(text);
    index = combo_time_signature_->count() - 1;
  }
  const QSignalBlocker quiet(combo_time_signature_);
  combo_time_signature_->setCurrentIndex(index);
}

void TimerDialog::on_time_signature_changed(const QString& text) {
  current_time_signature_ = text;
  show_time_signature(text);  // the practice window calls this directly, past the field
  beats_per_measure_ = parse_time_signature(text);
  if (current_beat_ >= beats_per_measure_) current_beat_ = 0;
  if (!metronome_engine_->set_beats_per_measure(beats_per_measure_)) {
    // The engine kept its measure; count the beats that are heard.
    beats_per_measure_ = metronome_engine_->beats_per_measure();
    if (current_beat_ >= beats_per_measure_) current_beat_ = 0;
    console_print("Metronome kept its previous measure: not enough memory for " + text.toStdString());
  }
  if (is_compact_) update_beat_position_display();
}

void TimerDialog::on_subdivision_changed(const QString& label) {
  const std::string_view key = subdivision_key(label.toStdString());
  const QString key_text = QString::fromUtf8(key.data(), qsizetype(key.size()));
  // Taken at once, running or not: a tempo change stores it beside the tempo, and must store the
  // subdivision the field shows, not the one the metronome last started with.
  current_subdivision_ = key_text;
  if (playlist_item_id_) save_metronome_to_database(spin_bpm_->value(), key_text);
  if (metronome_running_ && !metronome_engine_->set_subdivision(key)) {
    console_print("Metronome kept its previous measure: not enough memory for " + label.toStdString());
  }
}

void TimerDialog::on_bpm_changed(int bpm) {
  // Stored only; the running engine is retuned by the bar's tempo edit, not by this field.
  if (playlist_item_id_) save_metronome_to_database(bpm, current_subdivision_);
}

void TimerDialog::save_metronome_to_database(int bpm, const QString& subdivision) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id_ || store == nullptr) return;
  // A failed write must not take the practice session down with it: say so and keep the window.
  try {
    const std::optional<PlaylistItem> entry = store->get_playlist_item(*playlist_item_id_);
    if (!entry) return;
    if (entry->item_type == ITEM_TYPE_COLLECTION) {
      store->update_collection_metronome(entry->item_id, bpm, subdivision.toStdString());
    } else {
      store->update_metronome_everywhere(entry->item_id, bpm, subdivision.toStdString());
    }
    owner_->refresh_playlist_table();
  } catch (const std::exception& error) {
    console_print(std::string("Error saving metronome settings: ") + error.what());
  }
}

// ---------------------------------------------------------------------------------------------------
// Volume

void TimerDialog::on_volume_changed(int value) {
  volume_label_->setText(percent_text(value));
  metronome_engine_->set_volume(value / 100.0);
  alarm_sound_->set_volume(float(value) / 100.0f);
  prefs::write(prefs::metronome_volume, value);
}

VolumePopup* TimerDialog::volume_popup() const { return volume_popup_.data(); }

void TimerDialog::show_volume_popup() {
  auto* popup = new VolumePopup(volume_slider_->value(), this);
  connect(popup, &VolumePopup::value_changed, volume_slider_, &QSlider::setValue);
  const QPoint below = compact_volume_btn_->mapToGlobal(QPoint(0, compact_volume_btn_->height()));
  popup->move(below + QPoint(-80, 5));
  volume_popup_ = popup;
  popup->show();
}

// ---------------------------------------------------------------------------------------------------
// Window events

void TimerDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && is_compact_) {
    if (prefs::read(prefs::compact_spacebar_mode) == QLatin1String(prefs::SPACEBAR_TIMER_AND_METRONOME)) {
      toggle_compact_timer();
    } else {
      toggle_compact_metronome_only();
    }
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_T && !event->isAutoRepeat() &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    tap_tempo();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TimerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == compact_notes_btn_ && event->type() == QEvent::Enter) show_notes_tooltip();
  if (event->type() == QEvent::ToolTip && !isActiveWindow()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && !widget->toolTip().isEmpty()) {
      QToolTip::showText(QCursor::pos(), widget->toolTip(), widget);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TimerDialog::enterEvent(QEnterEvent* event) {
  // Without this the first click on an inactive bar only activates it, and the button needs a second.
  activateWindow();
  QDialog::enterEvent(event);
}

void TimerDialog::reject() {
  // QDialog would only hide the window here, leaving the clock and the metronome running behind it.
  close();
}

void TimerDialog::switch_to_expanded() {
  if (is_compact_) save_position();
  is_compact_ = false;
  stop_clock();
  metronome_running_ = false;
  if (owner_ != nullptr) {
    owner_->show_practice_window();
    if (const auto playlist_id = owner_->owner_current_playlist_id()) {
      TimerOwner* owner = owner_;
      QObject* context =
          owner_->owner_widget() != nullptr ? static_cast<QObject*>(owner_->owner_widget()) : this;
      const std::int64_t id = *playlist_id;
      QTimer::singleShot(100, context, [owner, id] { owner->load_playlist(id, true); });
    }
  }
  if (navigation_in_progress_) {
    navigation_in_progress_ = false;
  } else {
    close();
  }
}

}  // namespace lumetto
