#include "ui/dialogs/shortcuts_tab.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include "core/preferences.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/qt_text.h"

namespace lumetto {

namespace {

const QString NO_PEDAL = QStringLiteral("—");

bool is_modifier_key(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
      return true;
    default:
      return false;
  }
}

// The program's own menu keys (Preferences, Library, ...): taken from the whole desktop, they would
// stop working in Lumetto itself.
std::optional<QString> own_action_with(QKeyCombination combination) {
  const QKeySequence wanted(combination);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QAction* action : top->findChildren<QAction*>()) {
      for (const QKeySequence& shortcut : action->shortcuts()) {
        if (shortcut == wanted) return action->text().remove(QLatin1Char('&'));
      }
    }
  }
  return std::nullopt;
}

QPushButton* small_button(const QString& text, const QString& tooltip, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QStringLiteral("ShortcutRowButton"));
  button->setToolTip(tooltip);
  button->setFixedWidth(32);
  return button;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Key field

KeyCaptureField::KeyCaptureField(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setObjectName(QStringLiteral("ShortcutKeyField"));
  setPlaceholderText(QStringLiteral("Press a key…"));
  setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Press a key…")) + 30);
}

void KeyCaptureField::set_combination(std::optional<QKeyCombination> combination) {
  combination_ = combination;
  setText(combination ? key_display_text(*combination) : QString());
  emit combination_changed();
}

