#pragma once

// The timer bar's controls from the keyboard and foot pedals while another program (the score
// reader, the recording) has the focus: keys of the whole desktop and MIDI pedals, each bound in the
// preferences to one control. They act only while a bar exists; keys are taken from the desktop when
// a bar is attached and given back when it goes, so outside a practice nothing is held.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "audio/midi/midi_input.h"
#include "audio/midi/midi_messages.h"
#include "core/preferences.h"
#include "window_management/hotkeys/hotkey_backend.h"

namespace lumetto {

class TimerDialog;

enum class BarAction { start_pause, metronome, next_entry, previous_entry, tempo_up, tempo_down, tap_tempo };

struct BarActionInfo {
  BarAction action;
  const prefs::ShortcutKeys* keys;
  const char* label;
  bool repeats;  // a held key repeats it (the tempo steps); the others act once per press
};
// In the order the preferences list them.
const std::array<BarActionInfo, 7>& bar_actions();
const BarActionInfo& bar_action_info(BarAction action);

// A key combination as the desktop backends take it (Qt's Control is the Command key on macOS).
hotkeys::Chord chord_of(QKeyCombination combination);
// The stored text of a key ("Ctrl+Alt+F13"); absent when empty or not one readable key.
std::optional<QKeyCombination> key_from_text(const QString& text);
QString key_text(QKeyCombination combination);
// Shown in the preferences: "Ctrl+Alt+F13" in the platform's own words.
QString key_display_text(QKeyCombination combination);
// "Control 64, channel 1" / "Note 36, channel 10".
QString pedal_display_text(const midi::Binding& binding);

class BarShortcuts : public QObject {
  Q_OBJECT

 public:
  using KeysFactory = std::function<std::unique_ptr<hotkeys::HotkeyBackend>()>;
  using MidiFactory = std::function<std::unique_ptr<midi::MidiInput>()>;

  // The backends are made when first needed: a musician who binds nothing never opens a second
  // display connection or the MIDI system. Empty factories take the platform's own.
  explicit BarShortcuts(KeysFactory keys = {}, MidiFactory midi = {}, QObject* parent = nullptr);
  ~BarShortcuts() override;

  // Controls `bar` from now on (the one before is let go). While the bar is shown the bound keys are
  // taken from the desktop and the pedals listened to; a hidden bar (closed by the musician, or
  // replaced by a move to another entry) holds nothing, and a deleted one lets go by itself.
  void attach(TimerDialog* bar);
  void detach();
  TimerDialog* bar() const;
  // The preferences changed: takes the keys anew for the attached bar.
  void reload();
  // While the preferences are open the keys stay with the desktop, so the key fields get them;
  // suspending gives them back, resuming takes them anew from the (possibly changed) preferences.
  void set_suspended(bool suspended);

  hotkeys::HotkeyBackend& keys();
  midi::MidiInput& midi();
  // Whether the desktop would give us `combination` now.
  hotkeys::GrabResult probe(QKeyCombination combination);
  // The bound keys the desktop refused when the bar was attached.
  const std::map<BarAction, hotkeys::GrabResult>& refused() const { return refused_; }

  // Learning a pedal: the next press of any pedal goes to `learned` instead of the bar. False when
  // there is no MIDI system to listen to.
  bool start_learning(std::function<void(const midi::Binding&)> learned);
  void stop_learning();
  bool learning() const { return static_cast<bool>(learning_); }

  // Does what the control does on the attached bar; nothing without a bar.
  void perform(BarAction action, bool repeat = false);
  // The MIDI input's handler: one port's bytes.
  void on_midi_bytes(int port, const std::vector<std::uint8_t>& bytes);

 signals:
  void performed(BarAction action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void take_keys();
  void release_keys();
  void update_midi();

  KeysFactory keys_factory_;
  MidiFactory midi_factory_;
  std::unique_ptr<hotkeys::HotkeyBackend> keys_;
  std::unique_ptr<midi::MidiInput> midi_;
  QPointer<TimerDialog> bar_;
  QMetaObject::Connection bar_destroyed_;
  std::map<int, BarAction> grabbed_;  // grab id -> control
  std::map<BarAction, hotkeys::GrabResult> refused_;
  std::map<midi::Binding, BarAction> pedals_;
  std::map<int, midi::StreamParser> parsers_;   // per port: running status is a port's own
  std::map<int, midi::PedalPresses> presses_;  // per port
  std::function<void(const midi::Binding&)> learning_;
  bool midi_open_ = false;
  bool keys_taken_ = false;
  bool suspended_ = false;
};

}  // namespace lumetto
