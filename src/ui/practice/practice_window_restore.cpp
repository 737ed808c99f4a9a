// Waiting for a launched entry's applications and putting their windows back where the musician saved
// them. Applications start at very different speeds and open, close and retitle windows while they
// load, so each one is restored on its own once it runs, the global safety delay and its own delay have
// passed and its windows have held still for a few polls. Every step is a single-shot timer, so the
// timer bar keeps counting and the metronome keeps playing meanwhile; a newer launch supersedes the
// wait through the generation counter.
//
// Where the desktop reports window changes as they happen (X11), a program's windows count as holding
// still once they have gone without a change for as long as the required polls span, timed from their
// last change rather than from the ticks of the poll clock, and the wait looks again at the moment the
// next step falls due (the global delay's end, a program's delay's end, its windows' quiet time) instead
// of at the next tick. Elsewhere it polls at the poll interval and compares what each poll reads.

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/default_apps.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/text.h"
#include "ui/library/library_texts.h"
#include "ui/practice/practice_launch_texts.h"
#include "ui/practice/practice_window.h"
#include "ui/timer/timer_dialog.h"
#include "window_management/layout_format.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

constexpr int MIN_POLL_INTERVAL_MS = 100;
// How long after a restore's dialog closed the window manager has shown this window again, at most.
// When a window shown again after stepping aside is minimised once more.
constexpr int STEP_ASIDE_CHECKS_MS[] = {250, 750, 1500};
constexpr int MIN_STABLE_POLLS = 1;
constexpr double DEFAULT_APP_DELAY_SEC = 2.0;
constexpr double RESTORE_TIMEOUT_SEC = 90.0;
constexpr int FINAL_PASS_TOLERANCE_PX = 20;
constexpr int COMPLETE_TO_END_MS = 150;
constexpr int MAX_PROGRESS_APP_LINES = 4;
constexpr int ADJUSTED_MESSAGE_MS = 2000;

std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

// One wait: owned by the closures of its polls, gone when the last one has run.
struct RestoreWait {
  // What the wait knows of one program.
  struct App {
    bool restored = false;
    std::optional<double> running_since;
    std::optional<WindowSignature> last_signature;
    int stable_count = 0;
    std::optional<double> delay;
    std::optional<std::string> runtime;  // as resolved by the latest poll
    // With change events: when a look found the window list different from the one before (a change
    // the events may not cover, such as a window of another process of the program going).
    std::optional<std::int64_t> list_changed_ms;
  };

  int generation = 0;
  QString name;
  WindowSnapshot layout;
  std::vector<std::string> expected;  // sorted
  std::map<std::string, App> apps;
  std::int64_t started_ms = 0;
  std::optional<std::int64_t> all_running_ms;
  std::optional<double> global_done_sec;
  int poll_ms = 500;
  int stable_required = 2;
  double global_delay_sec = 2.0;
  bool watching = false;  // the desktop reports window changes as they happen
  QPointer<QProgressDialog> progress;
  LaunchBaseline baseline;
  std::function<void()> on_complete;
};

