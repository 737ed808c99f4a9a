#pragma once

// The Practice Journal: what the timer recorded, shown for the last 30, 90 or 365 days. Minutes per
// day as a bar chart, the current streak of practised days, totals per entry and per tag, one entry's
// tempo over time as a line chart, and the whole journal exported as CSV. Opened from the practice
// window; every reading is one query of the Store's, made when the window opens or the range changes.

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <cstdint>
#include <vector>

#include "core/database/journal.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lumetto {

class JournalChart;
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

  // The minutes per day and the tempo line as the charts hold them.
  QList<qreal> minutes_shown() const;
  QList<QPointF> tempo_shown() const;
  // The streak and total over the range, and what the tempo chart says when it has nothing to show.
  QString streak_text() const;
  QString total_text() const;
  QString tempo_empty_text() const;

  // Object names of the widgets, for findChild.
  static constexpr const char* RANGE_NAME = "JournalRange";
  static constexpr const char* ENTRY_TABLE_NAME = "JournalEntryTable";
  static constexpr const char* TAG_TABLE_NAME = "JournalTagTable";
  static constexpr const char* ENTRY_PICKER_NAME = "JournalEntryPicker";
  static constexpr const char* EXPORT_NAME = "JournalExport";
  static constexpr const char* CLOSE_NAME = "JournalClose";

 private:
  void build();
  void fill_minutes_chart();
  void fill_tables(const std::vector<JournalTagTotal>& tags);
  JournalRange chosen_range() const;

  QComboBox* range_combo_ = nullptr;
  QLabel* streak_label_ = nullptr;
  QLabel* total_label_ = nullptr;
  JournalChart* minutes_chart_ = nullptr;
  QTableWidget* entry_table_ = nullptr;
  QTableWidget* tag_table_ = nullptr;
  QComboBox* entry_combo_ = nullptr;
  JournalChart* tempo_chart_ = nullptr;
  QLabel* tempo_empty_label_ = nullptr;
  QPushButton* export_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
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
