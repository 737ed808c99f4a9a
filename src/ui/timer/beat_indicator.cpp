/*
 * Draws a disc whose colour follows two flags and one single-shot timer. flash() sets the flags,
 * requests a repaint and starts the timer, whose timeout calls reset() to clear them and repaint.
 */
#include "ui/timer/beat_indicator.h"

#include <QPainter>
#include <QTimer>

namespace lumetto {

namespace {
// The disc sits this far inside the widget on every side, so the outline is never clipped.
constexpr int INSET = 10;

struct DiscLook {
  QColor fill;
  QColor outline;
  qreal outline_width;
};

constexpr DiscLook ACCENT_LOOK{QColor(255, 100, 100), QColor(200, 50, 50), 3};
constexpr DiscLook BEAT_LOOK{QColor(60, 200, 80), QColor(30, 150, 50), 3};
constexpr DiscLook IDLE_LOOK{QColor(220, 220, 220), QColor(180, 180, 180), 2};
}  // namespace

BeatIndicator::BeatIndicator(QWidget* parent) : QWidget(parent), flash_timer_(new QTimer(this)) {
  setMinimumSize(80, 80);
  setMaximumSize(120, 120);
  flash_timer_->setSingleShot(true);
  flash_timer_->setInterval(FLASH_MS);
  connect(flash_timer_, &QTimer::timeout, this, &BeatIndicator::reset);
}

void BeatIndicator::flash(bool accent) {
  flashing_ = true;
  accent_ = accent;
  update();
  // Starting a running timer begins its time again: ticks 60 ms apart keep the disc lit until 100
  // ms after the last one.
  flash_timer_->start();
}

void BeatIndicator::reset() {
  // Needed when reset() is called directly, so that no timeout is left pending.
  flash_timer_->stop();
  flashing_ = false;
  accent_ = false;
  update();
}

void BeatIndicator::paintEvent(QPaintEvent*) {
  const DiscLook& look = !flashing_ ? IDLE_LOOK : (accent_ ? ACCENT_LOOK : BEAT_LOOK);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(look.fill);
  painter.setPen(QPen(look.outline, look.outline_width));
  // At the minimum 80 x 80 the insets leave a disc 60 across.
  painter.drawEllipse(rect().adjusted(INSET, INSET, -INSET, -INSET));
}

}  // namespace lumetto
