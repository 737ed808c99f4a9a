#include "ui/style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

void PrintTo(const QRect& r, std::ostream* out) {
  *out << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << "x" << r.height() << ")";
}
void PrintTo(const QSize& s, std::ostream* out) { *out << "QSize(" << s.width() << "x" << s.height() << ")"; }

namespace lumetto {
namespace {

// ---------------------------------------------------------------------------------------------------
// Geometry

TEST(CapSize, LimitsEachDimensionToTheFractionTruncated) {
  const struct {
    QRect area;
    int width, height;
    double fraction;
    QSize expected;
  } cases[] = {
      {{0, 0, 1000, 900}, 1000, 1000, 0.9, {900, 810}},
      {{0, 0, 1000, 900}, 500, 300, 0.9, {500, 300}},
      {{0, 0, 1000, 900}, 800, 800, 0.5, {500, 450}},
      {{0, 0, 1001, 999}, 5000, 5000, 0.9, {900, 899}},  // 900.9 and 899.1, truncated
      {{50, 40, 1000, 900}, 901, 809, 0.9, {900, 809}},  // the area's position does not matter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cap_size_to_area(c.area, c.width, c.height, c.fraction), c.expected)
        << c.width << "x" << c.height << " at " << c.fraction;
  }
}

TEST(FitGeometry, MovesOnlyWindowsThatDoNotFitOrStartOffTheArea) {
  const QRect area(0, 0, 1000, 900);
  const struct {
    const char* name;
    QRect area;
    QRect window;
    QSize fallback;
    std::optional<QRect> expected;
  } cases[] = {
      {"fits and starts inside: left alone", area, {100, 100, 400, 300}, {600, 400}, std::nullopt},
      {"exactly the area's size: left alone", area, {0, 0, 1000, 900}, {600, 400}, std::nullopt},
      {"starts inside but runs past the right edge: moved left, size kept",
       area,
       {900, 100, 400, 300},
       {600, 400},
       QRect(600, 100, 400, 300)},
      {"larger than the area: default size, centred",
       area,
       {0, 0, 1200, 1000},
       {600, 400},
       QRect(200, 250, 600, 400)},
      {"one pixel too tall", area, {0, 0, 1000, 901}, {600, 400}, QRect(200, 250, 600, 400)},
      {"default above 90%: capped and centred",
       area,
       {0, 0, 2000, 2000},
       {1000, 1000},
       QRect(50, 45, 900, 810)},
      {"fits but the corner lies off every part of the area",
       area,
       {-2000, -2000, 400, 300},
       {600, 400},
       QRect(200, 250, 600, 400)},
      {"corner inside, lower part below the bottom edge: moved up, size kept",
       area,
       {120, 295, 800, 700},
       {600, 400},
       QRect(120, 200, 800, 700)},
      {"corner inside, one pixel past the right edge: moved left, size kept",
       area,
       {201, 0, 800, 300},
       {600, 400},
       QRect(200, 0, 800, 300)},
      {"corner one pixel past the right edge",
       area,
       {1000, 0, 400, 300},
       {600, 400},
       QRect(200, 250, 600, 400)},
      {"offset area, odd sizes: integer halving",
       {1920, 30, 1281, 961},
       {0, 0, 400, 300},
       {600, 401},
       QRect(2260, 310, 600, 401)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_geometry_to_area(c.window, c.area, c.fallback.width(), c.fallback.height()), c.expected)
        << c.name;
  }
}

TEST(ScreenGeometry, WindowsAreFittedToTheScreenTheyAreOn) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect available = screen->availableGeometry();
  EXPECT_EQ(get_available_screen_geometry(nullptr), available);

  QWidget window;
  EXPECT_EQ(get_available_screen_geometry(&window), available);
  QWidget child(&window);
  EXPECT_EQ(get_available_screen_geometry(&child), available);
  EXPECT_EQ(cap_size_to_screen(&window, 100000, 100000),
            QSize(int(available.width() * 0.9), int(available.height() * 0.9)));

  // As if a saved geometry came from a larger screen.
  window.setGeometry(available.x(), available.y(), available.width() + 500, available.height() + 500);
  ensure_geometry_on_screen(&window, 300, 200);
  EXPECT_EQ(window.geometry(), QRect(available.x() + (available.width() - 300) / 2,
                                     available.y() + (available.height() - 200) / 2, 300, 200));

  const QRect fitting(available.x() + 10, available.y() + 10, 200, 100);
  window.setGeometry(fitting);
  ensure_geometry_on_screen(&window, 300, 200);
  EXPECT_EQ(window.geometry(), fitting);

