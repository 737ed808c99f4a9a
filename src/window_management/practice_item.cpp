/*
 * Opens a practice item's files and then passes its saved window layout to a restore step the
 * caller supplies. LayoutInput carries that layout as stored text or parsed JSON and reads the
 * text only when layout() is called, so malformed text fails there and not at construction.
 */
#include "window_management/practice_item.h"

#include <exception>

#include "core/file_kinds.h"

namespace lumetto {

LayoutInput::LayoutInput(const WindowSnapshot& record) : text_(record.snapshot_data) {}

LayoutInput::LayoutInput(const std::optional<WindowSnapshot>& record) {
  if (record) text_ = record->snapshot_data;
}

LayoutInput::LayoutInput(WindowLayout layout) : parsed_(std::move(layout)) {}

// Checks without parsing, so the stored text "[]" counts as not empty here.
bool LayoutInput::empty() const {
  if (parsed_) return parsed_->is_null() || parsed_->empty();
  return !text_ || text_->empty();
}

WindowLayout LayoutInput::layout() const {
  if (parsed_) {
    // Null and missing layouts become an empty list, so callers can loop over the result without a
    // check; an object or a plain value throws.
    if (parsed_->is_null()) return WindowLayout::array();
    if (!parsed_->is_array()) throw LayoutFormatError("Window layout is not a JSON list of windows");
    return *parsed_;
  }
  if (!text_ || text_->empty()) return WindowLayout::array();
  return parse_window_layout(*text_);
}

bool item_needs_browser(const PracticeItem& item) {
  // An asset decides alone; the collection is looked at only when there is none.
  if (item.asset) return is_web_address(item.asset->path);
  if (item.collection) {
    for (const Asset& member : item.collection_assets) {
      if (is_web_address(member.path)) return true;
    }
  }
  return false;
}

LaunchResult launch_practice_item(
    const PracticeItem& item, const AppMapping* app_mapping, const LockedApps* locked_apps,
    const std::function<std::vector<std::string>(const LayoutInput&)>& wait_and_restore,
    const std::function<void(const std::exception&)>& on_failure) {
  LaunchResult result;
  // An exception skips the remaining files and the restore, but the applications and errors
  // gathered so far are still returned.
  try {
    const auto handle_path = [&](const std::string& path) {
      std::optional<std::string> app;
      // A web address gets no application, so no browser is added to opened_apps on its account.
      if (!is_web_address(path)) {
        app = get_default_app_for_file(path, app_mapping, locked_apps);
        // Recorded before the open is tried, so an application is listed even when its file fails
        // to open.
        if (app && !app->empty()) result.opened_apps.insert(*app);
      }
      // One file that will not open does not stop the others.
      const OpenResult opened = open_in_default_app(path, app);
      if (!opened.ok && opened.error && !opened.error->empty()) result.errors.push_back(*opened.error);
    };
    if (item.asset && !item.asset->path.empty()) {
      handle_path(item.asset->path);
    } else if (item.collection) {
      for (const Asset& member : item.collection_assets) {
        if (!member.path.empty()) handle_path(member.path);
      }
    }
    // Runs after every file has been tried, even if some did not open, since the restore waits for
    // the applications started above.
    if (item.window_layout) {
      for (std::string& error : wait_and_restore(LayoutInput(*item.window_layout))) {
        result.errors.push_back(std::move(error));
      }
    }
  } catch (const std::exception& error) {
    if (on_failure) on_failure(error);
    result.errors.push_back(error.what());
  }
  return result;
}

}  // namespace lumetto
