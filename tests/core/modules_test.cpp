// Modules: found only in the program's own folder for them, a failure said with the file and the
// reason, and a linked-in entry taken without loading anything.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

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

TEST(Modules, AModuleThatIsNotThereSaysWhichFileAndStaysUnloaded) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ModuleEntry entry = module_entry("lumetto_nonesuch", "lumetto_entry");
    EXPECT_EQ(entry.address, nullptr);
    EXPECT_TRUE(entry.problem.startsWith(QDir::toNativeSeparators(module_path("lumetto_nonesuch")) +
                                         " could not be loaded: "))
        << entry.problem.toStdString();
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
