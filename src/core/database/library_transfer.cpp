#include "core/database/library_transfer.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "core/database/schema.h"
#include "core/database/sqlite.h"
#include "core/database/store.h"
#include "core/default_apps.h"
#include "core/library_instance.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QLockFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumetto {

namespace fs = std::filesystem;

namespace {

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // Not there yet (or not comparable): compare where the names point.
  const fs::path left = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path right = fs::weakly_canonical(b, ec);
  return !ec && left == right;
}

// Puts the file's contents on the disk before anyone relies on them.
void sync_file(const fs::path& path) {
#ifdef _WIN32
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw TransferError("cannot open " + utf8(path) + " to save it to disk");
  const BOOL flushed = FlushFileBuffers(handle);
  CloseHandle(handle);
  if (!flushed) throw TransferError("cannot save " + utf8(path) + " to disk");
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TransferError("cannot open " + utf8(path) + " to save it to disk");
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) throw TransferError("cannot save " + utf8(path) + " to disk");
#endif
}

// Makes a rename inside `folder` survive a power cut (a folder's entries are synced on their own on
// POSIX systems; Windows writes them through with the move itself).
void sync_folder([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // some file systems cannot open folders; the rename itself has happened
  ::fsync(fd);
  ::close(fd);
#endif
}

// Puts `from` in the place of `to` in one step: whoever looks sees the old file or the new one.
void replace_file(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw TransferError("cannot move the copy to " + utf8(to) + " (" +
                        std::system_category().message(static_cast<int>(GetLastError())) + ")");
  }
#else
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw TransferError("cannot move the copy to " + utf8(to) + " (" + ec.message() + ")");
#endif
  sync_folder(to.parent_path());
}

// The name a copy is written under in its target's folder until it is complete.
fs::path temporary_beside(const fs::path& target) {
  fs::path temporary = target;
  temporary += ".lumetto-partial";
  return temporary;
}

// Copies the database open on `source` (one consistent state of it) into a new file at `target`,
// through a temporary file beside it; `target` changes only once the copy is whole and on disk.
void copy_database(sqlite::Connection& source, const fs::path& target, fs::perms permissions,
                   fs::file_time_type modified, bool add_owner_write = true) {
  const fs::path temporary = temporary_beside(target);
  std::error_code ec;
  fs::remove(temporary, ec);  // left by an earlier copy that did not finish
  try {
    {
      sqlite::Connection copy(utf8(temporary));
      sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
      if (backup == nullptr) copy.fail(sqlite3_extended_errcode(copy.handle()));
      // All pages in one step: the source stays locked against writers until the copy is whole.
      const int rc = sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
      if (rc != SQLITE_DONE) copy.fail(rc);
      // A source in write-ahead-log mode would hand that mode on, and a stale log beside the target
      // could then be read into it.
      copy.exec("PRAGMA journal_mode=DELETE");
    }
    fs::permissions(
        temporary,
        permissions | fs::perms::owner_read | (add_owner_write ? fs::perms::owner_write : fs::perms::none),
        ec);
    fs::last_write_time(temporary, modified, ec);
    sync_file(temporary);
    replace_file(temporary, target);
  } catch (const DatabaseError& e) {
    fs::remove(temporary, ec);
    throw TransferError(e.what());
  } catch (...) {
    fs::remove(temporary, ec);
    throw;
  }
}

// Copies the library file as it lies on disk into a new file at `target`, through a temporary file
// beside it. Only while the caller's exclusive transaction keeps every writer out and any interrupted
// write rolled back: then the file on disk is one whole, committed state (SQLite's online backup cannot
// read through a connection that holds a write lock).
void copy_locked_file(const fs::path& library, const fs::path& target, fs::perms permissions,
                      fs::file_time_type modified) {
  const fs::path temporary = temporary_beside(target);
  std::error_code ec;
  fs::remove(temporary, ec);
  try {
    fs::copy_file(library, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) throw TransferError("cannot copy the library to " + utf8(target) + " (" + ec.message() + ")");
    fs::permissions(temporary, permissions | fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::last_write_time(temporary, modified, ec);
    sync_file(temporary);
    replace_file(temporary, target);
  } catch (...) {
    fs::remove(temporary, ec);
    throw;
  }
}

// Holds the library's lock file for an import. A running Lumetto holds it for its whole life, so this
// process may hold it already; another process holding it has the library open, and a file that
// another process has open is never replaced: its next write would go to the old file and be lost.
class ImportLock {
 public:
  explicit ImportLock(const std::string& db_path) : lock_(library_lock_path(db_path)) {
    if (take_library_lock(lock_, library_lock_path(db_path), 3000)) return;
    qint64 pid = 0;
    QString host, application;
    if (lock_.error() == QLockFile::LockFailedError && lock_.getLockInfo(&pid, &host, &application) &&
        pid == QCoreApplication::applicationPid())
      return;
    if (lock_.error() == QLockFile::LockFailedError)
      throw TransferError("the library " + db_path + " is open in another Lumetto: close it there first.");
    throw TransferError("the library " + db_path + " cannot be replaced (no lock can be made beside it).");
  }

 private:
  QLockFile lock_;  // unlocked when it goes, if it was taken here
};

}  // namespace

