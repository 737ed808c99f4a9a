// The Practice Journal window on five years of daily practice (about 20,000 runs of 60 entries):
// opening it (built, shown, its first picture painted) for 30 and for 365 days, and the library readings
// it makes alone, each against the bare per-day GROUP BY that feeds its bar chart over the same days, on
// a connection of its own.
// LUMETTO_JOURNAL_SCREENSHOT=<file.png> also saves a picture of the window on the year's view.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <random>

#include "core/database/store.h"
#include "support/bench_main.h"
#include "support/widget_bench.h"
#include "support/generated_library.h"
#include "ui/journal/practice_journal_window.h"
#include "ui/style.h"

// Times the Practice Journal window against one temporary SQLite library, which the first
// benchmark to ask for it builds before its timed loop and the others share. The rows go in over a
// raw connection from a fixed random seed. The window and the reading benchmark then go through
// Store, while the floor runs its own SQL on a raw connection. Each measurement takes a number of
// days as its argument, and its span ends today. bench_needs_widgets() answers true because
// windows are created here, which Qt allows only with a QApplication.
bool bench_needs_widgets() { return true; }

namespace {

using namespace lumetto;
using namespace lumetto::bench_library;

constexpr int kYears = 5;
constexpr int kRunsPerDay = 11;  // 1,826 days: 20,086 runs
constexpr int kEntriesInJournal = 60;

// Built once: a library with the journal's runs, ending today.
const fs::path& journal_library() {
  // Declared before `file`, so the folder exists when the lambda runs, and it is deleted with the
  // library only at program exit. The lambda runs on the first call; later calls return the stored
  // path.
  static QTemporaryDir dir;
  static const fs::path file = [] {
    const fs::path path = fs::path(dir.path().toStdString()) / "library.sqlite3";
    { Store create(path.string()); }
    // The Store above has created the tables the inserts rely on and is already destroyed when
    // this connection opens the file.
    sqlite3* db = open_raw(path);
    // One transaction for the whole build; without it SQLite would commit each of the 20,000 or so
    // inserts separately.
    exec(db, "BEGIN");
    sqlite3_stmt* asset = prepare(db, "INSERT INTO assets (name, path, kind) VALUES (?, ?, 'pdf')");
    sqlite3_stmt* tag = prepare(db, "INSERT INTO asset_tags (asset_id, tag_name) VALUES (?, ?)");
    const char* tags[] = {"song", "exercise", "scales", "technique", "rhythm"};
    for (int i = 1; i <= kEntriesInJournal; ++i) {
      const std::string name = "Piece " + std::to_string(i);
      const std::string file_path = "/music/piece-" + std::to_string(i) + ".pdf";
      sqlite3_bind_text(asset, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(asset, 2, file_path.c_str(), -1, SQLITE_TRANSIENT);
      check(sqlite3_step(asset), db);
      sqlite3_reset(asset);
      // The loop counter doubles as the asset's id, which relies on the new assets table numbering
      // its rows from 1.
      sqlite3_bind_int(tag, 1, i);
      // Each tag falls on 12 of the 60 entries: entry 1 gets "exercise", entry 5 wraps round to
      // "song". The literals outlive the statement, so SQLite need not copy them.
      sqlite3_bind_text(tag, 2, tags[i % 5], -1, SQLITE_STATIC);
      check(sqlite3_step(tag), db);
      sqlite3_reset(tag);
    }
    sqlite3_finalize(asset);
    sqlite3_finalize(tag);
    sqlite3_stmt* run = prepare(db,
                                "INSERT INTO practice_runs (asset_id, entry_type, entry_name, started_at, "
                                "seconds, tempo, completed) VALUES (?, 'asset', ?, ?, ?, ?, ?)");
    // The fixed seed gives the same draws on every run, as long as the order of the rng() calls
    // below stays as it is; only the dates move with today.
    std::mt19937 rng(5);
    const QDate today = QDate::currentDate();
    const QDate first = today.addYears(-kYears);
    for (QDate day = first; day <= today; day = day.addDays(1)) {
      const int age = static_cast<int>(first.daysTo(day));
      for (int n = 0; n < kRunsPerDay; ++n) {
        const int entry = 1 + static_cast<int>(rng() % kEntriesInJournal);
        const std::string name = "Piece " + std::to_string(entry);
        // One run starts in each hour from 7 to 17 local time, at a random minute, so a day's runs
        // never share an hour.
        const QDateTime start(day, QTime(7 + n, static_cast<int>(rng() % 60)));
        // Stored as UTC text in the form SQLite's datetime() returns, so the floor's WHERE can
        // compare the two as plain strings.
        const std::string started =
            start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        sqlite3_bind_int(run, 1, entry);
        sqlite3_bind_text(run, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(run, 3, started.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(run, 4, 120 + static_cast<int>(rng() % 900));
        // The tempo climbs by 40 BPM over the five years, with 0 to 7 of scatter: day 0 gives 60
        // to 67, day 913 gives 80 to 87 (36520 / 1825 = 20), the last day 100 to 107.
        sqlite3_bind_int(run, 5, 60 + (age * 40) / (kYears * 365) + static_cast<int>(rng() % 8));
        sqlite3_bind_int(run, 6, static_cast<int>(rng() % 2));
        check(sqlite3_step(run), db);
        sqlite3_reset(run);
      }
    }
    sqlite3_finalize(run);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
  }();
  return file;
}

using bench_support::private_preferences;
using bench_support::styled;

// Opens the window on `days` and lets it paint.
std::unique_ptr<PracticeJournalWindow> open_window(Store& store, int days) {
  auto window = std::make_unique<PracticeJournalWindow>(store, nullptr, QDate::currentDate(), days);
  window->show();
  // show() only queues much of the work; handling the events here brings the first paint inside
  // the caller's timed stretch.
  QCoreApplication::processEvents();
  return window;
}

// Only open_window() is timed. The picture and the window's destruction fall in the paused part,
// and the Store is opened before the loop and outlives every window that refers to it.
void journal_window_open(benchmark::State& state) {
  private_preferences();
  styled();
  Store store(journal_library().string());
  const int days = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto window = open_window(store, days);
    state.PauseTiming();
    // Each iteration of the year's view overwrites the same file, so the last window's picture
    // remains.
    if (const char* shot = std::getenv("LUMETTO_JOURNAL_SCREENSHOT"); shot != nullptr && days == 365) {
      window->resize(PracticeJournalWindow::INITIAL_WIDTH, PracticeJournalWindow::INITIAL_HEIGHT);
      QCoreApplication::processEvents();
      window->grab().save(QString::fromLocal8Bit(shot));
    }
    // Destroyed while the clock is stopped, and its leftover events are handled too, so they don't
    // spill into the next opening.
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

// Every reading the window makes on opening, without the window: how much of its time is the library.
void journal_window_queries(benchmark::State& state) {
  Store store(journal_library().string());
  const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
  const JournalRange range = journal_last_days(static_cast<int>(state.range(0)), today);
  for (auto _ : state) {
    const auto days = journal_day_series(range, store.journal_seconds_per_day(range));
    const auto entries = store.journal_entry_totals(range);
    benchmark::DoNotOptimize(store.journal_tag_totals(range));
    benchmark::DoNotOptimize(store.journal_streak(today));
    // The tempo reading needs an entry to ask about and takes the first of the totals; with no
    // runs in the range it is skipped.
    if (!entries.empty()) benchmark::DoNotOptimize(store.journal_tempo_by_day(entries[0].entry, range));
    benchmark::DoNotOptimize(days);
  }
}

// The bare query: seconds per local day over the same days, read to the end.
void journal_window_open_floor(benchmark::State& state) {
  sqlite3* db = open_raw(journal_library());
  // Both bounds turn local midnights into UTC to match the stored times: at UTC+2 the first day
  // begins at 22:00 the evening before. The upper bound is the midnight after the last day and is
  // excluded, so that day counts in full.
  sqlite3_stmt* q = prepare(db,
                            "SELECT date(started_at, 'localtime') AS day, sum(seconds) FROM practice_runs "
                            "WHERE started_at >= datetime(?1, 'utc') AND started_at < datetime(?2, '+1 day', "
                            "'utc') GROUP BY day ORDER BY day");
  const JournalRange range = journal_last_days(static_cast<int>(state.range(0)),
                                               QDate::currentDate().toString(Qt::ISODate).toStdString());
  // Summed over all iterations and handed to DoNotOptimize at the end, so the column reads have a
  // use.
  std::int64_t total = 0;
  for (auto _ : state) {
    sqlite3_bind_text(q, 1, range.first_day.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, range.last_day.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) total += sqlite3_column_int64(q, 1);
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // round depends on this.
    sqlite3_reset(q);
  }
  benchmark::DoNotOptimize(total);
  sqlite3_finalize(q);
  sqlite3_close(db);
}

// The same query under a second name, so the readings have a floor of their own beside the
// window's.
void journal_window_queries_floor(benchmark::State& state) { journal_window_open_floor(state); }

}  // namespace

// The arguments must match the floor's, or the two would cover different spans.
BENCHMARK(journal_window_open)
    ->Arg(30)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(journal_window_queries)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(journal_window_queries_floor)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(journal_window_open_floor)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();
