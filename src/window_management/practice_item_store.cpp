/*
 * Builds a PracticeItem from a playlist entry by reading its target, and then that target's
 * default layout, from the store.
 */
#include "core/database/store.h"
#include "window_management/practice_item.h"

namespace lumetto {

PracticeItem practice_item_for(const PlaylistItem& entry, Store& store) {
  PracticeItem item;
  if (entry.item_type == ITEM_TYPE_ASSET) {
    item.asset = store.get_asset(entry.item_id);
    // The layout is read only for a target that still exists; a deleted one, like an unknown item
    // type, yields an empty item that opens nothing when launched.
    if (item.asset) {
      item.window_layout =
          store.get_window_snapshot(REF_TYPE_ASSET, entry.item_id, std::string(SNAPSHOT_DEFAULT));
    }
  } else if (entry.item_type == ITEM_TYPE_COLLECTION) {
    item.collection = store.get_collection(entry.item_id);
    if (item.collection) {
      for (const CollectionItem& member : store.get_collection_items(entry.item_id)) {
        if (member.asset) item.collection_assets.push_back(*member.asset);
      }
      item.window_layout =
          store.get_window_snapshot(REF_TYPE_COLLECTION, entry.item_id, std::string(SNAPSHOT_DEFAULT));
    }
  }
  return item;
}

}  // namespace lumetto
