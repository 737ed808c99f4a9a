#pragma once

// Export and import of the whole library file. The library must never be lost on the way:
//  - both directions copy through SQLite's online backup, which reads one consistent state of the
//    source, never a half-written one;
//  - every file is written under a temporary name in its final folder, synced, and then renamed over
//    its final name, so a crash at any moment leaves the old file or the new one, never a torn one;
//  - an import first proves the chosen file is a healthy library, and keeps the library it replaces
//    as a dated backup beside it.

#include <QDateTime>
#include <stdexcept>
#include <string>

namespace lumetto {

class Store;

// Why an export or import was not done; what() is a sentence for the user. Nothing was changed.
class TransferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a copy of the library to `dest` (replacing a file there), with the library's permission bits
// and modification time. The library file itself is refused as the target.
void export_library(Store& store, const std::string& dest);

// Throws TransferError unless `path` is a SQLite database that passes its integrity check and holds
// the library's tables.
void check_library_file(const std::string& path);

// Replaces the library with the library in `source`, after check_library_file. The library that was
// there is kept beside it as backup_path_for(db_path, now) first. The Store lets go of its file; its
// next operation reads the new one (a restart then opens it the ordinary way). Returns the backup's
// path.
std::string import_library(Store& store, const std::string& source,
                           const QDateTime& now = QDateTime::currentDateTime());

// "<folder>/<stem>_before_import_<yyyy-MM-dd_HHmmss><ext>", with "-2", "-3", ... added before the
// extension while that name is taken.
std::string backup_path_for(const std::string& db_path, const QDateTime& now);

}  // namespace lumetto
