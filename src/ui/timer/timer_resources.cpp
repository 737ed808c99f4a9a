#include "ui/timer/timer_resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "ui/resource_files.h"

namespace lumetto {

namespace {
QString& resource_dir_override() {
  static QString dir;
  return dir;
}
}  // namespace

void set_timer_resource_dir(const QString& dir) { resource_dir_override() = dir; }

QString find_timer_resource(const QString& file_name) {
  if (resource_dir_override().isEmpty()) return find_resource_file(file_name);
  const QFileInfo candidate(QDir(resource_dir_override()), file_name);
  return candidate.isFile() ? QDir::cleanPath(candidate.absoluteFilePath()) : QString();
}

}  // namespace lumetto
