#include "core/library_instance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "core/logging.h"
#include "core/modules.h"
#include "core/network_access.h"

namespace lumetto {

namespace {

LibraryInstance* holder = nullptr;  // the instance holding this process's library

// The same library reached by another spelling of its path is the same library.
QString canonical_library_path(const std::string& db_path) {
  const QFileInfo info(QString::fromStdString(db_path));
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

QString library_lock_path(const std::string& db_path) {
  return canonical_library_path(db_path) + QStringLiteral(".lock");
}

bool take_library_lock(QLockFile& lock, const QString& path, int wait_ms) {
  constexpr qint64 UNNAMED_LOCK_STALE_MS = 1000;
  lock.setStaleLockTime(0);  // a holder that is gone is known by its process id
  const QDeadlineTimer deadline(wait_ms);
  while (true) {
    if (lock.tryLock(0)) return true;
    if (lock.error() != QLockFile::LockFailedError) return false;
    qint64 pid = 0;
    QString host, application;
    // A holder that names itself is alive (a dead one was taken over by tryLock): no use waiting.
    if (lock.getLockInfo(&pid, &host, &application)) return false;
    const QFileInfo file(path);
    if (file.exists() && file.lastModified().msecsTo(QDateTime::currentDateTime()) > UNNAMED_LOCK_STALE_MS) {
      lock.removeStaleLockFile();
      continue;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

LibraryInstance::LibraryInstance(const std::string& db_path, QObject* parent) : QObject(parent) {
  const QString library = canonical_library_path(db_path);
  lock_path_ = library_lock_path(db_path);
  // Socket names are short on some systems (a Unix socket path has about 100 bytes): a digest of the
  // library's path names it.
  const QByteArray digest = QCryptographicHash::hash(library.toUtf8(), QCryptographicHash::Sha256).toHex();
  server_name_ = QStringLiteral("lumetto-") + QString::fromLatin1(digest.left(24));
}

LibraryInstance::~LibraryInstance() { release(); }

void LibraryInstance::release() {
  server_.reset();  // deleting the listener closes its socket
  if (lock_) lock_->unlock();
  lock_.reset();
  if (holder == this) holder = nullptr;
}

LibraryInstance* LibraryInstance::current() { return holder; }

LibraryInstance::Claim LibraryInstance::claim(int wait_ms) {
  lock_ = std::make_unique<QLockFile>(lock_path_);
  // Needed only when another process holds the library.
  AskTheHolderToComeForward ask_holder = nullptr;
  bool looked_for_ask = false;
  // Held for the life of the process however long that is; a holder that is gone (crashed, killed)
  // is recognised by its process id and its lock taken over.
  const QDeadlineTimer deadline(wait_ms);
  while (true) {
    if (take_library_lock(*lock_, lock_path_, 1500)) {
      holder = this;
      return Claim::first;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
      // No lock file can be made beside the library (a read-only folder): run without the guard
      // rather than not at all.
      lock_.reset();
      return Claim::first;
    }
    if (!looked_for_ask) {
      looked_for_ask = true;
      ask_holder = reinterpret_cast<AskTheHolderToComeForward>(
          module_entry(modules::network, modules::ask_holder_entry).address);
    }
    if (ask_holder == nullptr) break;  // no way to reach the holder (the loader logged why): no use waiting
    if (ask_holder != nullptr &&
        ask_holder(server_name_, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())))) {
      lock_.reset();
      return Claim::handed_over;
    }
    if (deadline.hasExpired()) break;
    // The holder may still be starting: it listens once its windows are up.
    QThread::msleep(100);
  }
  lock_.reset();
  return Claim::failed;
}

bool LibraryInstance::listen() {
  const auto listen_for =
      reinterpret_cast<ListenForLaterStarts>(module_entry(modules::network, modules::listen_entry).address);
  if (listen_for == nullptr) return false;  // the loader logged why
  QString problem;
  server_.reset(listen_for(
      server_name_, [this] { emit activation_requested(); }, &problem));
  if (!server_)
    log::root()->warn("The local socket for later starts cannot be made: {}", problem.toStdString());
  return server_ != nullptr;
}

}  // namespace lumetto
