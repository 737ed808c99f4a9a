// The timer's small widgets: the beat light and the clickable label.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "ui/timer/beat_indicator.h"
#include "ui/timer/clickable_label.h"

namespace lumetto::testing {
namespace {

bool near(QColor a, QColor b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

::testing::AssertionResult colour_is(const QImage& image, QPoint at, QColor expected) {
  const QColor actual = image.pixelColor(at);
  if (near(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << at.x() << ", " << at.y() << ") is " << actual.name().toStdString() << ", expected "
         << expected.name().toStdString();
}

TEST(BeatIndicatorTest, PaintsIdleDownbeatAndBeatColours) {
  enum class State { idle, accent, beat };
  const struct {
    State state;
    QColor fill;
    QColor outline;
  } cases[] = {
      {State::idle, QColor(220, 220, 220), QColor(180, 180, 180)},
      {State::accent, QColor(255, 100, 100), QColor(200, 50, 50)},
      {State::beat, QColor(60, 200, 80), QColor(30, 150, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    BeatIndicator light;
    light.resize(100, 100);
    if (c.state != State::idle) light.flash(c.state == State::accent);
    const QImage image = light.grab().toImage();
    EXPECT_TRUE(colour_is(image, {50, 50}, c.fill));
    // The disc stops 10 px inside the widget; its outline is centred on that edge.
    EXPECT_TRUE(colour_is(image, {10, 50}, c.outline));
    EXPECT_FALSE(near(image.pixelColor(4, 50), c.fill)) << "nothing painted in the 10 px margin";
  }
}

TEST(BeatIndicatorTest, KeepsItsSizeLimitsAndTheSmallBarLightStillShowsItsColour) {
  BeatIndicator light;
  EXPECT_EQ(light.minimumSize(), QSize(80, 80));
  EXPECT_EQ(light.maximumSize(), QSize(120, 120));
  BeatIndicator small;
  small.setFixedSize(28, 28);
  small.flash(true);
  EXPECT_TRUE(colour_is(small.grab().toImage(), {14, 14}, QColor(255, 100, 100)));
}

TEST(BeatIndicatorTest, FlashLastsAHundredMillisecondsAndANewTickRestartsIt) {
  BeatIndicator light;
  light.flash(true);
  EXPECT_TRUE(light.is_flashing());
  EXPECT_TRUE(light.is_accent());
  EXPECT_TRUE(light.flash_timer()->isActive());
  EXPECT_TRUE(light.flash_timer()->isSingleShot());
  EXPECT_EQ(light.flash_timer()->interval(), 100);

  // A subdivision tick during the flash takes over the light in its own colour.
  light.flash(false);
  EXPECT_TRUE(light.is_flashing());
  EXPECT_FALSE(light.is_accent());
  EXPECT_TRUE(light.flash_timer()->isActive());

  QElapsedTimer waited;
  waited.start();
  while (light.is_flashing() && waited.elapsed() < 5000) QTest::qWait(10);
  EXPECT_FALSE(light.is_flashing());
  EXPECT_FALSE(light.is_accent());
  EXPECT_TRUE(
      colour_is(light.grab().toImage(), {light.width() / 2, light.height() / 2}, QColor(220, 220, 220)));
}

TEST(ClickableLabelTest, LeftClickEmitsClickedOtherButtonsDoNot) {
  ClickableLabel label(QStringLiteral("05:00"));
  QSignalSpy clicked(&label, &ClickableLabel::clicked);
  QTest::mouseClick(&label, Qt::RightButton);
  QTest::mouseClick(&label, Qt::MiddleButton);
  EXPECT_EQ(clicked.count(), 0);
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
}

TEST(ClickableLabelTest, UnderThePointerShowsAHandAndAnUnderline) {
  ClickableLabel label(QStringLiteral("♩120"));
  EXPECT_FALSE(label.font().underline());

  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&label, &enter);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(label.font().underline());

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&label, &leave);
  EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(label.font().underline());
  EXPECT_EQ(label.text(), QStringLiteral("♩120"));
}

}  // namespace
}  // namespace lumetto::testing
