// Where the bar stands and the item's window layout: the bar is dragged anywhere and comes back there
// for the same material; from it the musician saves the practice applications' windows as the item's
// layout, which the next launch of the item puts back.

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <exception>
#include <set>
#include <vector>

#include "core/database/store.h"
#include "core/default_apps.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/accessibility_prompts.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/timer/practice_run_recorder.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"
#include "window_management/layout_format.h"
#include "window_management/manager.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

// Keeps the bar's place and the item's window layout as two separate snapshots under one
// reference, which _reference_of derives from the playlist entry. Showing the expanded bar
// schedules _restore_position, while ending a drag or closing calls _save_position, which falls
// back to the preferences when no playlist item is set. The layout methods turn the entry's files
// into application names, then into running applications, and store their windows. A compact bar
// can be part of that layout, and its place there takes precedence over the remembered position at
// the next restore.
constexpr int RESTORE_DELAY_MS = 50;
// Wait between placing the bar and checking that it stayed there.
constexpr int RESTORE_CHECK_MS = 100;
// Drift per axis that is still accepted: 10 px off is left alone, 11 px triggers the second move.
constexpr int RESTORE_TOLERANCE_PX = 10;
constexpr int PLAYLIST_REFRESH_DELAY_MS = 100;

// One lookup shared by all timers, built on first use. It starts out empty, and
// _save_window_layout then asks get_default_browser() instead.
TimerDialog::DefaultBrowserLookup& browser_lookup() {
  static TimerDialog::DefaultBrowserLookup lookup;
  return lookup;
}

}  // namespace

// Affects every timer, not one instance. Passing an empty lookup brings get_default_browser()
// back.
void TimerDialog::set_default_browser_lookup(DefaultBrowserLookup lookup) {
  browser_lookup() = std::move(lookup);
}

// ---------------------------------------------------------------------------------------------------
// Position memory

void TimerDialog::save_position() {
  // A window that never reached the screen stands at a place nobody chose; keeping it would
  // overwrite where the musician last had the bar.
  if (!shown_once_) return;
  try {
    const QPoint corner = screen_corner();
    if (playlist_item_id_) {
      const std::optional<PlaylistItem> entry = read_entry();
      if (!entry) return;
      const auto [ref_type, ref_id] = reference_of(*entry);
      Store* store = owner_->store();
      TimerPosition position;
      if (const auto record =
              store->get_window_snapshot(ref_type, ref_id, std::string(SNAPSHOT_COMPACT_TIMER))) {
        position = parse_timer_position(record->snapshot_data);
      }
      if (is_compact_) {
        position.compact_x = corner.x();
        position.compact_y = corner.y();
      } else {
        position.expanded_x = corner.x();
        position.expanded_y = corner.y();
      }
      store->save_window_snapshot({ref_type, ref_id, std::string(SNAPSHOT_COMPACT_TIMER)},
                                  timer_position_text(position));
      return;
    }
    // write() syncs each key, so the pair is on disk when this returns.
    prefs::write(is_compact_ ? prefs::compact_x : prefs::expanded_x, corner.x());
    prefs::write(is_compact_ ? prefs::compact_y : prefs::expanded_y, corner.y());
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error saving timer position: %1").arg(error_text(error)));
  }
}

QPoint TimerDialog::screen_corner() {
  if (owner_ != nullptr && owner_->window_manager() != nullptr) {
    if (const auto frame = owner_->window_manager()->own_window_frame(windowTitle().toStdString())) {
      return {(*frame)[0], (*frame)[1]};
    }
  }
  return pos();
}

void TimerDialog::keep_placed_by_desktop(std::optional<QPoint> at) {
  if (owner_ == nullptr || owner_->window_manager() == nullptr) return;
  std::optional<std::array<int, 4>> frame;
  if (at) frame = std::array<int, 4>{at->x(), at->y(), width(), height()};
  // Where the desktop does not place our windows this does nothing: the window's flags and move() did.
  owner_->window_manager()->keep_own_window_above(windowTitle().toStdString(), is_compact_, frame);
}

