#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#if defined(LUMETTO_TEST_APP)
// The start-up tests run under the program's own application, with its net for errors that escape
// an event handler.
#include "ui/application.h"
using TestApplication = lumetto::Application;
#elif defined(LUMETTO_TEST_GUI)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// "--tests-in=<file name>" runs only the tests written in that source file (its name, such as
// store_open_test.cpp): one test program holds the tests of a whole area, and a CTest entry that stands
// for one file selects them this way. Taken out of argv before GoogleTest and Qt read it.
std::string take_tests_in_flag(int& argc, char** argv) {
  static const char prefix[] = "--tests-in=";
  std::string file;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0) {
      file = argv[i] + sizeof prefix - 1;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return file;
}

// A GoogleTest filter naming every test whose source file is `file`; "-*" (nothing) when none is.
std::string filter_for_file(const std::string& file) {
  std::string filter;
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (std::filesystem::path(test.file()).filename() != file) continue;
      if (!filter.empty()) filter += ':';
      filter += std::string(suite.name()) + "." + test.name();
    }
  }
  return filter.empty() ? "-*" : filter;
}

}  // namespace

int main(int argc, char** argv) {
  lumetto::testing::isolate_environment();
  const std::string tests_in = take_tests_in_flag(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (!tests_in.empty()) {
    const std::string filter = filter_for_file(tests_in);
    if (filter == "-*") {
      std::fprintf(stderr, "no test of this program is written in %s\n", tests_in.c_str());
      return 1;
    }
    ::testing::GTEST_FLAG(filter) = filter;
  }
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
