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
#include <QSoundEffect>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "audio/audio_output.h"
#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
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
      playlist_item_id(item.playlist_item_id),
      asset_name(item.asset_name),
      timer_mode(item.timer_mode),
      total_seconds(item.minutes * 60),
      remaining_seconds(item.minutes * 60),
      elapsed_seconds(0),
      current_bpm(item.bpm),
      current_subdivision(item.subdivision),
      current_time_signature(item.time_signature),
      beats_per_measure(_parse_time_signature(item.time_signature)),
      full_playlist_text(item.asset_name),
      owner_(owner),
      run_recorder_(std::make_unique<PracticeRunRecorder>()) {
  timer = new QTimer(this);
  timer->setInterval(CLOCK_INTERVAL_MS);
  connect(timer, &QTimer::timeout, this, &TimerDialog::update_countdown);

  // Ticks are queued a block ahead of being heard; a precise 8 ms poll keeps the light within one
  // poll of the sound.
  beat_poll_timer = new QTimer(this);
  beat_poll_timer->setTimerType(Qt::PreciseTimer);
  beat_poll_timer->setInterval(BEAT_POLL_INTERVAL_MS);
  connect(beat_poll_timer, &QTimer::timeout, this, &TimerDialog::_poll_beat_queue);

  scroll_timer = new QTimer(this);
  scroll_timer->setInterval(SCROLL_STEP_MS);
  connect(scroll_timer, &QTimer::timeout, this, &TimerDialog::_scroll_playlist_text);

  _build_expanded_form();
  _build_compact_bar();

  _metronome_engine =
      std::make_unique<MetronomeEngine>(audio_output ? std::move(audio_output) : default_audio_output(),
                                        MetronomeEngine::DEFAULT_SAMPLE_RATE, beats_per_measure);
  _setup_audio();

  setWindowTitle(QStringLiteral("Practice Timer — %1").arg(asset_name));
  setModal(false);
  setFocusPolicy(Qt::StrongFocus);
  resize(350, 450);

  // Tooltips must show even while another application is active (the bar sits over the practice
  // material, which has the focus). Qt only asks an inactive window's widgets for tooltips when the
  // window allows it, and then every child's request comes here to be shown at once.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  _connect_item_actions();
  _connect_trainer_controls();
  _update_item_name_tooltip();
  _update_window_layout_button();
}

TimerDialog::~TimerDialog() {
  // The engine's stream calls back into it until stopped; stop before anything is torn down.
  timer->stop();
  beat_poll_timer->stop();
  _metronome_engine->stop();
}

