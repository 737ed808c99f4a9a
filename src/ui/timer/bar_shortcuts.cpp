#include "ui/timer/bar_shortcuts.h"

#include <QEvent>
#include <QKeySequence>
#include <QTimer>
#include <utility>

#include "core/logging.h"
#include "ui/qt_text.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto {

namespace {

const std::array<BarActionInfo, 7> BAR_ACTIONS = {{
    {BarAction::start_pause, &prefs::shortcut_start_pause, "Start / pause the timer", false},
    {BarAction::metronome, &prefs::shortcut_metronome, "Metronome on / off", false},
    {BarAction::next_entry, &prefs::shortcut_next_entry, "Next entry", false},
    {BarAction::previous_entry, &prefs::shortcut_previous_entry, "Previous entry", false},
    {BarAction::tempo_up, &prefs::shortcut_tempo_up, "Tempo up", true},
    {BarAction::tempo_down, &prefs::shortcut_tempo_down, "Tempo down", true},
    {BarAction::tap_tempo, &prefs::shortcut_tap_tempo, "Tap tempo", false},
}};

}  // namespace

const std::array<BarActionInfo, 7>& bar_actions() { return BAR_ACTIONS; }

const BarActionInfo& bar_action_info(BarAction action) {
  for (const auto& info : BAR_ACTIONS) {
    if (info.action == action) return info;
  }
  return BAR_ACTIONS.front();
}

hotkeys::Chord chord_of(QKeyCombination combination) {
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  std::uint32_t bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= hotkeys::SHIFT;
  if (modifiers & Qt::AltModifier) bits |= hotkeys::ALT;
#if defined(__APPLE__)
  // Qt calls the Command key Control on macOS, and the Control key Meta.
  if (modifiers & Qt::ControlModifier) bits |= hotkeys::META;
  if (modifiers & Qt::MetaModifier) bits |= hotkeys::CONTROL;
#else
  if (modifiers & Qt::ControlModifier) bits |= hotkeys::CONTROL;
  if (modifiers & Qt::MetaModifier) bits |= hotkeys::META;
#endif
  return {static_cast<std::uint32_t>(combination.key()), bits};
}

std::optional<QKeyCombination> key_from_text(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
  if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0)
    return std::nullopt;
  return sequence[0];
}

QString key_text(QKeyCombination combination) {
  return QKeySequence(combination).toString(QKeySequence::PortableText);
}

QString key_display_text(QKeyCombination combination) {
  return QKeySequence(combination).toString(QKeySequence::NativeText);
}

QString pedal_display_text(const midi::Binding& binding) {
  return binding.kind == midi::Binding::Kind::note
             ? QStringLiteral("Note %1, channel %2").arg(binding.number).arg(binding.channel)
             : QStringLiteral("Control %1, channel %2").arg(binding.number).arg(binding.channel);
}

BarShortcuts::BarShortcuts(KeysFactory keys, MidiFactory midi, QObject* parent)
    : QObject(parent), keys_factory_(std::move(keys)), midi_factory_(std::move(midi)) {}

BarShortcuts::~BarShortcuts() {
  detach();
  if (midi_) midi_->close();
}

hotkeys::HotkeyBackend& BarShortcuts::keys() {
  if (!keys_) {
    keys_ = keys_factory_ ? keys_factory_() : hotkeys::make_hotkey_backend();
    keys_->activated = [this](int id, bool repeat) {
      const auto found = grabbed_.find(id);
      if (found != grabbed_.end()) perform(found->second, repeat);
    };
  }
  return *keys_;
}

midi::MidiInput& BarShortcuts::midi() {
  if (!midi_) midi_ = midi_factory_ ? midi_factory_() : midi::make_midi_input();
  return *midi_;
}

void BarShortcuts::attach(TimerDialog* bar) {
  detach();
  if (bar == nullptr) return;
  bar_ = bar;
  bar_destroyed_ = connect(bar, &QObject::destroyed, this, [this] { detach(); });
  bar->installEventFilter(this);
  if (bar->isVisible() && !suspended_) take_keys();
  update_midi();
}

TimerDialog* BarShortcuts::bar() const { return bar_; }

void BarShortcuts::detach() {
  if (bar_destroyed_) disconnect(bar_destroyed_);
  bar_destroyed_ = {};
  if (bar_) bar_->removeEventFilter(this);
  bar_ = nullptr;
  release_keys();
  update_midi();
}

void BarShortcuts::reload() {
  release_keys();
  if (bar_ && bar_->isVisible() && !suspended_) take_keys();
  update_midi();
}

void BarShortcuts::set_suspended(bool suspended) {
  suspended_ = suspended;
  reload();
}

