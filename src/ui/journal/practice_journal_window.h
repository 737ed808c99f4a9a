#pragma once

// The Practice Journal: what the timer recorded, shown for the last 30, 90 or 365 days. Minutes per
// day as a bar chart, the current streak of practised days, totals per entry and per tag, one entry's
// tempo over time as a line chart, and the whole journal exported as CSV. Opened from the practice
// window; every reading is one query of the Store's, made when the window opens or the range changes.

#include <QDate>
#include <QDialog>
#include <cstdint>
#include <vector>

#include "core/database/journal.h"

class QBarSet;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QTableWidget;

namespace lumetto {

class Store;

class PracticeJournalWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int INITIAL_WIDTH = 960;
  static constexpr int INITIAL_HEIGHT = 760;
  // The ranges offered, in days, in the selector's order.
  static constexpr int RANGES[] = {30, 90, 365};

  // `today` is the musician's local calendar day; the window counts back from it over `days` (one of
  // RANGES; another number shows the first).
  PracticeJournalWindow(Store& store, QWidget* parent = nullptr, QDate today = QDate::currentDate(),
                        int days = RANGES[0]);

  // Reads everything for the chosen range again.
  void refresh();
  // Shows the tempo line of the picker's current entry.
  void show_tempo_of_selected_entry();
  // Asks where to save and writes every run as CSV. False when cancelled or the file could not be
  // written (the musician is told why).
  bool export_csv();

  int range_days() const;
  // What the charts show, as read.
  const std::vector<JournalDay>& day_series() const { return day_series_; }
  const std::vector<JournalEntryTotal>& entry_totals() const { return entry_totals_; }
  const std::vector<JournalTempoPoint>& tempo_points() const { return tempo_points_; }

  QComboBox* range_combo = nullptr;
  QLabel* streak_label = nullptr;
  QLabel* total_label = nullptr;
  QChartView* minutes_chart = nullptr;
  QBarSet* minutes_set = nullptr;
  QTableWidget* entry_table = nullptr;
  QTableWidget* tag_table = nullptr;
  QComboBox* entry_combo = nullptr;
  QChartView* tempo_chart = nullptr;
  QLineSeries* tempo_series = nullptr;
  QLabel* tempo_empty_label = nullptr;
  QPushButton* export_button = nullptr;
  QPushButton* close_button = nullptr;

 private:
  void _build();
  void _fill_minutes_chart();
  void _fill_tables(const std::vector<JournalTagTotal>& tags);
  JournalRange _range() const;

  Store& store_;
  QDate today_;
  std::vector<JournalDay> day_series_;
  std::vector<JournalEntryTotal> entry_totals_;
  std::vector<JournalTempoPoint> tempo_points_;
  std::vector<JournalEntryKey> picker_entries_;  // the entry picker's rows
};

// Shows the parent's journal window, made on first use and read afresh when it is already open.
PracticeJournalWindow* open_practice_journal(Store& store, QWidget* parent);

// "2 h 05 min", "45 min", "0 min": practice time as the window shows it (whole minutes, rounded).
QString journal_duration_text(std::int64_t seconds);

}  // namespace lumetto
