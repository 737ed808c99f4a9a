#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <vector>

class QMimeData;

// The drag formats that pass between the library's views, and the sorting of what other applications
// drop on the library table.
namespace lumetto {

// Ids of dragged library rows, as decimal text joined by commas. A library drag always carries both
// formats, either possibly empty.
inline const QString ASSET_IDS_MIME = QStringLiteral("application/x-library-asset-ids");
inline const QString COLLECTION_IDS_MIME = QStringLiteral("application/x-library-collection-ids");

// The process a library drag comes from. Ids name rows of one library: a second Lumetto on another
// library drags ids of its own, which here would name other items (or none).
inline const QString LIBRARY_PROCESS_MIME = QStringLiteral("application/x-lumetto-process-id");

QByteArray write_ids(const std::vector<std::int64_t>& ids);
// Marks a library drag as this process's.
void mark_from_this_process(QMimeData* data);
// True for a drag this process made (mark_from_this_process).
bool is_from_this_process(const QMimeData* data);
// The ids of one format; empty pieces (and anything that is not a number) are skipped. A drag from
// another process has none.
std::vector<std::int64_t> read_ids(const QMimeData* data, const QString& format);

// What a drop from another application holds that the library can take.
struct DroppedUrls {
  QStringList web_addresses;  // "http://", "https://" or "www." addresses, as dropped
  QStringList files;          // existing files, and folders whose name has an extension (packages)
};
DroppedUrls sort_dropped_urls(const QList<QUrl>& urls);

}  // namespace lumetto
