#pragma once

// The journal's two charts, as the journal window asks for them. They are drawn with Qt Charts, which
// lives in a module of its own (core/modules.h) loaded when the first journal window opens; this header
// is all the window and the module share, so it holds Qt value types only.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

class QWidget;

namespace lumetto {

struct ChartLabel {
  QString text;
  double at = 0;  // on the x axis
};

// Bars side by side, one per slot 0, 1, 2 …, with labels placed on chosen slots.
struct BarChartData {
  QList<qreal> values;
  QColor color;
  double x_from = 0;
  double x_to = 0;
  QList<ChartLabel> x_labels;
  double y_to = 0;  // the y axis runs from 0, rounded to nice numbers
  QString y_title;
};

// A line through dated points, each point marked, over a date range.
struct LineChartData {
  QList<QPointF> points;  // x: milliseconds since the epoch
  QColor color;
  QDateTime x_from;
  QDateTime x_to;
  QString x_format;
  int x_ticks = 6;
  double y_from = 0;  // rounded to nice numbers
  double y_to = 0;
  QString y_title;
};

class JournalChart {
 public:
  virtual ~JournalChart() = default;
  // The chart's widget, owned by the parent it was made with.
  virtual QWidget* widget() = 0;
  virtual void show_bars(const BarChartData& data) = 0;
  virtual void show_line(const LineChartData& data) = 0;
  // What the chart holds now, read back from the chart itself.
  virtual QList<qreal> bar_values() const = 0;
  virtual QList<QPointF> line_points() const = 0;
};

// The module's entry (modules::journal_charts_entry): a chart widget with `parent`; the widget's life
// is the chart's (deleting the widget deletes the chart).
using NewJournalChart = JournalChart* (*)(QWidget* parent);

// A chart from the charts module, or, when the module cannot be loaded, a note in its place that says
// why (and logs it once).
JournalChart* new_journal_chart(QWidget* parent);

}  // namespace lumetto
