#include "core/program_folder.h"

#include <windows.h>

#include <QFileInfo>
#include <vector>

namespace lumetto {

QString running_program_folder() {
  std::vector<wchar_t> path(MAX_PATH);
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      return QFileInfo(QString::fromWCharArray(path.data(), static_cast<int>(length))).absolutePath();
    }
    path.resize(path.size() * 2);  // cut short: a longer path
  }
}

}  // namespace lumetto
