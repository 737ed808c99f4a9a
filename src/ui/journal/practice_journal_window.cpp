#include "ui/journal/practice_journal_window.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>

#include "core/database/store.h"
#include "core/logging.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/journal/journal_chart.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"
#include "ui/style.h"

namespace lumetto {

namespace {

QDate to_date(const std::string& day) { return QDate::fromString(qstr(day), Qt::ISODate); }

QTableWidget* new_totals_table(const QString& first_column, QWidget* parent) {
  auto* table = new QTableWidget(0, 3, parent);
  table->setHorizontalHeaderLabels({first_column, QStringLiteral("Time"), QStringLiteral("Runs")});
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setAlternatingRowColors(true);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return table;
}

void set_row(QTableWidget* table, int row, const QString& name, std::int64_t seconds, int runs) {
  table->setItem(row, 0, new QTableWidgetItem(name));
  auto* time = new QTableWidgetItem(journal_duration_text(seconds));
  time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  table->setItem(row, 1, time);
  auto* count = new QTableWidgetItem(QString::number(runs));
  count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  table->setItem(row, 2, count);
}

// A tag as the library shows it: title case, each word's first letter upper-cased.
QString tag_title(const std::string& tag) {
  QString text = qstr(tag);
  bool start = true;
  for (QChar& c : text) {
    c = start ? c.toUpper() : c.toLower();
    start = !c.isLetter();
  }
  return text;
}

// The x axis of the minutes chart: one slot per day, labelled at a readable spacing (weeks for a
// month, months for longer ranges).
QList<ChartLabel> day_labels(const std::vector<JournalDay>& days) {
  QList<ChartLabel> labels;
  const bool by_month = days.size() > 45;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const QDate day = to_date(days[i].day);
    if (by_month ? day.day() == 1 : (days.size() - 1 - i) % 7 == 0) {
      // January carries the year, so a year's view says where it turns.
      const QString format = !by_month
                                 ? QStringLiteral("d MMM")
                                 : (day.month() == 1 ? QStringLiteral("MMM yyyy") : QStringLiteral("MMM"));
      labels.append({day.toString(format), static_cast<double>(i)});
    }
  }
  return labels;
}

}  // namespace

