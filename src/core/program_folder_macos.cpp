#include "core/program_folder.h"

#include <mach-o/dyld.h>

#include <QFileInfo>
#include <vector>

namespace lumetto {

QString running_program_folder() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // tells the size it needs
  std::vector<char> path(size + 1, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  const QString canonical = QFileInfo(QString::fromUtf8(path.data())).canonicalFilePath();
  return canonical.isEmpty() ? QString() : QFileInfo(canonical).absolutePath();
}

}  // namespace lumetto
