#include "ui/update_notice.h"

#include <QDate>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "core/logging.h"
#include "core/preferences.h"
#include "ui/prompts.h"

namespace lumetto {

namespace {

std::shared_ptr<spdlog::logger> logger() { return log::get(log::UPDATE_NOTICE_LOGGER); }

UpdateWorker* start_worker(const QString& current_version, QWidget* parent_widget, const QString& feed_url,
                           UpdateCheckMode mode) {
  auto* worker = new UpdateWorker(feed_url, current_version, parent_widget);
  QPointer<QWidget> parent(parent_widget);
  QObject::connect(worker, &UpdateWorker::result_ready, worker,
                   [worker, current_version, mode, parent](const UpdateResult& result) {
                     handle_update_result(result, current_version, mode, parent.data());
                     // Only now: a notice runs a nested event loop, and the worker must outlive it.
                     worker->deleteLater();
                   });
  worker->start();
  return worker;
}

void show_plain_information(QWidget* parent, const QString& title, const QString& text) {
  Prompts::Message box;
  box.icon = Prompts::Icon::Information;
  box.title = title;
  box.text = text;
  box.format = Qt::PlainText;
  prompts().message(parent, box);
}

// The feed's links come from outside: only web addresses are opened, anything else gives our page.
void open_feed_link(const QString& link, const char* fallback) {
  prompts().open_url(QUrl(feed_link_or(link, QString::fromUtf8(fallback))));
}

}  // namespace

UpdateWorker* schedule_update_check(const QString& current_version, QWidget* parent_widget,
                                    const QString& feed_url) {
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  if (prefs::read(prefs::last_check_date) == today) {
    logger()->debug("Update check skipped — already checked today ({}).", today.toStdString());
    return nullptr;
  }
  prefs::write(prefs::last_check_date, today);
  return start_worker(current_version, parent_widget, feed_url, UpdateCheckMode::Automatic);
}

UpdateWorker* check_for_updates_now(const QString& current_version, QWidget* parent_widget,
                                    const QString& feed_url) {
  return start_worker(current_version, parent_widget, feed_url, UpdateCheckMode::Manual);
}

void handle_update_result(const UpdateResult& result, const QString& current_version, UpdateCheckMode mode,
                          QWidget* parent_widget) {
  const bool manual = mode == UpdateCheckMode::Manual;
  if (result.error) {
    if (manual) {
      show_plain_information(
          parent_widget, QStringLiteral("Update Check"),
          QStringLiteral("Could not check for updates right now.\n\nPlease try again later."));
    }
    return;
  }
  if (result.has_free_update()) {
    // A pending free update always wins: an upgrade is never offered while one is waiting.
    if (manual || prefs::read(prefs::last_notified_update_version) != result.free_version) {
      show_update_dialog(result, current_version, parent_widget);
    }
    return;
  }
  if (result.has_upgrade()) {
    if (manual || prefs::read(prefs::last_notified_upgrade_version) != result.upgrade_version) {
      show_upgrade_dialog(result, current_version, parent_widget);
    }
    return;
  }
  if (manual) {
    show_plain_information(
        parent_widget, QStringLiteral("Up to Date"),
        QStringLiteral("Lumetto %1 is the latest version.\n\nNo update is available at this time.")
            .arg(current_version));
  }
}

void show_update_dialog(const UpdateResult& result, const QString& current_version, QWidget* parent_widget) {
  prefs::write(prefs::last_notified_update_version, result.free_version);

  const QString site = QString::fromUtf8(build_config::HOMEPAGE_URL);
  const QString site_name = QUrl(site).host().isEmpty() ? site : QUrl(site).host();
  Prompts::Message box;
  box.icon = Prompts::Icon::Information;
  box.title = QStringLiteral("Update Available");
  box.format = Qt::RichText;
  // Versions come from the feed: escape them, the box renders rich text.
  box.text = QStringLiteral(
                 "<b>Lumetto %1 is available.</b><br><br>You are running version %2.<br><br>"
                 "This update is free of charge.")
                 .arg(result.free_version.toHtmlEscaped(), current_version.toHtmlEscaped());
  box.informative_text =
      QStringLiteral("Download the latest version from %1.").arg(site_name.toHtmlEscaped());
  box.buttons = {
      Prompts::Button{QMessageBox::Ok, {}, QMessageBox::AcceptRole},
      Prompts::Button{QMessageBox::NoButton, QStringLiteral("Download Now"), QMessageBox::ActionRole}};
  box.default_button = 1;
  box.escape_button = 0;
  if (prompts().message(parent_widget, box) == 1) {
    open_feed_link(result.free_download_url, build_config::DOWNLOAD_URL);
  }
}

void show_upgrade_dialog(const UpdateResult& result, const QString& current_version, QWidget* parent_widget) {
  prefs::write(prefs::last_notified_upgrade_version, result.upgrade_version);

  Prompts::Message box;
  box.icon = Prompts::Icon::Information;
  box.title = QStringLiteral("New Version Available");
  box.format = Qt::RichText;
  box.text = QStringLiteral(
                 "<b>Lumetto %1 is now available.</b><br><br>You are running version %2, which continues to "
                 "work and receive its own fixes. The new version is a separate upgrade with new features.")
                 .arg(result.upgrade_version.toHtmlEscaped(), current_version.toHtmlEscaped());
  box.informative_text =
      QStringLiteral("As an existing customer you're eligible for a loyalty discount on this upgrade.");
  box.buttons = {Prompts::Button{QMessageBox::Ok, QStringLiteral("Maybe Later"), QMessageBox::AcceptRole},
                 Prompts::Button{QMessageBox::NoButton, QStringLiteral("Upgrade at a Discount…"),
                                 QMessageBox::ActionRole}};
  box.default_button = 1;
  box.escape_button = 0;
  if (prompts().message(parent_widget, box) == 1) {
    open_feed_link(result.upgrade_url, build_config::UPGRADE_URL);
  }
}

}  // namespace lumetto
