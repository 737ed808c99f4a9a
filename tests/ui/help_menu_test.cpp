#include "support/qt_print.h"
#include "ui/help_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <ostream>

#include "core/build_config.h"
#include "core/version.h"
#include "support/fake_prompts.h"

namespace lumetto {
namespace {

// The menu as a user reads it: entry texts, "-" for separators, disabled entries in brackets.
QStringList entries_of(const QMenu* menu) {
  QStringList entries;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      entries << QStringLiteral("-");
    } else {
      entries << (action->isEnabled() ? action->text() : QStringLiteral("[%1]").arg(action->text()));
    }
  }
  return entries;
}

QAction* action_named(const QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  ADD_FAILURE() << "no entry " << text.toStdString();
  return nullptr;
}

TEST(HelpMenu, EntriesAreInOrderAndThoseWithoutAHandlerAreDisabled) {
  const struct {
    bool quick_start;
    bool check_updates;
    QStringList expected;
  } cases[] = {
      {false,
       false,
       {"[Quick Start Guide]", "-", "User Manual", "Visit Website", "-", "[Check for Updates…]", "-",
        "About Lumetto"}},
      {true,
       true,
       {"Quick Start Guide", "-", "User Manual", "Visit Website", "-", "Check for Updates…", "-",
        "About Lumetto"}},
      {true,
       false,
       {"Quick Start Guide", "-", "User Manual", "Visit Website", "-", "[Check for Updates…]", "-",
        "About Lumetto"}},
  };
  for (const auto& c : cases) {
    QMainWindow window;
    std::function<void()> quick_start, check_updates;
    if (c.quick_start) quick_start = [] {};
    if (c.check_updates) check_updates = [] {};
    QMenu* menu = build_help_menu(&window, quick_start, check_updates);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Help"));
    EXPECT_TRUE(window.menuBar()->actions().contains(menu->menuAction()));
    EXPECT_EQ(entries_of(menu), c.expected);
  }
}

TEST(HelpMenu, EntriesReachTheirHandlersAndTheWebSite) {
  testing::ScopedFakePrompts prompts;
  QMainWindow window;
  int quick_starts = 0;
  int update_checks = 0;
  QMenu* menu = build_help_menu(
      &window, [&] { ++quick_starts; }, [&] { ++update_checks; });

  action_named(menu, QStringLiteral("Quick Start Guide"))->trigger();
  action_named(menu, QStringLiteral("Check for Updates…"))->trigger();
  action_named(menu, QStringLiteral("Check for Updates…"))->trigger();
  EXPECT_EQ(quick_starts, 1);
  EXPECT_EQ(update_checks, 2);

  action_named(menu, QStringLiteral("User Manual"))->trigger();
  action_named(menu, QStringLiteral("Visit Website"))->trigger();
  ASSERT_EQ(prompts.opened_urls.size(), 2u);
  EXPECT_EQ(prompts.opened_urls[0], QUrl(QString::fromUtf8(build_config::MANUAL_URL)));
  EXPECT_EQ(prompts.opened_urls[1], QUrl(QString::fromUtf8(build_config::HOMEPAGE_URL)));
  EXPECT_TRUE(prompts.messages.empty());
}

TEST(HelpMenu, AboutShowsTheRunningVersion) {
  testing::ScopedFakePrompts prompts;
  QMainWindow window;
  QMenu* menu = build_help_menu(&window);
  action_named(menu, QStringLiteral("About Lumetto"))->trigger();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, QStringLiteral("About Lumetto"));
  EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("Version %1").arg(APP_VERSION)))
      << prompts.messages[0].text.toStdString();
  EXPECT_EQ(prompts.messages[0].parent, &window);
}

}  // namespace
}  // namespace lumetto