  // A first window is placed by us, in the middle, not left to the window manager (which may put it
  // partly below the screen): its place is set, so the window manager keeps it.
  QWidget first;
  first.resize(available.width() / 2, available.height() + 300);
  center_on_screen(&first);
  EXPECT_TRUE(first.testAttribute(Qt::WA_Moved));
  EXPECT_TRUE(available.contains(first.geometry())) << first.geometry().y() << "+" << first.height();
  EXPECT_NEAR(first.geometry().center().x(), available.center().x(), 1);
  EXPECT_EQ(first.height(), int(available.height() * 0.9));
}

// ---------------------------------------------------------------------------------------------------
// Layout helpers

TEST(LayoutHelpers, DialogHeaderHoldsTheTitleAndAnOptionalSubtitle) {
  for (const QString& subtitle : {QString(), QStringLiteral("Pick the files to add.")}) {
    std::unique_ptr<QWidget> header(build_dialog_header(QStringLiteral("Add Files"), subtitle));
    auto* title = header->findChild<QLabel*>(QStringLiteral("HeaderTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Add Files"));
    auto* sub = header->findChild<QLabel*>(QStringLiteral("HeaderSubtitle"));
    if (subtitle.isEmpty()) {
      EXPECT_EQ(sub, nullptr);
      EXPECT_EQ(header->layout()->count(), 1);
    } else {
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(sub->text(), subtitle);
      EXPECT_TRUE(sub->wordWrap());
    }
    EXPECT_EQ(header->layout()->contentsMargins(), QMargins(12, 12, 12, 8));
    EXPECT_EQ(header->layout()->spacing(), 4);
  }

  QVBoxLayout layout;
  apply_standard_margins(&layout);
  EXPECT_EQ(layout.contentsMargins(), QMargins(12, 12, 12, 12));
  EXPECT_EQ(layout.spacing(), 8);
}

TEST(LayoutHelpers, ActionsAfterTheToolbarSpacerSitAtTheRightEnd) {
  QMainWindow window;
  auto* toolbar = window.addToolBar(QStringLiteral("Main"));
  QAction* left = toolbar->addAction(QStringLiteral("Left"));
  add_toolbar_spacer(toolbar);
  QAction* right = toolbar->addAction(QStringLiteral("Right"));
  window.resize(800, 300);
  window.show();
  QCoreApplication::processEvents();

  const QWidget* left_button = toolbar->widgetForAction(left);
  const QWidget* right_button = toolbar->widgetForAction(right);
  ASSERT_NE(left_button, nullptr);
  ASSERT_NE(right_button, nullptr);
  EXPECT_LT(left_button->geometry().left(), 50);
  // Only the tool bar's own margin (and extension handle space) may follow the last button.
  EXPECT_GT(right_button->geometry().right(), toolbar->width() - 40);
}

// ---------------------------------------------------------------------------------------------------
// The style sheet

// Records Qt's complaints about style sheets while it lives.
class StyleWarnings {
 public:
  StyleWarnings() { previous_ = qInstallMessageHandler(&StyleWarnings::handle); }
  ~StyleWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& seen() {
    static QStringList list;
    return list;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains(QStringLiteral("tyle")) || text.contains(QStringLiteral("parse"))) seen() << text;
  }
  QtMessageHandler previous_;
};

class StyleSheet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { apply_app_style(*qApp); }
};

QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

// How many pixels of the widget's rendering have exactly this colour.
int count_colour(QWidget* widget, const QColor& colour) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).rgb() == colour.rgb();
  }
  return count;
}

TEST_F(StyleSheet, IsFusionAndParsesWithoutComplaint) {
  // With a style sheet the application's style is a wrapper; Fusion is the style beneath it.
  bool fusion = false;
  for (const QStyle* style : qApp->findChildren<QStyle*>())
    fusion |= style->name() == QStringLiteral("fusion");
  EXPECT_TRUE(fusion);
  StyleWarnings warnings;
  // The sheet is parsed when the first widget is polished.
  QMainWindow window;
  auto* button = new QPushButton(QStringLiteral("OK"), &window);
  button->setObjectName(QStringLiteral("PrimaryButton"));
  window.setCentralWidget(button);
  window.ensurePolished();
  button->ensurePolished();
  window.grab();
  EXPECT_TRUE(StyleWarnings::seen().isEmpty()) << StyleWarnings::seen().join('\n').toStdString();
}

