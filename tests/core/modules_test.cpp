// Modules: found only in the program's own folder for them, a failure said with the file and the
// reason, and a linked-in entry taken without loading anything.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/modules.h"

namespace lumetto::testing {
namespace {

int linked_entry() { return 7; }

TEST(Modules, AreLookedForBesideTheProgramOnly) {
  const QString folder = QCoreApplication::applicationDirPath();
#if defined(_WIN32)
  EXPECT_EQ(module_path("lumetto_x"), QDir(folder).filePath("lumetto_x.dll"));
#elif defined(__APPLE__)
  EXPECT_EQ(module_path("lumetto_x"), QDir::cleanPath(folder + "/../PlugIns/lumetto_x.so"));
#else
  EXPECT_EQ(module_path("lumetto_x"), QDir::cleanPath(folder + "/../lib/lumetto/lumetto_x.so"));
#endif
}

// Each way a module can fail names the file and why: not there, not a library, a library without the
// entry (another build's). The files are made in the test program's module folder and removed.
// (The module files are named as on Linux: the copy below is one of ours.)
TEST(Modules, AModuleThatCannotBeHadSaysWhichFileAndWhy) {
  const QString missing = QDir::toNativeSeparators(module_path("lumetto_nonesuch"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ModuleEntry entry = module_entry("lumetto_nonesuch", "lumetto_entry");
    EXPECT_EQ(entry.address, nullptr);
    EXPECT_EQ(entry.problem, missing + " is missing; installing Lumetto again brings it back");
  }

  // Names of this process's own: the sanitizer build of this test may run at the same time.
  const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
  const QByteArray garbled_name = "lumetto_garbled_" + pid;
  const QByteArray foreign_name = "lumetto_foreign_" + pid;
  const char* const garbled_module = garbled_name.constData();
  const char* const foreign_module = foreign_name.constData();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(module_path(garbled_module)).absolutePath()));
  struct Tidy {
    QString files[2];
    ~Tidy() {
      for (const QString& file : files) QFile::remove(file);
    }
  } tidy{{module_path(garbled_module), module_path(foreign_module)}};
  QFile garbled(module_path(garbled_module));
  ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
  garbled.write("not a library");
  garbled.close();
  const ModuleEntry unreadable = module_entry(garbled_module, "lumetto_entry");
  EXPECT_EQ(unreadable.address, nullptr);
  EXPECT_TRUE(unreadable.problem.startsWith(QDir::toNativeSeparators(module_path(garbled_module)) +
                                            " could not be loaded: "))
      << unreadable.problem.toStdString();

  // One of our modules copied under another name: it loads, its own entry is found, another is not.
  const QString built = QStringLiteral(LUMETTO_BINARY_DIR "/lib/lumetto/lumetto_alarm_sound.so");
  if (QFileInfo::exists(built)) {
    ASSERT_TRUE(QFile::copy(built, module_path(foreign_module)));
    EXPECT_NE(module_entry(foreign_module, "lumetto_new_alarm_sound").address, nullptr);
    const ModuleEntry foreign = module_entry(foreign_module, "lumetto_entry");
    EXPECT_EQ(foreign.address, nullptr);
    EXPECT_EQ(foreign.problem, QDir::toNativeSeparators(module_path(foreign_module)) +
                                   " has no lumetto_entry: it belongs to another build of Lumetto");
  }
}

TEST(Modules, ALinkedEntryIsTakenWithoutLoadingAndCanBeTakenBack) {
  link_module_entry("lumetto_nonesuch2", "lumetto_entry", reinterpret_cast<void*>(&linked_entry));
  const ModuleEntry linked = module_entry("lumetto_nonesuch2", "lumetto_entry");
  ASSERT_NE(linked.address, nullptr);
  EXPECT_TRUE(linked.problem.isEmpty());
  EXPECT_EQ(reinterpret_cast<int (*)()>(linked.address)(), 7);
  // Another entry of the same module is not linked: it is looked for in the file.
  EXPECT_EQ(module_entry("lumetto_nonesuch2", "lumetto_other").address, nullptr);
  link_module_entry("lumetto_nonesuch2", "lumetto_entry", nullptr);
  EXPECT_EQ(module_entry("lumetto_nonesuch2", "lumetto_entry").address, nullptr);
}

}  // namespace
}  // namespace lumetto::testing
