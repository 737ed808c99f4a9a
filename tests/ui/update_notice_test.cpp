#include "support/qt_print.h"
#include "ui/update_notice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <ostream>

#include "core/build_config.h"
#include "core/preferences.h"
#include "support/fake_prompts.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

namespace lumetto {
namespace {

const QString RUNNING = QStringLiteral("1.3.3");

UpdateResult free_update(const QString& version, const QString& download = {}) {
  UpdateResult result;
  result.free_version = version;
  result.free_download_url = download;
  return result;
}

UpdateResult upgrade(const QString& version, const QString& url = {}) {
  UpdateResult result;
  result.upgrade_version = version;
  result.upgrade_url = url;
  return result;
}

UpdateResult failed() {
  UpdateResult result;
  result.error = true;
  return result;
}

class UpdateNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs::remove(prefs::last_check_date);
    prefs::remove(prefs::last_notified_update_version);
    prefs::remove(prefs::last_notified_upgrade_version);
  }

  // Waits until the check's result has been handled (the worker deletes itself then).
  static void wait_until_handled(UpdateWorker* worker) {
    ASSERT_NE(worker, nullptr);
    QPointer<UpdateWorker> alive(worker);
    // The event loop's waits also deliver the worker's deferred deletion.
    ASSERT_TRUE(testing::wait_for([&] { return alive.isNull(); }, 20000)) << "the check never finished";
  }

  static QString write_feed(const std::string& text) {
    const auto file = testing::make_temp_dir("feed") / "latest.json";
    testing::write_file(file, text);
    return QString::fromStdString(file.string());
  }

  testing::ScopedFakePrompts prompts;
  QWidget parent;
};

TEST_F(UpdateNotice, ResultsAreShownInOrderAndAutomaticChecksNeverRepeatAVersion) {
  const struct {
    const char* name;
    UpdateResult result;
    UpdateCheckMode mode;
    const char* notified_update;
    const char* notified_upgrade;
    QStringList shown;
    const char* update_after;
    const char* upgrade_after;
  } cases[] = {
      {"failure, automatic: silent", failed(), UpdateCheckMode::Automatic, "", "", {}, "", ""},
      {"failure, manual", failed(), UpdateCheckMode::Manual, "", "", {"Update Check"}, "", ""},
      {"free update, automatic, new",
       free_update("1.4.2"),
       UpdateCheckMode::Automatic,
       "",
       "",
       {"Update Available"},
       "1.4.2",
       ""},
      {"free update, automatic, older one notified",
       free_update("1.4.2"),
       UpdateCheckMode::Automatic,
       "1.4.1",
       "",
       {"Update Available"},
       "1.4.2",
       ""},
      {"free update, automatic, already notified",
       free_update("1.4.2"),
       UpdateCheckMode::Automatic,
       "1.4.2",
       "",
       {},
       "1.4.2",
       ""},
      {"free update, manual, already notified: repeated",
       free_update("1.4.2"),
       UpdateCheckMode::Manual,
       "1.4.2",
       "",
       {"Update Available"},
       "1.4.2",
       ""},
      {"free update pending, upgrade new: the upgrade waits",
       [] {
         UpdateResult r = free_update("1.4.2");
         r.upgrade_version = QStringLiteral("2.1.0");
         return r;
       }(),
       UpdateCheckMode::Automatic,
       "1.4.2",
       "",
       {},
       "1.4.2",
       ""},
      {"free update and upgrade, manual: only the free update",
       [] {
         UpdateResult r = free_update("1.4.2");
         r.upgrade_version = QStringLiteral("2.1.0");
         return r;
       }(),
       UpdateCheckMode::Manual,
       "",
       "",
       {"Update Available"},
       "1.4.2",
       ""},
      {"upgrade, automatic, new",
       upgrade("2.1.0"),
       UpdateCheckMode::Automatic,
       "",
       "",
       {"New Version Available"},
       "",
       "2.1.0"},
      {"upgrade, automatic, already notified",
       upgrade("2.1.0"),
       UpdateCheckMode::Automatic,
       "",
       "2.1.0",
       {},
       "",
       "2.1.0"},
      {"upgrade, manual, already notified: repeated",
       upgrade("2.1.0"),
       UpdateCheckMode::Manual,
       "",
       "2.1.0",
       {"New Version Available"},
       "",
       "2.1.0"},
      {"nothing newer, automatic: silent", UpdateResult{}, UpdateCheckMode::Automatic, "", "", {}, "", ""},
      {"nothing newer, manual", UpdateResult{}, UpdateCheckMode::Manual, "", "", {"Up to Date"}, "", ""},
  };
  for (const auto& c : cases) {
    prompts.messages.clear();
    prefs::write(prefs::last_notified_update_version, QString::fromUtf8(c.notified_update));
    prefs::write(prefs::last_notified_upgrade_version, QString::fromUtf8(c.notified_upgrade));
    handle_update_result(c.result, RUNNING, c.mode, &parent);
    EXPECT_EQ(prompts.message_titles(), c.shown) << c.name;
    EXPECT_EQ(prefs::read(prefs::last_notified_update_version), QString::fromUtf8(c.update_after)) << c.name;
    EXPECT_EQ(prefs::read(prefs::last_notified_upgrade_version), QString::fromUtf8(c.upgrade_after))
        << c.name;
    for (const auto& shown : prompts.messages) EXPECT_EQ(shown.parent, &parent) << c.name;
  }
}

