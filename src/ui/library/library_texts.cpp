#include "ui/library/library_texts.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>
#include <exception>

#include "core/database/store.h"
#include "core/file_kinds.h"

namespace lumetto {

QString asset_tooltip(const Asset& asset) {
  QString type;
  if (asset.kind == "url") {
    type = QStringLiteral("URL");
  } else {
    const std::string extension = file_extension(asset.path);
    type = extension.empty() ? QStringLiteral("No extension") : qstr(extension);
  }
  return QStringLiteral("Type: %1\nPath: %2").arg(type, qstr(asset.path));
}

QStringList bullet_lines(const QStringList& names, const QString& empty_text) {
  if (names.isEmpty()) return {QStringLiteral("• ") + empty_text};
  QStringList lines;
  const int shown = std::min<int>(TOOLTIP_MAX_NAMES, names.size());
  for (int i = 0; i < shown; ++i) lines << QStringLiteral("• ") + names.at(i);
  if (names.size() > shown) lines << QStringLiteral("…and %1 more").arg(names.size() - shown);
  return lines;
}

QString collection_tooltip(Store& store, const Collection& collection) {
  try {
    QStringList members;
    for (const CollectionItem& member : store.get_collection_items(collection.id)) {
      if (member.asset) members << qstr(member.asset->name);
    }
    // Sorted by the lower-case form, as a reader scans an alphabetical list.
    std::stable_sort(members.begin(), members.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    QStringList playlists;
    for (const std::string& name : store.get_collection_playlists(collection.id)) playlists << qstr(name);

    QStringList lines{QStringLiteral("Files in this collection:")};
    lines << bullet_lines(members, QStringLiteral("(no files)"));
    lines << QString() << QStringLiteral("In Playlists:");
    lines << bullet_lines(playlists, QStringLiteral("(none)"));
    return lines.join(QLatin1Char('\n'));
  } catch (const std::exception&) {
    return QStringLiteral("Collection: ") + qstr(collection.name);
  }
}

const ItemIcons& item_icons() {
  static const ItemIcons icons = [] {
    QStyle* style = QApplication::style();
    return ItemIcons{style->standardIcon(QStyle::SP_FileIcon), style->standardIcon(QStyle::SP_DirIcon),
                     style->standardIcon(QStyle::SP_DriveNetIcon)};
  }();
  return icons;
}

}  // namespace lumetto
