#pragma once

// One Lumetto per library. The first process on a library holds a lock file beside it
// ("<library>.lock") for its whole life and listens for later starts; a later start on the same
// library hands its request over (the running one raises its window) and ends. A lock left by a
// process that no longer runs is taken over. Another library is another lock: both run side by side.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace lumetto {

// The lock file beside a library: "<library>.lock", the library named by its canonical path.
QString library_lock_path(const std::string& db_path);

// Takes `lock` (its file at `path`, stale detection by process id) within `wait_ms`. A lock file
// that names no holder (a process killed between making the file and writing its id into it)
// counts as stale once it is a second old, so a crash at that moment never locks the library
// for good. False when another live holder keeps it (or no lock can be made: see `lock.error()`).
bool take_library_lock(QLockFile& lock, const QString& path, int wait_ms);

class LibraryInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    first,        // this process holds the library now
    handed_over,  // another process holds it and was asked to come forward
    failed,       // another process holds it and did not answer; nothing was handed over
  };

  explicit LibraryInstance(const std::string& db_path, QObject* parent = nullptr);
  ~LibraryInstance() override;

  // Takes the library's lock, or hands the start over to the process that holds it. Waits up to
  // `wait_ms` for a holder that is still starting to listen.
  Claim claim(int wait_ms = 5000);

  // Starts answering later starts (needs a running event loop to deliver them). Only after claim()
  // returned first.
  bool listen();

  // Lets go of the library (lock and listening) before this process ends, so that the program started
  // in its place (a restart) can take it.
  void release();
  // The instance that holds this process's library, if any.
  static LibraryInstance* current();

  QString lock_path() const { return lock_path_; }
  // The local socket name the holder of this library listens on.
  QString server_name() const { return server_name_; }

 signals:
  // A later start on this library asked the running program to come forward.
  void activation_requested();

 private:
  QString lock_path_;
  QString server_name_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QObject> server_;  // listening for later starts (the network module's)
};

}  // namespace lumetto