TEST_F(StyleSheet, VariantsAreDrawnInTheirPaletteColours) {
  using Make = std::function<QWidget*(QWidget*)>;
  const auto push = [](const char* name, bool enabled = true) -> Make {
    return [name, enabled](QWidget* parent) {
      auto* button = new QPushButton(QStringLiteral("Go"), parent);
      button->setObjectName(QString::fromUtf8(name));
      button->setEnabled(enabled);
      return button;
    };
  };
  const auto with_property = [](Make make, const char* property, const char* value) -> Make {
    return [make, property, value](QWidget* parent) {
      QWidget* widget = make(parent);
      set_style_property(widget, property, QString::fromUtf8(value));
      return widget;
    };
  };
  const auto labelled = [](const char* name) -> Make {
    return [name](QWidget* parent) {
      auto* label = new QLabel(QStringLiteral("song"), parent);
      label->setObjectName(QString::fromUtf8(name));
      return label;
    };
  };
  const struct {
    const char* name;
    Make make;
    const char* background;
  } cases[] = {
      {"plain push button", push(""), "#ffffff"},
      {"PrimaryButton", push("PrimaryButton"), "#2563eb"},
      {"PrimaryButton disabled", push("PrimaryButton", false), "#93c5fd"},
      {"SecondaryButton", push("SecondaryButton"), "#10b981"},
      {"DialogSaveButton", push("DialogSaveButton"), "#2563eb"},
      {"DialogCancelButton", push("DialogCancelButton"), "#6b7280"},
      {"DangerButton", push("DangerButton"), "#dc2626"},
      {"ActionButton", push("ActionButton"), "#6b7280"},
      {"NavButton", push("NavButton"), "#3b82f6"},
      {"PlayIconButton", push("PlayIconButton"), "#10b981"},
      {"NotesIconButton", push("NotesIconButton"), "#fbbf24"},
      {"ResetIconButton", push("ResetIconButton"), "#f97316"},
      {"MetronomeIconButton", push("MetronomeIconButton"), "#a855f7"},
      {"CompactBtnAccent", push("CompactBtnAccent"), "#2563eb"},
      {"MetronomePlayBtn", push("MetronomePlayBtn"), "#6b7280"},
      {"MetronomePlayBtn playing", with_property(push("MetronomePlayBtn"), "playing", "true"), "#374151"},
      {"MetronomeSaveBtn dirty", with_property(push("MetronomeSaveBtn"), "dirty", "true"), "#3b82f6"},
      {"WindowLayoutButton with a layout", with_property(push("WindowLayoutButton"), "hasSnapshot", "true"),
       "#fef3c7"},
      {"TagBadge", labelled("TagBadge"), "#dbeafe"},
      {"WelcomePanel",
       [](QWidget* parent) {
         auto* frame = new QFrame(parent);
         frame->setObjectName(QStringLiteral("WelcomePanel"));
         return frame;
       },
       "#f3f4f6"},
  };
  for (const auto& c : cases) {
    QWidget host;
    QWidget* widget = c.make(&host);
    widget->resize(120, 40);
    // Left of the centred text, inside border and rounded corners.
    EXPECT_EQ(pixel(widget, QPoint(5, 20)).name(), QString::fromUtf8(c.background)) << c.name;
  }
}

TEST_F(StyleSheet, MainWindowsAndDialogsShareTheLightBackground) {
  QMainWindow window;
  window.resize(200, 100);
  EXPECT_EQ(pixel(&window, QPoint(100, 50)).name(), QStringLiteral("#f9fafb"));
}

TEST_F(StyleSheet, ADynamicPropertyChangeRestylesTheWidget) {
  QWidget host;
  auto* countdown = new QLabel(QStringLiteral("0:05"), &host);
  countdown->setObjectName(QStringLiteral("CountdownLabel"));
  countdown->setProperty("state", QStringLiteral("normal"));
  countdown->resize(200, 80);
  const QColor red(QStringLiteral("#dc2626"));
  EXPECT_EQ(count_colour(countdown, red), 0);
  EXPECT_GT(count_colour(countdown, QColor(QStringLiteral("#111827"))), 0);

  set_style_property(countdown, "state", QStringLiteral("warning"));
  EXPECT_GT(count_colour(countdown, red), 0);
  set_style_property(countdown, "state", QStringLiteral("normal"));
  EXPECT_EQ(count_colour(countdown, red), 0);

  // A boolean property matches the same rules as its text.
  auto* save = new QPushButton(QStringLiteral("Save"), &host);
  save->setObjectName(QStringLiteral("MetronomeSaveBtn"));
  save->resize(120, 40);
  EXPECT_NE(pixel(save, QPoint(5, 20)).name(), QStringLiteral("#3b82f6"));
  set_style_property(save, "dirty", true);
  EXPECT_EQ(pixel(save, QPoint(5, 20)).name(), QStringLiteral("#3b82f6"));
}

