#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#ifdef LUMETTO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  lumetto::testing::isolate_environment();
  ::testing::InitGoogleTest(&argc, argv);
  int status = 0;
  if (::testing::GTEST_FLAG(list_tests)) {
    // Test discovery runs without the display or platform the tests get later.
    status = RUN_ALL_TESTS();
  } else {
    TestApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  if (std::getenv("LUMETTO_KEEP_TEST_SCRATCH") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(lumetto::testing::scratch_root(), ignored);
  }
  return status;
}
