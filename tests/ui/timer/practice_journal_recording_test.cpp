// The timer window keeps the practice journal: one row for each run, written the moment the run
// ends, whichever way it ends, with the seconds the clock really ran. Rows are read back through a
// connection of their own, as the journal window would read them.

#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>

#include "core/database/sqlite.h"
#include "support/fake_prompts.h"
#include "timer_owner_fake.h"
#include "ui/timer/practice_run_recorder.h"

namespace lumetto::testing {
namespace {

class JournalRecordingTest : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    playlist.store_ptr = &lib.store;
    playlist.load(lib.store, lib.playlist_id);
  }

  TimerDialog& entry_timer(int row, int minutes) {
    playlist.select_row(row);
    const PlaylistItem& entry = playlist.entries.at(std::size_t(row));
    TimerItemSettings item;
    item.minutes = minutes;
    item.asset_name = QStringLiteral("shown name");
    item.playlist_item_id = entry.id;
    dialogs.push_back(std::make_unique<TimerDialog>(item, &playlist, nullptr, output));
    dialogs.back()->show();
    dialogs.back()->switch_to_compact();
    return *dialogs.back();
  }

  std::vector<PracticeRun> runs() { return lib.second_connection()->list_practice_runs(); }

  PlaylistLibrary lib;
  PlaylistOwner playlist;
  ScopedFakePrompts answers;
};

