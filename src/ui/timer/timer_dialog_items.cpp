// The bar's item actions: moving to the previous or next entry, and editing the entry in place (web
// address, notes, duration, tempo, timer mode). Every value edited here is written to the library at
// once, so nothing is lost when the session ends without returning to the practice window.

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "audio/metronome_engine.h"
#include "core/database/errors.h"
#include "core/database/store.h"
#include "core/file_kinds.h"
#include "core/logging.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/prompts.h"
#include "ui/qt_text.h"
#include "ui/timer/clickable_label.h"
#include "ui/timer/practice_run_recorder.h"
#include "ui/timer/timer_dialog.h"
#include "ui/timer/timer_owner.h"
#include "window_management/layout_format.h"

namespace lumetto {

namespace {

// Milliseconds a notes tooltip stays up. _show_notes_tooltip uses the longer time for real notes
// and the shorter one for the hint that there are none.
constexpr int NOTES_TOOLTIP_MS = 3000;
constexpr int NO_NOTES_TOOLTIP_MS = 2000;

QString bar_entry_name(const PlaylistItem& entry) {
  if (entry.asset) return qstr(entry.asset->name);
  if (entry.collection) return qstr(entry.collection->name);
  return QStringLiteral("Practice Item");
}

// Room kept for a window manager's title bar and frame, which Qt learns of only after mapping.
constexpr int FRAME_ALLOWANCE = 32;
// Pixels left free between the bar and the window, whether the window goes below or above.
constexpr int GAP_TO_BAR = 8;

// Qt centres a child window on its parent. The bar usually sits at a screen edge, so centred on it
// the window would hang off the screen with its title bar out of reach: put it beside the bar
// instead, below when it fits, else above, and inside the screen's free area either way.
void place_beside_bar(QWidget* window, const QWidget* bar) {
  // Without a screen there is no free area to fit into, so the window stays where Qt would put it.
  const QScreen* screen = bar->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect bar_frame = bar->frameGeometry();
  // The window has not been shown yet, so its real size is not settled. The hint is widened to the
  // minimum size, which matters for the URL dialog with its minimum width of 500.
  const QSize size = window->sizeHint().expandedTo(window->minimumSize());
  const int height = size.height() + FRAME_ALLOWANCE;
  // Example: a bar with its top at 1000 and its bottom at 1059, a free area ending at 1079, and a
  // window 300 high. The height with the frame is 332 and top starts at 1067. As 1067 + 332 passes
  // 1079, the window goes above instead, at 1000 - 8 - 332 = 660.
  int top = bar_frame.bottom() + GAP_TO_BAR;
  if (top + height > area.bottom()) top = bar_frame.top() - GAP_TO_BAR - height;
  // A window taller than the free area would give an upper limit below the lower one, for which
  // std::clamp is undefined. The std::max lifts the limit to the area's top, so such a window
  // starts there and its title bar stays in reach.
  top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() - height));
  // Lines up with the bar's left edge unless that would run off the right side. With the bar at
  // 1700, an area from 0 to 1919 and a width of 500, left becomes 1419. The std::max guards the
  // clamp as it does for the height.
  const int left =
      std::clamp(bar_frame.left(), area.left(), std::max(area.left(), area.right() - size.width()));
  // move() places the frame's corner once the window is managed; the client area then sits below it.
  window->move(left, top);
}

}  // namespace

// These windows are deleted after they close, so a caller should test the result for null and not
// hold on to it across a return to the event loop.
QDialog* TimerDialog::url_dialog() const { return url_dialog_.data(); }
QDialog* TimerDialog::notes_editor() const { return notes_editor_.data(); }
QMenu* TimerDialog::popup_menu() const { return popup_menu_.data(); }
QProgressDialog* TimerDialog::progress_window() const { return progress_window_.data(); }

