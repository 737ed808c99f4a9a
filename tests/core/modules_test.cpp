// Modules: found only in the program's own folder for them, a failure said with the file and the
// reason, and a linked-in entry taken without loading anything.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/modules.h"
#include "core/version.h"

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

// A module of this version in the program's module folder loads and its entry runs (the build puts
// tests/core/support/test_module.cpp there twice, once saying it is of an older version).
TEST(Modules, AModuleOfThisVersionLoadsAndItsEntryRuns) {
  const ModuleEntry entry = module_entry("lumetto_test_module", "lumetto_test_entry");
  ASSERT_NE(entry.address, nullptr) << entry.problem.toStdString();
  EXPECT_EQ(reinterpret_cast<int (*)()>(entry.address)(), 42);
  EXPECT_EQ(module_problem("lumetto_test_module"), QString());
}

// Each way a module can fail names the file and why: not there, not a library, of another version, a
// library without the entry. The file that is not a library is made for the test and removed.
TEST(Modules, AModuleThatCannotBeHadSaysWhichFileAndWhy) {
  const auto file = [](const char* module) { return QDir::toNativeSeparators(module_path(module)); };
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ModuleEntry entry = module_entry("lumetto_nonesuch", "lumetto_entry");
    EXPECT_EQ(entry.address, nullptr);
    EXPECT_EQ(entry.problem,
              file("lumetto_nonesuch") + " is missing; installing Lumetto again brings it back");
  }

  const ModuleEntry old = module_entry("lumetto_test_module_old", "lumetto_test_entry");
  EXPECT_EQ(old.address, nullptr);
  EXPECT_EQ(module_problem("lumetto_test_module_old"), old.problem);
  EXPECT_EQ(old.problem, file("lumetto_test_module_old") +
                             " belongs to another build of Lumetto (0.0.1, this is " +
                             QString::fromUtf8(APP_VERSION) + ")");

  const ModuleEntry absent = module_entry("lumetto_test_module", "lumetto_entry");
  EXPECT_EQ(absent.address, nullptr);
  EXPECT_EQ(absent.problem,
            file("lumetto_test_module") + " has no lumetto_entry: it belongs to another build of Lumetto");

  // A name of this process's own: the sanitizer build of this test may run at the same time.
  const QByteArray garbled_name = "lumetto_garbled_" + QByteArray::number(QCoreApplication::applicationPid());
  const char* const garbled_module = garbled_name.constData();
  struct Tidy {
    QString path;
    ~Tidy() { QFile::remove(path); }
  } tidy{module_path(garbled_module)};
  QFile garbled(module_path(garbled_module));
  ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
  garbled.write("not a library");
  garbled.close();
  const ModuleEntry unreadable = module_entry(garbled_module, "lumetto_entry");
  EXPECT_EQ(unreadable.address, nullptr);
  EXPECT_TRUE(unreadable.problem.startsWith(file(garbled_module) + " could not be loaded: "))
      << unreadable.problem.toStdString();
}

TEST(Modules, ALinkedEntryIsTakenWithoutLoadingAndCanBeTakenBack) {
  link_module_entry("lumetto_nonesuch2", "lumetto_entry", reinterpret_cast<void*>(&linked_entry));
  const ModuleEntry linked = module_entry("lumetto_nonesuch2", "lumetto_entry");
  ASSERT_NE(linked.address, nullptr);
  EXPECT_TRUE(linked.problem.isEmpty());
  EXPECT_EQ(reinterpret_cast<int (*)()>(linked.address)(), 7);
  EXPECT_EQ(module_problem("lumetto_nonesuch2"), QString()) << "a module linked in needs no file";
  // Another entry of the same module is not linked: it is looked for in the file.
  EXPECT_EQ(module_entry("lumetto_nonesuch2", "lumetto_other").address, nullptr);
  link_module_entry("lumetto_nonesuch2", "lumetto_entry", nullptr);
  EXPECT_EQ(module_entry("lumetto_nonesuch2", "lumetto_entry").address, nullptr);
}

}  // namespace
}  // namespace lumetto::testing