void TimerDialog::restore_position() {
  try {
    std::optional<int> x;
    std::optional<int> y;
    std::optional<PlaylistItem> entry = playlist_item_id_ ? read_entry() : std::nullopt;
    if (entry) {
      Store* store = owner_->store();
      const auto [ref_type, ref_id] = reference_of(*entry);
      // A layout saved with the bar showing says where the bar belongs with those windows.
      if (const auto layout = store->get_window_snapshot(ref_type, ref_id, std::string(SNAPSHOT_DEFAULT))) {
        for (const auto& window : parse_window_layout(layout->snapshot_data)) {
          if (entry_text(window, "app") != std::string(COMPACT_TIMER_APP)) continue;
          if (const auto value = entry_integer(window, "x")) x = int(*value);
          if (const auto value = entry_integer(window, "y")) y = int(*value);
          break;
        }
      }
      if (!x || !y) {
        if (const auto record =
                store->get_window_snapshot(ref_type, ref_id, std::string(SNAPSHOT_COMPACT_TIMER))) {
          const TimerPosition position = parse_timer_position(record->snapshot_data);
          x = is_compact_ ? position.compact_x : position.expanded_x;
          y = is_compact_ ? position.compact_y : position.expanded_y;
        }
      }
    }
    if (!x || !y) {
      x = prefs::read(is_compact_ ? prefs::compact_x : prefs::expanded_x);
      y = prefs::read(is_compact_ ? prefs::compact_y : prefs::expanded_y);
    }
    if (!x || !y) return;
    const QPoint target(*x, *y);
    move(target);
    keep_placed_by_desktop(target);
    // Some desktops shift a frameless window once it is placed; put it back once.
    QTimer::singleShot(RESTORE_CHECK_MS, this, [this, target] {
      const QPoint now = pos();
      if (std::abs(now.x() - target.x()) > RESTORE_TOLERANCE_PX ||
          std::abs(now.y() - target.y()) > RESTORE_TOLERANCE_PX) {
        move(target);
        raise();
        activateWindow();
      }
    });
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error restoring timer position: %1").arg(error_text(error)));
  }
}

// ---------------------------------------------------------------------------------------------------
// Window events

void TimerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  shown_once_ = true;
  if (!position_restored_ && !is_compact_) {
    position_restored_ = true;
    QTimer::singleShot(RESTORE_DELAY_MS, this, &TimerDialog::restore_position);
  }
  if (is_compact_) update_navigation_tooltips();
  raise();
  activateWindow();
}

void TimerDialog::closeEvent(QCloseEvent* event) {
  run_recorder_->end(PracticeRunRecorder::EndReason::Closed, current_bpm_);
  pause_clock();
  scroll_timer_->stop();
  save_position();

  if (owner_ != nullptr && owner_->can_navigate() && owner_->owner_current_playlist_id()) {
    if (navigation_in_progress_) {
      console_print(QStringLiteral("Skipping selection restore - navigation in progress"));
    } else {
      const std::optional<std::int64_t> remembered = owner_->owner_current_playlist_item_id();
      TimerOwner* owner = owner_;
      QObject* context =
          owner_->owner_widget() != nullptr ? static_cast<QObject*>(owner_->owner_widget()) : this;
      QTimer::singleShot(PLAYLIST_REFRESH_DELAY_MS, context, [owner, remembered] {
        // Another entry chosen meanwhile (and perhaps being launched) stands: choosing this one again
        // would make that launch open the wrong material.
        const bool still_current = owner->owner_current_playlist_item_id() == remembered;
        owner->refresh_playlist_table();
        if (remembered && still_current) owner->select_playlist_item(*remembered);
      });
      console_print(QStringLiteral("Scheduled refresh for PracticeWindow playlist after timer close"));
    }
  }
  // Hidden, not destroyed: the practice window can show the same timer again to resume. (QDialog's
  // own handler would call reject(), which comes back here.)
  event->accept();
}

void TimerDialog::mousePressEvent(QMouseEvent* event) {
  if (is_compact_ && event->button() == Qt::LeftButton) {
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
    return;
  }
  QDialog::mousePressEvent(event);
}

void TimerDialog::mouseMoveEvent(QMouseEvent* event) {
  if (is_compact_ && drag_offset_ && event->buttons() == Qt::LeftButton) {
    move(event->globalPosition().toPoint() - *drag_offset_);
    event->accept();
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void TimerDialog::mouseReleaseEvent(QMouseEvent* event) {
  if (is_compact_ && event->button() == Qt::LeftButton) {
    const bool dragged = drag_offset_.has_value();
    drag_offset_.reset();
    if (dragged) save_position();
    event->accept();
    return;
  }
  QDialog::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Window layouts

void TimerDialog::update_window_layout_button() {
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (!entry || (!entry->asset && !entry->collection)) return;
    const auto [ref_type, ref_id] = reference_of(*entry);
    const bool saved =
        owner_->store()->get_window_snapshot(ref_type, ref_id, std::string(SNAPSHOT_DEFAULT)).has_value();
    compact_layout_btn_->setToolTip(saved ? QStringLiteral("Window layout saved (click to save again)")
                                          : QStringLiteral("Save window layout"));
    set_style_property(compact_layout_btn_, "hasSnapshot",
                       saved ? QStringLiteral("true") : QStringLiteral("false"));
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error updating window layout button: %1").arg(error_text(error)));
  }
}

void TimerDialog::show_window_layout_menu(const QPoint& pos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("Save Window Layout"), this, &TimerDialog::save_window_layout);
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (entry) {
      const auto [ref_type, ref_id] = reference_of(*entry);
      if (owner_->store()->get_window_snapshot(ref_type, ref_id, std::string(SNAPSHOT_DEFAULT))) {
        menu->addAction(QStringLiteral("Clear Saved Layout"), this, &TimerDialog::clear_window_layout);
      }
    }
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error checking for saved layout: %1").arg(error_text(error)));
  }
  popup_menu_ = menu;
  menu->popup(compact_layout_btn_->mapToGlobal(pos));
}

