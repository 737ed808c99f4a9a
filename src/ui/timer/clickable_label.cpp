#include "ui/timer/clickable_label.h"

#include <QMouseEvent>

namespace lumetto {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Accepted here, so the press does not also start dragging the frameless bar behind it.
    event->accept();
    emit clicked();
    return;
  }
  QLabel::mousePressEvent(event);
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
  setCursor(Qt::PointingHandCursor);
  set_underlined(true);
  QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event) {
  setCursor(Qt::ArrowCursor);
  set_underlined(false);
  QLabel::leaveEvent(event);
}

void ClickableLabel::set_underlined(bool underlined) {
  QFont f = font();
  f.setUnderline(underlined);
  setFont(f);
}

}  // namespace lumetto