void TimerDialog::connect_item_actions() {
  connect(compact_prev_btn_, &QPushButton::clicked, this, &TimerDialog::navigate_previous);
  connect(compact_next_btn_, &QPushButton::clicked, this, &TimerDialog::navigate_next);
  connect(compact_countdown_, &ClickableLabel::clicked, this, &TimerDialog::edit_duration_inline);
  connect(compact_bpm_label_, &ClickableLabel::clicked, this, &TimerDialog::edit_bpm_inline);
  connect(compact_mode_arrow_, &ClickableLabel::clicked, this, [this] {
    const bool stopwatch = timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data());
    switch_timer_mode(
        QString::fromLatin1(stopwatch ? TIMER_MODE_COUNTDOWN.data() : TIMER_MODE_STOPWATCH.data()));
  });

  compact_timer_btn_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(compact_timer_btn_, &QWidget::customContextMenuRequested, this, &TimerDialog::show_timer_mode_menu);

  compact_now_playing_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(compact_now_playing_, &QWidget::customContextMenuRequested, this,
          &TimerDialog::handle_item_name_right_click);

  // Either button opens the notes; the pointer entering shows them.
  connect(compact_notes_btn_, &QPushButton::clicked, this, &TimerDialog::edit_notes);
  compact_notes_btn_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(compact_notes_btn_, &QWidget::customContextMenuRequested, this, [this] { edit_notes(); });

  connect(compact_layout_btn_, &QPushButton::clicked, this, &TimerDialog::save_window_layout);
  compact_layout_btn_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(compact_layout_btn_, &QWidget::customContextMenuRequested, this,
          &TimerDialog::show_window_layout_menu);
}

std::optional<PlaylistItem> TimerDialog::read_entry() const {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id_ || store == nullptr) return std::nullopt;
  return store->get_playlist_item_by_id(*playlist_item_id_);
}

std::pair<std::string, std::int64_t> TimerDialog::reference_of(const PlaylistItem& entry) {
  if (entry.item_type == ITEM_TYPE_COLLECTION) return {REF_TYPE_COLLECTION, entry.item_id};
  return {REF_TYPE_ASSET, entry.item_id};
}

QProgressDialog* TimerDialog::busy_progress(const QString& title, const QString& text, QWidget* parent) {
  auto* progress = new QProgressDialog(text, QString(), 0, 0, parent);
  progress->setWindowTitle(title);
  progress->setCancelButton(nullptr);
  progress->setWindowModality(Qt::ApplicationModal);
  progress->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::CustomizeWindowHint);
  progress->setMinimumDuration(0);
  progress->setAttribute(Qt::WA_DeleteOnClose);
  progress->show();
  progress->raise();
  progress->activateWindow();
  progress_window_ = progress;
  return progress;
}

// ---------------------------------------------------------------------------------------------------
// Moving between items

void TimerDialog::navigate_previous() { navigate(-1); }

void TimerDialog::navigate_next() { navigate(+1); }

void TimerDialog::navigate(int offset) {
  pause_clock();
  if (owner_ == nullptr || !owner_->can_navigate()) return;

  if (QWidget* practice = owner_->owner_widget()) practice->window()->showMinimized();
  owner_->navigate_playlist_relative(offset);
  // The selection change reaches the practice window through queued events; it makes the new entry
  // current only once they have run.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  const std::optional<PlaylistItem> next = owner_->owner_current_item();
  if (!next) {
    if (offset < 0) {
      log::get(log::TIMER_LOGGER)->warn("Previous-item navigation aborted: no item is current");
    }
    return;
  }

  run_recorder_->end(PracticeRunRecorder::EndReason::EntryChanged, current_bpm_);
  navigation_in_progress_ = true;
  owner_->set_navigation_in_progress(true);
  close();

  const QString name = bar_entry_name(*next);
  const QString step = owner_->owner_last_opened_apps().empty()
                           ? QStringLiteral("Opening ‘%1’…").arg(name)
                           : QStringLiteral("Closing the previous item — ‘%1’ is up next.").arg(name);
  // Owned by the practice window, which outlives this timer; whoever finishes the launch closes it.
  QProgressDialog* progress = busy_progress(
      QStringLiteral("Lumetto"), QStringLiteral("Preparing your practice session…\n\n%1").arg(step),
      owner_->owner_widget());
  QCoreApplication::processEvents();

  const TimerLaunchPreferences preferences = owner_->timer_launch_preferences();
  // The launch replaces this window and may delete it: afterwards it is reached only through `self`.
  const QPointer<TimerDialog> self(this);
  TimerOwner* owner = owner_;
  owner->launch_timer(preferences.with_metronome, preferences.start_immediately, progress);
  end_navigation(self, owner);
}

void TimerDialog::end_navigation(const QPointer<TimerDialog>& self, TimerOwner* owner) {
  // The move has ended, whichever way: a launch that stopped early (a file that would not open) leaves
  // this window in place, and it must close and restore the selection as any other bar does.
  owner->set_navigation_in_progress(false);
  if (self) self->navigation_in_progress_ = false;
}

