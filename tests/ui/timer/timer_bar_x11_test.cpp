// The compact bar on a real X server with a window manager: it must stay shown, on top, when the
// practice window beneath it is minimised, and its controls must fit. With LUMETTO_SCREENSHOT_DIR
// set, the test also saves pictures of both forms there, for a person to look at.

#include <QComboBox>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "support/screenshots.h"
#include "timer_test_support.h"
#include "ui/timer/beat_indicator.h"
#include "ui/timer/volume_popup.h"

namespace lumetto::testing {
namespace {

const QString LONG_NAME = QStringLiteral(
    "Chopin – Nocturne in E-flat major, Op. 9 No. 2 (slow practice, left hand alone, bars 1–12)");

class TimerBarX11Test : public TimerTest {
 protected:
  void SetUp() override {
    TimerTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  }
};

TEST_F(TimerBarX11Test, BarStaysShownOnTopWhileThePracticeWindowIsMinimised) {
  QMainWindow practice;
  practice.setWindowTitle(QStringLiteral("Practice"));
  practice.resize(900, 600);
  practice.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&practice));

  auto* dialog =
      new TimerDialog({.minutes = 10, .asset_name = QStringLiteral("Etude")}, &owner, &practice, output);
  dialog->switch_to_compact();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_TRUE(wait_for([&] { return practice.isMinimized(); }));
  QTest::qWait(300);  // let the window manager act on the parent's iconify

  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->windowHandle()->isExposed()) << "the bar went down with the practice window";
  const QString states = window_state_atoms(dialog);
  EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << states.toStdString();
  EXPECT_FALSE(states.contains(QStringLiteral("_NET_WM_STATE_HIDDEN"))) << states.toStdString();
  delete dialog;
}

TEST_F(TimerBarX11Test, BothFormsShowEveryControlUnclipped) {
  for (const char* signature : {"3/4", "7/8"}) {
    SCOPED_TRACE(signature);
    TimerDialog& dialog = make_timer({.minutes = 45,
                                      .asset_name = LONG_NAME,
                                      .bpm = 132,
                                      .subdivision = QStringLiteral("eighth"),
                                      .time_signature = QString::fromLatin1(signature)});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    save_shot(dialog.grab(),
              QStringLiteral("timer_expanded_%1.png").arg(QString::fromLatin1(signature).replace('/', '-')));
    for (QWidget* control : std::initializer_list<QWidget*>{
             named<QPushButton>(dialog, "CompactModeButton"), named<QPushButton>(dialog, "StartButton"),
             named<QPushButton>(dialog, "StartMetronomeButton"), named<QPushButton>(dialog, "StopButton"),
             named<QPushButton>(dialog, "ResetButton"), named<QLabel>(dialog, "CountdownLabel")}) {
      EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->objectName().toStdString();
    }

    dialog.switch_to_compact();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.toggle_compact_timer(true);
    dialog.process_beat(1, false, false);  // light on, position 2/N
    QTest::qWait(50);
    save_shot(dialog.grab(),
              QStringLiteral("timer_bar_%1.png").arg(QString::fromLatin1(signature).replace('/', '-')));
    save_shot(dialog.screen()->grabWindow(0),
              QStringLiteral("screen_bar_%1.png").arg(QString::fromLatin1(signature).replace('/', '-')));

    EXPECT_LE(dialog.width(), 450);
    // Sliding along the long name since the window was built.
    EXPECT_EQ(named<QLabel>(dialog, "CompactNowPlaying")->text().size(), 52);
    EXPECT_TRUE(LONG_NAME.contains(named<QLabel>(dialog, "CompactNowPlaying")->text()));
    const QRect bar = named<QWidget>(dialog, "CompactTimerContainer")->rect();
    for (QWidget* control : named<QWidget>(dialog, "CompactTimerContainer")->findChildren<QWidget*>()) {
      if (!control->isVisible()) continue;
      const QRect placed(control->mapTo(named<QWidget>(dialog, "CompactTimerContainer"), QPoint(0, 0)),
                         control->size());
      EXPECT_TRUE(bar.contains(placed)) << control->objectName().toStdString();
      if (qobject_cast<QLabel*>(control) && control != named<QLabel>(dialog, "CompactNowPlaying")) {
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
      }
    }
    dialog.toggle_compact_timer();

    dialog.bar_button(TimerDialog::BarButton::volume)->click();
    VolumePopup* popup = dialog.volume_popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // Below the bar, not over it.
    EXPECT_GT(popup->geometry().top(),
              dialog.bar_button(TimerDialog::BarButton::volume)->mapToGlobal(QPoint(0, 0)).y());
    save_shot(popup->grab(), QStringLiteral("volume_popup.png"));
    popup->close();
  }
}

}  // namespace
}  // namespace lumetto::testing