void check_library_file(const std::string& path) {
  const fs::path file = utf8_path(path);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw TransferError(path + " is not a file.");
  try {
    sqlite::Connection db(path, sqlite::Connection::Access::ReadOnly);
    {
      auto check = db.prepare("PRAGMA integrity_check");
      if (!check.step()) throw TransferError(path + " could not be checked.");
      const std::string verdict = check.text(0);
      if (verdict != "ok") throw TransferError(path + " is damaged: " + verdict);
    }
    std::string why;
    if (schema::kind_of_file(db, &why) != schema::FileKind::library) {
      if (!why.empty()) log::root()->warn("{} is not taken for a library: {}", path, why);
      throw TransferError(path + " is not a Lumetto library.");
    }
  } catch (const DatabaseError& e) {
    throw TransferError(path + " is not a usable database: " + e.what());
  }
}

void export_library(Store& store, const std::string& dest) {
  const fs::path library = utf8_path(store.db_path());
  const fs::path target = utf8_path(dest);
  if (same_file(library, target)) throw TransferError("the library cannot be exported onto itself.");
  std::error_code ec;
  const fs::perms permissions = fs::status(library, ec).permissions();
  const fs::file_time_type modified = fs::last_write_time(library, ec);
  try {
    sqlite::Connection source(store.db_path(), sqlite::Connection::Access::ReadOnly);
    copy_database(source, target, permissions, modified);
  } catch (const DatabaseError& e) {
    throw TransferError(e.what());
  }
}

std::string backup_path_for(const std::string& db_path, const QDateTime& now) {
  const fs::path library = utf8_path(db_path);
  const std::string base = utf8(library.stem()) + "_before_import_" +
                           now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString();
  const std::string extension = utf8(library.extension());
  fs::path candidate = library.parent_path() / utf8_path(base + extension);
  std::error_code ec;
  for (int n = 2; fs::exists(candidate, ec); ++n) {
    candidate = library.parent_path() / utf8_path(base + "-" + std::to_string(n) + extension);
  }
  return utf8(candidate);
}

std::string import_library(Store& store, const std::string& source, const QDateTime& now) {
  const fs::path library = utf8_path(store.db_path());
  const fs::path chosen = utf8_path(source);
  if (same_file(library, chosen)) throw TransferError("the library cannot be imported over itself.");
  check_library_file(source);

  std::error_code ec;
  const fs::perms library_permissions = fs::status(library, ec).permissions();
  // A library protected against changes is not replaced behind the musician's back either; the
  // replacement gets exactly the library's permissions, never a write permission it did not have.
  if (store.is_read_only() || (!ec && (library_permissions & fs::perms::owner_write) == fs::perms::none))
    throw TransferError("the library " + store.db_path() + " is read-only: it cannot be replaced.");
  const ImportLock lock(store.db_path());
  const std::string backup = backup_path_for(store.db_path(), now);
  store.close_connections();
  try {
    // A writer's connection, so a change interrupted in an earlier run is rolled back before the
    // backup reads, and its journal is gone before the new file takes the library's name. Its
    // exclusive transaction keeps every other connection out (it waits for one that is busy) from the
    // backup until the new file has taken the name.
    sqlite::Connection current(store.db_path());
    // A library left in WAL mode by another tool has changes in its log: folded into the file first.
    current.exec("PRAGMA journal_mode=DELETE");
    current.exec("BEGIN EXCLUSIVE");
    current.exec("SELECT count(*) FROM sqlite_master");
    copy_locked_file(library, utf8_path(backup), library_permissions, fs::last_write_time(library, ec));
    sqlite::Connection replacement(source, sqlite::Connection::Access::ReadOnly);
    copy_database(replacement, library, library_permissions, fs::last_write_time(chosen, ec), false);
    current.exec("ROLLBACK");  // nothing was changed through it; this lets go of the old file
  } catch (const DatabaseError& e) {
    throw TransferError(e.what());
  }
  return backup;
}

}  // namespace lumetto