TEST_F(JournalRecordingTest, EachWayARunEndsWritesOneRowWithTheSecondsTheClockRan) {
  using Step = std::function<void(TimerDialog&)>;
  const Step stop = [](TimerDialog& d) { d.stop_timer(); };
  const Step reset = [](TimerDialog& d) { d.bar_button(TimerDialog::BarButton::reset)->click(); };
  const Step next = [](TimerDialog& d) { d.bar_button(TimerDialog::BarButton::next)->click(); };
  const Step close_bar = [](TimerDialog& d) { d.close(); };
  const Step to_zero = [](TimerDialog& d) { tick(d, d.remaining_seconds()); };
  struct Case {
    const char* name;
    int row;
    int minutes;
    int seconds_before_pause;
    int seconds_after_pause;
    Step end;
    int seconds;
    bool completed;
  };
  const std::vector<Case> cases = {
      {"stop", 0, 10, 3, 2, stop, 5, false},
      {"reset", 1, 10, 4, 0, reset, 4, false},
      {"next entry", 0, 10, 5, 2, next, 7, false},
      {"window closed", 2, 10, 1, 2, close_bar, 3, false},
      {"countdown reached zero", 0, 1, 20, 0, to_zero, 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = runs().size();
    TimerDialog& dialog = entry_timer(c.row, c.minutes);
    dialog.toggle_compact_timer(true);
    tick(dialog, c.seconds_before_pause);
    dialog.toggle_compact_timer();  // pause: the seconds it stays paused do not count
    QTest::qWait(20);
    dialog.toggle_compact_timer();
    tick(dialog, c.seconds_after_pause);
    dialog.retune_bpm(84);  // the tempo the run ends on, from the practice window's control
    ASSERT_EQ(dialog.current_bpm(), 84);
    c.end(dialog);
    ASSERT_EQ(runs().size(), before + 1) << "written the moment the run ends";
    // Anything after the end adds nothing: the alarm's tick, a close, another stop.
    if (named<QTimer>(dialog, "ClockTimer")->isActive()) tick(dialog, 1);
    dialog.close();
    dialog.stop_timer();

    const std::vector<PracticeRun> after = runs();
    ASSERT_EQ(after.size(), before + 1);
    const PracticeRun& run = after.back();
    const PlaylistItem& entry = playlist.entries.at(std::size_t(c.row));
    EXPECT_EQ(run.seconds, c.seconds);
    EXPECT_EQ(run.completed, c.completed);
    EXPECT_EQ(run.tempo, 84);
    EXPECT_EQ(run.playlist_id, lib.playlist_id);
    EXPECT_EQ(run.entry_type, entry.item_type);
    if (entry.asset) {
      EXPECT_EQ(run.asset_id, entry.asset->id);
      EXPECT_EQ(run.entry_name, entry.asset->name);
    } else {
      EXPECT_EQ(run.collection_id, entry.collection->id);
      EXPECT_EQ(run.entry_name, "Warm-up");
    }
  }
}

TEST_F(JournalRecordingTest, RunsThatCountedNoSecondLeaveNoRow) {
  const std::vector<std::pair<const char*, std::function<void(TimerDialog&)>>> cases = {
      {"started and stopped at once", [](TimerDialog& d) { d.stop_timer(); }},
      {"paused at once, then closed",
       [](TimerDialog& d) {
         d.toggle_compact_timer();
         d.close();
       }},
      {"started again at zero",
       [](TimerDialog& d) {
         d.set_remaining_seconds(0);
         tick(d, 1);
         d.close();
       }},
  };
  for (const auto& [name, finish] : cases) {
    SCOPED_TRACE(name);
    TimerDialog& dialog = entry_timer(0, 10);
    dialog.toggle_compact_timer(false);
    finish(dialog);
  }
  EXPECT_TRUE(runs().empty());
}

TEST_F(JournalRecordingTest, ARunAfterAStopIsANewRowAndAResumeAfterCloseToo) {
  TimerDialog& dialog = entry_timer(0, 10);
  dialog.toggle_compact_timer(false);
  tick(dialog, 2);
  dialog.stop_timer();
  dialog.toggle_compact_timer(false);
  tick(dialog, 3);
  dialog.close();
  dialog.show();  // the practice window's Resume shows the same bar again
  dialog.toggle_compact_timer(false);
  tick(dialog, 4);
  dialog.close();
  std::vector<int> seconds;
  for (const auto& run : runs()) seconds.push_back(run.seconds);
  EXPECT_EQ(seconds, (std::vector<int>{2, 3, 4}));
}

TEST_F(JournalRecordingTest, AFailedWriteIsLoggedAndPracticeGoesOn) {
  TimerDialog& dialog = entry_timer(0, 10);
  dialog.toggle_compact_timer(false);
  tick(dialog, 3);
  // The journal is gone from under the running program (another tool changed the file).
  sqlite::Connection(lib.db_path).exec("DROP TABLE practice_runs");
  EXPECT_NO_THROW(dialog.stop_timer());
  EXPECT_FALSE(dialog.is_running());
  dialog.toggle_compact_timer(false);
  tick(dialog, 2);
  EXPECT_TRUE(dialog.is_running());
  EXPECT_EQ(dialog.remaining_seconds(), 10 * 60 - 5);
  EXPECT_NO_THROW(dialog.close());
}

TEST(JournalCrash, KillDuringPracticeLosesOnlyTheRunUnderWay) {
  PlaylistLibrary lib;
  const std::int64_t entry = lib.entries.at(0).id;
  lib.store.close_connections();
  QProcess child;
  child.start(QString::fromUtf8(PRACTICE_RUN_CHILD),
              {QString::fromStdString(lib.db_path), QString::number(entry)});
  ASSERT_TRUE(child.waitForStarted(10000));
  ASSERT_TRUE(child.waitForReadyRead(20000));
  ASSERT_EQ(child.readAllStandardOutput().trimmed(), QByteArray("ready"));
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(10000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  Store after(lib.db_path);
  const std::vector<PracticeRun> runs = after.list_practice_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].seconds, 42);
  EXPECT_EQ(runs[0].tempo, 72);
  EXPECT_EQ(runs[0].asset_id, lib.score.id);
  sqlite::Connection check(lib.db_path);
  auto q = check.prepare("PRAGMA integrity_check");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.text(0), "ok");
}

}  // namespace
}  // namespace lumetto::testing