void TimerDialog::update_navigation_tooltips() {
  const auto fall_back = [this] {
    compact_prev_btn_->setToolTip(QStringLiteral("Previous playlist item"));
    compact_next_btn_->setToolTip(QStringLiteral("Next playlist item"));
  };
  if (owner_ == nullptr || !owner_->can_navigate()) {
    fall_back();
    return;
  }
  try {
    const std::optional<QString> previous = owner_->get_playlist_item_name(-1);
    const std::optional<QString> next = owner_->get_playlist_item_name(+1);
    const bool has_previous = previous && !previous->isEmpty();
    const bool has_next = next && !next->isEmpty();
    compact_prev_btn_->setToolTip(has_previous ? QStringLiteral("Previous: %1").arg(*previous)
                                               : QStringLiteral("Previous (none)"));
    compact_prev_btn_->setEnabled(has_previous);
    compact_next_btn_->setToolTip(has_next ? QStringLiteral("Next: %1").arg(*next)
                                           : QStringLiteral("Next (none)"));
    compact_next_btn_->setEnabled(has_next);
  } catch (const std::exception&) {
    fall_back();
  }
}

// ---------------------------------------------------------------------------------------------------
// Item name and web address

void TimerDialog::update_item_name_tooltip() {
  QString tooltip;
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (entry && entry->asset && entry->asset->kind == std::string("url")) {
      tooltip = QStringLiteral("Right-click to update URL");
    }
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error reading the item for its name tooltip: %1")
                      .arg(QString::fromUtf8(error.what())));
  }
  compact_now_playing_->setToolTip(tooltip);
}

void TimerDialog::handle_item_name_right_click(const QPoint& /*pos*/) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = read_entry();
    if (entry && entry->asset && entry->asset->kind == std::string("url")) {
      show_url_update_dialog(*entry->asset, *store);
    }
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error opening URL update: %1").arg(QString::fromUtf8(error.what())));
  }
}

void TimerDialog::restart_name_scroll() {
  scroll_position_ = 0;
  scroll_direction_ = 1;
  compact_now_playing_->setText(full_playlist_text_);
  if (full_playlist_text_.size() > MAX_VISIBLE_CHARS) {
    scroll_timer_->start(SCROLL_STEP_MS);
  } else {
    scroll_timer_->stop();
  }
}

void TimerDialog::show_url_update_dialog(const Asset& asset, Store& /*store*/) {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("UrlUpdateDialog"));
  dialog->setWindowTitle(QStringLiteral("Update URL - %1").arg(qstr(asset.name)));
  dialog->setMinimumWidth(500);
  auto* rows = new QVBoxLayout(dialog);
  rows->setContentsMargins(16, 16, 16, 16);
  rows->setSpacing(12);

  rows->addWidget(new QLabel(QStringLiteral("Current URL:"), dialog));
  auto* current = new QLineEdit(qstr(asset.path), dialog);
  current->setObjectName(QStringLiteral("CurrentUrlField"));
  current->setReadOnly(true);
  current->setStyleSheet(QStringLiteral("background-color: #f3f4f6;"));
  rows->addWidget(current);

  rows->addWidget(new QLabel(QStringLiteral("New URL:"), dialog));
  auto* entered = new QLineEdit(dialog);
  entered->setObjectName(QStringLiteral("NewUrlField"));
  entered->setPlaceholderText(QStringLiteral("Paste new URL here..."));
  rows->addWidget(entered);

  auto* cancel = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", dialog);
  auto* update = dialog_button(QStringLiteral("Update URL"), "DialogSaveButton", dialog);
  update->setDefault(true);
  rows->addLayout(lumetto::button_row(cancel, update));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(update, &QPushButton::clicked, dialog, &QDialog::accept);

  // Whatever the answer, the bar gets the focus back once the dialog is gone, so its keys and clicks
  // work at once.
  const auto finish = [this, dialog] {
    dialog->deleteLater();
    QTimer::singleShot(0, this, [this] {
      raise();
      activateWindow();
      setFocus();
    });
  };
  const std::int64_t asset_id = asset.id;
  const QString current_url = qstr(asset.path);
  connect(dialog, &QDialog::accepted, this, [this, finish, entered, asset_id, current_url] {
    const QString text = entered->text();
    finish();
    apply_url_update(asset_id, current_url, text);
  });
  connect(dialog, &QDialog::rejected, this, finish);

  // No nested event loop: one run under this frameless, always-on-top window leaves it deaf to
  // clicks on some desktops after the dialog closes.
  url_dialog_ = dialog;
  dialog->setWindowModality(Qt::WindowModal);
  place_beside_bar(dialog, this);
  dialog->open();
}

