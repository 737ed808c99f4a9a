#include "ui/timer/timer_resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lumetto {

namespace {
QString& resource_dir_override() {
  static QString dir;
  return dir;
}
}  // namespace

void set_timer_resource_dir(const QString& dir) { resource_dir_override() = dir; }

QString find_timer_resource(const QString& file_name) {
  QStringList folders;
  if (!resource_dir_override().isEmpty()) {
    folders << resource_dir_override();
  } else {
    const QString app_dir = QCoreApplication::applicationDirPath();
    folders << app_dir << QDir(app_dir).filePath(QStringLiteral("../../bin"));
  }
  for (const QString& folder : folders) {
    const QFileInfo candidate(QDir(folder), file_name);
    if (candidate.isFile()) return QDir::cleanPath(candidate.absoluteFilePath());
  }
  return {};
}

}  // namespace lumetto
