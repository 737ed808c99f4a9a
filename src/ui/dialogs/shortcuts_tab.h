#pragma once

#include <QKeyCombination>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "audio/midi/midi_messages.h"
#include "ui/timer/bar_shortcuts.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace lumetto {

// A field that takes the next key combination pressed in it: modifiers alone wait for a key,
// Backspace or Delete alone empty it, Tab and Escape leave it as it was.
class KeyCaptureField : public QLineEdit {
  Q_OBJECT

 public:
  explicit KeyCaptureField(QWidget* parent);
  std::optional<QKeyCombination> combination() const { return combination_; }
  void set_combination(std::optional<QKeyCombination> combination);

 signals:
  void combination_changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<QKeyCombination> combination_;
};

// The Preferences tab of the bar's keys and pedals: per control a key field and a MIDI pedal with its
// Learn button, the tempo step, what this desktop and this computer allow, and under each control
// what its key or pedal clashes with.
class ShortcutsTab : public QWidget {
  Q_OBJECT

 public:
  // `shortcuts` null: nothing is asked of the desktop (no refusals shown, no learning).
  ShortcutsTab(BarShortcuts* shortcuts, QWidget* parent);
  ~ShortcutsTab() override;

  struct Row {
    BarAction action{};
    KeyCaptureField* key_field = nullptr;
    QPushButton* clear_key_btn = nullptr;
    QLabel* pedal_label = nullptr;
    QPushButton* learn_btn = nullptr;
    QPushButton* clear_pedal_btn = nullptr;
    QLabel* conflict_label = nullptr;  // hidden while there is nothing to say
    std::optional<midi::Binding> pedal;
  };
  std::array<Row, 7> rows;
  QLabel* availability_label = nullptr;
  QLabel* midi_status_label = nullptr;
  QLabel* pedal_hint_label = nullptr;
  QSpinBox* tempo_step_spin = nullptr;

  Row& row(BarAction action);
  // Fills the fields from the preferences, or writes them back.
  void load();
  void save() const;
  // The conflicts of every row, as shown under it (empty: none).
  void refresh_conflicts();
  void set_pedal(Row& row, std::optional<midi::Binding> pedal);

 private:
  void learn(Row& row);
  QString conflict_of(const Row& row) const;
  BarShortcuts* shortcuts_;
  Row* learning_row_ = nullptr;
};

}  // namespace lumetto
