#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>

#include "core/database/records.h"
#include "ui/qt_text.h"

// Texts and icons that the library's lists share: the tooltips of assets and collections and the
// standard icons that tell files, folders and web links apart.
namespace lumetto {

class Store;

// The most names a tooltip list shows before it says how many more there are.
inline constexpr int TOOLTIP_MAX_NAMES = 8;

// "Type: URL" for a web link, else "Type: .pdf" or "Type: No extension"; then "Path: {path}".
QString asset_tooltip(const Asset& asset);

// What a collection holds and where it is used: its member names (sorted ignoring case, at most
// TOOLTIP_MAX_NAMES, then "…and N more") and the active playlists that contain it. Reads the store;
// when that fails the tooltip only names the collection.
QString collection_tooltip(Store& store, const Collection& collection);

// Lines "• {name}" for the first TOOLTIP_MAX_NAMES names, "…and {n} more" after them, or the single
// line "• {empty_text}" when there are none. The names are taken in the order given.
QStringList bullet_lines(const QStringList& names, const QString& empty_text);

// The style's standard icons, looked up once per process: Qt hands out a new QIcon each time it is
// asked, and the lists ask for one per painted row.
struct ItemIcons {
  QIcon file;
  QIcon folder;
  QIcon network;
};
const ItemIcons& item_icons();

}  // namespace lumetto
