/*
 * Resolves a fixed list of places relative to the executable's folder and looks a file name up in
 * them in order, so an earlier folder wins.
 */
#include "ui/resource_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumetto {

QStringList resource_folders() {
  const QDir app_dir(QCoreApplication::applicationDirPath());
  QStringList folders;
  for (const char* relative : {".", "../share/lumetto", "../Resources", "../../bin"}) {
    folders << QDir::cleanPath(app_dir.filePath(QString::fromLatin1(relative)));
  }
  return folders;
}

QString find_resource_file(const QString& file_name) {
  for (const QString& folder : resource_folders()) {
    const QFileInfo candidate(QDir(folder), file_name);
    // A directory of the same name does not count as a match.
    if (candidate.isFile()) return QDir::cleanPath(candidate.absoluteFilePath());
  }
  return {};
}

}  // namespace lumetto