namespace {

// The saved applications of a layout, without the timer bar's own entry.
std::vector<std::string> expected_apps(const WindowLayout& layout) {
  std::set<std::string> names;
  if (layout.is_array()) {
    for (const auto& entry : layout) {
      const auto app = entry_text(entry, "app");
      if (app && !app->empty() && *app != COMPACT_TIMER_APP) names.insert(*app);
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace

double PracticeWindow::restore_delay_for(const std::string& app, const std::string& runtime) {
  // The musician sets delays for the programs the settings show ("mupdf"); a layout may name the
  // process it found running instead ("mupdf-x11" behind its wrapper). The layout's name comes first,
  // then the running one, then a program set up with a delay that is known to run as this process: one
  // Lumetto started that runs under that name now, or one the library learned it for. Nothing is
  // resolved or learned here: a delay is looked up, never a program's identity decided.
  constexpr double UNSET = -1.0;
  for (const std::string* name : {&app, &runtime}) {
    if (const double seconds = choices_.restore_delay(*name, UNSET); seconds != UNSET) return seconds;
  }
  if (runtime.empty()) return DEFAULT_APP_DELAY_SEC;
  for (const auto& [configured, seconds] : choices_.restore_delays()) {
    try {
      if (wm_->launched_process_names(configured).contains(runtime)) return seconds;
      const auto stored = store_.get_app_identity(identity_key(configured));
      if (stored && stored->is_object()) {
        const auto process = stored->find("process_name");
        if (process != stored->end() && process->is_string() && process->get<std::string>() == runtime)
          return seconds;
      }
    } catch (const std::exception& error) {
      console_print("[RESTORE] could not look up '" + configured + "': " + error.what());
    }
  }
  return DEFAULT_APP_DELAY_SEC;
}

std::optional<WindowSignature> PracticeWindow::window_signature(const std::vector<LiveWindow>& windows) {
  if (windows.empty()) return std::nullopt;
  WindowSignature signature;
  signature.count = static_cast<int>(windows.size());
  for (const LiveWindow& window : windows)
    signature.entries.push_back(std::to_string(window.index) + ":" + ascii_lower(trimmed(window.title)));
  std::sort(signature.entries.begin(), signature.entries.end());
  return signature;
}

RestoreResult PracticeWindow::restore_snapshot_for_apps(
    const WindowSnapshot& layout, const std::set<std::string>& apps, QProgressDialog* progress_dialog,
    const std::map<std::string, std::string>* runtime_names) {
  QPointer<QProgressDialog> progress(progress_dialog);
  try {
    const WindowLayout saved = parse_window_layout(layout.snapshot_data);
    WindowLayout chosen = WindowLayout::array();
    if (saved.is_array()) {
      for (const auto& entry : saved) {
        const auto app = entry_text(entry, "app");
        if (!app || !apps.contains(*app)) continue;
        auto copy = entry;
        if (runtime_names != nullptr) {
          if (const auto runtime = runtime_names->find(*app); runtime != runtime_names->end())
            copy["app"] = runtime->second;
        }
        chosen.push_back(std::move(copy));
      }
    }
    if (chosen.empty()) return RestoreResult{0, 0, {}, {}, true};
    return wm_->restore_snapshot(chosen, true, [progress] {
      if (progress && progress->isVisible()) {
        progress->raise();
        progress->activateWindow();
      }
      QCoreApplication::processEvents();
    });
  } catch (const std::exception& error) {
    return RestoreResult{0, 1, {}, {error.what()}, false};
  }
}

void PracticeWindow::restore_collection_layout_selective(const WindowSnapshot& layout,
                                                         const QString& item_name,
                                                         QProgressDialog* progress_dialog) {
  QPointer<QProgressDialog> progress(progress_dialog);
  try {
    const WindowLayout saved = parse_window_layout(layout.snapshot_data);
    if (!saved.is_array() || saved.empty()) return;
    const SelectiveRestoreResult result =
        wm_->restore_moved_windows(saved, FINAL_PASS_TOLERANCE_PX, true, [progress] {
          if (progress && progress->isVisible()) {
            progress->raise();
            progress->activateWindow();
          }
          QCoreApplication::processEvents();
        });
    if (result.restored > 0) {
      console_print("  Selectively restored " + std::to_string(result.restored) + " moved window(s), " +
                    std::to_string(result.skipped) + " already correct");
      statusBar()->showMessage(
          QStringLiteral("Adjusted %1 window(s) for '%2'").arg(result.restored).arg(item_name),
          ADJUSTED_MESSAGE_MS);
    }
  } catch (const std::exception& error) {
    console_print(std::string("Error in selective restore: ") + error.what());
  }
}

void PracticeWindow::wait_for_apps_and_restore(const WindowSnapshot& layout, const QString& item_name,
                                               std::function<void()> on_complete, QProgressDialog* progress,
                                               const LaunchBaseline& baseline) {
  auto wait = std::make_shared<RestoreWait>();
  wait->generation = ++restore_cancel_token_;
  wait->name = item_name;
  wait->layout = layout;
  wait->progress = progress;
  wait->baseline = baseline;
  wait->on_complete = std::move(on_complete);
  console_print("[RESTORE] wait_for_apps_and_restore starting (token=" + std::to_string(wait->generation) +
                ") for: " + item_name.toStdString());

  // Read once per wait, raised to what still makes sense.
  wait->poll_ms = std::max(MIN_POLL_INTERVAL_MS, prefs::read(*settings_, prefs::restore_poll_interval_ms));
  wait->stable_required =
      std::max(MIN_STABLE_POLLS, prefs::read(*settings_, prefs::restore_stable_polls_required));
  wait->global_delay_sec = std::max(0.0, prefs::read(*settings_, prefs::restore_global_delay_sec));

  bool readable = true;
  try {
    wait->expected = expected_apps(parse_window_layout(layout.snapshot_data));
    if (wait->expected.empty()) console_print("[RESTORE] No expected apps in snapshot — skipping restore");
  } catch (const std::exception& error) {
    console_print(std::string("Error in wait_for_apps_and_restore: ") + error.what());
    readable = false;
  }
  if (!readable || wait->expected.empty()) {
    // Nothing to place; end one poll later all the same, so the launch's timer window exists by then.
    launch_seams_.single_shot(wait->poll_ms, [this, wait] {
      if (restore_cancel_token_ != wait->generation) {
        close_progress(wait->progress);
        return;
      }
      finish_restore_wait(wait);
    });
    return;
  }
  std::string names;
  for (const auto& app : wait->expected) names += (names.empty() ? "" : ", ") + app;
  console_print("[RESTORE] expected_apps from snapshot: " + names);
  for (const auto& app : wait->expected) wait->apps[app] = RestoreWait::App{};

  const QString waiting = QStringLiteral("Opening ‘%1’…\n\nWaiting for apps to launch…").arg(item_name);
  if (wait->progress) {
    wait->progress->setWindowTitle(QStringLiteral("Restoring Window Layout"));
    wait->progress->setCancelButtonText(QStringLiteral("Skip"));
    set_progress_text(wait->progress, waiting);
  } else {
    if (current_platform() == Platform::macos) {
      try {
        command_runner().run("osascript",
                             {"-e",
                              "tell application \"System Events\" to set frontmost of every process whose "
                              "unix id is " +
                                  std::to_string(QCoreApplication::applicationPid()) + " to true"},
                             std::chrono::seconds(2));
      } catch (const std::exception&) {
        // Coming to the front is a courtesy.
      }
    }
    QProgressDialog* dialog = new_launch_progress(this, QStringLiteral("Restoring Window Layout"),
                                                  QStringLiteral("Opening apps..."));
    dialog->setCancelButtonText(QStringLiteral("Skip"));
    wait->progress = dialog;
  }
  try {
    wait->watching = wm_->watch_window_changes();
  } catch (const std::exception& error) {
    console_print(std::string("[RESTORE] window changes cannot be watched: ") + error.what());
  }
  wait->started_ms = launch_seams_.now_ms();
  // Watching, the first look needs no tick: the programs may be running already.
  launch_seams_.single_shot(wait->watching ? 0 : wait->poll_ms, [this, wait] { poll_restore_wait(wait); });
}

namespace {

// Milliseconds until `seconds` have passed, from `passed` seconds; at least 1.
int ms_until(double seconds, double passed) {
  return std::max(1, static_cast<int>(std::ceil((seconds - passed) * 1000.0)));
}

}  // namespace

void PracticeWindow::poll_restore_wait(const std::shared_ptr<RestoreWait>& wait) {
  if (restore_cancel_token_ != wait->generation) {
    console_print("[RESTORE] token=" + std::to_string(wait->generation) +
                  " superseded by token=" + std::to_string(restore_cancel_token_) +
                  " — cancelling restore for: " + wait->name.toStdString());
    close_progress(wait->progress);
    return;
  }
  if (wait->progress && wait->progress->wasCanceled()) {
    best_effort_restore(wait, QStringLiteral("Rescue restore applied (best effort)..."));
    return;
  }
  const double elapsed = static_cast<double>(launch_seams_.now_ms() - wait->started_ms) / 1000.0;
  if (elapsed >= RESTORE_TIMEOUT_SEC) {
    best_effort_restore(wait, QStringLiteral("Timeout reached. Applying best-effort restore..."));
    return;
  }
  // With change events the next look comes when the next step falls due, a poll interval at the latest.
  int next_look_ms = wait->poll_ms;
  const auto look_again_within = [&next_look_ms, &wait](int ms) {
    if (wait->watching) next_look_ms = std::min(next_look_ms, std::max(1, ms));
  };
  const auto next_poll = [this, wait, &next_look_ms] {
    launch_seams_.single_shot(next_look_ms, [this, wait] { poll_restore_wait(wait); });
  };

  try {
    bool all_running = true;
    for (const auto& app : wait->expected) {
      RestoreWait::App& state = wait->apps[app];
      state.runtime = wm_->resolve_app_identity(app, &store_, wait->baseline);
      if (!state.runtime) {
        all_running = false;
        continue;
      }
      if (!state.running_since) {
        state.running_since = elapsed;
        state.delay = restore_delay_for(app, *state.runtime);
        console_print("[RESTORE] app '" + app + "' resolved to '" + *state.runtime + "' at " +
                      one_decimal(elapsed) + "s");
        console_print("[RESTORE] delay for '" + app + "' (runtime '" + *state.runtime +
                      "'): " + one_decimal(*state.delay) + "s");
      }
    }
    if (!all_running) {
      next_poll();
      return;
    }
    const std::int64_t now = launch_seams_.now_ms();
    if (!wait->all_running_ms) wait->all_running_ms = now;

    const double since_all = static_cast<double>(now - *wait->all_running_ms) / 1000.0;
    if (!wait->global_done_sec && since_all < wait->global_delay_sec) {
      QStringList detected;
      for (const auto& app : wait->expected) detected << qstr(wait->apps[app].runtime.value_or(app));
      set_progress_text(wait->progress, QStringLiteral("App(s) open: %1\nGlobal safety delay... (%2/%3s)")
                                            .arg(detected.join(", "), qstr(one_decimal(since_all)),
                                                 qstr(one_decimal(wait->global_delay_sec))));
      look_again_within(ms_until(wait->global_delay_sec, since_all));
      next_poll();
      return;
    }
    if (!wait->global_done_sec) {
      wait->global_done_sec = elapsed;
      console_print("[RESTORE] Global delay complete at " + one_decimal(elapsed) +
                    "s — per-app delays now running");
    }

    const double phase = elapsed - *wait->global_done_sec;
    for (const auto& app : wait->expected) {
      RestoreWait::App& state = wait->apps[app];
      if (state.restored || !state.runtime) continue;
      const double delay = state.delay.value_or(DEFAULT_APP_DELAY_SEC);
      if (phase < delay) {
        look_again_within(ms_until(delay, phase));
        continue;
      }
      const std::vector<LiveWindow> live = wm_->get_app_windows(*state.runtime);
      const auto signature = window_signature(live);
      const auto unchanged = wait->watching && signature ? wm_->windows_unchanged_for(live) : std::nullopt;
      if (!signature) {
        state.stable_count = 0;
      } else if (unchanged) {
        // Two equal looks a poll apart, timed from the last change: the polls required span
        // (required - 1) intervals of quiet.
        if (state.last_signature && signature != state.last_signature) state.list_changed_ms = now;
        std::int64_t quiet_ms = unchanged->count();
        if (state.list_changed_ms) quiet_ms = std::min(quiet_ms, now - *state.list_changed_ms);
        const std::int64_t needed_ms = static_cast<std::int64_t>(wait->stable_required - 1) * wait->poll_ms;
        if (quiet_ms >= needed_ms) {
          state.stable_count = wait->stable_required;
        } else {
          state.stable_count = 1 + static_cast<int>(quiet_ms / wait->poll_ms);
          look_again_within(static_cast<int>(needed_ms - quiet_ms));
        }
      } else if (signature == state.last_signature) {
        ++state.stable_count;
      } else {
        state.stable_count = 1;
      }
      state.last_signature = signature;
      if (state.stable_count < wait->stable_required) continue;
      console_print("[RESTORE] app '" + app + "' ready (delay=" + one_decimal(phase) + "s/" +
                    one_decimal(delay) + "s, stable=" + std::to_string(state.stable_count) +
                    ") — restoring as '" + *state.runtime + "'");
      set_progress_text(wait->progress,
                        QStringLiteral("Applying window restore... (%1)").arg(qstr(*state.runtime)));
      const std::map<std::string, std::string> runtime_names{{app, *state.runtime}};
      restore_snapshot_for_apps(wait->layout, {app}, wait->progress, &runtime_names);
      state.restored = true;
      // Placing windows runs the event loop: a newer launch may have started meanwhile.
      if (restore_cancel_token_ != wait->generation) {
        next_poll();
        return;
      }
    }

    int restored = 0;
    for (const auto& app : wait->expected) restored += wait->apps[app].restored ? 1 : 0;
    const int total = static_cast<int>(wait->expected.size());
    if (restored == total) {
      console_print("[RESTORE] All " + std::to_string(total) +
                    " app(s) restored — running final verification");
      set_progress_text(wait->progress, QStringLiteral("Running final verification..."));
      restore_collection_layout_selective(wait->layout, wait->name, wait->progress);
      set_progress_text(wait->progress, QStringLiteral("Restore complete"));
      launch_seams_.single_shot(COMPLETE_TO_END_MS, [this, wait] { finish_restore_wait(wait); });
      return;
    }

    QStringList lines;
    bool in_delay = false;
    for (const auto& app : wait->expected) {
      const RestoreWait::App& state = wait->apps[app];
      if (state.restored) continue;
      const double delay = state.delay.value_or(DEFAULT_APP_DELAY_SEC);
      if (phase < delay) {
        in_delay = true;
        lines << QStringLiteral("%1: waiting app delay (%2/%3s)")
                     .arg(qstr(app), qstr(one_decimal(std::min(phase, delay))), qstr(one_decimal(delay)));
      } else {
        lines << QStringLiteral("%1: checking stability (%2/%3 polls)")
                     .arg(qstr(app))
                     .arg(state.stable_count)
                     .arg(wait->stable_required);
      }
    }
    const QString header =
        in_delay ? QStringLiteral("App settling... (%1/%2 restored)").arg(restored).arg(total)
                 : QStringLiteral("Checking window stability... (%1/%2 restored)").arg(restored).arg(total);
    set_progress_text(wait->progress, header + "\n" + lines.mid(0, MAX_PROGRESS_APP_LINES).join("\n"));
  } catch (const std::exception& error) {
    // A desktop that fails one poll may answer the next; Skip and the time-out still end the wait.
    console_print(std::string("[RESTORE] poll failed: ") + error.what());
  }
  next_poll();
}

void PracticeWindow::best_effort_restore(const std::shared_ptr<RestoreWait>& wait, const QString& text) {
  set_progress_text(wait->progress, text);
  for (const auto& app : wait->expected) {
    try {
      if (const auto runtime = wm_->resolve_app_identity(app, &store_, wait->baseline)) {
        const std::map<std::string, std::string> runtime_names{{app, *runtime}};
        restore_snapshot_for_apps(wait->layout, {app}, wait->progress, &runtime_names);
      }
    } catch (const std::exception& error) {
      console_print("[RESTORE] best-effort restore of '" + app + "' failed: " + error.what());
    }
  }
  set_progress_text(wait->progress, QStringLiteral("Running final verification..."));
  restore_collection_layout_selective(wait->layout, wait->name, wait->progress);
  finish_restore_wait(wait);
}

void PracticeWindow::finish_restore_wait(const std::shared_ptr<RestoreWait>& wait) {
  close_progress(wait->progress);
  // Closing the modal dialog may have this window activated, and so shown again by the window manager
  // (see launch_entry_timer): once that has happened, it steps aside for the practice material again.
  QCoreApplication::processEvents();
  step_aside();
  if (wait->on_complete) launch_seams_.single_shot(0, wait->on_complete);
}

void PracticeWindow::step_aside() {
  showMinimized();
  const int generation = ++step_aside_generation_;
  for (const int after_ms : STEP_ASIDE_CHECKS_MS) {
    launch_seams_.single_shot(after_ms, [self = QPointer<PracticeWindow>(this), generation] {
      if (!self || self->step_aside_generation_ != generation) return;
      if (self->timer_dialog_ && self->timer_dialog_->isVisible() && !self->isMinimized()) self->showMinimized();
    });
  }
}

}  // namespace lumetto
