#pragma once

// The duration and metronome controls of a practice item: one row of a "Timer" and a "Metronome"
// box (the practice window's control row, the batch editor's settings), and the boxes themselves,
// which the timer window lays out in its own form.

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace lumetto {

// The minutes of practice (MINUTES_BOX_MIN..MAX).
QSpinBox* make_minutes_box(QWidget* parent);
// The tempo (BPM_BOX_MIN..MAX).
QSpinBox* make_bpm_box(QWidget* parent);
// Every time signature the metronome offers, the default one chosen.
QComboBox* make_time_signature_combo(QWidget* parent);
// The subdivisions, shown by their display labels ("Eighth Notes") or by their stored keys ("eighth").
enum class SubdivisionText { labels, keys };
QComboBox* make_subdivision_combo(SubdivisionText shown, QWidget* parent);
// The metronome's volume in percent (0..100), and the label that shows it.
QSlider* make_volume_slider(int value, int width, QWidget* parent);
QLabel* make_volume_percent(int value, QWidget* parent);

// The row itself. The parts beyond duration, tempo, time signature and subdivision are asked for:
// the timer mode (the batch editor) and the player (play button, volume and Save, the practice
// window). The owner connects the controls; the row only builds and lays them out.
class PracticeControlsRow : public QWidget {
  Q_OBJECT

 public:
  struct Parts {
    bool timer_mode = false;
    bool player = false;
    SubdivisionText subdivision = SubdivisionText::labels;
    int volume = 80;  // the player's volume before the saved one is read
  };

  PracticeControlsRow(const Parts& parts, int minutes, int bpm, QWidget* parent = nullptr);

  QSpinBox* minutes() const { return minutes_; }
  QSpinBox* bpm() const { return bpm_; }
  QComboBox* time_signature() const { return time_signature_; }
  QComboBox* subdivision() const { return subdivision_; }
  // Null unless asked for.
  QComboBox* timer_mode() const { return timer_mode_; }
  QPushButton* play_button() const { return play_button_; }
  QSlider* volume() const { return volume_; }
  QLabel* volume_percent() const { return volume_percent_; }
  QPushButton* save_button() const { return save_button_; }

 private:
  QSpinBox* minutes_ = nullptr;
  QSpinBox* bpm_ = nullptr;
  QComboBox* time_signature_ = nullptr;
  QComboBox* subdivision_ = nullptr;
  QComboBox* timer_mode_ = nullptr;
  QPushButton* play_button_ = nullptr;
  QSlider* volume_ = nullptr;
  QLabel* volume_percent_ = nullptr;
  QPushButton* save_button_ = nullptr;
};

}  // namespace lumetto
