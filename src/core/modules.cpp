#include "core/modules.h"

#include "core/logging.h"
#include "core/program_folder.h"
#include "core/version.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace lumetto {

namespace {

struct LoadedModule {
  std::unique_ptr<QLibrary> library;  // kept for the life of the program: its code stays in use
  QString problem;                    // set when loading failed
};

// module_entry and link_module_entry may be called from any thread.
QMutex& modules_mutex() {
  static QMutex mutex;
  return mutex;
}

std::map<std::string, LoadedModule>& loaded() {
  static std::map<std::string, LoadedModule> modules;
  return modules;
}

std::map<std::pair<std::string, std::string>, void*>& linked() {
  static std::map<std::pair<std::string, std::string>, void*> entries;
  return entries;
}

QString program_folder() {
  static const QString folder = running_program_folder();
  return folder;
}

}  // namespace

QString module_path(const char* module) {
  const QString folder = program_folder();
  if (folder.isEmpty()) return {};
  const QString name = QString::fromUtf8(module);
#if defined(_WIN32)
  return QDir(folder).filePath(name + QStringLiteral(".dll"));
#elif defined(__APPLE__)
  return QDir::cleanPath(folder + QStringLiteral("/../PlugIns/") + name + QStringLiteral(".so"));
#else
  return QDir::cleanPath(folder + QStringLiteral("/../lib/lumetto/") + name + QStringLiteral(".so"));
#endif
}

namespace {

bool any_entry_linked(const char* module) {
  for (const auto& [key, address] : linked()) {
    if (key.first == module) return true;
  }
  return false;
}

// The module's slot, loaded on its first use; a failure is logged then, once, and kept.
LoadedModule& load(const char* module) {
  LoadedModule& slot = loaded()[module];
  if (slot.library || !slot.problem.isEmpty()) return slot;
  const QString path = module_path(module);
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
    slot.problem = QStringLiteral("the program's folder is not known, so %1 cannot be found")
                       .arg(QString::fromUtf8(module));
  } else if (!QFileInfo::exists(path)) {
    slot.problem = QStringLiteral("%1 is missing; installing Lumetto again brings it back")
                       .arg(QDir::toNativeSeparators(path));
  } else {
    auto library = std::make_unique<QLibrary>(path);
    if (library->load()) {
      // A module of another build may not fit this program's interfaces: only this version's is used.
      const QByteArray version_entry = QByteArray(module) + "_version";
      const auto version = reinterpret_cast<const char* (*)()>(library->resolve(version_entry.constData()));
      const QString built_for = version != nullptr ? QString::fromUtf8(version()) : QString();
      if (built_for == QString::fromUtf8(APP_VERSION)) {
        slot.library = std::move(library);
      } else {
        slot.problem = QStringLiteral("%1 belongs to another build of Lumetto (%2, this is %3)")
                           .arg(QDir::toNativeSeparators(path),
                                built_for.isEmpty() ? QStringLiteral("no version") : built_for,
                                QString::fromUtf8(APP_VERSION));
        library->unload();
      }
    } else {
      slot.problem = QStringLiteral("%1 could not be loaded: %2")
                         .arg(QDir::toNativeSeparators(path), library->errorString());
    }
  }
  if (!slot.problem.isEmpty()) {
    log::root()->error("The module {} cannot be used: {}", module, slot.problem.toStdString());
  }
  return slot;
}

}  // namespace

QString module_problem(const char* module) {
  const QMutexLocker lock(&modules_mutex());
  if (any_entry_linked(module)) return {};
  return load(module).problem;
}

ModuleEntry module_entry(const char* module, const char* entry) {
  const QMutexLocker lock(&modules_mutex());
  if (const auto it = linked().find({module, entry}); it != linked().end()) return {it->second, {}};
  LoadedModule& slot = load(module);
  if (!slot.library) return {nullptr, slot.problem};
  const auto address = reinterpret_cast<void*>(slot.library->resolve(entry));
  if (address == nullptr) {
    return {nullptr, QStringLiteral("%1 has no %2: it belongs to another build of Lumetto")
                         .arg(QDir::toNativeSeparators(slot.library->fileName()), QString::fromUtf8(entry))};
  }
  return {address, {}};
}

void link_module_entry(const char* module, const char* entry, void* address) {
  const QMutexLocker lock(&modules_mutex());
  if (address == nullptr) {
    linked().erase({module, entry});
  } else {
    linked()[{module, entry}] = address;
  }
}

}  // namespace lumetto