TEST_F(UpdateNotice, ManualReportsSayWhatHappened) {
  handle_update_result(failed(), RUNNING, UpdateCheckMode::Manual, &parent);
  handle_update_result(UpdateResult{}, RUNNING, UpdateCheckMode::Manual, &parent);
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Update Check"));
  EXPECT_EQ(prompts.messages[0].text,
            QStringLiteral("Could not check for updates right now.\n\nPlease try again later."));
  EXPECT_EQ(prompts.messages[1].title, QStringLiteral("Up to Date"));
  EXPECT_EQ(prompts.messages[1].text,
            QStringLiteral("Lumetto 1.3.3 is the latest version.\n\nNo update is available at this time."));
  for (const auto& shown : prompts.messages) {
    EXPECT_EQ(shown.icon, Prompts::Icon::Information);
    EXPECT_EQ(shown.buttons, QStringList{QStringLiteral("OK")});
  }
}

TEST_F(UpdateNotice, FreeUpdateNoticeOffersTheDownload) {
  // The version is recorded before the box appears, so it counts as shown even if the program ends then.
  QString recorded_while_shown;
  prompts.on_message = [&](const auto&) {
    recorded_while_shown = prefs::read(prefs::last_notified_update_version);
  };
  show_update_dialog(free_update("1.4.2"), RUNNING, &parent);
  EXPECT_EQ(recorded_while_shown, QStringLiteral("1.4.2"));

  ASSERT_EQ(prompts.messages.size(), 1u);
  const auto& box = prompts.messages[0];
  EXPECT_EQ(box.title, QStringLiteral("Update Available"));
  EXPECT_EQ(box.icon, Prompts::Icon::Information);
  EXPECT_TRUE(box.text.startsWith(
      QStringLiteral("<b>Lumetto 1.4.2 is available.</b><br><br>You are running version 1.3.3.")))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QStringLiteral("free"))) << box.text.toStdString();
  const QString site_host = QUrl(QString::fromUtf8(build_config::HOMEPAGE_URL)).host();
  EXPECT_TRUE(box.informative_text.contains(site_host)) << box.informative_text.toStdString();
  EXPECT_EQ(box.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Download Now")}));
}

TEST_F(UpdateNotice, UpgradeNoticeOffersTheDiscount) {
  QString recorded_while_shown;
  prompts.on_message = [&](const auto&) {
    recorded_while_shown = prefs::read(prefs::last_notified_upgrade_version);
  };
  show_upgrade_dialog(upgrade("2.1.0"), RUNNING, &parent);
  EXPECT_EQ(recorded_while_shown, QStringLiteral("2.1.0"));

  ASSERT_EQ(prompts.messages.size(), 1u);
  const auto& box = prompts.messages[0];
  EXPECT_EQ(box.title, QStringLiteral("New Version Available"));
  EXPECT_EQ(box.text,
            QStringLiteral("<b>Lumetto 2.1.0 is now available.</b><br><br>You are running version 1.3.3, "
                           "which continues to work and receive its own fixes. The new version is a "
                           "separate upgrade with new features."));
  EXPECT_EQ(
      box.informative_text,
      QStringLiteral("As an existing customer you're eligible for a loyalty discount on this upgrade."));
  EXPECT_EQ(box.buttons,
            (QStringList{QStringLiteral("Maybe Later"), QStringLiteral("Upgrade at a Discount…")}));
}

TEST_F(UpdateNotice, FeedVersionsCannotInjectMarkup) {
  show_upgrade_dialog(upgrade(QStringLiteral("<img src=\"/etc/passwd\">")), RUNNING, &parent);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_FALSE(prompts.messages[0].text.contains(QStringLiteral("<img")));
  EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("&lt;img")))
      << prompts.messages[0].text.toStdString();
}

