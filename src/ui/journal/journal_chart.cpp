#include "ui/journal/journal_chart.h"

#include <QLabel>

#include "core/modules.h"

namespace lumetto {

namespace {

// In a chart's place when the charts module cannot be had (the loader has logged why): the window's figures
// and tables still work, and the musician reads why there is no picture.
class MissingChart : public QLabel, public JournalChart {
 public:
  MissingChart(const QString& problem, QWidget* parent)
      : QLabel(QStringLiteral("The chart cannot be shown: %1").arg(problem), parent) {
    setObjectName(QStringLiteral("StatusLabel"));
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(120);
  }
  QWidget* widget() override { return this; }
  void show_bars(const BarChartData&) override {}
  void show_line(const LineChartData&) override {}
  QList<qreal> bar_values() const override { return {}; }
  QList<QPointF> line_points() const override { return {}; }
};

}  // namespace

JournalChart* new_journal_chart(QWidget* parent) {
  const ModuleEntry entry = module_entry(modules::journal_charts, modules::journal_charts_entry);
  if (entry.address != nullptr) return reinterpret_cast<NewJournalChart>(entry.address)(parent);
  return new MissingChart(entry.problem, parent);
}

}  // namespace lumetto
