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

void PracticeWindow::_setup_metronome(std::shared_ptr<AudioOutput> audio_output) {
  if (!audio_output) audio_output = std::make_shared<DeferredAudioOutput>();
  _metro_engine =
      std::make_unique<MetronomeEngine>(std::move(audio_output), MetronomeEngine::DEFAULT_SAMPLE_RATE,
                                        beats_per_measure(DEFAULT_TIME_SIGNATURE));
  _metro_engine->set_volume(volume_slider->value() / 100.0);
  _metro_engine->set_bpm(spin_bpm->value());
  _metro_engine->set_subdivision(subdivision_key_of(combo_subdivision));
  _metro_engine->set_beats_per_measure(numerator_of(combo_time_signature));
}

// ---------------------------------------------------------------------------------------------------
// Settings of the selected entry. A change is heard at once and only stored by Save.

void PracticeWindow::_on_bpm_changed(int bpm) {
  if (_metro_running) _metro_engine->set_bpm(bpm);
  if (timer_dialog) timer_dialog->retune_bpm(bpm);
  _set_save_dirty(true);
}

void PracticeWindow::_on_subdivision_changed(const QString& label) {
  const std::string key(subdivision_key(label.toStdString()));
  if (_metro_running) _metro_engine->set_subdivision(key);
  if (timer_dialog) timer_dialog->retune_subdivision(key);
  _set_save_dirty(true);
}

void PracticeWindow::_on_time_signature_changed(const QString& text) {
  if (_metro_running) _metro_engine->set_beats_per_measure(beats_per_measure(text.toStdString()));
  if (timer_dialog) timer_dialog->retune_time_signature(text);
  _set_save_dirty(true);
}

void PracticeWindow::_on_metronome_save() {
  if (!current_item) return;
  const int bpm = spin_bpm->value();
  const std::string subdivision = subdivision_key_of(combo_subdivision);
  const std::string signature = combo_time_signature->currentText().toStdString();
  try {
    if (current_item->asset) {
      store_.update_metronome_everywhere(current_item->asset->id, bpm, subdivision);
      store_.update_asset_time_signature(current_item->asset->id, signature);
    } else if (current_item->collection) {
      store_.update_collection_metronome(current_item->collection->id, bpm, subdivision);
      store_.update_collection_time_signature(current_item->collection->id, signature);
    } else {
      return;
    }
    pl_items_model->refresh();
  } catch (const std::exception& error) {
    _show_error(QStringLiteral("Error Saving Metronome Settings"), error);
    return;
  }
  _update_total_time();
  if (const auto row = pl_items_model->row_of_item(current_item->id)) _select_row(*row);
  btn_metro_save->setText(QStringLiteral("Saved ✓"));
  _set_save_dirty(false);
  QTimer::singleShot(SAVED_FEEDBACK_MS, btn_metro_save,
                     [button = btn_metro_save] { button->setText(QStringLiteral("Save")); });
}

void PracticeWindow::_set_save_dirty(bool dirty) {
  set_style_property(btn_metro_save, "dirty", flag_text(dirty));
}

// ---------------------------------------------------------------------------------------------------
// Volume and the window's own metronome

void PracticeWindow::_on_volume_changed(int value) {
  volume_percent->setText(QStringLiteral("%1%").arg(value));
  _metro_engine->set_volume(value / 100.0);
  // The timer window applies and keeps the volume as its own.
  if (timer_dialog) timer_dialog->set_volume(value);
}

void PracticeWindow::_toggle_metronome() {
  if (_metro_running) {
    _stop_metronome();
  } else {
    _start_metronome();
  }
}

void PracticeWindow::_start_metronome() {
  if (_metro_running) return;
  _metro_engine->set_subdivision(subdivision_key_of(combo_subdivision));
  _metro_engine->set_bpm(spin_bpm->value());
  _metro_engine->set_beats_per_measure(numerator_of(combo_time_signature));
  try {
    _metro_engine->start();
  } catch (const std::exception& error) {
    // The button stays on "play": a metronome that cannot sound must not look as if it runs.
    log::get(log::PRACTICE_LOGGER)->warn("Metronome could not start: {}", error.what());
    prompts().warning(this, QStringLiteral("No Audio Output"),
                      QStringLiteral("The metronome cannot play: no audio output is available.\n\n%1")
                          .arg(QString::fromUtf8(error.what())));
    return;
  }
  _metro_running = true;
  _set_metronome_playing(true);
}

void PracticeWindow::_stop_metronome() {
  if (!_metro_running) return;
  _metro_running = false;
  _metro_engine->stop();
  _set_metronome_playing(false);
}

void PracticeWindow::_set_metronome_playing(bool playing) {
  btn_metro_play->setText(playing ? QStringLiteral("⏸") : QStringLiteral("▶"));
  set_style_property(btn_metro_play, "playing", flag_text(playing));
}

}  // namespace lumetto
