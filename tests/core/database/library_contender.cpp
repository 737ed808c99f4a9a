// Child process for the two-process library test. Each role takes the library's lock the way the
// program does (one Lumetto per library), works while it holds it, lets go, and starts over, for ever:
//   import <library> <log> <first source> <second source>
//       imports the two sources in turn; logs "I-begin <n>" before and "I-end <n>" after each import;
//   write <library> <log>
//       adds assets and records a practice run for each; logs "W <path>" once both are committed.
// Log lines are written while the lock is held, so their order is the order things happened in.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/database/journal.h"
#include "core/database/library_transfer.h"
#include "core/database/store.h"
#include "core/library_instance.h"

namespace {

int log_fd = -1;

void log_line(const std::string& line) {
  const std::string text = line + "\n";
  // One write per line: a kill stops the process between lines, never inside one.
  if (::write(log_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
  ::fsync(log_fd);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string role = argc > 1 ? argv[1] : "";
  if (!((role == "import" && argc == 6) || (role == "write" && argc == 4))) {
    std::fprintf(stderr,
                 "usage: library_contender import <library> <log> <first> <second>\n"
                 "       library_contender write <library> <log>\n");
    return 2;
  }
  const std::string library = argv[2];
  log_fd = ::open(argv[3], O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (log_fd < 0) return 2;
  std::puts("ready");
  std::fflush(stdout);
  const std::string me = std::to_string(::getpid());
  for (int n = 0;; ++n) {
    lumetto::LibraryInstance instance(library);
    if (instance.claim(60000) != lumetto::LibraryInstance::Claim::first) continue;
    lumetto::Store store(library);
    if (role == "import") {
      const std::string source = argv[4 + n % 2];
      log_line("I-begin " + std::to_string(n % 2));
      std::filesystem::remove(lumetto::import_library(store, source));
      log_line("I-end " + std::to_string(n % 2));
    } else {
      for (int i = 0; i < 5; ++i) {
        const std::string path = "/written/" + me + "-" + std::to_string(n) + "-" + std::to_string(i);
        const auto added = store.add_assets({path});
        lumetto::PracticeRun run;
        run.asset_id = added.at(0).id;
        run.entry_type = "asset";
        run.entry_name = path;
        run.started_at = "2026-12-16 03:00:00";
        run.seconds = 60;
        store.record_practice_run(run);
        log_line("W " + path);
      }
    }
  }
}
