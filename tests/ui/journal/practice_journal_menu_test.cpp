// From practice to the journal: a run timed on the practice window's timer shows in the Practice
// Journal opened from the practice window's menu.

#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>

#include "support/named_child.h"
#include "ui/journal/practice_journal_window.h"
#include "ui/practice/practice_test_support.h"
#include "ui/timer/timer_dialog.h"

namespace lumetto::testing {
namespace {

TEST_F(PracticeTest, PracticeMenuOpensTheJournalWithTheRunTheTimerRecorded) {
  PracticeWindow& w = make_window();
  TimerItemSettings item;
  item.asset_name = QStringLiteral("Etude");
  item.playlist_item_id = warm_up_entry;
  TimerDialog timer(item, &w, nullptr, output);
  timer.switch_to_compact();
  timer.toggle_compact_timer(false);
  for (int i = 0; i < 90; ++i) timer.update_countdown();
  timer.close();

  QMenu* practice = nullptr;
  for (QAction* action : w.menuBar()->actions()) {
    if (action->text() == QStringLiteral("Practice")) practice = action->menu();
  }
  ASSERT_NE(practice, nullptr);
  ASSERT_EQ(practice->actions().size(), 1);
  EXPECT_EQ(practice->actions()[0], named<QAction>(w, "JournalAction"));
  EXPECT_EQ(named<QAction>(w, "JournalAction")->text(), QStringLiteral("Practice Journal"));
  EXPECT_EQ(named<QAction>(w, "JournalAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));

  named<QAction>(w, "JournalAction")->trigger();
  auto* journal = w.findChild<PracticeJournalWindow*>();
  ASSERT_NE(journal, nullptr);
  EXPECT_TRUE(journal->isVisible());
  ASSERT_EQ(named_child<QTableWidget>((*journal), PracticeJournalWindow::ENTRY_TABLE_NAME)->rowCount(), 1);
  EXPECT_EQ(
      named_child<QTableWidget>((*journal), PracticeJournalWindow::ENTRY_TABLE_NAME)->item(0, 0)->text(),
      QStringLiteral("Warm-up"));
  EXPECT_EQ(
      named_child<QTableWidget>((*journal), PracticeJournalWindow::ENTRY_TABLE_NAME)->item(0, 1)->text(),
      QStringLiteral("2 min"));  // 90 s
  EXPECT_EQ(journal->minutes_shown().last(), 1.5);
}

}  // namespace
}  // namespace lumetto::testing
