// What the timer bar asks of the practice window: where the playlist stands, the entry being
// practised, and what a layout capture needs (the window manager and the application choices).

#include <QTableView>

#include "ui/practice/practice_playlist_model.h"
#include "ui/practice/practice_window.h"

namespace lumetto {

bool PracticeWindow::can_navigate() const {
  return current_playlist_id_.has_value() && pl_items_model_ != nullptr;
}

std::optional<std::int64_t> PracticeWindow::owner_current_playlist_id() const { return current_playlist_id_; }

std::optional<std::int64_t> PracticeWindow::owner_current_playlist_item_id() const {
  return current_playlist_item_id_;
}

std::optional<PlaylistItem> PracticeWindow::owner_current_item() const { return current_item_; }

void PracticeWindow::set_owner_current_item(const std::optional<PlaylistItem>& item) {
  current_item_ = item;
  if (item) current_playlist_item_id_ = item->id;
}

void PracticeWindow::select_playlist_item(std::int64_t playlist_item_id) {
  if (pl_items_model_ == nullptr) return;
  if (const std::optional<int> row = pl_items_model_->row_of_item(playlist_item_id)) select_row(*row);
}

WindowManager* PracticeWindow::window_manager() { return wm_; }

AppMapping PracticeWindow::owner_app_mapping() const {
  // The scan fills the map after the window's first picture; a capture may come first.
  return const_cast<PracticeWindow*>(this)->choices_.mapping();
}

LockedApps PracticeWindow::owner_locked_apps() const { return choices_.locked_apps(); }

QWidget* PracticeWindow::owner_widget() { return this; }

}  // namespace lumetto
