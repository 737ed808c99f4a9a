#include "ui/library/library_mime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>

#include "core/file_kinds.h"

namespace lumetto {

QByteArray write_ids(const std::vector<std::int64_t>& ids) {
  QByteArrayList parts;
  for (const std::int64_t id : ids) parts << QByteArray::number(static_cast<qlonglong>(id));
  return parts.join(',');
}

void mark_from_this_process(QMimeData* data) {
  data->setData(LIBRARY_PROCESS_MIME, QByteArray::number(QCoreApplication::applicationPid()));
}

bool is_from_this_process(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(LIBRARY_PROCESS_MIME)) return false;
  bool ok = false;
  const qint64 pid = data->data(LIBRARY_PROCESS_MIME).toLongLong(&ok);
  return ok && pid == QCoreApplication::applicationPid();
}

std::vector<std::int64_t> read_ids(const QMimeData* data, const QString& format) {
  std::vector<std::int64_t> ids;
  if (data == nullptr || !data->hasFormat(format) || !is_from_this_process(data)) return ids;
  for (const QByteArray& piece : data->data(format).split(',')) {
    bool ok = false;
    const qlonglong id = piece.trimmed().toLongLong(&ok);
    if (ok) ids.push_back(id);
  }
  return ids;
}

DroppedUrls sort_dropped_urls(const QList<QUrl>& urls) {
  DroppedUrls sorted;
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) {
      QString path = url.toLocalFile();
      while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
      const QFileInfo info(path);
      // A folder counts only as a document package: its name has an extension.
      if (info.isFile() || (info.isDir() && !file_extension(info.fileName().toStdString()).empty())) {
        sorted.files << path;
      }
      continue;
    }
    const QString text = url.toString();
    if (is_web_address(text.toStdString())) sorted.web_addresses << text;
  }
  return sorted;
}

}  // namespace lumetto