void TimerDialog::save_window_layout() {
  if (!playlist_item_id_ || owner_ == nullptr || owner_->store() == nullptr) return;
  Store& store = *owner_->store();
  QPointer<QProgressDialog> progress;
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (!entry) return;
    WindowManager* wm = owner_->window_manager();
    if (wm == nullptr) {
      prompts().warning(this, QStringLiteral("No Applications"),
                        QStringLiteral("Could not determine which applications to capture."));
      return;
    }
    // On macOS nothing can be captured without Accessibility access; the prompt says why and where.
    if (!require_accessibility(this, "capture", wm)) return;

    std::vector<std::string> paths;
    if (entry->item_type == ITEM_TYPE_COLLECTION) {
      for (const CollectionItem& member : store.get_collection_items(entry->item_id)) {
        if (member.asset && !member.asset->path.empty()) paths.push_back(member.asset->path);
      }
    } else if (entry->asset && !entry->asset->path.empty()) {
      paths.push_back(entry->asset->path);
    }

    const AppMapping mapping = owner_->owner_app_mapping();
    const LockedApps locked = owner_->owner_locked_apps();
    std::set<std::string> expected;  // in text order
    bool web = false;
    for (const std::string& path : paths) {
      if (is_web_address(path)) {
        web = true;
        continue;
      }
      if (const auto app = get_default_app_for_file(path, &mapping, &locked)) {
        expected.insert(is_absolute_app_path(*app) ? path_file_name(*app) : *app);
      }
    }
    if (web) {
      bool browser_running = false;
      for (const std::string& app : wm->get_running_apps()) {
        if (!is_browser_app(app)) continue;
        expected.insert(app);
        browser_running = true;
      }
      if (!browser_running) {
        const std::optional<std::string> browser =
            browser_lookup() ? browser_lookup()() : get_default_browser();
        if (browser && !browser->empty()) expected.insert(*browser);
      }
    }
    if (expected.empty()) {
      prompts().warning(this, QStringLiteral("No Applications"),
                        QStringLiteral("Could not determine which applications to capture."));
      return;
    }

    std::vector<std::string> resolved;
    for (const std::string& app : expected) {
      const std::optional<std::string> identity = wm->resolve_app_identity(app, &store);
      if (identity && !identity->empty() &&
          std::find(resolved.begin(), resolved.end(), *identity) == resolved.end()) {
        resolved.push_back(*identity);
      }
    }
    if (resolved.empty()) {
      QStringList lines;
      for (const std::string& app : expected)
        lines << QStringLiteral("  • %1").arg(QString::fromStdString(app));
      prompts().warning(this, QStringLiteral("Apps Not Running"),
                        QStringLiteral("The following applications need to be running:\n\n%1\n\n"
                                       "Please open the files, arrange windows, then try again.")
                            .arg(lines.join(QLatin1Char('\n'))));
      return;
    }

    progress = busy_progress(QStringLiteral("Storing Window Layout"),
                             QStringLiteral("Capturing window positions..."), this);
    QCoreApplication::processEvents();

    WindowLayout layout = wm->capture_snapshot(resolved);
    if (is_compact_ && isVisible()) {
      const QPoint corner = screen_corner();
      layout.push_back(compact_timer_entry(corner.x(), corner.y(), width(), height()));
    }
    if (layout.empty()) {
      if (progress) progress->close();
      prompts().warning(this, QStringLiteral("No Windows Found"),
                        QStringLiteral("Could not find any windows for the running application(s)."));
      return;
    }

    const auto [ref_type, ref_id] = reference_of(*entry);
    store.save_window_snapshot({ref_type, ref_id, std::string(SNAPSHOT_DEFAULT)}, window_layout_text(layout));
    QCoreApplication::processEvents();
    update_window_layout_button();
    if (progress) progress->close();

    std::set<std::string> apps;
    for (const auto& window : layout) apps.insert(entry_text(window, "app").value_or(std::string()));
    prompts().information(
        this, QStringLiteral("Layout Saved"),
        QStringLiteral("Saved %1 window(s) from %2 app(s)").arg(layout.size()).arg(apps.size()));
    update_window_layout_button();
  } catch (const std::exception& error) {
    if (progress) progress->close();
    prompts().critical(this, QStringLiteral("Error Saving Layout"),
                       QStringLiteral("An error occurred:\n%1").arg(error_text(error)));
  }
}

void TimerDialog::clear_window_layout() {
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (!entry) return;
    const auto [ref_type, ref_id] = reference_of(*entry);
    owner_->store()->delete_window_snapshot(ref_type, ref_id, std::string(SNAPSHOT_DEFAULT));
    update_window_layout_button();
    prompts().information(this, QStringLiteral("Layout Cleared"),
                          QStringLiteral("Saved window layout has been cleared."));
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Error Clearing Layout"),
                       QStringLiteral("An error occurred:\n%1").arg(error_text(error)));
  }
}

}  // namespace lumetto
