// The bar with the real practice window as its owner: the neighbours it names, what it hands back to
// the window (the entry after a mode change, the selection and fresh table after closing), and a
// layout captured with the window's own application choices over a scripted desktop.

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "support/fake_prompts.h"
#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_test_support.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/layout_format.h"
#include "window_management/support/fake_desktop.h"
#include "window_management/windows/windows_window_manager.h"

namespace lumetto::testing {
namespace {

class TimerPracticeOwnerTest : public PracticeTest {
 protected:
  void TearDown() override {
    bar.reset();
    PracticeTest::TearDown();
  }

  PracticeWindow& make_window_over_desktop() {
    window = std::make_unique<PracticeWindow>(store, &desktop_wm, output);
    return *window;
  }

  TimerDialog& make_bar(std::int64_t entry, const QString& name) {
    TimerItemSettings item;
    item.asset_name = name;
    item.playlist_item_id = entry;
    bar = std::make_unique<TimerDialog>(item, window.get(), nullptr, output);
    bar->switch_to_compact();
    return *bar;
  }

  FakeDesktop desk;
  WindowsWindowManager desktop_wm{desk};
  std::unique_ptr<TimerDialog> bar;
};

TEST_F(TimerPracticeOwnerTest, TheBarFollowsAndUpdatesThePracticeWindowsPlaylist) {
  PracticeWindow& practice = make_window();
  practice.load_playlist(daily);
  practice.select_playlist_item(warm_up_entry);
  ASSERT_EQ(practice.owner_current_playlist_item_id(), warm_up_entry);

  TimerDialog& timer = make_bar(warm_up_entry, QStringLiteral("Warm-up"));
  EXPECT_EQ(timer.bar_button(TimerDialog::BarButton::previous)->toolTip(), QStringLiteral("Previous: Etude"));
  EXPECT_EQ(timer.bar_button(TimerDialog::BarButton::next)->toolTip(), QStringLiteral("Next: Tab"));

  // A mode change hands the window the entry as now stored.
  timer.switch_timer_mode(QStringLiteral("stopwatch"));
  ASSERT_TRUE(practice.owner_current_item() && practice.owner_current_item()->collection);
  EXPECT_EQ(practice.owner_current_item()->collection->timer_mode, "stopwatch");

  // A duration edited on the bar shows in the table once the bar has closed.
  timer.switch_timer_mode(QStringLiteral("countdown"));
  prompts.text_answers = {QStringLiteral("25")};
  timer.edit_duration_inline();
  timer.close();
  QTest::qWait(150);
  EXPECT_EQ(practice.owner_current_playlist_item_id(), warm_up_entry);
  EXPECT_EQ(central<QTableView>(practice, "PlaylistItemsView")->currentIndex().row(), 1);
  EXPECT_EQ(named<PracticePlaylistModel>(practice, "PlaylistItemsModel")->item_at(1).practice_time, 25);
}

TEST_F(TimerPracticeOwnerTest, ALayoutIsCapturedForTheApplicationsTheWindowChoseForEachFile) {
  PracticeWindow& practice = make_window_over_desktop();
  practice.application_choices().set_locked_apps(
      {{".pdf", "SumatraPDF.exe"}, {".mp3", "C:\\Program Files\\VLC\\vlc.exe"}});
  const auto reader = desk.add_process("SumatraPDF.exe");
  desk.add_window(reader, "Etude.pdf - SumatraPDF", "SUMATRA_PDF_FRAME", {0, 0, 900, 1000});
  const auto player = desk.add_process("vlc.exe", "C:\\Program Files\\VLC\\vlc.exe");
  desk.add_window(player, "Scales.mp3 - VLC media player", "Qt5QWindowIcon", {900, 0, 600, 400});
  practice.load_playlist(daily);
  practice.select_playlist_item(warm_up_entry);

  TimerDialog& timer = make_bar(warm_up_entry, QStringLiteral("Warm-up"));
  timer.save_window_layout();

  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Saved 3 window(s) from 3 app(s)"));
  const auto stored =
      Store(db_path).get_window_snapshot("collection", warm_up, std::string(SNAPSHOT_DEFAULT));
  ASSERT_TRUE(stored);
  std::vector<std::string> apps;
  for (const auto& entry : parse_window_layout(stored->snapshot_data))
    apps.push_back(*entry_text(entry, "app"));
  EXPECT_EQ(apps, (std::vector<std::string>{"SumatraPDF.exe", "vlc.exe", "CompactTimer"}));
}

}  // namespace
}  // namespace lumetto::testing
