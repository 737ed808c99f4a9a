#include "core/program_folder.h"

#include <QFileInfo>

namespace lumetto {

#if !defined(_WIN32) && !defined(__APPLE__)
QString running_program_folder() {
  // Linux names the running executable in /proc; the other Unix systems we build for do the same.
  const QFileInfo program(QStringLiteral("/proc/self/exe"));
  const QString target = program.canonicalFilePath();
  return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}
#endif

}  // namespace lumetto
