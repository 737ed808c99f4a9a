// The timer window's count-in, tap tempo and tempo trainer.
//
// The count-in and the trainer's steps are played by the engine itself, on bar lines; the window
// only starts its clock on the first beat after the count-in and shows the tempo the engine reached.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "audio/metronome_engine.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/qt_text.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"

namespace lumetto {

namespace {

constexpr int MAX_STEP_BPM = 50;
constexpr int MAX_EVERY_BARS = 64;

bool is_text_field(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

}  // namespace

void TimerDialog::connect_trainer_controls() {
  if (!tap_clock_) {
    QElapsedTimer since;
    since.start();
    tap_clock_ = [since] { return static_cast<std::int64_t>(since.elapsed()); };
  }
  compact_bpm_label_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(compact_bpm_label_, &QWidget::customContextMenuRequested, this, &TimerDialog::show_tempo_trainer);
}

// ---------------------------------------------------------------------------------------------------
// Count-in

bool TimerDialog::start_count_in() {
  // A metronome that already plays has given the pulse; so has none at all.
  if (metronome_running_ || !prefs::read(prefs::count_in_enabled) ||
      !metronome_engine_->audio_output_available()) {
    return false;
  }
  start_metronome(/*count_in=*/true);
  if (!metronome_engine_->counting_in()) {
    // The engine could not start (already reported): the clock starts at once instead.
    if (!metronome_enabled_) stop_metronome();
    return false;
  }
  counting_in_ = true;
  compact_beat_position_->setToolTip(QStringLiteral("Count-in"));
  return true;
}

void TimerDialog::end_count_in() {
  counting_in_ = false;
  compact_beat_position_->setToolTip(QString());
  clock_->start(CLOCK_INTERVAL_MS);
  // The silent bar after a count-in only marked the first beat.
  if (!metronome_enabled_) {
    stop_metronome();
    current_beat_ = 0;
    update_beat_position_display();
  }
}

void TimerDialog::cancel_count_in() {
  counting_in_ = false;
  compact_beat_position_->setToolTip(QString());
  current_beat_ = 0;
  update_beat_position_display();
}

void TimerDialog::show_count_in_beat(int beat_index) {
  compact_beat_position_->setText(QStringLiteral("−%1").arg(beats_per_measure_ - beat_index));
}

// ---------------------------------------------------------------------------------------------------
// Tap tempo

void TimerDialog::tap_tempo() {
  // Typing a "t" into the notes or the tempo field is not a tap.
  if (is_text_field(QApplication::focusWidget()) || is_text_field(focusWidget())) return;
  if (const std::optional<int> bpm = tap_tempo_.tap(tap_clock_())) set_bpm_as_typed(*bpm);
}

// ---------------------------------------------------------------------------------------------------
// Tempo trainer

void TimerDialog::follow_engine_tempo() {
  if (!metronome_engine_->tempo_ramp()) return;
  const int bpm = metronome_engine_->bpm();
  if (bpm == current_bpm_) return;
  current_bpm_ = bpm;
  // Shown, not stored: the item keeps the tempo it starts from.
  const QSignalBlocker quiet(spin_bpm_);
  spin_bpm_->setValue(bpm);
  compact_bpm_label_->setText(QStringLiteral("♩%1").arg(bpm));
}

void TimerDialog::load_tempo_trainer() {
  if (trainer_loaded_) return;
  trainer_loaded_ = true;
  Store* store = owner_ ? owner_->store() : nullptr;
  if (store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (!entry) return;
    const auto [ref_type, ref_id] = reference_of(*entry);
    tempo_trainer_ = store->get_tempo_trainer(ref_type, ref_id);
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error reading the tempo trainer: %1").arg(QString::fromUtf8(error.what())));
  }
}

void TimerDialog::apply_tempo_trainer() {
  load_tempo_trainer();
  if (!tempo_trainer_ || !tempo_trainer_->enabled) {
    metronome_engine_->set_tempo_ramp(std::nullopt);
    return;
  }
  metronome_engine_->set_tempo_ramp(MetronomeEngine::TempoRamp{
      tempo_trainer_->step_bpm, tempo_trainer_->every_bars, tempo_trainer_->target_bpm});
}

void TimerDialog::save_tempo_trainer(const TempoTrainerSettings& settings) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (!entry) return;
    const auto [ref_type, ref_id] = reference_of(*entry);
    store->save_tempo_trainer(ref_type, ref_id, settings);
    console_print(QStringLiteral("Saved tempo trainer: %1 BPM every %2 bars to %3 BPM for %4 %5")
                      .arg(settings.step_bpm)
                      .arg(settings.every_bars)
                      .arg(settings.target_bpm)
                      .arg(QString::fromStdString(ref_type))
                      .arg(ref_id));
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error saving the tempo trainer: %1").arg(QString::fromUtf8(error.what())));
  }
}

QDialog* TimerDialog::tempo_trainer_dialog() const { return trainer_dialog_.data(); }

void TimerDialog::show_tempo_trainer() {
  if (trainer_dialog_) {
    trainer_dialog_->raise();
    trainer_dialog_->activateWindow();
    return;
  }
  load_tempo_trainer();
  const TempoTrainerSettings shown =
      tempo_trainer_.value_or(TempoTrainerSettings{5, 4, std::min(current_bpm_ + 20, BPM_ENGINE_MAX), false});

  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Tempo Trainer"));
  dialog->setObjectName(QStringLiteral("TempoTrainerDialog"));
  auto* layout = new QVBoxLayout(dialog);
  auto* enabled = new QCheckBox(QStringLiteral("Change the tempo step by step"), dialog);
  enabled->setObjectName(QStringLiteral("TrainerEnabled"));
  enabled->setChecked(shown.enabled);
  layout->addWidget(enabled);

  auto* form = new QFormLayout;
  auto* step = new QSpinBox(dialog);
  step->setObjectName(QStringLiteral("TrainerStep"));
  step->setRange(1, MAX_STEP_BPM);
  step->setSuffix(QStringLiteral(" BPM"));
  step->setValue(shown.step_bpm);
  auto* every = new QSpinBox(dialog);
  every->setObjectName(QStringLiteral("TrainerEvery"));
  every->setRange(1, MAX_EVERY_BARS);
  every->setSuffix(QStringLiteral(" bars"));
  every->setValue(shown.every_bars);
  auto* target = new QSpinBox(dialog);
  target->setObjectName(QStringLiteral("TrainerTarget"));
  target->setRange(BPM_ENGINE_MIN, BPM_ENGINE_MAX);
  target->setSuffix(QStringLiteral(" BPM"));
  target->setValue(shown.target_bpm);
  form->addRow(QStringLiteral("Step:"), step);
  form->addRow(QStringLiteral("Every:"), every);
  form->addRow(QStringLiteral("Target:"), target);
  layout->addLayout(form);
  auto* hint =
      new QLabel(QStringLiteral("From the item's tempo up (or down) to the target, on bar lines."), dialog);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, enabled, step, every, target] {
    const TempoTrainerSettings settings{step->value(), every->value(), target->value(), enabled->isChecked()};
    tempo_trainer_ = settings;
    save_tempo_trainer(settings);
    // A running metronome takes it from its next bar line.
    if (metronome_running_) apply_tempo_trainer();
    dialog->accept();
  });
  trainer_dialog_ = dialog;
  dialog->show();
}

}  // namespace lumetto