void TimerDialog::apply_url_update(std::int64_t asset_id, const QString& current_url,
                                   const QString& entered) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (store == nullptr) return;
  const QString text = entered.trimmed();
  if (text.isEmpty() || text == current_url) return;
  if (!is_typed_web_address(text.toStdString())) {
    prompts().warning(this, QStringLiteral("Invalid URL"), QString::fromUtf8(TYPED_WEB_ADDRESS_RULE));
    return;
  }
  try {
    if (!store->update_asset_url(asset_id, text.toStdString())) {
      // Deleted from the library meanwhile: nothing was written, and the musician must not think so.
      prompts().critical(this, QStringLiteral("Update Failed"),
                         QStringLiteral("Failed to update URL: the item is no longer in the library."));
      return;
    }
  } catch (const StoreError& duplicate) {
    std::optional<Asset> existing;
    try {
      existing = store->get_asset_by_path(text.toStdString());
    } catch (const std::exception&) {
      existing.reset();
    }
    if (existing && existing->id != asset_id && playlist_item_id_) {
      const auto answer = prompts().question(
          this, QStringLiteral("URL Already Exists"),
          QStringLiteral("This URL already exists in the library as '%1'.\n\n"
                         "Do you want to switch this playlist item to that existing URL asset?")
              .arg(qstr(existing->name)),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
      if (answer == QMessageBox::Yes) switch_to_existing_url_asset(*existing);
      return;
    }
    prompts().warning(this, QStringLiteral("URL Already Exists"), QString::fromUtf8(duplicate.what()));
    return;
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Update Failed"),
                       QStringLiteral("Failed to update URL: %1").arg(QString::fromUtf8(error.what())));
    return;
  }
  restart_name_scroll();
  prompts().information(this, QStringLiteral("URL Updated"),
                        QStringLiteral("URL has been updated successfully.\n\n"
                                       "This change applies to:\n"
                                       "• Library asset\n"
                                       "• All playlists containing this item\n"
                                       "• All collections containing this item"));
}

void TimerDialog::switch_to_existing_url_asset(const Asset& existing) {
  Store* store = owner_->store();
  const std::int64_t entry_id = *playlist_item_id_;
  bool switched = false;
  try {
    switched = store->reassign_playlist_item_asset(entry_id, existing.id);
  } catch (const std::exception& error) {
    prompts().critical(this, QStringLiteral("Update Failed"),
                       QStringLiteral("Failed to update URL: %1").arg(QString::fromUtf8(error.what())));
    return;
  }
  if (!switched) {
    prompts().warning(this, QStringLiteral("Switch Failed"),
                      QStringLiteral("Could not switch this playlist item to the existing URL asset."));
    return;
  }
  const QPointer<TimerDialog> self(this);
  try {
    const std::optional<PlaylistItem> fresh = store->get_playlist_item_by_id(entry_id);
    owner_->set_owner_current_item(fresh);
    if (const auto playlist_id = owner_->owner_current_playlist_id()) {
      owner_->load_playlist(*playlist_id, true);
      owner_->select_playlist_item(entry_id);
    }
    prompts().information(
        this, QStringLiteral("Switched to Existing URL"),
        QStringLiteral("This playlist item now points to the existing URL asset in your library."));
    const TimerLaunchPreferences preferences = owner_->timer_launch_preferences();
    navigation_in_progress_ = true;
    owner_->set_navigation_in_progress(true);
    close();
    // As when moving to another entry, the launch may delete this window.
    TimerOwner* owner = owner_;
    owner->launch_timer(preferences.with_metronome, preferences.start_immediately, nullptr);
    end_navigation(self, owner);
    return;
  } catch (const std::exception& error) {
    prompts().warning(
        self.data(), QStringLiteral("Switch Completed With Warning"),
        QStringLiteral("The playlist item was switched, but the timer view could not fully refresh: %1")
            .arg(QString::fromUtf8(error.what())));
  }
}

// ---------------------------------------------------------------------------------------------------
// Notes