QString journal_duration_text(std::int64_t seconds) {
  const std::int64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return QStringLiteral("%1 min").arg(minutes);
  return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

PracticeJournalWindow::PracticeJournalWindow(Store& store, QWidget* parent, QDate today, int days)
    : QDialog(parent), store_(store), today_(today) {
  setWindowTitle(QStringLiteral("Practice Journal"));
  setModal(false);
  resize(cap_size_to_screen(this, INITIAL_WIDTH, INITIAL_HEIGHT));
  build();
  {
    const QSignalBlocker block(range_combo_);
    range_combo_->setCurrentIndex(std::max(0, range_combo_->findData(days)));
  }
  refresh();
}

void PracticeJournalWindow::build() {
  auto* layout = new QVBoxLayout(this);
  apply_standard_margins(layout, 12, 8);
  layout->addWidget(build_dialog_header(QStringLiteral("Practice Journal"),
                                        QStringLiteral("Every practice run the timer recorded: time per day, "
                                                       "your streak, and how each piece's tempo grew."),
                                        this));

  auto* summary = new QHBoxLayout;
  summary->addWidget(new QLabel(QStringLiteral("Show:"), this));
  range_combo_ = new QComboBox(this);
  range_combo_->setObjectName(QLatin1String(RANGE_NAME));
  for (const int days : RANGES) range_combo_->addItem(QStringLiteral("Last %1 days").arg(days), days);
  summary->addWidget(range_combo_);
  summary->addSpacing(16);
  streak_label_ = named_label(QString(), "SectionTitle", this);
  summary->addWidget(streak_label_);
  summary->addStretch(1);
  total_label_ = named_label(QString(), "StatusLabel", this);
  summary->addWidget(total_label_);
  layout->addLayout(summary);

  layout->addWidget(named_label(QStringLiteral("Minutes per day"), "SectionTitle", this));
  minutes_chart_ = new_journal_chart(this);
  layout->addWidget(minutes_chart_->widget(), 3);

  auto* middle = new QSplitter(Qt::Horizontal, this);
  // Entries and tags share one place, so the entry names get the width they need.
  auto* totals = new QTabWidget(middle);
  entry_table_ = new_totals_table(QStringLiteral("Entry"), totals);
  entry_table_->setObjectName(QLatin1String(ENTRY_TABLE_NAME));
  totals->addTab(entry_table_, QStringLiteral("Per entry"));
  tag_table_ = new_totals_table(QStringLiteral("Tag"), totals);
  tag_table_->setObjectName(QLatin1String(TAG_TABLE_NAME));
  totals->addTab(tag_table_, QStringLiteral("Per tag"));

  auto* tempo = new QWidget(middle);
  auto* tempo_layout = new QVBoxLayout(tempo);
  tempo_layout->setContentsMargins(0, 0, 0, 0);
  auto* tempo_header = new QHBoxLayout;
  tempo_header->addWidget(named_label(QStringLiteral("Tempo over time"), "SectionTitle", tempo));
  entry_combo_ = new QComboBox(tempo);
  entry_combo_->setObjectName(QLatin1String(ENTRY_PICKER_NAME));
  entry_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  entry_combo_->setMinimumContentsLength(18);
  tempo_header->addWidget(entry_combo_, 1);
  tempo_layout->addLayout(tempo_header);
  tempo_chart_ = new_journal_chart(tempo);
  tempo_layout->addWidget(tempo_chart_->widget(), 1);
  tempo_empty_label_ = named_label(QString(), "StatusLabel", tempo);
  tempo_layout->addWidget(tempo_empty_label_);
  middle->addWidget(totals);
  middle->addWidget(tempo);
  middle->setSizes({480, 480});
  layout->addWidget(middle, 3);

  auto* bottom = new QHBoxLayout;
  export_button_ = new QPushButton(QStringLiteral("Export CSV..."), this);
  export_button_->setObjectName(QLatin1String(EXPORT_NAME));
  export_button_->setToolTip(
      QStringLiteral("Save every recorded run as a table for a spreadsheet or a teacher"));
  bottom->addWidget(export_button_);
  bottom->addStretch(1);
  close_button_ = new QPushButton(QStringLiteral("Close"), this);
  close_button_->setObjectName(QLatin1String(CLOSE_NAME));
  bottom->addWidget(close_button_);
  layout->addLayout(bottom);

  connect(range_combo_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
  connect(entry_combo_, &QComboBox::currentIndexChanged, this, [this] { show_tempo_of_selected_entry(); });
  connect(export_button_, &QPushButton::clicked, this, [this] { export_csv(); });
  connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
}

QString PracticeJournalWindow::streak_text() const { return streak_label_->text(); }
QString PracticeJournalWindow::total_text() const { return total_label_->text(); }
QString PracticeJournalWindow::tempo_empty_text() const { return tempo_empty_label_->text(); }

int PracticeJournalWindow::range_days() const { return range_combo_->currentData().toInt(); }

JournalRange PracticeJournalWindow::chosen_range() const {
  return journal_last_days(range_days(), today_.toString(Qt::ISODate).toStdString());
}

void PracticeJournalWindow::refresh() {
  const JournalRange range = chosen_range();
  std::vector<JournalTagTotal> tags;
  int streak = 0;
  try {
    day_series_ = journal_day_series(range, store_.journal_seconds_per_day(range));
    entry_totals_ = store_.journal_entry_totals(range);
    tags = store_.journal_tag_totals(range);
    streak = store_.journal_streak(range.last_day);
  } catch (const std::exception& error) {
    console_print(std::string("Could not read the practice journal: ") + error.what());
    day_series_ = journal_day_series(range, {});
    entry_totals_.clear();
  }
  streak_label_->setText(streak == 1 ? QStringLiteral("Current streak: 1 day")
                                     : QStringLiteral("Current streak: %1 days").arg(streak));
  std::int64_t total = 0;
  int runs = 0;
  for (const auto& entry : entry_totals_) {
    total += entry.seconds;
    runs += entry.runs;
  }
  total_label_->setText(QStringLiteral("%1 in %2 %3")
                            .arg(journal_duration_text(total))
                            .arg(runs)
                            .arg(runs == 1 ? QStringLiteral("run") : QStringLiteral("runs")));
  fill_minutes_chart();
  fill_tables(tags);
}

void PracticeJournalWindow::fill_minutes_chart() {
  BarChartData bars;
  bars.color = QColor(QStringLiteral("#3b82f6"));
  double highest = 0;
  bars.values.reserve(static_cast<qsizetype>(day_series_.size()));
  for (const JournalDay& day : day_series_) {
    const double minutes = static_cast<double>(day.seconds) / 60.0;
    bars.values.append(minutes);
    highest = std::max(highest, minutes);
  }
  bars.x_from = -0.5;
  bars.x_to = static_cast<double>(day_series_.size()) - 0.5;
  bars.x_labels = day_labels(day_series_);
  bars.y_to = std::max(10.0, highest * 1.1);
  bars.y_title = QStringLiteral("min");
  minutes_chart_->show_bars(bars);
}

QList<qreal> PracticeJournalWindow::minutes_shown() const { return minutes_chart_->bar_values(); }
QList<QPointF> PracticeJournalWindow::tempo_shown() const { return tempo_chart_->line_points(); }

void PracticeJournalWindow::fill_tables(const std::vector<JournalTagTotal>& tags) {
  entry_table_->setRowCount(static_cast<int>(entry_totals_.size()));
  for (std::size_t i = 0; i < entry_totals_.size(); ++i) {
    const JournalEntryTotal& total = entry_totals_[i];
    QString name = qstr(total.entry.name);
    if (!total.entry.asset_id && !total.entry.collection_id) name += QStringLiteral(" (removed)");
    set_row(entry_table_, static_cast<int>(i), name, total.seconds, total.runs);
  }
  tag_table_->setRowCount(static_cast<int>(tags.size()));
  for (std::size_t i = 0; i < tags.size(); ++i) {
    set_row(tag_table_, static_cast<int>(i), tag_title(tags[i].tag), tags[i].seconds, tags[i].runs);
  }

  // The picker keeps its entry across a range change while that entry is still in the range.
  const int previous = entry_combo_->currentIndex();
  std::optional<JournalEntryKey> kept;
  if (previous >= 0 && static_cast<std::size_t>(previous) < picker_entries_.size()) {
    kept = picker_entries_[static_cast<std::size_t>(previous)];
  }
  picker_entries_.clear();
  int select = 0;
  {
    const QSignalBlocker block(entry_combo_);
    entry_combo_->clear();
    for (const JournalEntryTotal& total : entry_totals_) {
      if (kept && total.entry == *kept) select = entry_combo_->count();
      picker_entries_.push_back(total.entry);
      entry_combo_->addItem(qstr(total.entry.name));
    }
    entry_combo_->setCurrentIndex(entry_combo_->count() > 0 ? select : -1);
  }
  show_tempo_of_selected_entry();
}

void PracticeJournalWindow::show_tempo_of_selected_entry() {
  tempo_points_.clear();
  const int index = entry_combo_->currentIndex();
  if (index >= 0 && static_cast<std::size_t>(index) < picker_entries_.size()) {
    try {
      tempo_points_ =
          store_.journal_tempo_by_day(picker_entries_[static_cast<std::size_t>(index)], chosen_range());
    } catch (const std::exception& error) {
      console_print(std::string("Could not read the tempo of the entry: ") + error.what());
    }
  }
  LineChartData line;
  line.color = QColor(QStringLiteral("#10b981"));
  int low = 300;
  int high = 20;
  for (const JournalTempoPoint& point : tempo_points_) {
    // Noon, so the point sits in the middle of its day whatever the zone does at midnight.
    const double x = static_cast<double>(QDateTime(to_date(point.day), QTime(12, 0)).toMSecsSinceEpoch());
    line.points.append(QPointF(x, point.tempo));
    low = std::min(low, point.tempo);
    high = std::max(high, point.tempo);
  }
  line.x_format = QStringLiteral("d MMM");
  const JournalRange range = chosen_range();
  line.x_from = QDateTime(to_date(range.first_day), QTime(0, 0));
  line.x_to = QDateTime(today_.addDays(1), QTime(0, 0));
  line.x_ticks = 6;
  if (tempo_points_.empty()) {
    low = 60;
    high = 120;
  }
  line.y_from = std::max(0, low - 10);
  line.y_to = high + 10;
  line.y_title = QStringLiteral("BPM");
  tempo_chart_->show_line(line);
  tempo_empty_label_->setText(
      entry_combo_->count() == 0
          ? QStringLiteral("No practice recorded in these days yet.")
          : (tempo_points_.empty() ? QStringLiteral("No tempo recorded for this entry.") : QString()));
  tempo_empty_label_->setVisible(!tempo_empty_label_->text().isEmpty());
}

PracticeJournalWindow* open_practice_journal(Store& store, QWidget* parent) {
  auto* window = parent != nullptr ? parent->findChild<PracticeJournalWindow*>() : nullptr;
  if (window == nullptr) {
    window = new PracticeJournalWindow(store, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    window->refresh();
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

bool PracticeJournalWindow::export_csv() {
  const QString path = prompts().save_file(this, QStringLiteral("Export Practice Journal"),
                                           QDir::home().filePath(QStringLiteral("practice-journal.csv")),
                                           QStringLiteral("CSV files (*.csv)"));
  if (path.isEmpty()) return false;
  QString problem;
  try {
    const std::string csv = journal_csv(store_.list_practice_runs());
    // Written beside the target and moved over it at the end: a failed export leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
        !file.commit()) {
      problem = file.errorString();
    }
  } catch (const std::exception& error) {
    problem = QString::fromUtf8(error.what());
  }
  if (!problem.isEmpty()) {
    prompts().critical(this, QStringLiteral("Export Failed"),
                       QStringLiteral("The journal could not be saved to %1: %2").arg(path, problem));
    return false;
  }
  return true;
}

}  // namespace lumetto
