// The bar during a count-in on a real X server: the beat light and the beats left before the clock
// starts. With LUMETTO_SCREENSHOT_DIR set, the test saves a picture of it for a person to look at.

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "support/screenshots.h"
#include "timer_test_support.h"
#include "ui/timer/beat_indicator.h"

namespace lumetto::testing {
namespace {

class TimerCountInX11Test : public TimerTest {
 protected:
  void TearDown() override {
    prefs::remove(prefs::count_in_enabled);
    TimerTest::TearDown();
  }
};

TEST_F(TimerCountInX11Test, TheBarShowsTheBeatsLeftWhileTheClockWaits) {
  prefs::write(prefs::count_in_enabled, true);
  TimerDialog& dialog =
      make_compact_timer({.minutes = 5, .asset_name = QStringLiteral("Etude in E minor"), .bpm = 90});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.toggle_compact_timer(true);
  ASSERT_TRUE(dialog.counting_in());

  // Into the second beat of the count-in (a beat at 90 BPM is 29400 frames): 60 blocks.
  std::vector<float> buffer(2 * MetronomeEngine::FRAMES_PER_BLOCK);
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(output->pump_into(buffer.data(), MetronomeEngine::FRAMES_PER_BLOCK));
    dialog.poll_beat_queue();
  }
  QTest::qWait(50);
  EXPECT_EQ(named<QLabel>(dialog, "BeatPosition")->text(), QStringLiteral("−3"));
  EXPECT_TRUE(named<QLabel>(dialog, "BeatPosition")->isVisible());
  EXPECT_EQ(named<ClickableLabel>(dialog, "CompactCountdown")->text(), QStringLiteral("05:00"))
      << "the clock waits";
  EXPECT_FALSE(named<QTimer>(dialog, "ClockTimer")->isActive());
  save_shot(dialog.grab(), QStringLiteral("timer_count_in.png"));
}

}  // namespace
}  // namespace lumetto::testing