bool BarShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bar_.data()) {
    if (event->type() == QEvent::Show && !keys_taken_ && !suspended_) {
      take_keys();
      update_midi();
    } else if (event->type() == QEvent::Hide && keys_taken_) {
      release_keys();
      update_midi();
    }
  }
  return QObject::eventFilter(watched, event);
}

void BarShortcuts::take_keys() {
  keys_taken_ = true;
  refused_.clear();
  pedals_.clear();
  int id = 0;
  for (const auto& info : BAR_ACTIONS) {
    ++id;
    const QString stored_key = prefs::read(info.keys->key);
    if (const auto combination = key_from_text(stored_key)) {
      const hotkeys::GrabResult result = keys().grab(id, chord_of(*combination));
      if (result == hotkeys::GrabResult::ok) {
        grabbed_[id] = info.action;
      } else {
        refused_[info.action] = result;
        console_print(QStringLiteral("The desktop did not give Lumetto the key %1 for \"%2\".")
                          .arg(key_display_text(*combination), QString::fromUtf8(info.label)));
      }
    } else if (!stored_key.trimmed().isEmpty()) {
      console_print(QStringLiteral("Ignoring the unreadable key \"%1\" stored for \"%2\".")
                        .arg(stored_key, QString::fromUtf8(info.label)));
    }
    const QString stored_pedal = prefs::read(info.keys->midi);
    if (const auto pedal = midi::parse_binding(stored_pedal.toStdString())) {
      pedals_.emplace(*pedal, info.action);
    } else if (!stored_pedal.trimmed().isEmpty()) {
      console_print(QStringLiteral("Ignoring the unreadable pedal \"%1\" stored for \"%2\".")
                        .arg(stored_pedal, QString::fromUtf8(info.label)));
    }
  }
}

void BarShortcuts::release_keys() {
  if (keys_) {
    for (const auto& [id, action] : grabbed_) keys_->release(id);
  }
  grabbed_.clear();
  pedals_.clear();
  keys_taken_ = false;
}

hotkeys::GrabResult BarShortcuts::probe(QKeyCombination combination) {
  return keys().probe(chord_of(combination));
}

void BarShortcuts::update_midi() {
  const bool wanted = learning_ || (bar_ && !pedals_.empty());
  if (wanted == midi_open_) return;
  if (wanted) {
    if (!midi().available()) return;
    parsers_.clear();
    presses_.clear();
    midi_open_ = midi().open([this](int port, const std::vector<std::uint8_t>& bytes) { on_midi_bytes(port, bytes); });
  } else {
    midi().close();
    midi_open_ = false;
  }
}

bool BarShortcuts::start_learning(std::function<void(const midi::Binding&)> learned) {
  if (!midi().available()) return false;
  learning_ = std::move(learned);
  update_midi();
  return true;
}

void BarShortcuts::stop_learning() {
  learning_ = nullptr;
  update_midi();
}

void BarShortcuts::on_midi_bytes(int port, const std::vector<std::uint8_t>& bytes) {
  for (const midi::Message& message : parsers_[port].feed(bytes)) {
    const auto pressed = presses_[port].press_of(message);
    if (!pressed) continue;
    if (learning_) {
      auto learned = std::move(learning_);
      learning_ = nullptr;
      learned(*pressed);
      update_midi();
      continue;
    }
    const auto found = pedals_.find(*pressed);
    if (found != pedals_.end()) perform(found->second);
  }
}

void BarShortcuts::perform(BarAction action, bool repeat) {
  if (!bar_) return;
  if (repeat && !bar_action_info(action).repeats) return;
  TimerDialog* bar = bar_;
  switch (action) {
    case BarAction::start_pause:
      bar->toggle_compact_timer();
      break;
    case BarAction::metronome:
      bar->toggle_compact_metronome_only();
      break;
    case BarAction::next_entry:
    case BarAction::previous_entry: {
      // Moving on replaces the bar and runs the launch's own waits: not from inside the key's event.
      const int offset = action == BarAction::next_entry ? 1 : -1;
      QTimer::singleShot(0, bar, [bar, offset] {
        if (bar->navigation_in_progress()) return;
        if (offset > 0) {
          bar->navigate_next();
        } else {
          bar->navigate_previous();
        }
      });
      break;
    }
    case BarAction::tempo_up:
    case BarAction::tempo_down: {
      const int step = prefs::read(prefs::shortcut_tempo_step);
      bar->step_tempo(action == BarAction::tempo_up ? step : -step);
      break;
    }
    case BarAction::tap_tempo:
      bar->tap_tempo();
      break;
  }
  emit performed(action);
}

}  // namespace lumetto
