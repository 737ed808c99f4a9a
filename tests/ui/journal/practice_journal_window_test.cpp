// The Practice Journal window over a small journal: the ranges and what each chart and table shows,
// the entry picker's tempo line, the menu that opens it, and the CSV export through the prompts.

#include <gtest/gtest.h>

#include <numeric>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

#include "core/database/store.h"
#include "core/modules.h"
#include "support/app_style.h"
#include "support/fake_prompts.h"
#include "support/named_child.h"
#include "support/test_environment.h"
#include "support/without_module.h"
#include "ui/journal/practice_journal_window.h"

namespace lumetto::testing {
namespace {

// Runs at noon UTC, so each lands on the same calendar day in any zone the tests run in.
PracticeRun run_on(const std::string& day, int seconds, int tempo, const Asset& asset) {
  PracticeRun run;
  run.asset_id = asset.id;
  run.entry_type = "asset";
  run.entry_name = asset.name;
  // The day has to be an ISO date, because the timestamp is made by plain joining: "2026-02-17"
  // becomes "2026-02-17 12:00:00".
  run.started_at = day + " 12:00:00";
  run.seconds = seconds;
  run.tempo = tempo;
  return run;
}

// Collects the cells from top to bottom, so comparing the result checks the order of the rows as
// well as their texts. Each cell must have an item, as it is dereferenced without a check.
std::vector<QString> column(const QTableWidget* table, int col) {
  std::vector<QString> texts;
  for (int row = 0; row < table->rowCount(); ++row) texts.push_back(table->item(row, col)->text());
  return texts;
}

// Gives each test its own store in a fresh temporary folder, filled with nine runs whose sums the
// tests below rely on. Changing a date, a length or a tempo here changes the expected totals, bars
// and streak.
class JournalWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apply_app_style_once();
    etude = *store.add_asset("Etude", "https://example.com/etude");
    waltz = *store.add_asset("Waltz", "https://example.com/waltz");
    // Stored in lower case; the tag table is expected to show it as "Technique". The waltz stays
    // untagged, so that table has a single row.
    store.add_asset_tag(etude.id, "technique");
    // The passage that went from 60 to 96 over six weeks, and a little waltz.
    const std::vector<std::pair<std::string, int>> etude_days = {{"2026-02-17", 60}, {"2026-02-24", 66},
                                                                 {"2026-03-03", 72}, {"2026-03-10", 80},
                                                                 {"2026-03-17", 88}, {"2026-03-30", 96}};
    // Each run lasts 900 s, which is 15 minutes. Four of the six fall within the 30 days ending on
    // 31 March, giving 1 h, and the full six give 1 h 30 min.
    for (const auto& [day, tempo] : etude_days) store.record_practice_run(run_on(day, 900, tempo, etude));
    store.record_practice_run(run_on("2026-03-31", 600, 100, waltz));
    // A second waltz run on the same day, half an hour after the first. It brings the day to 600 +
    // 300 = 900 s and gives it two tempos, 100 and then 104.
    PracticeRun later = run_on("2026-03-31", 300, 104, waltz);
    later.started_at = "2026-03-31 12:30:00";
    store.record_practice_run(later);
    store.record_practice_run(run_on("2025-06-01", 1200, 50, waltz));  // only in the year's view
  }

  std::filesystem::path dir = make_temp_dir("journal-window");
  // Has to stay below dir, because members are initialised in the order of their declaration and
  // the path is built from it.
  Store store{(dir / "library.sqlite3").string()};
  Asset etude;
  Asset waltz;
  // A fixed day handed to the windows, so the ranges and the streak do not depend on the clock.
  const QDate today{2026, 3, 31};
};

