// The charts module: the journal's charts drawn with Qt Charts. Nothing of Lumetto is linked in; the
// window hands over plain values (ui/journal/journal_chart.h).

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include "modules/module_entry.h"
#include "ui/journal/journal_chart.h"

namespace lumetto {

namespace {

class JournalChartView : public QChartView, public JournalChart {
 public:
  explicit JournalChartView(QWidget* parent) : QChartView(new QChart, parent) {
    chart()->legend()->hide();
    chart()->setMargins(QMargins(4, 4, 4, 4));
    chart()->setBackgroundRoundness(0);
    // The window paints each chart once per change; animations would only delay the first paint.
    chart()->setAnimationOptions(QChart::NoAnimation);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(220);
  }

  QWidget* widget() override { return this; }

  void show_bars(const BarChartData& bars) override {
    clear();
    auto* series = new QBarSeries;
    series->setBarWidth(0.8);
    bars_ = new QBarSet(QStringLiteral("Minutes"));
    bars_->setColor(bars.color);
    bars_->setBorderColor(bars.color);
    bars_->append(bars.values);
    series->append(bars_);
    chart()->addSeries(series);
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(bars.x_from, bars.x_to);
    x->setGridLineVisible(false);
    for (const ChartLabel& label : bars.x_labels) x->append(label.text, label.at);
    chart()->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = value_axis(0, bars.y_to, bars.y_title);
    chart()->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
  }

  void show_line(const LineChartData& line) override {
    clear();
    line_ = new QLineSeries;
    line_->setColor(line.color);
    QPen pen = line_->pen();
    pen.setWidth(2);
    line_->setPen(pen);
    auto* dots = new QScatterSeries;
    dots->setColor(line.color);
    dots->setBorderColor(line.color);
    dots->setMarkerSize(7);
    line_->append(line.points);
    dots->append(line.points);
    chart()->addSeries(line_);
    chart()->addSeries(dots);
    auto* x = new QDateTimeAxis;
    x->setFormat(line.x_format);
    x->setRange(line.x_from, line.x_to);
    x->setTickCount(line.x_ticks);
    chart()->addAxis(x, Qt::AlignBottom);
    line_->attachAxis(x);
    dots->attachAxis(x);
    auto* y = value_axis(line.y_from, line.y_to, line.y_title);
    chart()->addAxis(y, Qt::AlignLeft);
    line_->attachAxis(y);
    dots->attachAxis(y);
  }

  QList<qreal> bar_values() const override {
    QList<qreal> values;
    if (bars_ != nullptr) {
      for (int i = 0; i < bars_->count(); ++i) values.append(bars_->at(i));
    }
    return values;
  }

  QList<QPointF> line_points() const override {
    return line_ != nullptr ? line_->points() : QList<QPointF>();
  }

 private:
  static QValueAxis* value_axis(double from, double to, const QString& title) {
    auto* axis = new QValueAxis;
    axis->setRange(from, to);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTitleText(title);
    axis->applyNiceNumbers();
    return axis;
  }

  void clear() {
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
      chart()->removeAxis(axis);
      delete axis;
    }
    bars_ = nullptr;
    line_ = nullptr;
  }

  QBarSet* bars_ = nullptr;
  QLineSeries* line_ = nullptr;
};

}  // namespace

}  // namespace lumetto

LUMETTO_MODULE_ENTRY lumetto::JournalChart* lumetto_new_journal_chart(QWidget* parent) {
  return new lumetto::JournalChartView(parent);
}

LUMETTO_MODULE_VERSION(lumetto_journal_charts)
