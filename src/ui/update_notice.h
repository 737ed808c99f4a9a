#pragma once

#include <QString>

#include "core/build_config.h"
#include "core/update_check.h"

class QWidget;

// The update check as the user meets it: the once-a-day automatic check, the Help menu's manual one,
// and the two notices. Every box and browser opening goes through the program's prompts.
namespace lumetto {

enum class UpdateCheckMode { Automatic, Manual };

// The automatic check: at most once per local calendar day. "last_check_date" is written before the
// fetch, so a failing check still counts for the day. Returns the running worker (a child of
// `parent_widget`, deleted once its result is handled), or nullptr when skipped for today.
UpdateWorker* schedule_update_check(
    const QString& current_version, QWidget* parent_widget,
    const QString& feed_url = QString::fromUtf8(build_config::UPDATE_FEED_URL));

// The manual check of "Check for Updates…": also reports failure and "up to date", repeats notices
// already shown, and neither reads nor writes "last_check_date".
UpdateWorker* check_for_updates_now(
    const QString& current_version, QWidget* parent_widget,
    const QString& feed_url = QString::fromUtf8(build_config::UPDATE_FEED_URL));

// Shows what a check found, in order: the failure (manual only), a free update, else an upgrade, else
// "Up to Date" (manual only). An automatic check never repeats a version it already notified.
void handle_update_result(const UpdateResult& result, const QString& current_version, UpdateCheckMode mode,
                          QWidget* parent_widget);

// The free-update notice; "Download Now" opens the download page.
void show_update_dialog(const UpdateResult& result, const QString& current_version, QWidget* parent_widget);

// The upgrade notice; "Upgrade at a Discount…" opens the upgrade page.
void show_upgrade_dialog(const UpdateResult& result, const QString& current_version, QWidget* parent_widget);

}  // namespace lumetto