void KeyCaptureField::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == 0 ||
      key == Qt::Key_unknown) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  if (is_modifier_key(key) || event->isAutoRepeat()) return;
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
    set_combination(std::nullopt);
    return;
  }
  // Shift+1 arrives as "!": keep the key the musician pressed, with Shift, as the desktop sees it.
  set_combination(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// ---------------------------------------------------------------------------------------------------
// Tab

ShortcutsTab::ShortcutsTab(BarShortcuts* shortcuts, QWidget* parent) : QWidget(parent), shortcuts_(shortcuts) {
  auto* layout = new QVBoxLayout(this);
  const bool desktop_gives_keys = shortcuts_ == nullptr || shortcuts_->keys().available();
  availability_label = named_label(
      desktop_gives_keys
          ? QStringLiteral("These keys and pedals work the practice bar while another program, such as "
                           "your score reader, has the focus: only during a practice, and only the exact "
                           "combination (every other key still reaches that program).")
          : QStringLiteral("%1 Keys set here cannot work on this desktop; MIDI pedals still do, and the "
                           "bar's own keys work while it has the focus.")
                .arg(utf8(shortcuts_->keys().unavailable_reason())),
      "ShortcutsAvailability", this);
  availability_label->setWordWrap(true);
  layout->addWidget(availability_label);

  // In a scroll area: clashes shown under several controls at once never squeeze the rows.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* group = new QWidget(scroll);
  group->setObjectName(QStringLiteral("ShortcutRows"));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  grid->addWidget(new QLabel(QStringLiteral("Key"), group), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("MIDI pedal"), group), 0, 3);
  int line = 1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BarActionInfo& info = bar_actions()[i];
    Row& r = rows[i];
    r.action = info.action;
    grid->addWidget(new QLabel(QString::fromUtf8(info.label) + QLatin1Char(':'), group), line, 0);
    r.key_field = new KeyCaptureField(group);
    r.key_field->setEnabled(desktop_gives_keys);
    r.clear_key_btn = small_button(QStringLiteral("✕"), QStringLiteral("No key for this control"), group);
    r.clear_key_btn->setEnabled(desktop_gives_keys);
    r.pedal_label = new QLabel(NO_PEDAL, group);
    r.pedal_label->setMinimumWidth(
        r.pedal_label->fontMetrics().horizontalAdvance(QStringLiteral("Control 127, channel 16")));
    r.learn_btn = new QPushButton(QStringLiteral("Learn"), group);
    r.learn_btn->setObjectName(QStringLiteral("ShortcutRowButton"));
    // Wide enough for "Press the pedal…", so the row does not jump while learning.
    r.learn_btn->setMinimumWidth(r.learn_btn->fontMetrics().horizontalAdvance(QStringLiteral("Press the pedal…")) + 6);
    r.learn_btn->setCheckable(true);
    r.learn_btn->setToolTip(QStringLiteral("Press Learn, then the pedal"));
    r.clear_pedal_btn = small_button(QStringLiteral("✕"), QStringLiteral("No pedal for this control"), group);
    r.conflict_label = named_label(QString(), "ShortcutConflict", group);
    r.conflict_label->setWordWrap(true);
    r.conflict_label->hide();
    grid->addWidget(r.key_field, line, 1);
    grid->addWidget(r.clear_key_btn, line, 2);
    grid->addWidget(r.pedal_label, line, 3);
    grid->addWidget(r.learn_btn, line, 4);
    grid->addWidget(r.clear_pedal_btn, line, 5);
    grid->addWidget(r.conflict_label, line + 1, 1, 1, 5);
    line += 2;

    connect(r.key_field, &KeyCaptureField::combination_changed, this, [this] { refresh_conflicts(); });
    connect(r.clear_key_btn, &QPushButton::clicked, this, [&r] { r.key_field->set_combination(std::nullopt); });
    connect(r.learn_btn, &QPushButton::clicked, this, [this, &r] { learn(r); });
    connect(r.clear_pedal_btn, &QPushButton::clicked, this, [this, &r] { set_pedal(r, std::nullopt); });
  }
  auto* step_row = new QHBoxLayout;
  step_row->addWidget(new QLabel(QStringLiteral("Tempo up / down by:"), this));
  tempo_step_spin = new QSpinBox(this);
  tempo_step_spin->setRange(prefs::shortcut_tempo_step.minimum, prefs::shortcut_tempo_step.maximum);
  tempo_step_spin->setSuffix(QStringLiteral(" BPM"));
  tempo_step_spin->setToolTip(QStringLiteral("How far one press of Tempo up or Tempo down moves the tempo"));
  step_row->addWidget(tempo_step_spin);
  step_row->addStretch(1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(line, 1);
  scroll->setWidget(group);
  layout->addWidget(scroll, 1);
  layout->addLayout(step_row);

  pedal_hint_label = grey_hint(
      QStringLiteral("A page-turn pedal that types keys: set it to keys your score reader does not use, "
                     "such as F13–F20 or the media keys; Page Down and the arrows belong to the score."),
      this);
  layout->addWidget(pedal_hint_label);

  QString midi_text;
  bool midi_ready = false;
  if (shortcuts_ == nullptr) {
    midi_text = QStringLiteral("MIDI pedals are learned from the practice window's Preferences.");
  } else if (!shortcuts_->midi().available()) {
    midi_text = utf8(shortcuts_->midi().status()) + QStringLiteral(" Keys work without it.");
  } else {
    midi_ready = true;
    const auto ports = shortcuts_->midi().port_names();
    QStringList names;
    for (const auto& name : ports) names << utf8(name);
    midi_text = names.isEmpty()
                    ? QStringLiteral("No MIDI device is connected: connect the pedal, then press Learn.")
                    : QStringLiteral("MIDI pedals: press Learn, then the pedal. Listening on: %1.")
                          .arg(names.join(QStringLiteral(", ")));
  }
  midi_status_label = grey_hint(midi_text, this);
  midi_status_label->setObjectName(QStringLiteral("MidiStatus"));
  layout->addWidget(midi_status_label);
  for (Row& r : rows) r.learn_btn->setEnabled(midi_ready);
  refresh_conflicts();
}

ShortcutsTab::~ShortcutsTab() {
  if (shortcuts_ != nullptr && learning_row_ != nullptr) shortcuts_->stop_learning();
}

ShortcutsTab::Row& ShortcutsTab::row(BarAction action) {
  for (Row& r : rows) {
    if (r.action == action) return r;
  }
  return rows.front();
}