TEST_F(StyleSheet, CheckedBoxesShowAMarkOnTheirFill) {
  const struct {
    const char* name;
    const char* fill;
  } cases[] = {{"", "#2563eb"}, {"WarningCheckbox", "#d97706"}};
  for (const auto& c : cases) {
    QCheckBox box(QStringLiteral("Include"));
    box.setObjectName(QString::fromUtf8(c.name));
    box.setChecked(true);
    box.resize(120, 30);
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb fill = QColor(QString::fromUtf8(c.fill)).rgb();
    // The indicator sits at the left; the label's text (amber for a warning) is further right.
    const int indicator_columns = 24;
    QRect indicator;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < indicator_columns; ++x) {
        if (image.pixel(x, y) == fill) indicator |= QRect(x, y, 1, 1);
      }
    }
    ASSERT_FALSE(indicator.isEmpty()) << c.name;
    EXPECT_GE(indicator.width(), 12) << c.name;
    EXPECT_LE(indicator.width(), 18) << c.name;
    int light = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
      for (int x = indicator.left(); x <= indicator.right(); ++x) light += qGray(image.pixel(x, y)) > 220;
    }
    EXPECT_GT(light, 6) << c.name << ": no check mark on the fill";

    box.setChecked(false);
    const QImage unchecked = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int filled = 0;
    for (int y = 0; y < unchecked.height(); ++y) {
      for (int x = 0; x < indicator_columns; ++x) filled += unchecked.pixel(x, y) == fill;
    }
    EXPECT_LT(filled, 5) << c.name << ": an unchecked box is not filled";
  }
}

TEST_F(StyleSheet, DisabledTextIsGreyedEverywhere) {
  // The sheet gives every widget a text colour, which would otherwise hide the disabled state.
  using Make = std::function<std::unique_ptr<QWidget>(bool enabled)>;
  const struct {
    const char* name;
    Make make;
  } cases[] = {
      {"label",
       [](bool enabled) {
         auto label = std::make_unique<QLabel>(QStringLiteral("Tempo"));
         label->setEnabled(enabled);
         return label;
       }},
      {"check box",
       [](bool enabled) {
         auto box = std::make_unique<QCheckBox>(QStringLiteral("Tempo"));
         box->setEnabled(enabled);
         return box;
       }},
      {"menu entry",
       [](bool enabled) {
         auto menu = std::make_unique<QMenu>();
         menu->addAction(QStringLiteral("Quick Start Guide"))->setEnabled(enabled);
         return menu;
       }},
  };
  const QColor grey(QStringLiteral("#9ca3af"));
  const QColor text(QStringLiteral("#1f2937"));
  for (const auto& c : cases) {
    const auto enabled = c.make(true);
    enabled->resize(enabled->sizeHint().expandedTo(QSize(150, 30)));
    EXPECT_GT(count_colour(enabled.get(), text), 0) << c.name;
    const auto disabled = c.make(false);
    disabled->resize(disabled->sizeHint().expandedTo(QSize(150, 30)));
    EXPECT_EQ(count_colour(disabled.get(), text), 0) << c.name;
    EXPECT_GT(count_colour(disabled.get(), grey), 0) << c.name;
  }
}

TEST_F(StyleSheet, StartPracticeIsTheAccentButtonOfTheMainToolbar) {
  QMainWindow window;
  auto* toolbar = window.addToolBar(QStringLiteral("Main"));
  toolbar->setObjectName(QStringLiteral("MainToolbar"));
  auto* start = new QToolButton;
  start->setObjectName(QStringLiteral("StartPracticePrimary"));
  start->setText(QStringLiteral("Start Practice"));
  toolbar->addWidget(start);
  auto* plain = new QToolButton;
  plain->setText(QStringLiteral("Library"));
  toolbar->addWidget(plain);
  window.resize(600, 200);
  window.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(pixel(start, QPoint(5, start->height() / 2)).name(), QStringLiteral("#2563eb"));
  EXPECT_EQ(pixel(toolbar, QPoint(toolbar->width() - 5, 5)).name(), QStringLiteral("#f9fafb"));
}

}  // namespace
}  // namespace lumetto
