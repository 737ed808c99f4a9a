#pragma once

#include <QWidget>

class QTimer;

namespace lumetto {

// The beat light: a disc that flashes red on the downbeat and green on every other tick, then goes
// back to grey after a short flash. It paints itself, so a flash costs one repaint and no style-sheet
// work, which matters when ticks come every few tens of milliseconds.
class BeatIndicator : public QWidget {
  Q_OBJECT

 public:
  // How long one flash stays lit. A new flash restarts it, so fast ticks keep the light on.
  static constexpr int FLASH_MS = 100;

  explicit BeatIndicator(QWidget* parent = nullptr);

  // Lights the disc (accent: the downbeat colour) and (re)starts the flash time.
  void flash(bool accent);
  // Back to the idle grey.
  void reset();

  bool is_flashing() const { return flashing_; }
  bool is_accent() const { return accent_; }
  const QTimer* flash_timer() const { return flash_timer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool flashing_ = false;
  bool accent_ = false;
  QTimer* flash_timer_;
};

}  // namespace lumetto
