#pragma once

// The white check mark of checked boxes. The style sheet can take images only from files, so the
// build draws it beside the executable (resources/generate_resources.cpp); a program run from
// elsewhere (the tests) draws it into a private folder at first use.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace lumetto {

inline QImage draw_check_mark(int scale) {
  QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(3.5, 8.5);
  tick.lineTo(6.5, 11.5);
  tick.lineTo(12.5, 4.5);
  painter.drawPath(tick);
  painter.end();
  return image;
}

}  // namespace lumetto