TEST_F(JournalWindowTest, RangesChartsTotalsAndStreak) {
  PracticeJournalWindow window(store, nullptr, today);
  window.show();
  struct Case {
    int range;
    int bars;
    double last_bar_minutes;
    std::vector<QString> entries;
    std::vector<QString> times;
    QString total;
  };
  // The etude's hour leads within the month; the year adds the waltz's summer run.
  const std::vector<Case> cases = {
      {30, 30, 15.0, {"Etude", "Waltz"}, {"1 h 00 min", "15 min"}, "1 h 15 min in 6 runs"},
      {365, 365, 15.0, {"Etude", "Waltz"}, {"1 h 30 min", "35 min"}, "2 h 05 min in 9 runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    named_child<QComboBox>(window, PracticeJournalWindow::RANGE_NAME)
        ->setCurrentIndex(
            named_child<QComboBox>(window, PracticeJournalWindow::RANGE_NAME)->findData(c.range));
    ASSERT_EQ(window.range_days(), c.range);
    ASSERT_EQ(window.minutes_shown().size(), c.bars);
    EXPECT_DOUBLE_EQ(window.minutes_shown().at(c.bars - 1), c.last_bar_minutes);  // today: the waltz
    EXPECT_DOUBLE_EQ(window.minutes_shown().at(c.bars - 2), 15.0);                // yesterday: the etude
    EXPECT_DOUBLE_EQ(window.minutes_shown().at(c.bars - 3), 0.0);
    EXPECT_EQ(column(named_child<QTableWidget>(window, PracticeJournalWindow::ENTRY_TABLE_NAME), 0),
              c.entries);
    EXPECT_EQ(column(named_child<QTableWidget>(window, PracticeJournalWindow::ENTRY_TABLE_NAME), 1), c.times);
    EXPECT_EQ(window.total_text(), c.total);
  }
  EXPECT_EQ(window.streak_text(), QStringLiteral("Current streak: 2 days"));
  EXPECT_EQ(column(named_child<QTableWidget>(window, PracticeJournalWindow::TAG_TABLE_NAME), 0),
            (std::vector<QString>{"Technique"}));
}

// The charts come from a module of their own; a program without it (here: the test program's folder has
// none, and the linked-in one is taken away) still shows every figure and table, and says why the
// pictures are missing.
TEST_F(JournalWindowTest, WithoutTheChartsModuleTheFiguresAndTablesStillShowAndEachChartSaysWhy) {
  const WithoutModule without(modules::journal_charts, modules::journal_charts_entry);
  PracticeJournalWindow window(store, nullptr, today);
  window.show();
  EXPECT_EQ(window.total_text(), QStringLiteral("1 h 15 min in 6 runs"));
  EXPECT_EQ(window.streak_text(), QStringLiteral("Current streak: 2 days"));
  EXPECT_EQ(column(named_child<QTableWidget>(window, PracticeJournalWindow::ENTRY_TABLE_NAME), 0),
            (std::vector<QString>{"Etude", "Waltz"}));
  EXPECT_TRUE(window.minutes_shown().isEmpty());
  EXPECT_TRUE(window.tempo_shown().isEmpty());
  const QString expected =
      QStringLiteral("The chart cannot be shown: %1 is missing; installing Lumetto again brings it back")
          .arg(QDir::toNativeSeparators(module_path(modules::journal_charts)));
  int notes = 0;
  for (const QLabel* label : window.findChildren<QLabel*>()) notes += label->text() == expected ? 1 : 0;
  EXPECT_EQ(notes, 2) << expected.toStdString();
  // A range change reads everything again without a chart to draw in.
  named_child<QComboBox>(window, PracticeJournalWindow::RANGE_NAME)
      ->setCurrentIndex(named_child<QComboBox>(window, PracticeJournalWindow::RANGE_NAME)->findData(365));
  EXPECT_EQ(window.total_text(), QStringLiteral("2 h 05 min in 9 runs"));
}

TEST_F(JournalWindowTest, TempoLineFollowsThePickedEntryAcrossRangeChanges) {
  PracticeJournalWindow window(store, nullptr, today, 90);
  window.show();
  ASSERT_EQ(window.range_days(), 90);
  ASSERT_EQ(named_child<QComboBox>(window, PracticeJournalWindow::ENTRY_PICKER_NAME)->currentText(),
            QStringLiteral("Etude"));
  std::vector<int> tempos;
  for (const QPointF& p : window.tempo_shown()) tempos.push_back(int(p.y()));
  EXPECT_EQ(tempos, (std::vector<int>{60, 66, 72, 80, 88, 96}));
  // Points run left to right in day order.
  const auto points = window.tempo_shown();
  for (qsizetype i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].x(), points[i].x());

  named_child<QComboBox>(window, PracticeJournalWindow::ENTRY_PICKER_NAME)
      ->setCurrentIndex(named_child<QComboBox>(window, PracticeJournalWindow::ENTRY_PICKER_NAME)
                            ->findText(QStringLiteral("Waltz")));
  ASSERT_EQ(window.tempo_shown().size(), 1);
  EXPECT_EQ(window.tempo_shown().at(0).y(), 104);  // the day's last run

  // A range change keeps the picked entry.
  named_child<QComboBox>(window, PracticeJournalWindow::RANGE_NAME)
      ->setCurrentIndex(named_child<QComboBox>(window, PracticeJournalWindow::RANGE_NAME)->findData(365));
  EXPECT_EQ(named_child<QComboBox>(window, PracticeJournalWindow::ENTRY_PICKER_NAME)->currentText(),
            QStringLiteral("Waltz"));
  EXPECT_EQ(window.tempo_shown().size(), 2);
}

