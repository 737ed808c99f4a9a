// The practice window's control row: the metronome settings of the selected entry, saving them for
// its asset or collection, and the metronome that plays on its own from this window.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <exception>

#include "audio/audio_output.h"
#include "audio/metronome_engine.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/shared_tables.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/library/library_texts.h"
#include "ui/practice/deferred_audio_output.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"
#include "ui/style.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto {

namespace {

int numerator_of(const QComboBox* combo) { return beats_per_measure(combo->currentText().toStdString()); }

const char* flag_text(bool value) { return value ? "true" : "false"; }

}  // namespace

void PracticeWindow::setup_metronome(std::shared_ptr<AudioOutput> audio_output) {
  if (!audio_output) audio_output = std::make_shared<DeferredAudioOutput>();
  metronome_engine_ =
      std::make_unique<MetronomeEngine>(std::move(audio_output), MetronomeEngine::DEFAULT_SAMPLE_RATE,
                                        beats_per_measure(DEFAULT_TIME_SIGNATURE));
  metronome_engine_->set_volume(controls_->volume()->value() / 100.0);
  metronome_engine_->set_bpm(controls_->bpm()->value());
  metronome_engine_->set_subdivision(subdivision_key_of(controls_->subdivision()));
  metronome_engine_->set_beats_per_measure(numerator_of(controls_->time_signature()));
}

// ---------------------------------------------------------------------------------------------------
// Settings of the selected entry. A change is heard at once and only stored by Save.

void PracticeWindow::on_bpm_changed(int bpm) {
  if (metronome_running_) metronome_engine_->set_bpm(bpm);
  if (timer_dialog_) timer_dialog_->retune_bpm(bpm);
  set_save_dirty(true);
}

void PracticeWindow::on_subdivision_changed(const QString& label) {
  const std::string key(subdivision_key(label.toStdString()));
  if (metronome_running_) metronome_engine_->set_subdivision(key);
  if (timer_dialog_) timer_dialog_->retune_subdivision(key);
  set_save_dirty(true);
}

void PracticeWindow::on_time_signature_changed(const QString& text) {
  if (metronome_running_) metronome_engine_->set_beats_per_measure(beats_per_measure(text.toStdString()));
  if (timer_dialog_) timer_dialog_->retune_time_signature(text);
  set_save_dirty(true);
}

void PracticeWindow::on_metronome_save() {
  if (!current_item_) return;
  const int bpm = controls_->bpm()->value();
  const std::string subdivision = subdivision_key_of(controls_->subdivision());
  const std::string signature = controls_->time_signature()->currentText().toStdString();
  try {
    if (current_item_->asset) {
      store_.update_metronome_everywhere(current_item_->asset->id, bpm, subdivision);
      store_.update_asset_time_signature(current_item_->asset->id, signature);
    } else if (current_item_->collection) {
      store_.update_collection_metronome(current_item_->collection->id, bpm, subdivision);
      store_.update_collection_time_signature(current_item_->collection->id, signature);
    } else {
      return;
    }
    pl_items_model_->refresh();
  } catch (const std::exception& error) {
    show_error(QStringLiteral("Error Saving Metronome Settings"), error);
    return;
  }
  update_total_time();
  if (const auto row = pl_items_model_->row_of_item(current_item_->id)) select_row(*row);
  controls_->save_button()->setText(QStringLiteral("Saved ✓"));
  set_save_dirty(false);
  QTimer::singleShot(SAVED_FEEDBACK_MS, controls_->save_button(),
                     [button = controls_->save_button()] { button->setText(QStringLiteral("Save")); });
}

void PracticeWindow::set_save_dirty(bool dirty) {
  set_style_property(controls_->save_button(), "dirty", flag_text(dirty));
}

// ---------------------------------------------------------------------------------------------------
// Volume and the window's own metronome

void PracticeWindow::on_volume_changed(int value) {
  controls_->volume_percent()->setText(QStringLiteral("%1%").arg(value));
  metronome_engine_->set_volume(value / 100.0);
  // The timer window applies and keeps the volume as its own.
  if (timer_dialog_) timer_dialog_->set_volume(value);
}

void PracticeWindow::toggle_metronome() {
  if (metronome_running_) {
    stop_metronome();
  } else {
    start_metronome();
  }
}

void PracticeWindow::start_metronome() {
  if (metronome_running_) return;
  metronome_engine_->set_subdivision(subdivision_key_of(controls_->subdivision()));
  metronome_engine_->set_bpm(controls_->bpm()->value());
  metronome_engine_->set_beats_per_measure(numerator_of(controls_->time_signature()));
  try {
    metronome_engine_->start();
  } catch (const std::exception& error) {
    // The button stays on "play": a metronome that cannot sound must not look as if it runs.
    log::get(log::PRACTICE_LOGGER)->warn("Metronome could not start: {}", error.what());
    prompts().warning(this, QStringLiteral("No Audio Output"),
                      QStringLiteral("The metronome cannot play: no audio output is available.\n\n%1")
                          .arg(QString::fromUtf8(error.what())));
    return;
  }
  metronome_running_ = true;
  set_metronome_playing(true);
}

void PracticeWindow::stop_metronome() {
  if (!metronome_running_) return;
  metronome_running_ = false;
  metronome_engine_->stop();
  set_metronome_playing(false);
}

void PracticeWindow::set_metronome_playing(bool playing) {
  controls_->play_button()->setText(playing ? QStringLiteral("⏸") : QStringLiteral("▶"));
  set_style_property(controls_->play_button(), "playing", flag_text(playing));
}

}  // namespace lumetto
