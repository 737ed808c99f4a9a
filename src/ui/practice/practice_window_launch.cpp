// Launching a practice entry: Start Practice and Resume, closing the previous entry's applications,
// getting the browser out of the way, opening each file in its application, and the compact timer that
// follows. The wait for the applications and the restore of their windows live in
// practice_window_restore.cpp.

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "audio/metronome_engine.h"
#include "core/commands.h"
#include "core/database/store.h"
#include "core/default_apps.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/shared_tables.h"
#include "ui/accessibility_prompts.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/library/library_texts.h"
#include "ui/practice/practice_launch_texts.h"
#include "ui/timer/bar_shortcuts.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/event_loop_pause.h"
#include "window_management/manager.h"
#include "window_management/practice_item.h"

namespace lumetto {

namespace {

// Turns the selected playlist entry into a running practice session: the previous entry's
// applications are closed, the entry's files are opened and a compact timer takes over the screen.
// A fresh start and the timer's own launch call both end in _launch_entry_timer, which either
// hands its progress dialog to the wait-and-restore or closes it and minimises the window itself.
// Pauses go through launch_seams and let the event loop run, so a dialog can vanish between two
// lines; it is held in a QPointer and tested again. last_opened_apps and last_launched_item_id
// carry over between launches and decide what is closed and whether Start resumes.
constexpr int CLEANUP_SETTLE_MS = 500;
constexpr int SINGLE_FILE_SETTLE_MS = 1000;
constexpr int FALLBACK_POLL_MS = 100;
constexpr int FALLBACK_WAIT_POLL_MS = 500;
constexpr int FALLBACK_TEXT_EVERY = 5;
// The gap between two files opened in the same application, passed as the default to
// _get_app_restore_delay: 2.0 becomes a pause of 2000 ms, 0.5 one of 500 ms.
constexpr double SAME_APP_DELAY_WINDOWS_SEC = 2.0;
constexpr double SAME_APP_DELAY_ELSEWHERE_SEC = 0.5;

// The name the clean-up closes an application by: a full path is reduced to its program's file name.
std::string closing_name(const std::string& app_name) {
  return is_absolute_app_path(app_name) ? path_file_name(app_name) : app_name;
}

// Looks for the dot in the file name alone, so a dot in a folder name does not count, and keeps
// dot and case: "Solo.GP5" gives ".GP5", "a.tar.gz" gives ".gz", and "README" gives an empty
// string.
std::string extension_as_written(const std::string& path) {
  const std::string name = path_file_name(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Texts and dialogs shared with the restore

QString practice_item_name(const std::optional<PlaylistItem>& item) {
  // An asset takes precedence over a collection; an entry with neither, or no entry at all, still
  // gets a name that can stand in a dialog.
  if (item && item->asset) return qstr(item->asset->name);
  if (item && item->collection) return qstr(item->collection->name);
  return QStringLiteral("Practice Item");
}

QString next_up_text(const QString& name) {
  QString text = QStringLiteral("Next up: ") + name;
  // The limit covers the "Next up: " prefix and the three dots as well as the name, so a shortened
  // text is exactly NEXT_UP_MAX_CHARS long.
  if (text.size() > NEXT_UP_MAX_CHARS) text = text.left(NEXT_UP_MAX_CHARS - 3) + QStringLiteral("...");
  return text;
}

// The range 0 to 0 makes the bar a busy indicator without an end. The dialog deletes itself once
// closed, so callers that keep it across a pause must hold it in a QPointer.
QProgressDialog* new_launch_progress(QWidget* parent, const QString& title, const QString& text) {
  auto* dialog = new QProgressDialog(text, QString(), 0, 0, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  dialog->setCancelButton(nullptr);
  dialog->setWindowModality(Qt::ApplicationModal);
  // Without this Qt would hold the dialog back for some seconds, and a quick launch would show
  // nothing.
  dialog->setMinimumDuration(0);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  // Changing the flags of a visible window hides it, so they are set before show().
  dialog->setWindowFlags(LAUNCH_PROGRESS_FLAGS);
  dialog->setValue(0);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  // Lets the dialog be painted now, as the work that follows may block the event loop for a while.
  QCoreApplication::processEvents();
  return dialog;
}

// Takes null, so callers can pass a QPointer that has become empty. It runs pending events at the
// end, so the dialog may be gone when it returns.
void set_progress_text(QProgressDialog* dialog, const QString& text) {
  if (dialog == nullptr) return;
  dialog->setLabelText(text);
  // A hidden dialog still gets the new text but is not brought forward.
  if (dialog->isVisible()) {
    dialog->raise();
    dialog->activateWindow();
  }
  QCoreApplication::processEvents();
}

// Deletion happens later, through WA_DeleteOnClose; the caller's pointer is emptied at once, so a
// second call does nothing and later code sees that no dialog is left.
void close_progress(QPointer<QProgressDialog>& dialog) {
  if (dialog) dialog->close();
  dialog = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Seams

LaunchSeams PracticeWindow::default_launch_seams() {
  LaunchSeams seams;
  seams.single_shot = [this](int ms, std::function<void()> action) {
    QTimer::singleShot(ms, this, std::move(action));
  };
  seams.now_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  seams.pause = [](int ms) { pause_with_event_loop(std::chrono::milliseconds(ms)); };
  seams.open_file = [](const std::string& path, const std::optional<std::string>& app_name,
                       std::int64_t* started_pid) {
    return open_in_default_app(path, app_name, started_pid);
  };
  seams.open_settings = [this] {
    if (preferences_action_ != nullptr && preferences_action_->isEnabled()) preferences_action_->trigger();
  };
  return seams;
}

// ---------------------------------------------------------------------------------------------------
// Start Practice, double click, Resume

void PracticeWindow::on_start_practice_click() {
  if (!current_item_) {
    prompts().warning(this, QStringLiteral("No Item Selected"),
                      QStringLiteral("Please select a playlist item first."));
    return;
  }
  const bool switching = last_launched_item_id_ && last_launched_item_id_ != current_playlist_item_id_;

  if (timer_dialog_ && !switching) {
    update_timer_settings();
    timer_dialog_->switch_to_compact();
    timer_dialog_->show();
    timer_dialog_->raise();
    timer_dialog_->activateWindow();
    step_aside();
    return;
  }
  if (timer_dialog_) drop_timer_dialog();

  const LaunchEntry entry = launch_entry();
  const QString& name = entry.name;
  const QString opening = QStringLiteral("Preparing your practice session…\n\nOpening ‘%1’…").arg(name);
  QPointer<QProgressDialog> progress = new_launch_progress(
      this, QStringLiteral("Lumetto"),
      switching ? QStringLiteral("Preparing your practice session…\n\nClosing the previous item — ‘%1’ is up "
                                 "next.")
                      .arg(name)
                : opening);
  if (switching) {
    cleanup_practice_apps();
    set_progress_text(progress, opening);
    launch_seams_.pause(CLEANUP_SETTLE_MS);
  }
  if (start_practice_button_ != nullptr) start_practice_action_->setText(QStringLiteral("Resume Practice"));

  const TimerLaunchPreferences preferences = timer_launch_preferences();
  launch_entry_timer(entry, preferences.with_metronome, preferences.start_immediately, progress);
}

void PracticeWindow::on_playlist_item_double_clicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (current_item_ && controls_->save_button()->property("dirty").toString() == QStringLiteral("true")) {
    // A double click launches what the entry holds, not the tempo being tried out.
    const QSignalBlocker bpm_blocker(controls_->bpm());
    const QSignalBlocker signature_blocker(controls_->time_signature());
    const QSignalBlocker subdivision_blocker(controls_->subdivision());
    const int bpm = current_item_->bpm.value_or(0);
    controls_->bpm()->setValue(bpm > 0 ? bpm : DEFAULT_BPM);
    set_time_signature_text(
        qstr(current_item_->time_signature.value_or(std::string(DEFAULT_TIME_SIGNATURE))));
    controls_->subdivision()->setCurrentText(
        utf8(subdivision_label(current_item_->metronome_subdivision.value_or(std::string()))));
    set_save_dirty(false);
  }
  on_start_practice_click();
}

TimerLaunchPreferences PracticeWindow::timer_launch_preferences() const {
  return {prefs::read(*settings_, prefs::timer_auto_start_with_metronome),
          prefs::read(*settings_, prefs::timer_auto_start_on_item_launch)};
}

void PracticeWindow::update_timer_settings() {
  if (!timer_dialog_) return;
  timer_dialog_->apply_entry_settings({.minutes = controls_->minutes()->value(),
                                       .bpm = controls_->bpm()->value(),
                                       .subdivision = subdivision_key_of(controls_->subdivision()),
                                       .time_signature = controls_->time_signature()->currentText()});
}

void PracticeWindow::start_timer_dialog_now(bool with_metronome) {
  if (!timer_dialog_) return;
  if (with_metronome) {
    timer_dialog_->start_with_metronome();
  } else {
    timer_dialog_->start_timer();
  }
  timer_dialog_->toggle_compact_timer(with_metronome);
}

void PracticeWindow::maybe_autostart_after_restore(bool with_metronome, bool start_immediately) {
  if (start_immediately) start_timer_dialog_now(with_metronome);
}

void PracticeWindow::on_timer_closed(QObject* destroyed) {
  if (destroyed == nullptr || destroyed == timer_dialog_.data()) timer_dialog_ = nullptr;
}

void PracticeWindow::drop_timer_dialog() {
  TimerDialog* old = timer_dialog_.data();
  timer_dialog_ = nullptr;
  if (old == nullptr) return;
  try {
    old->close();
  } catch (const std::exception& error) {
    console_print(std::string("Could not close the timer window: ") + error.what());
  }
  // A replaced timer is never shown again; its engine stops when it goes.
  old->deleteLater();
}

// ---------------------------------------------------------------------------------------------------
// Getting the desktop ready

void PracticeWindow::minimize_browser_if_not_needed(const std::optional<PlaylistItem>& item) {
  if (!item) return;
  try {
    wm_->minimize_browser_if_not_needed(practice_item_for(*item, store_));
  } catch (const NotSupportedError&) {
    minimize_browser_fallback(item);
  } catch (const std::exception& error) {
    console_print(std::string("Could not minimise the browser: ") + error.what());
  }
}

void PracticeWindow::minimize_browser_fallback(const std::optional<PlaylistItem>& item) {
  if (current_platform() != Platform::macos || !item) return;
  try {
    if (item_needs_browser(practice_item_for(*item, store_))) return;
    const auto browser = get_default_browser();
    if (!browser || !wm_->is_app_running(*browser)) return;
    // The name goes in as an AppleScript string literal, escaped, so it can only ever be a name.
    std::string quoted = "\"";
    for (const char c : *browser) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
    command_runner().run(
        "osascript",
        {"-e", "tell application \"System Events\" to set visible of process " + quoted + " to false"},
        std::chrono::seconds(2));
  } catch (const std::exception&) {
    // Hiding the browser is a courtesy; the launch goes on without it.
  }
}

QProgressDialog* PracticeWindow::desktop_cleanup_with_interaction_fallback(const QString& item_name) {
  const QString next_up = next_up_text(item_name);
  QPointer<QProgressDialog> dialog =
      new_launch_progress(this, QStringLiteral("Desktop Cleanup"),
                          QStringLiteral("%1\n\nClosing previous item's windows...").arg(next_up));
  const std::vector<std::string> apps(last_opened_apps_.begin(), last_opened_apps_.end());
  for (const auto& app : apps) {
    try {
      wm_->close_apps({app});
    } catch (const std::exception& error) {
      console_print("Could not ask " + app + " to quit: " + error.what());
    }
  }
  const auto still_running = [&] {
    QStringList running;
    for (const auto& app : apps) {
      try {
        if (wm_->is_app_running(app)) running << qstr(app);
      } catch (const std::exception&) {
        // Unknown counts as gone: nothing more can be done for it here.
      }
    }
    return running;
  };

  QStringList running = still_running();
  const std::int64_t deadline =
      launch_seams_.now_ms() + static_cast<std::int64_t>(CLEANUP_TIMEOUT_SEC * 1000);
  for (int poll = 0; !running.isEmpty() && launch_seams_.now_ms() < deadline; ++poll) {
    if (poll % FALLBACK_TEXT_EVERY == 0)
      set_progress_text(dialog, QStringLiteral("%1\n\nClosing: %2...").arg(next_up, running.join(", ")));
    launch_seams_.pause(FALLBACK_POLL_MS);
    running = still_running();
  }
  if (running.isEmpty()) return dialog;

  close_progress(dialog);
  Prompts::Message question;
  question.icon = Prompts::Icon::Warning;
  question.title = QStringLiteral("Apps Need Response");
  question.text =
      QStringLiteral("The following apps need to save changes before closing:\n\n%1").arg(running.join(", "));
  question.informative_text =
      QStringLiteral("Would you like to wait for these apps to close, or ignore and continue?");
  question.buttons = {{QMessageBox::NoButton, QStringLiteral("Wait for Apps"), QMessageBox::AcceptRole},
                      {QMessageBox::NoButton, QStringLiteral("Ignore"), QMessageBox::RejectRole}};
  if (prompts().message(this, question) != 0) return dialog;

  dialog = new_launch_progress(this, QStringLiteral("Desktop Cleanup"),
                               QStringLiteral("%1\n\nWaiting for apps to close...").arg(next_up));
  dialog->setCancelButtonText(QStringLiteral("Ignore"));
  while (dialog && !dialog->wasCanceled()) {
    running = still_running();
    if (running.isEmpty()) break;
    set_progress_text(dialog, QStringLiteral("%1\n\nWaiting for: %2...").arg(next_up, running.join(", ")));
    launch_seams_.pause(FALLBACK_WAIT_POLL_MS);
  }
  return dialog;
}

// ---------------------------------------------------------------------------------------------------
// Launching

void PracticeWindow::pause_after_opening(QPointer<QProgressDialog>& progress, const QString& name) {
  if (!progress)
    progress =
        new_launch_progress(this, QStringLiteral("Opening File"), QStringLiteral("Opening %1...").arg(name));
  launch_seams_.pause(SINGLE_FILE_SETTLE_MS);
  close_progress(progress);
  step_aside();
}

PracticeWindow::LaunchEntry PracticeWindow::launch_entry() const {
  return LaunchEntry{current_item_,
                     current_playlist_item_id_,
                     practice_item_name(current_item_),
                     controls_->minutes()->value(),
                     controls_->bpm()->value(),
                     utf8(subdivision_key_of(controls_->subdivision()))};
}

void PracticeWindow::launch_timer(bool with_metronome, bool start_immediately, QProgressDialog* given) {
  launch_entry_timer(launch_entry(), with_metronome, start_immediately, given);
}

void PracticeWindow::launch_entry_timer(const LaunchEntry& entry, bool with_metronome, bool start_immediately,
                                        QProgressDialog* given) {
  const QString& name = entry.name;
  // The whole launch stands behind a modal dialog, so nothing is chosen or started again while its
  // pauses let the event loop run. A caller without one of its own (the bar's web-address switch) gets
  // the dialog an opening shows anyway, "Opening File", from the start, and its text is left alone.
  const bool own_dialog = given == nullptr;
  const QString opening_name = entry.item && entry.item->asset ? qstr(entry.item->asset->name) : name;
  QPointer<QProgressDialog> progress(
      own_dialog ? new_launch_progress(this, QStringLiteral("Opening File"),
                                       QStringLiteral("Opening %1...").arg(opening_name))
                 : given);
  if (timer_dialog_ && timer_dialog_->isVisible()) drop_timer_dialog();

  const int minutes = entry.minutes;
  const int bpm = entry.bpm;
  const bool cleanup_enabled = prefs::read(*settings_, prefs::desktop_cleanup_enabled);
  bool restoring = false;

  minimize_browser_if_not_needed(entry.item);

  bool closed_previous = false;
  if (cleanup_enabled && !last_opened_apps_.empty()) {
    const std::vector<std::string> apps(last_opened_apps_.begin(), last_opened_apps_.end());
    closed_previous = true;
    try {
      wm_->cleanup_previous_item(apps, CLEANUP_TIMEOUT_SEC);
    } catch (const NotSupportedError&) {
      close_progress(progress);
      progress = desktop_cleanup_with_interaction_fallback(name);
    } catch (const std::exception& error) {
      // Whatever is still open stays open; the new item is still worth launching.
      console_print(std::string("Could not close the previous item's applications: ") + error.what());
    }
    last_opened_apps_.clear();
  }
  if (!own_dialog)
    set_progress_text(progress, QStringLiteral("Opening ‘%1’…\n\nStarting apps, please wait.").arg(name));
  if (closed_previous) launch_seams_.pause(CLEANUP_SETTLE_MS);

  std::set<std::string> opened_apps;
  const auto on_restored = [this, with_metronome, start_immediately] {
    maybe_autostart_after_restore(with_metronome, start_immediately);
  };
  const auto take_baseline = [this]() -> LaunchBaseline {
    try {
      return wm_->snapshot_before_launch();
    } catch (const std::exception& error) {
      console_print(std::string("Could not note the running applications: ") + error.what());
      return std::nullopt;
    }
  };
  // Opens one file; the application's name goes into the set first, so a failed open still counts.
  const auto open_one = [&](const std::string& path, std::optional<std::string>& app) {
    app = std::nullopt;
    if (!is_web_address(path)) {
      app = choices_.app_for_file(path);
      if (app) opened_apps.insert(closing_name(*app));
    }
    std::int64_t pid = 0;
    const OpenResult result = launch_seams_.open_file(path, app, &pid);
    if (result.ok && app && pid > 0) wm_->remember_launch(*app, pid);
    return result;
  };

  // A manager that cannot tell counts as no access: the files are open, only the restore is left out.
  const auto access_granted = [this] {
    try {
      return wm_->check_accessibility_permissions();
    } catch (const std::exception& error) {
      console_print(std::string("Could not check window access: ") + error.what());
      return false;
    }
  };

  const std::optional<PlaylistItem>& item = entry.item;
  if (item && item->asset && !item->asset->path.empty()) {
    const Asset& asset = *item->asset;
    std::optional<std::string> app;
    const LaunchBaseline baseline = take_baseline();
    const OpenResult result = open_one(asset.path, app);
    if (!result.ok) {
      close_progress(progress);
      const QString text =
          QStringLiteral(
              "Could not open %1\n\nError: %2\n\nThe file type '%3' may not have a default application "
              "configured, or the application name has changed.\n\nWould you like to open Preferences "
              "to set the default application manually?")
              .arg(qstr(path_file_name(asset.path)), qstr(result.error.value_or(std::string())),
                   qstr(extension_as_written(asset.path)));
      if (prompts().question(this, QStringLiteral("Unable to Open File"), text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        launch_seams_.open_settings();
      return;
    }
    const bool access = access_granted();
    console_print("[RESTORE] Asset: accessibility_ok=" + std::string(access ? "True" : "False") +
                  ", asset_id=" + std::to_string(asset.id));
    try {
      const auto layout = store_.get_window_snapshot(std::string(ITEM_TYPE_ASSET), asset.id, "default");
      if (access && layout) {
        restoring = true;
        QProgressDialog* handed = progress.data();
        progress = nullptr;  // the wait owns it from here
        wait_for_apps_and_restore(*layout, qstr(asset.name), on_restored, handed, baseline);
      } else {
        if (layout) {
          try {
            require_accessibility(this, "restore");
          } catch (const std::exception&) {
            // The warning is advice only.
          }
        }
        pause_after_opening(progress, qstr(asset.name));
      }
    } catch (const std::exception& error) {
      console_print(std::string("Error restoring asset window layout: ") + error.what());
    }
  } else if (item && item->collection) {
    const Collection& collection = *item->collection;
    std::vector<CollectionItem> members;
    try {
      members = store_.get_collection_items(collection.id);
    } catch (const std::exception& error) {
      console_print(std::string("Could not read the collection's files: ") + error.what());
    }
    const LaunchBaseline baseline = take_baseline();
    const std::string rule(60, '=');
    console_print(rule);
    console_print("OPENING " + std::to_string(members.size()) + " FILES FROM COLLECTION: " + collection.name);
    console_print(rule);
    std::vector<std::pair<std::string, std::string>> failed;
    std::optional<std::string> previous_app;
    bool previous_opened = false;
    int index = 0;
    for (const CollectionItem& member : members) {
      if (!member.asset || member.asset->path.empty()) continue;
      const std::string& path = member.asset->path;
      console_print("  [" + std::to_string(++index) + "] " + path_file_name(path));
      std::optional<std::string> app;
      if (!is_web_address(path)) app = choices_.app_for_file(path);
      if (!is_web_address(path)) console_print("      -> App: " + app.value_or("default"));
      if (previous_opened && app && previous_app == app) {
        const double fallback = current_platform() == Platform::windows ? SAME_APP_DELAY_WINDOWS_SEC
                                                                        : SAME_APP_DELAY_ELSEWHERE_SEC;
        const int delay_ms = static_cast<int>(choices_.restore_delay(*app, fallback) * 1000);
        console_print("      -> Adding " + std::to_string(delay_ms) + "ms delay (same app)");
        launch_seams_.pause(delay_ms);
      }
      console_print("      -> Opening...");
      const OpenResult result = open_one(path, app);
      if (result.ok) {
        console_print("      -> SUCCESS");
        previous_app = app;
        previous_opened = true;
      } else {
        console_print("      -> FAILED: " + result.error.value_or(std::string()));
        failed.emplace_back(path, result.error.value_or(std::string()));
      }
    }
    if (!failed.empty()) {
      close_progress(progress);
      QStringList lines;
      for (const auto& [path, error] : failed)
        lines << QStringLiteral("• %1: %2").arg(qstr(path_file_name(path)), qstr(error));
      const QString text =
          QStringLiteral(
              "Could not open the following files:\n\n%1\n\nThe file types may not have default "
              "applications configured, or the application names have changed.\n\nWould you like to "
              "open Preferences to set the default applications manually?")
              .arg(lines.join("\n"));
      if (prompts().question(this, QStringLiteral("Unable to Open %1 File(s)").arg(failed.size()), text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes) {
        launch_seams_.open_settings();
        return;
      }
    }
    const bool access = access_granted();
    console_print("[RESTORE] Collection '" + collection.name +
                  "': accessibility_ok=" + std::string(access ? "True" : "False") +
                  ", collection_id=" + std::to_string(collection.id));
    try {
      const auto layout =
          store_.get_window_snapshot(std::string(ITEM_TYPE_COLLECTION), collection.id, "default");
      if (access && layout) {
        restoring = true;
        QProgressDialog* handed = progress.data();
        progress = nullptr;
        wait_for_apps_and_restore(*layout, qstr(collection.name), on_restored, handed, baseline);
      } else if (layout) {
        try {
          require_accessibility(this, "restore");
        } catch (const std::exception&) {
          // The warning is advice only.
        }
      }
    } catch (const std::exception& error) {
      console_print(std::string("[RESTORE] ERROR: Could not restore window layout: ") + error.what());
    }
  }

  last_opened_apps_ = opened_apps;
  last_launched_item_id_ = entry.playlist_item_id;

  // The time signature and timer mode come from what the library holds for the asset or collection.
  TimerItemSettings timer_settings;
  timer_settings.minutes = minutes;
  timer_settings.bpm = bpm;
  timer_settings.asset_name = name;
  timer_settings.playlist_item_id = entry.playlist_item_id;
  timer_settings.subdivision = entry.subdivision;
  if (item && (item->asset || item->collection)) {
    std::optional<PlaylistItem> fresh;
    try {
      fresh = store_.get_playlist_item_by_id(item->id);
    } catch (const std::exception& error) {
      console_print(std::string("Could not read the entry again: ") + error.what());
    }
    const PlaylistItem& source = fresh && (fresh->asset || fresh->collection) ? *fresh : *item;
    std::optional<std::string> mode;
    std::optional<std::string> signature;
    if (source.asset) {
      mode = source.asset->timer_mode;
      signature = source.asset->time_signature;
    } else if (source.collection) {
      mode = source.collection->timer_mode;
      signature = source.collection->time_signature;
    }
    if (mode && !mode->empty()) timer_settings.timer_mode = qstr(*mode);
    if (signature && !signature->empty()) timer_settings.time_signature = qstr(*signature);
  }

  stop_metronome();
  // The launch's dialog goes before this window is minimised, and what its closing left to do runs
  // first: a modal dialog that closes while the pointer rests on this window (where the musician
  // pressed Start) makes Qt activate this window, and window managers answer the activation of a
  // minimised window by showing it again, over the score. A restore's dialog stays up; the restore
  // steps aside the same way when it ends.
  if (!restoring) {
    close_progress(progress);
    QCoreApplication::processEvents();
  }
  // The bar is a window of its own, not a dialog of this one: window managers keep a dialog with its
  // parent, and would bring this window back over the score each time the bar is shown, raised or
  // activated (openbox does), or hide the bar when this window is minimised. This window deletes it.
  // The bar a move from the bar replaces (hidden already) goes with its engine and sound.
  if (timer_dialog_) drop_timer_dialog();
  auto* timer = new TimerDialog(timer_settings, this, nullptr, timer_audio_output_);
  std::erase_if(made_timers_, [](const QPointer<TimerDialog>& made) { return made.isNull(); });
  made_timers_.emplace_back(timer);
  timer_dialog_ = timer;
  connect(timer, &QObject::destroyed, this, [this](QObject* gone) { on_timer_closed(gone); });
  timer->show();
  timer->switch_to_compact();
  bar_shortcuts().attach(timer);

  if (start_immediately && !restoring) start_timer_dialog_now(with_metronome);
  close_progress(progress);
  if (!restoring) step_aside();
}

}  // namespace lumetto
