#pragma once

// What the window managers are handed about the item being practised, and the platform-neutral steps
// of launching it. Qt-free.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/database/records.h"
#include "core/default_apps.h"
#include "window_management/layout_format.h"

namespace lumetto {

class Store;

// A playlist entry with everything launching it needs: its asset, or its collection together with the
// collection's member assets in collection order, and its stored "default" window layout if any.
struct PracticeItem {
  std::optional<Asset> asset;
  std::optional<Collection> collection;
  std::vector<Asset> collection_assets;
  std::optional<WindowSnapshot> window_layout;
};

// The input of wait_for_apps_and_restore: a stored record whose layout is still text, an already parsed
// layout, or nothing.
class LayoutInput {
 public:
  LayoutInput() = default;
  LayoutInput(const WindowSnapshot& record);                 // NOLINT(google-explicit-constructor)
  LayoutInput(const std::optional<WindowSnapshot>& record);  // NOLINT(google-explicit-constructor)
  LayoutInput(WindowLayout layout);                          // NOLINT(google-explicit-constructor)

  // True for no record, a record with empty text, and an empty or null layout.
  bool empty() const;
  // The layout; throws LayoutFormatError when the stored text is not one.
  WindowLayout layout() const;

 private:
  std::optional<std::string> text_;
  std::optional<WindowLayout> parsed_;
};

struct LaunchResult {
  std::set<std::string> opened_apps;
  std::vector<std::string> errors;
};

// The practice item of a playlist entry: its target as the store holds it now, the collection's member
// assets in collection order (members whose asset is gone are left out) and the "default" layout of
// the asset or collection. Store failures reach the caller.
PracticeItem practice_item_for(const PlaylistItem& entry, Store& store);

// An asset needs the browser when its path is a web address; a collection when any member's is.
bool item_needs_browser(const PracticeItem& item);

// Opens the item's files, each in the application its extension chooses, then, when the item carries
// its window layout, runs `wait_and_restore` on it and collects that wait's errors. Every failure ends
// up in `errors`; `on_failure` also sees failures other than a file that would not open.
LaunchResult launch_practice_item(
    const PracticeItem& item, const AppMapping* app_mapping, const LockedApps* locked_apps,
    const std::function<std::vector<std::string>(const LayoutInput&)>& wait_and_restore,
    const std::function<void(const std::exception&)>& on_failure = {});

}  // namespace lumetto
