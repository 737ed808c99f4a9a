#include "ui/library/library_filters.h"

#include <set>

#include "core/database/store.h"
#include "core/file_kinds.h"
#include "ui/library/library_texts.h"

namespace lumetto {

namespace {

bool has_type(const Asset& asset, const QString& file_type) {
  if (file_type == QLatin1String("url")) return is_web_link(asset);
  return qstr(file_extension(asset.path)) == file_type;
}

}  // namespace

bool is_web_link(const Asset& asset) {
  return asset.kind == "url" || asset.path.starts_with("http://") || asset.path.starts_with("https://");
}

FilteredIds filter_library(Store& store, const LibraryFilter& filter) {
  FilteredIds ids;
  for (const Asset& asset : store.list_assets()) {
    if (!filter.search.isEmpty() && !qstr(asset.name).toLower().contains(filter.search)) continue;
    if (!filter.file_type.isEmpty() && !has_type(asset, filter.file_type)) continue;
    ids.assets.insert(asset.id);
  }
  for (const Collection& collection : store.list_collections()) {
    if (!filter.search.isEmpty() && !qstr(collection.name).toLower().contains(filter.search)) continue;
    if (!filter.file_type.isEmpty()) {
      bool any = false;
      for (const CollectionItem& member : store.get_collection_items(collection.id)) {
        if (member.asset && has_type(*member.asset, filter.file_type)) {
          any = true;
          break;
        }
      }
      if (!any) continue;
    }
    ids.collections.insert(collection.id);
  }
  // Each chosen tag narrows the result further, so several tags require all of them.
  for (const QString& tag : filter.tags) {
    const std::string name = tag.toStdString();
    QSet<std::int64_t> tagged_assets;
    for (const Asset& asset : store.get_assets_by_tag(name)) tagged_assets.insert(asset.id);
    QSet<std::int64_t> tagged_collections;
    for (const Collection& collection : store.get_collections_by_tag(name))
      tagged_collections.insert(collection.id);
    ids.assets.intersect(tagged_assets);
    ids.collections.intersect(tagged_collections);
  }
  return ids;
}

QString filter_status_text(const LibraryFilter& filter, const FilteredIds& ids) {
  QStringList parts;
  if (!filter.search.isEmpty()) parts << QStringLiteral("search: '%1'").arg(filter.search);
  if (!filter.file_type.isEmpty()) parts << QStringLiteral("type: %1").arg(filter.file_type);
  if (!filter.tags.isEmpty()) parts << QStringLiteral("tags: %1").arg(filter.tags.join(QStringLiteral(", ")));
  return QStringLiteral("Showing %1 item(s) (%2 files, %3 collections) - %4")
      .arg(QString::number(ids.assets.size() + ids.collections.size()), QString::number(ids.assets.size()),
           QString::number(ids.collections.size()), parts.join(QStringLiteral(" | ")));
}

std::vector<TypeChoice> type_choices(const std::vector<Asset>& assets) {
  bool any_web_link = false;
  std::set<std::string> extensions;
  for (const Asset& asset : assets) {
    if (is_web_link(asset)) {
      any_web_link = true;
      continue;
    }
    if (const std::string extension = file_extension(asset.path); !extension.empty())
      extensions.insert(extension);
  }
  std::vector<TypeChoice> choices{{QStringLiteral("All File Types"), QString()}};
  if (any_web_link) choices.push_back({QStringLiteral("URLs"), QStringLiteral("url")});
  for (const std::string& extension : extensions) {
    const QString value = qstr(extension);
    choices.push_back({QStringLiteral("%1 files (*%2)").arg(value.mid(1).toUpper(), value), value});
  }
  return choices;
}

}  // namespace lumetto