void ShortcutsTab::load() {
  for (Row& r : rows) {
    const BarActionInfo& info = bar_action_info(r.action);
    {
      const QSignalBlocker quiet(r.key_field);
      r.key_field->set_combination(key_from_text(prefs::read(info.keys->key)));
    }
    set_pedal(r, midi::parse_binding(prefs::read(info.keys->midi).toStdString()));
  }
  tempo_step_spin->setValue(prefs::read(prefs::shortcut_tempo_step));
  refresh_conflicts();
}

void ShortcutsTab::save() const {
  for (const Row& r : rows) {
    const BarActionInfo& info = bar_action_info(r.action);
    const auto combination = r.key_field->combination();
    prefs::write(info.keys->key, combination ? key_text(*combination) : QString());
    prefs::write(info.keys->midi, r.pedal ? QString::fromStdString(midi::binding_text(*r.pedal)) : QString());
  }
  prefs::write(prefs::shortcut_tempo_step, tempo_step_spin->value());
}

void ShortcutsTab::set_pedal(Row& r, std::optional<midi::Binding> pedal) {
  r.pedal = pedal;
  r.pedal_label->setText(pedal ? pedal_display_text(*pedal) : NO_PEDAL);
  refresh_conflicts();
}

void ShortcutsTab::learn(Row& r) {
  if (shortcuts_ == nullptr) return;
  if (learning_row_ != nullptr) {
    Row* was = learning_row_;
    learning_row_ = nullptr;
    shortcuts_->stop_learning();
    was->learn_btn->setChecked(false);
    was->learn_btn->setText(QStringLiteral("Learn"));
    if (was == &r) return;  // a second press on the same button cancels
  }
  learning_row_ = &r;
  r.learn_btn->setChecked(true);
  r.learn_btn->setText(QStringLiteral("Press the pedal…"));
  const bool listening = shortcuts_->start_learning([this](const midi::Binding& pedal) {
    Row* learned = learning_row_;
    learning_row_ = nullptr;
    if (learned == nullptr) return;
    learned->learn_btn->setChecked(false);
    learned->learn_btn->setText(QStringLiteral("Learn"));
    set_pedal(*learned, pedal);
  });
  if (!listening) {
    learning_row_ = nullptr;
    r.learn_btn->setChecked(false);
    r.learn_btn->setText(QStringLiteral("Learn"));
  }
}

QString ShortcutsTab::conflict_of(const Row& r) const {
  QStringList problems;
  if (const auto combination = r.key_field->combination()) {
    for (const Row& other : rows) {
      if (&other != &r && other.key_field->combination() == combination) {
        problems << QStringLiteral("“%1” has this key too.").arg(QString::fromUtf8(bar_action_info(other.action).label));
      }
    }
    if (const auto own = own_action_with(*combination)) {
      problems << QStringLiteral("Lumetto's “%1” has this key.").arg(*own);
    }
    if (shortcuts_ != nullptr && shortcuts_->keys().available()) {
      switch (shortcuts_->probe(*combination)) {
        case hotkeys::GrabResult::taken:
          problems << QStringLiteral("The desktop refuses this key: another program or the desktop itself has taken it.");
          break;
        case hotkeys::GrabResult::unknown_key:
          problems << QStringLiteral("The desktop has no such key on this keyboard.");
          break;
        case hotkeys::GrabResult::ok:
        case hotkeys::GrabResult::unsupported:
          break;
      }
    }
  }
  if (r.pedal) {
    for (const Row& other : rows) {
      if (&other != &r && other.pedal == r.pedal) {
        problems << QStringLiteral("“%1” has this pedal too.").arg(QString::fromUtf8(bar_action_info(other.action).label));
      }
    }
  }
  return problems.join(QLatin1Char(' '));
}

void ShortcutsTab::refresh_conflicts() {
  for (Row& r : rows) {
    if (r.key_field == nullptr || r.conflict_label == nullptr) return;  // still being built
  }
  for (Row& r : rows) {
    r.clear_key_btn->setEnabled(r.key_field->isEnabled() && r.key_field->combination().has_value());
    r.clear_pedal_btn->setEnabled(r.pedal.has_value());
    const QString text = conflict_of(r);
    r.conflict_label->setText(text);
    r.conflict_label->setVisible(!text.isEmpty());
  }
}

}  // namespace lumetto
