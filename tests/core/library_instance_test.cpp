// One Lumetto per library: the lock beside the library, the hand-over of a later start to the running
// program, a lock left by a killed process, and other libraries side by side.

#include "core/library_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "core/modules.h"
#include "support/test_environment.h"
#include "support/without_module.h"

namespace lumetto::testing {
namespace {

namespace fs = std::filesystem;
using Claim = LibraryInstance::Claim;

// Claims on another thread (a second start) while this one runs the event loop (the running program).
Claim claim_from_elsewhere(const std::string& db_path, int wait_ms = 5000) {
  auto result = std::async(std::launch::async, [&] {
    LibraryInstance later(db_path);
    return later.claim(wait_ms);
  });
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return result.get();
}

TEST(LibraryInstance, ALaterStartOnTheSameLibraryIsHandedToTheRunningOne) {
  const fs::path dir = make_temp_dir("instance");
  const std::string db = (dir / "library.sqlite3").string();
  LibraryInstance running(db);
  ASSERT_EQ(running.claim(), Claim::first);
  EXPECT_TRUE(fs::exists(dir / "library.sqlite3.lock"));
  ASSERT_TRUE(running.listen());
  QSignalSpy raised(&running, &LibraryInstance::activation_requested);

  // The same library, also by another spelling of its path.
  EXPECT_EQ(claim_from_elsewhere(db), Claim::handed_over);
  EXPECT_EQ(claim_from_elsewhere((dir / "." / "library.sqlite3").string()), Claim::handed_over);
  EXPECT_EQ(raised.count(), 2);

  // Another library runs side by side.
  LibraryInstance other((dir / "other.sqlite3").string());
  EXPECT_EQ(other.claim(), Claim::first);
  EXPECT_EQ(raised.count(), 2);
}

TEST(LibraryInstance, AHolderThatDoesNotAnswerIsNotTakenOver) {
  const fs::path dir = make_temp_dir("instance-silent");
  const std::string db = (dir / "library.sqlite3").string();
  LibraryInstance running(db);
  ASSERT_EQ(running.claim(), Claim::first);  // holds the lock, never listens
  EXPECT_EQ(claim_from_elsewhere(db, 300), Claim::failed);
}

// Without the network module a later start cannot reach the holder: it says so at once instead of
// waiting out its time, and the running program, unable to listen, keeps the library all the same.
TEST(LibraryInstance, WithoutTheNetworkModuleALaterStartGivesUpAtOnceAndTheHolderKeepsTheLibrary) {
  const fs::path dir = make_temp_dir("instance-no-network");
  const std::string db = (dir / "library.sqlite3").string();
  const WithoutModule no_listening(modules::network, modules::listen_entry);
  const WithoutModule no_asking(modules::network, modules::ask_holder_entry);
  LibraryInstance running(db);
  ASSERT_EQ(running.claim(), Claim::first);
  EXPECT_FALSE(running.listen());
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(claim_from_elsewhere(db, 5000), Claim::failed);
  EXPECT_LT(clock.elapsed(), 4000) << "waited for a holder it has no way to reach";
  EXPECT_TRUE(fs::exists(dir / "library.sqlite3.lock"));
}

// A process killed between making the lock file and writing its id into it leaves an empty file that
// names no holder: once it is a second old it no longer keeps the library locked, for a start or for an
// import; a fresh one is waited for rather than removed under its maker.
TEST(LibraryInstance, AnEmptyLockLeftByACrashWhileLockingIsTakenOver) {
  const fs::path dir = make_temp_dir("instance-empty-lock");
  const std::string db = (dir / "library.sqlite3").string();
  write_file(dir / "library.sqlite3", "");
  const QString lock_path = library_lock_path(db);
  write_file(fs::path(lock_path.toStdString()), "");

  QLockFile fresh_lock(lock_path);
  EXPECT_FALSE(take_library_lock(fresh_lock, lock_path, 0)) << "a fresh empty lock was taken at once";

  QLockFile later(lock_path);
  QElapsedTimer took;
  took.start();
  EXPECT_TRUE(take_library_lock(later, lock_path, 3000));
  EXPECT_GE(took.elapsed(), 500);
  later.unlock();

  write_file(fs::path(lock_path.toStdString()), "");
  QTest::qWait(1100);
  LibraryInstance next(db);
  EXPECT_EQ(next.claim(0), Claim::first);
}

TEST(LibraryInstance, ALockLeftByAKilledProcessIsTakenOver) {
  const fs::path dir = make_temp_dir("instance-killed");
  const std::string db = (dir / "library.sqlite3").string();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LibraryInstance crashed(db);
    const char taken = crashed.claim(0) == Claim::first ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 'y');
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(fs::exists(dir / "library.sqlite3.lock"));

  LibraryInstance next(db);
  EXPECT_EQ(next.claim(1000), Claim::first);
  // Its own socket may be left behind as well; listening still works.
  EXPECT_TRUE(next.listen());
  QSignalSpy raised(&next, &LibraryInstance::activation_requested);
  EXPECT_EQ(claim_from_elsewhere(db), Claim::handed_over);
  EXPECT_EQ(raised.count(), 1);
}

}  // namespace
}  // namespace lumetto::testing