QString TimerDialog::format_time(int seconds) {
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int TimerDialog::_parse_time_signature(const QString& text) {
  // Bounded as the engine bounds it, so the display counts what is heard.
  return lumetto::beats_per_measure(text.toStdString());
}

// ---------------------------------------------------------------------------------------------------
// Expanded form

void TimerDialog::_build_expanded_form() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  title_label = new QLabel(asset_name, this);
  title_label->setObjectName(QStringLiteral("TimerTitle"));
  title_label->setAlignment(Qt::AlignCenter);
  // A long item name wraps instead of widening the window.
  title_label->setWordWrap(true);
  layout->addWidget(title_label);

  duration_row = new QWidget(this);
  auto* duration_layout = new QHBoxLayout(duration_row);
  duration_layout->setContentsMargins(0, 0, 0, 0);
  duration_layout->addWidget(new QLabel(QStringLiteral("Duration (min):"), duration_row));
  spin_minutes = new QSpinBox(duration_row);
  spin_minutes->setRange(MINUTES_BOX_MIN, MINUTES_BOX_MAX);
  spin_minutes->setValue(total_seconds / 60);
  duration_layout->addWidget(spin_minutes);
  layout->addWidget(duration_row);

  countdown_label = new QLabel(format_time(_mode_seconds()), this);
  countdown_label->setObjectName(QStringLiteral("CountdownLabel"));
  countdown_label->setAlignment(Qt::AlignCenter);
  countdown_label->setProperty("state", QStringLiteral("normal"));
  layout->addWidget(countdown_label);

  metronome_group = new QGroupBox(QStringLiteral("Metronome"), this);
  auto* form = new QFormLayout(metronome_group);

  spin_bpm = new QSpinBox(metronome_group);
  spin_bpm->setRange(BPM_BOX_MIN, BPM_BOX_MAX);
  spin_bpm->setSuffix(QStringLiteral(" bpm"));
  spin_bpm->setValue(current_bpm);
  form->addRow(QStringLiteral("BPM:"), spin_bpm);

  combo_time_signature = new QComboBox(metronome_group);
  for (std::string_view signature : TIME_SIGNATURES) {
    combo_time_signature->addItem(QString::fromUtf8(signature.data(), qsizetype(signature.size())));
  }
  _show_time_signature(current_time_signature);
  form->addRow(QStringLiteral("Time Sig:"), combo_time_signature);

  combo_subdivision = new QComboBox(metronome_group);
  for (std::string_view label : SUBDIVISION_DISPLAY_LABELS) {
    combo_subdivision->addItem(QString::fromUtf8(label.data(), qsizetype(label.size())));
  }
  const std::string_view label = subdivision_label(current_subdivision.toStdString());
  combo_subdivision->setCurrentText(QString::fromUtf8(label.data(), qsizetype(label.size())));
  form->addRow(QStringLiteral("Division:"), combo_subdivision);

  auto* volume_row = new QWidget(metronome_group);
  auto* volume_layout = new QHBoxLayout(volume_row);
  volume_layout->setContentsMargins(0, 0, 0, 0);
  volume_slider = new QSlider(Qt::Horizontal, volume_row);
  volume_slider->setRange(0, 100);
  volume_slider->setValue(INITIAL_VOLUME);
  volume_slider->setFixedWidth(120);
  volume_layout->addWidget(volume_slider);
  volume_label = new QLabel(percent_text(INITIAL_VOLUME), volume_row);
  volume_label->setObjectName(QStringLiteral("VolumePercent"));
  volume_label->setFixedWidth(35);
  volume_layout->addWidget(volume_label);
  volume_layout->addStretch();
  form->addRow(QStringLiteral("Volume:"), volume_row);

  beat_indicator = new BeatIndicator(metronome_group);
  form->addRow(beat_indicator);
  form->setAlignment(beat_indicator, Qt::AlignHCenter);
  layout->addWidget(metronome_group);

  // The compact bar goes here, between the settings and the buttons (built next).

  button_row = new QWidget(this);
  auto* buttons = new QHBoxLayout(button_row);
  buttons->setContentsMargins(0, 0, 0, 0);
  btn_compact = new QPushButton(QStringLiteral("⬇ Compact"), button_row);
  btn_compact->setToolTip(QStringLiteral("Switch to compact mode"));
  btn_compact->setStyleSheet(QString::fromUtf8(COMPACT_BUTTON_STYLE));
  btn_start = new QPushButton(QStringLiteral("Start"), button_row);
  btn_start_metronome = new QPushButton(QStringLiteral("Start with Metronome"), button_row);
  btn_start_metronome->setStyleSheet(QString::fromUtf8(START_METRONOME_STYLE));
  btn_stop = new QPushButton(QStringLiteral("Stop"), button_row);
  btn_reset = new QPushButton(QStringLiteral("Reset"), button_row);
  for (QPushButton* button : {btn_compact, btn_start, btn_start_metronome, btn_stop, btn_reset}) {
    // Enter on the bar must not fire whichever button Qt thinks is the default.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addWidget(button_row);

  connect(btn_compact, &QPushButton::clicked, this, &TimerDialog::_switch_to_compact);
  connect(btn_start, &QPushButton::clicked, this, &TimerDialog::start_timer);
  connect(btn_start_metronome, &QPushButton::clicked, this, &TimerDialog::start_with_metronome);
  connect(btn_stop, &QPushButton::clicked, this, &TimerDialog::stop_timer);
  connect(btn_reset, &QPushButton::clicked, this, &TimerDialog::reset_timer);

  // Connected after the initial values are in place, so building the window stores nothing.
  connect(spin_bpm, &QSpinBox::valueChanged, this, &TimerDialog::_on_bpm_changed);
  connect(combo_subdivision, &QComboBox::currentTextChanged, this, &TimerDialog::_on_subdivision_changed);
  connect(combo_time_signature, &QComboBox::currentTextChanged, this,
          &TimerDialog::_on_time_signature_changed);
  connect(volume_slider, &QSlider::valueChanged, this, &TimerDialog::_on_volume_changed);
}

void TimerDialog::_setup_audio() {
  const int volume = std::clamp(prefs::read(prefs::metronome_volume), 0, 100);

  alarm_sound_ = new QSoundEffect(this);
  const QString alarm_path = find_timer_resource(QString::fromUtf8(ALARM_FILE_NAME));
  if (!alarm_path.isEmpty()) {
    alarm_sound_->setSource(QUrl::fromLocalFile(alarm_path));
    alarm_loaded_ = true;
  } else {
    log::get(log::TIMER_LOGGER)->warn("{} not found; the countdown will end silently", ALARM_FILE_NAME);
  }
  alarm_sound_->setVolume(float(volume) / 100.0f);

  _metronome_engine->set_volume(volume / 100.0);
  _metronome_engine->set_bpm(current_bpm);
  _metronome_engine->set_subdivision(current_subdivision.toStdString());

  volume_slider->setValue(volume);  // runs the volume handler only when it differs from the start value
  volume_label->setText(percent_text(volume));
}

// ---------------------------------------------------------------------------------------------------
// Clock

int TimerDialog::_mode_seconds() const {
  return timer_mode == QLatin1String(TIMER_MODE_STOPWATCH.data()) ? elapsed_seconds : remaining_seconds;
}

void TimerDialog::_show_time(int seconds) {
  const QString text = format_time(seconds);
  countdown_label->setText(text);
  if (is_compact) compact_countdown->setText(text);
}

void TimerDialog::_set_countdown_state(const char* state) {
  set_style_property(countdown_label, "state", QString::fromLatin1(state));
}

void TimerDialog::_start_timer_common(bool with_metronome) {
  const int minutes = spin_minutes->value();
  if (minutes != total_seconds / 60) {
    total_seconds = minutes * 60;
    remaining_seconds = total_seconds;
    _show_time(_mode_seconds());
    Store* store = owner_ ? owner_->store() : nullptr;
    if (playlist_item_id && store) {
      try {
        store->update_playlist_item_time(*playlist_item_id, minutes);
        owner_->refresh_playlist_table();
      } catch (const std::exception& error) {
        console_print(std::string("Error saving duration: ") + error.what());
      }
    }
  }
  metronome_enabled = with_metronome;
  _switch_to_compact();
}

void TimerDialog::start_timer() { _start_timer_common(false); }

void TimerDialog::start_with_metronome() { _start_timer_common(true); }

void TimerDialog::_stop_clock() {
  if (timer->isActive()) timer->stop();
  _stop_metronome();
  is_running = false;
  if (counting_in) _cancel_count_in();
}

void TimerDialog::_pause_clock() {
  _stop_clock();
  _update_timer_button();
  _set_metronome_button(false);
}

void TimerDialog::_toggle_compact_timer(std::optional<bool> with_metronome) {
  if (is_running) {
    _pause_clock();
    return;
  }
  if (with_metronome) metronome_enabled = *with_metronome;
  is_running = true;
  run_recorder_->clock_started(owner_ ? owner_->store() : nullptr, playlist_item_id,
                               asset_name.toStdString());
  if (!_start_count_in()) {
    timer->start(CLOCK_INTERVAL_MS);
    if (metronome_enabled) _start_metronome();
  }
  _update_timer_button();
  _set_metronome_button(true);
}

void TimerDialog::_toggle_compact_metronome_only() {
  if (metronome_running) {
    _stop_metronome();
    metronome_enabled = false;
    _set_metronome_button(false);
  } else {
    metronome_enabled = true;
    _start_metronome();
    _set_metronome_button(true);
  }
}

void TimerDialog::update_countdown() {
  if (timer_mode == QLatin1String(TIMER_MODE_STOPWATCH.data())) {
    ++elapsed_seconds;
    run_recorder_->second_counted();
    _show_time(elapsed_seconds);
    return;
  }
  if (remaining_seconds > 0) {
    --remaining_seconds;
    run_recorder_->second_counted();
    if (remaining_seconds == 0) run_recorder_->end(PracticeRunRecorder::EndReason::Completed, current_bpm);
    _show_time(remaining_seconds);
    return;
  }
  // The tick after "00:00" was first shown. The running state stays set, so the next press of a
  // start button acts as a pause, as it would have a second earlier.
  timer->stop();
  run_recorder_->end(PracticeRunRecorder::EndReason::Completed, current_bpm);
  _stop_metronome();
  countdown_label->setText(format_time(0));
  compact_countdown->setText(format_time(0));
  _set_countdown_state("warning");
  if (alarm_loaded_) {
    alarm_sound_->play();
    emit alarm_sounded();
  }
}

bool TimerDialog::practice_run_in_progress() const { return run_recorder_->in_run(); }

void TimerDialog::stop_timer() {
  run_recorder_->end(PracticeRunRecorder::EndReason::Stopped, current_bpm);
  _stop_clock();
  if (is_compact) {
    _update_timer_button();
    _set_metronome_button(false);
  } else {
    _switch_to_expanded();
  }
}

void TimerDialog::reset_timer() {
  run_recorder_->end(PracticeRunRecorder::EndReason::Reset, current_bpm);
  _stop_clock();
  remaining_seconds = total_seconds;
  if (timer_mode == QLatin1String(TIMER_MODE_STOPWATCH.data())) elapsed_seconds = 0;
  _show_time(_mode_seconds());
  _set_countdown_state("normal");
  if (is_compact) {
    _update_timer_button();
    _set_metronome_button(false);
  } else {
    _switch_to_expanded();
  }
}

// ---------------------------------------------------------------------------------------------------
// Metronome

void TimerDialog::_start_metronome(bool count_in) {
  if (metronome_running) return;
  metronome_running = true;
  // The expanded controls hold the tempo and the subdivision; what was last played does not matter.
  current_bpm = spin_bpm->value();
  const std::string_view key = subdivision_key(combo_subdivision->currentText().toStdString());
  current_subdivision = QString::fromUtf8(key.data(), qsizetype(key.size()));
  current_beat = 0;
  if (is_compact) _update_beat_position_display();

  _metronome_engine->set_bpm(current_bpm);
  _metronome_engine->set_subdivision(key);
  _metronome_engine->set_beats_per_measure(beats_per_measure);
  _apply_tempo_trainer();
  try {
    using CountIn = MetronomeEngine::CountIn;
    _metronome_engine->start(!count_in           ? CountIn::none
                             : metronome_enabled ? CountIn::then_play
                                                 : CountIn::then_silence);
  } catch (const MetronomeRenderError& error) {
    _report_metronome_failure(QString::fromUtf8(error.what()), false);
    return;
  } catch (const std::exception& error) {
    // The clock carries on without clicks; the flag stays set so the buttons keep their meaning,
    // and nothing flashes until the next stop.
    _report_metronome_failure(QString::fromUtf8(error.what()), true);
    return;
  }
  beat_poll_timer->start();
}

void TimerDialog::_report_metronome_failure(const QString& error, bool no_output) {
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

void TimerDialog::_stop_metronome() {
  if (!metronome_running) return;
  metronome_running = false;
  beat_poll_timer->stop();
  _metronome_engine->stop();
  beat_indicator->reset();
  compact_beat_indicator->reset();
}

void TimerDialog::_poll_beat_queue() {
  if (!metronome_running) return;
  // Everything queued so far, so a late poll catches up at once instead of trailing the sound.
  while (const std::optional<BeatNotification> beat = _metronome_engine->take_beat()) {
    if (counting_in && !beat->is_count_in) {
      _end_count_in();
      if (!metronome_running) return;
    }
    _process_beat(beat->beat_index, beat->is_downbeat, beat->is_subdivision);
    if (beat->is_count_in) _show_count_in_beat(beat->beat_index);
  }
  _follow_engine_tempo();
}

void TimerDialog::_update_beat_position_display() {
  compact_beat_position->setText(QStringLiteral("%1/%2").arg(current_beat + 1).arg(beats_per_measure));
}

void TimerDialog::_process_beat(int beat_index, bool is_downbeat, bool is_subdivision) {
  if (!is_subdivision) {
    current_beat = beat_index;
    if (is_compact) _update_beat_position_display();
  }
  (is_compact ? compact_beat_indicator : beat_indicator)->flash(is_downbeat);
  emit beat_processed(beat_index, is_downbeat, is_subdivision);
}

void TimerDialog::_show_time_signature(const QString& text) {
  // A stored signature outside the offered ones (from an imported library, say) is what plays, so
  // it is what the field shows; it joins the list rather than leaving the field on another value.
  int index = combo_time_signature->findText(text);
  if (index < 0) {
    combo_time_signature->addItem(text);
    index = combo_time_signature->count() - 1;
  }
  const QSignalBlocker quiet(combo_time_signature);
  combo_time_signature->setCurrentIndex(index);
}

void TimerDialog::_on_time_signature_changed(const QString& text) {
  current_time_signature = text;
  _show_time_signature(text);  // the practice window calls this directly, past the field
  beats_per_measure = _parse_time_signature(text);
  if (current_beat >= beats_per_measure) current_beat = 0;
  if (!_metronome_engine->set_beats_per_measure(beats_per_measure)) {
    // The engine kept its measure; count the beats that are heard.
    beats_per_measure = _metronome_engine->beats_per_measure();
    if (current_beat >= beats_per_measure) current_beat = 0;
    console_print("Metronome kept its previous measure: not enough memory for " + text.toStdString());
  }
  if (is_compact) _update_beat_position_display();
}

void TimerDialog::_on_subdivision_changed(const QString& label) {
  const std::string_view key = subdivision_key(label.toStdString());
  const QString key_text = QString::fromUtf8(key.data(), qsizetype(key.size()));
  // Taken at once, running or not: a tempo change stores it beside the tempo, and must store the
  // subdivision the field shows, not the one the metronome last started with.
  current_subdivision = key_text;
  if (playlist_item_id) _save_metronome_to_database(spin_bpm->value(), key_text);
  if (metronome_running && !_metronome_engine->set_subdivision(key)) {
    console_print("Metronome kept its previous measure: not enough memory for " + label.toStdString());
  }
}

void TimerDialog::_on_bpm_changed(int bpm) {
  // Stored only; the running engine is retuned by the bar's tempo edit, not by this field.
  if (playlist_item_id) _save_metronome_to_database(bpm, current_subdivision);
}

void TimerDialog::_save_metronome_to_database(int bpm, const QString& subdivision) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id || store == nullptr) return;
  // A failed write must not take the practice session down with it: say so and keep the window.
  try {
    const std::optional<PlaylistItem> entry = store->get_playlist_item(*playlist_item_id);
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

void TimerDialog::_on_volume_changed(int value) {
  volume_label->setText(percent_text(value));
  _metronome_engine->set_volume(value / 100.0);
  alarm_sound_->setVolume(float(value) / 100.0f);
  prefs::write(prefs::metronome_volume, value);
}

VolumePopup* TimerDialog::volume_popup() const { return volume_popup_.data(); }

void TimerDialog::_show_volume_popup() {
  auto* popup = new VolumePopup(volume_slider->value(), this);
  connect(popup, &VolumePopup::value_changed, volume_slider, &QSlider::setValue);
  const QPoint below = compact_volume_btn->mapToGlobal(QPoint(0, compact_volume_btn->height()));
  popup->move(below + QPoint(-80, 5));
  volume_popup_ = popup;
  popup->show();
}

// ---------------------------------------------------------------------------------------------------
// Window events

void TimerDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && is_compact) {
    if (prefs::read(prefs::compact_spacebar_mode) == QLatin1String(prefs::SPACEBAR_TIMER_AND_METRONOME)) {
      _toggle_compact_timer();
    } else {
      _toggle_compact_metronome_only();
    }
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_T && !event->isAutoRepeat() &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    _tap_tempo();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TimerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == compact_notes_btn && event->type() == QEvent::Enter) _show_notes_tooltip();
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

void TimerDialog::_switch_to_expanded() {
  if (is_compact) _save_position();
  is_compact = false;
  _stop_clock();
  metronome_running = false;
  if (owner_ != nullptr) {
    owner_->show_practice_window();
    if (const auto playlist_id = owner_->owner_current_playlist_id()) {
      TimerOwner* owner = owner_;
      QObject* context =
          owner_->owner_widget() != nullptr ? static_cast<QObject*>(owner_->owner_widget()) : this;
      const std::int64_t id = *playlist_id;
      QTimer::singleShot(100, context, [owner, id] { owner->_load_playlist(id, true); });
    }
  }
  if (navigation_in_progress) {
    navigation_in_progress = false;
  } else {
    close();
  }
}

}  // namespace lumetto
