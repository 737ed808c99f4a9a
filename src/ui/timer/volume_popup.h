#pragma once

#include <QDialog>

class QLabel;
class QSlider;

namespace lumetto {

// The compact bar's volume pop-up: a small frameless panel with a slider, the value in percent and
// "Done". It only reports the value; the timer window applies and stores it.
class VolumePopup : public QDialog {
  Q_OBJECT

 public:
  VolumePopup(int value, QWidget* parent);

  QSlider* slider() const { return slider_; }
  QLabel* value_label() const { return value_label_; }

 signals:
  void value_changed(int value);

 private:
  QSlider* slider_;
  QLabel* value_label_;
};

}  // namespace lumetto
