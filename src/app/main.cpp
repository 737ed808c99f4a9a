// Lumetto's entry point: logging first, then the command line, then the library database, and only
// then the Qt application and its windows.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/data_dir.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "ui/style.h"
#include "window_management/manager.h"

namespace {

namespace fs = std::filesystem;
using namespace lumetto;

// The folder that holds the program's own resource files (alarm sound, icon): beside the executable,
// or, for a build tree, its resources folder.
QString resource_dir() {
  const QString exe_dir = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {exe_dir, exe_dir + "/../resources", exe_dir + "/../share/lumetto"}) {
    if (QFileInfo::exists(candidate + "/alarm.wav") || QFileInfo::exists(candidate + "/LMT_icon.ico")) {
      return QDir::cleanPath(candidate);
    }
  }
  return exe_dir;
}

void set_windows_icon(QApplication& app) {
#ifdef _WIN32
  const QString icon = resource_dir() + "/LMT_icon.ico";
  if (QFileInfo::exists(icon)) app.setWindowIcon(QIcon(icon));
#else
  (void)app;  // elsewhere the bundle's or desktop entry's icon stays in force
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Logging comes first, so that everything after it (even a usage error) is on record.
  fs::path data_dir;
  try {
    data_dir = get_data_dir();
    log::setup_logging(data_dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Lumetto cannot start: its data directory cannot be created or written: %s\n",
                 e.what());
    return 1;
  }

  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string prog = argc > 0 ? fs::path(argv[0]).filename().string() : "lumetto";
  const CommandLine cl = parse_command_line(args, prog);
  if (cl.action == CommandLine::Action::ShowHelp) {
    std::fputs(cl.message.c_str(), stdout);
    return 0;
  }
  if (cl.action == CommandLine::Action::UsageError) {
    std::fputs(cl.message.c_str(), stderr);
    return cl.exit_status;
  }

  std::string db_path;
  if (cl.db_path && !cl.db_path->empty()) {
    db_path = *cl.db_path;
    console_print("[LMT] Using custom database: " + db_path);
  } else {
    db_path = (data_dir / "library.sqlite3").string();
    console_print("[LMT] Using default database: " + db_path);
  }

  // The store is opened before any Qt object exists: nothing of the interface is involved in opening
  // or creating the database, and a database that cannot be opened stops start-up before any window.
  std::unique_ptr<Store> store;
  try {
    store = std::make_unique<Store>(db_path);
  } catch (const std::exception& e) {
    log::root()->error("Lumetto cannot open the library database {}: {}", db_path, e.what());
    return 1;
  }
  // Said now rather than at the first edit that fails; the windows repeat it once they show.
  if (store->is_read_only()) console_print("[LMT] " + read_only_library_notice(db_path));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Lumetto");
  set_windows_icon(app);
  apply_app_style(app);

  // Other applications' windows go out of the way before any of ours shows. A failure is reported by
  // the window manager and does not stop start-up.
  if (prefs::read(prefs::minimize_on_launch)) {
    try {
      minimize_all_windows();
    } catch (const std::exception& e) {
      log::root()->warn("Could not minimise other windows: {}", e.what());
    }
  }

  QMainWindow window;
  window.setWindowTitle("Lumetto");
  window.resize(900, 600);
  window.show();

  // For start-up measurements: report once the event loop runs, then leave.
  if (std::getenv("LUMETTO_REPORT_READY") != nullptr) {
    QTimer::singleShot(0, &app, [&app] {
      std::fputs("LUMETTO_READY\n", stdout);
      std::fflush(stdout);
      app.quit();
    });
  }
  return app.exec();
}
