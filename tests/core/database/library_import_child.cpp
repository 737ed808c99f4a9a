// Child process for the import crash test: imports two libraries in turn, for ever, over the library
// it was given. It prints "ready" once its Store is open, and deletes each backup the import keeps, so
// the folder does not fill up while it runs.
//
// Usage: library_import_child <library> <first source> <second source>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/database/library_transfer.h"
#include "core/database/store.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: library_import_child <library> <first source> <second source>\n");
    return 2;
  }
  lumetto::Store store(argv[1]);
  std::puts("ready");
  std::fflush(stdout);
  for (int n = 0;; ++n) {
    const std::string backup = lumetto::import_library(store, argv[2 + n % 2]);
    std::filesystem::remove(backup);
  }
}