TEST_F(UpdateNotice, ButtonsOpenOnlyWebAddressesFromTheFeed) {
  const QString download = QString::fromUtf8(build_config::DOWNLOAD_URL);
  const QString upgrade_page = QString::fromUtf8(build_config::UPGRADE_URL);
  const struct {
    const char* name;
    bool is_upgrade;
    const char* link;
    const char* click;
    QString expected;  // empty: nothing opened
  } cases[] = {
      {"download with the feed's page", false, "https://x.test/dl", "Download Now", "https://x.test/dl"},
      {"download without a page", false, "", "Download Now", download},
      {"download with a script address", false, "javascript:alert(1)", "Download Now", download},
      {"download with a local file", false, "file:///usr/bin/xterm", "Download Now", download},
      {"dismissed with OK", false, "https://x.test/dl", "OK", {}},
      {"upgrade with the feed's page", true, "https://x.test/up", "Upgrade at a Discount…",
       "https://x.test/up"},
      {"upgrade without a page", true, "", "Upgrade at a Discount…", upgrade_page},
      {"upgrade with a bare path", true, "/tmp/evil.sh", "Upgrade at a Discount…", upgrade_page},
      {"upgrade put off", true, "https://x.test/up", "Maybe Later", {}},
  };
  for (const auto& c : cases) {
    prompts.opened_urls.clear();
    prompts.button_answers = {QString::fromUtf8(c.click)};
    if (c.is_upgrade) {
      show_upgrade_dialog(upgrade("2.1.0", QString::fromUtf8(c.link)), RUNNING, &parent);
    } else {
      show_update_dialog(free_update("1.4.2", QString::fromUtf8(c.link)), RUNNING, &parent);
    }
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(prompts.opened_urls.empty()) << c.name;
    } else {
      ASSERT_EQ(prompts.opened_urls.size(), 1u) << c.name;
      EXPECT_EQ(prompts.opened_urls[0], QUrl(c.expected)) << c.name;
    }
  }
}

TEST_F(UpdateNotice, AutomaticCheckRunsOncePerDayAndCountsAFailedDay) {
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  const QString feed = write_feed(R"({"version": "1.4.2"})");

  prefs::write(prefs::last_check_date, QDate::currentDate().addDays(-1).toString(Qt::ISODate));
  wait_until_handled(schedule_update_check(RUNNING, &parent, feed));
  EXPECT_EQ(prefs::read(prefs::last_check_date), today);
  EXPECT_EQ(prompts.message_titles(), QStringList{QStringLiteral("Update Available")});

  // Later the same day: nothing at all, even with something new in the feed.
  const QString newer = write_feed(R"({"version": "1.5.0"})");
  EXPECT_EQ(schedule_update_check(RUNNING, &parent, newer), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(prompts.messages.size(), 1u);

  // A failing automatic check is silent and still uses up the day.
  prefs::remove(prefs::last_check_date);
  wait_until_handled(schedule_update_check(RUNNING, &parent, QStringLiteral("/nonexistent/latest.json")));
  EXPECT_EQ(prefs::read(prefs::last_check_date), today);
  EXPECT_EQ(prompts.messages.size(), 1u);
}

TEST_F(UpdateNotice, AutomaticChecksDoNotRepeatButManualChecksDo) {
  const QString feed = write_feed(R"({"majors": {"1": {"version": "1.3.3"}, "2": {"version": "2.0.0"}}})");

  wait_until_handled(schedule_update_check(RUNNING, &parent, feed));
  EXPECT_EQ(prompts.message_titles(), QStringList{QStringLiteral("New Version Available")});

  prefs::remove(prefs::last_check_date);  // the next day
  wait_until_handled(schedule_update_check(RUNNING, &parent, feed));
  EXPECT_EQ(prompts.messages.size(), 1u);

  wait_until_handled(check_for_updates_now(RUNNING, &parent, feed));
  EXPECT_EQ(prompts.message_titles(),
            (QStringList{QStringLiteral("New Version Available"), QStringLiteral("New Version Available")}));
}

TEST_F(UpdateNotice, ManualCheckLeavesTheDailyDateAlone) {
  wait_until_handled(check_for_updates_now(RUNNING, &parent, write_feed(R"({"version": "1.3.3"})")));
  wait_until_handled(check_for_updates_now(RUNNING, &parent, QStringLiteral("/nonexistent/latest.json")));
  EXPECT_EQ(prompts.message_titles(),
            (QStringList{QStringLiteral("Up to Date"), QStringLiteral("Update Check")}));
  EXPECT_EQ(prefs::read(prefs::last_check_date), std::nullopt);
  // And the day's automatic check still runs afterwards.
  wait_until_handled(schedule_update_check(RUNNING, &parent, QStringLiteral("/nonexistent/latest.json")));
  EXPECT_EQ(prefs::read(prefs::last_check_date), QDate::currentDate().toString(Qt::ISODate));
}

}  // namespace
}  // namespace lumetto
