#include "ui/own_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <initializer_list>
#include <map>

namespace lumetto {

namespace {

// One picture drawn on a 16-unit square, at 16 and at 32 pixels.
QIcon drawn_icon(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (const int scale : {1, 2}) {
    QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

const QColor OUTLINE(0x5f, 0x63, 0x68);

// Straight lines through the points, closed back to the first when `closed`.
QPainterPath lines_through(std::initializer_list<QPointF> points, bool closed) {
  QPainterPath path;
  path.moveTo(*points.begin());
  for (auto point = points.begin() + 1; point != points.end(); ++point) path.lineTo(*point);
  if (closed) path.closeSubpath();
  return path;
}

void draw_play(QPainter& p) {
  p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x43, 0xa0, 0x47));
  p.drawPath(lines_through({{4.5, 2.5}, {13.5, 8}, {4.5, 13.5}}, true));
}

void draw_file(QPainter& p) {
  p.setPen(QPen(OUTLINE, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::white);
  p.drawPath(lines_through({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}, true));
  p.setBrush(Qt::NoBrush);
  p.drawPath(lines_through({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}, false));  // the folded corner
  p.setPen(QPen(QColor(0xb0, 0xb4, 0xb8), 1.0));
  for (const double y : {7.5, 9.5, 11.5}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

void draw_folder(QPainter& p) {
  p.setPen(QPen(QColor(0xb2, 0x7b, 0x16), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(QColor(0xf2, 0xc1, 0x4e));
  p.drawPath(lines_through({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}, true));
  p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
}

void draw_globe(QPainter& p) {
  const QColor blue(0x15, 0x65, 0xc0);
  p.setPen(QPen(blue, 1.0));
  p.setBrush(QColor(0xe3, 0xf2, 0xfd));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
  p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
}

// The menu bar's and tool bar's arrows for items that do not fit: two chevrons pointing along it.
void draw_more(QPainter& p, bool horizontal) {
  if (!horizontal) {
    p.translate(16, 0);
    p.rotate(90);
  }
  p.setPen(QPen(OUTLINE, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (const double x : {4.0, 8.5}) p.drawPath(lines_through({{x, 4.5}, {x + 3.5, 8}, {x, 11.5}}, false));
}

// The search fields' clear button: a white cross on a grey disc.
void draw_clear(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x9a, 0xa0, 0xa6));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
  p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

std::optional<QIcon> draw_standard_icon(QStyle::StandardPixmap which) {
  switch (which) {
    case QStyle::SP_MediaPlay:
      return drawn_icon(draw_play);
    case QStyle::SP_FileIcon:
      return drawn_icon(draw_file);
    case QStyle::SP_DirIcon:
      return drawn_icon(draw_folder);
    case QStyle::SP_DriveNetIcon:
      return drawn_icon(draw_globe);
    case QStyle::SP_LineEditClearButton:
      return drawn_icon(draw_clear);
    case QStyle::SP_ToolBarHorizontalExtensionButton:
      return drawn_icon([](QPainter& p) { draw_more(p, true); });
    case QStyle::SP_ToolBarVerticalExtensionButton:
      return drawn_icon([](QPainter& p) { draw_more(p, false); });
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<QIcon> own_standard_icon(QStyle::StandardPixmap which) {
  // Drawn once per run; the windows ask for them again and again.
  static std::map<QStyle::StandardPixmap, QIcon> drawn;
  if (const auto found = drawn.find(which); found != drawn.end()) return found->second;
  std::optional<QIcon> icon = draw_standard_icon(which);
  if (icon) drawn.emplace(which, *icon);
  return icon;
}

}  // namespace lumetto