void TimerDialog::show_notes_tooltip() {
  if (!playlist_item_id_) return;
  Store* store = owner_ ? owner_->store() : nullptr;
  if (store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = store->get_playlist_item(*playlist_item_id_);
    if (!entry) return;
    const QString notes = qstr(entry->notes.value_or(std::string()));
    if (!notes.isEmpty()) {
      QToolTip::showText(QCursor::pos(), notes, compact_notes_btn_, {}, NOTES_TOOLTIP_MS);
    } else {
      QToolTip::showText(QCursor::pos(), QStringLiteral("No notes yet\nClick to add notes"),
                         compact_notes_btn_, {}, NO_NOTES_TOOLTIP_MS);
    }
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error showing notes tooltip: %1").arg(QString::fromUtf8(error.what())));
  }
}

void TimerDialog::edit_notes() {
  if (!playlist_item_id_) return;
  Store* store = owner_ ? owner_->store() : nullptr;
  if (store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = store->get_playlist_item(*playlist_item_id_);
    if (!entry) return;
    if (notes_editor_) notes_editor_->close();

    auto* editor = new QDialog(this);
    editor->setObjectName(QStringLiteral("NotesEditor"));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    editor->setWindowTitle(QStringLiteral("Edit Notes - %1").arg(asset_name_));
    editor->setMinimumSize(400, 300);
    auto* rows = new QVBoxLayout(editor);
    auto* text = new QPlainTextEdit(editor);
    text->setObjectName(QStringLiteral("NotesText"));
    text->setPlaceholderText(QStringLiteral("Add notes for this practice item..."));
    text->setPlainText(qstr(entry->notes.value_or(std::string())));
    rows->addWidget(text);
    auto* cancel = dialog_button(QStringLiteral("Cancel"), "DialogCancelButton", editor);
    auto* save = dialog_button(QStringLiteral("Save"), "DialogSaveButton", editor);
    rows->addLayout(lumetto::button_row(cancel, save));
    connect(cancel, &QPushButton::clicked, editor, &QDialog::close);
    connect(save, &QPushButton::clicked, this, [this, text] { save_notes(text); });

    notes_editor_ = editor;
    place_beside_bar(editor, this);
    editor->show();
    editor->raise();
    editor->activateWindow();
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error opening notes editor: %1").arg(QString::fromUtf8(error.what())));
  }
}

void TimerDialog::save_notes(QPlainTextEdit* editor) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id_ || store == nullptr) return;
  try {
    store->update_playlist_item_notes(*playlist_item_id_, editor->toPlainText().toStdString());
  } catch (const std::exception& error) {
    // The text stays in the open editor, so nothing typed is lost.
    console_print(QStringLiteral("Error saving notes: %1").arg(QString::fromUtf8(error.what())));
    return;
  }
  owner_->refresh_playlist_table();
  if (notes_editor_) notes_editor_->close();
}

// ---------------------------------------------------------------------------------------------------
// Duration, tempo and timer mode

void TimerDialog::show_mode_time() { show_time(mode_seconds()); }

void TimerDialog::edit_duration_inline() {
  if (timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data())) {
    prompts().information(this, QStringLiteral("Not Available"),
                          QStringLiteral("Duration editing is only available in Countdown mode.\n\n"
                                         "Right-click the timer button to switch modes."));
    return;
  }
  if (is_running_) {
    const auto answer =
        prompts().question(this, QStringLiteral("Reset Timer?"),
                           QStringLiteral("Changing duration while running will reset the timer. Continue?"));
    if (answer != QMessageBox::Yes) return;
    pause_clock();
  }
  const std::optional<int> minutes =
      prompts().get_int(this, QStringLiteral("Edit Duration"), QStringLiteral("Duration (minutes):"),
                        total_seconds_ / 60, MINUTES_BOX_MIN, MINUTES_BOX_MAX, 1);
  if (!minutes || *minutes == total_seconds_ / 60) return;
  total_seconds_ = *minutes * 60;
  remaining_seconds_ = total_seconds_;
  spin_minutes_->setValue(*minutes);
  countdown_label_->setText(format_time(remaining_seconds_));
  compact_countdown_->setText(format_time(remaining_seconds_));
  set_countdown_state("normal");
  save_duration_to_db(*minutes);
}