TEST_F(JournalWindowTest, EmptyJournalShowsZerosAndSaysSo) {
  const std::filesystem::path empty_dir = make_temp_dir("journal-empty");
  Store empty((empty_dir / "library.sqlite3").string());
  PracticeJournalWindow window(empty, nullptr, today);
  window.show();
  const QList<qreal> minutes = window.minutes_shown();
  EXPECT_EQ(minutes.size(), 30);
  EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), 0.0), 0.0);
  EXPECT_EQ(window.streak_text(), QStringLiteral("Current streak: 0 days"));
  EXPECT_EQ(named_child<QComboBox>(window, PracticeJournalWindow::ENTRY_PICKER_NAME)->count(), 0);
  EXPECT_EQ(window.tempo_empty_text(), QStringLiteral("No practice recorded in these days yet."));
}

TEST_F(JournalWindowTest, ExportWritesTheCsvWhereTheMusicianChoseAndReportsAFailure) {
  PracticeJournalWindow window(store, nullptr, today);
  ScopedFakePrompts answers;
  const QString target = QString::fromStdString((dir / "journal.csv").string());

  answers.file_answers.push_back({});  // cancelled
  EXPECT_FALSE(window.export_csv());
  EXPECT_FALSE(QFile::exists(target));

  answers.file_answers.push_back({target});
  named_child<QPushButton>(window, PracticeJournalWindow::EXPORT_NAME)->click();
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), journal_csv(store.list_practice_runs()));
  ASSERT_EQ(answers.asked.size(), 2u);
  EXPECT_EQ(answers.asked[1].kind, QStringLiteral("save_file"));
  EXPECT_TRUE(answers.messages.empty());

  const QString nowhere = QString::fromStdString((dir / "no such folder" / "journal.csv").string());
  answers.file_answers.push_back({nowhere});
  EXPECT_FALSE(window.export_csv());
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].title, QStringLiteral("Export Failed"));
  EXPECT_TRUE(
      answers.messages[0].text.startsWith(QStringLiteral("The journal could not be saved to ") + nowhere));
}

TEST_F(JournalWindowTest, OpeningTwiceShowsTheSameWindowReadAfresh) {
  QMainWindow practice;
  PracticeJournalWindow* first = open_practice_journal(store, &practice);
  EXPECT_TRUE(first->isVisible());
  store.record_practice_run(run_on(QDate::currentDate().toString(Qt::ISODate).toStdString(), 120, 70, waltz));
  PracticeJournalWindow* second = open_practice_journal(store, &practice);
  EXPECT_EQ(first, second);
  EXPECT_EQ(practice.findChildren<PracticeJournalWindow*>().size(), 1);
  EXPECT_DOUBLE_EQ(second->minutes_shown().last(), 2.0);
}

}  // namespace
}  // namespace lumetto::testing