void TimerDialog::save_duration_to_db(int minutes) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id_ || store == nullptr) return;
  try {
    store->update_playlist_item_time(*playlist_item_id_, minutes);
    console_print(QStringLiteral("Saved duration: %1 minutes to playlist_item %2")
                      .arg(minutes)
                      .arg(*playlist_item_id_));
    owner_->refresh_playlist_table();
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error saving duration: %1").arg(QString::fromUtf8(error.what())));
  }
}

void TimerDialog::edit_bpm_inline() {
  const std::optional<int> bpm =
      prompts().get_int(this, QStringLiteral("Edit BPM"), QStringLiteral("Tempo (BPM):"), current_bpm_,
                        BPM_PROMPT_MIN, BPM_PROMPT_MAX, 1);
  if (bpm) set_bpm_as_typed(*bpm);
}

void TimerDialog::set_bpm_as_typed(int bpm) {
  if (bpm == current_bpm_) return;
  current_bpm_ = bpm;
  // The field stops at its own maximum and stores what it took; the value entered is played and
  // stored below, so the bar's tempo is what is heard.
  spin_bpm_->setValue(bpm);
  compact_bpm_label_->setText(QStringLiteral("♩ %1").arg(bpm));
  if (metronome_running_) metronome_engine_->set_bpm(bpm);
  save_bpm_to_db(bpm);
}

void TimerDialog::step_tempo(int delta) {
  set_bpm_as_typed(std::clamp(current_bpm_ + delta, BPM_PROMPT_MIN, BPM_PROMPT_MAX));
}

void TimerDialog::save_bpm_to_db(int bpm) {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id_ || store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = store->get_playlist_item(*playlist_item_id_);
    if (!entry) return;
    const std::string subdivision = current_subdivision_.toStdString();
    if (entry->item_type == ITEM_TYPE_COLLECTION) {
      store->update_collection_metronome(entry->item_id, bpm, subdivision);
      console_print(QStringLiteral("Saved BPM: %1 to collection %2 (propagated to all items)")
                        .arg(bpm)
                        .arg(entry->item_id));
    } else {
      store->update_metronome_everywhere(entry->item_id, bpm, subdivision);
      console_print(
          QStringLiteral("Saved BPM: %1 to asset %2 (propagated to all items)").arg(bpm).arg(entry->item_id));
    }
    owner_->refresh_playlist_table();
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error saving BPM: %1").arg(QString::fromUtf8(error.what())));
  }
}

void TimerDialog::show_timer_mode_menu(const QPoint& pos) {
  const bool stopwatch = timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data());
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QString target =
      QString::fromLatin1(stopwatch ? TIMER_MODE_COUNTDOWN.data() : TIMER_MODE_STOPWATCH.data());
  menu->addAction(stopwatch ? QStringLiteral("Switch to Countdown") : QStringLiteral("Switch to Stopwatch"),
                  this, [this, target] { switch_timer_mode(target); });
  popup_menu_ = menu;
  menu->popup(compact_timer_btn_->mapToGlobal(pos));
}

void TimerDialog::switch_timer_mode(const QString& new_mode) {
  if (new_mode == timer_mode_) return;
  if (is_running_) pause_clock();
  timer_mode_ = new_mode;
  if (timer_mode_ == QLatin1String(TIMER_MODE_STOPWATCH.data())) {
    elapsed_seconds_ = 0;
  } else {
    remaining_seconds_ = total_seconds_;
  }
  show_mode_time();
  update_timer_button();
  update_mode_arrow();
  save_timer_mode_to_db();
}

void TimerDialog::save_timer_mode_to_db() {
  Store* store = owner_ ? owner_->store() : nullptr;
  if (!playlist_item_id_ || store == nullptr) return;
  try {
    const std::optional<PlaylistItem> entry = store->get_playlist_item_by_id(*playlist_item_id_);
    if (!entry) return;
    if (entry->item_type == ITEM_TYPE_COLLECTION) {
      store->update_collection_timer_mode(entry->item_id, timer_mode_.toStdString());
    } else {
      store->update_asset_timer_mode(entry->item_id, timer_mode_.toStdString());
    }
    // Only when the practice window still holds this entry: replacing another entry it moved to
    // would make its next Start open the wrong item.
    if (owner_->owner_current_playlist_item_id() == playlist_item_id_) {
      owner_->set_owner_current_item(store->get_playlist_item_by_id(*playlist_item_id_));
    }
  } catch (const std::exception& error) {
    console_print(QStringLiteral("Error saving timer mode: %1").arg(QString::fromUtf8(error.what())));
  }
}

}  // namespace lumetto
