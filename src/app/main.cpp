// Lumetto's entry point: logging first, then the command line, then the library database, and only
// then the Qt application and its windows.

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/build_config.h"
#include "core/command_line.h"
#include "core/data_dir.h"
#include "core/database/store.h"
#include "core/library_instance.h"
#include "core/logging.h"
#include "core/modules.h"
#include "core/preferences.h"
#include "ui/application.h"
#include "ui/library/library_window.h"
#include "ui/practice/practice_startup.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"
#include "ui/resource_files.h"
#include "ui/start_up_warm_up.h"
#include "ui/style.h"
#include "window_management/manager.h"

namespace {

namespace fs = std::filesystem;
using namespace lumetto;

// The name the desktop knows the program by (its desktop entry), which ties the windows to that entry.
// Needed before the first window is made.
void set_desktop_name() { QGuiApplication::setDesktopFileName(QString::fromUtf8(build_config::APP_ID)); }

// The program's own icon on its windows and in the task bar: the picture that comes with the program
// (beside the executable, or installed with it), else the desktop's icon theme under the desktop
// entry's name. Start-up sets it once the first window has been painted (Qt hands it to every window
// then): reading and scaling the picture, or searching the themes, would only hold up that picture.
void set_app_icon(QApplication& app) {
#ifdef _WIN32
  const QString icon = find_resource_file(QStringLiteral("LMT_icon.ico"));
  if (!icon.isEmpty()) app.setWindowIcon(QIcon(icon));
#elif defined(__APPLE__)
  (void)app;  // the bundle's icon stays in force
#else
  const QString picture = find_resource_file(QStringLiteral("lumetto.png"));
  app.setWindowIcon(picture.isEmpty() ? QIcon::fromTheme(QString::fromUtf8(build_config::APP_ID))
                                      : QIcon(picture));
#endif
}

// The process's resident memory in KiB where the system tells it (Linux), else -1.
long resident_kib() {
  long kib = -1;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
  }
  return kib;
}

void report_ready() {
  // Where the alarm sound was found tells an installed program's check that the resources came along.
  const QString alarm = find_resource_file(QStringLiteral("alarm.wav"));
  std::printf("LUMETTO_READY rss_kib=%ld alarm=%s\n", resident_kib(),
              alarm.isEmpty() ? "none" : QDir::toNativeSeparators(alarm).toLocal8Bit().constData());
  std::fflush(stdout);
  // Then whether each module loads, which tells the same check that they came along and fit this
  // build; after the ready line, so that a measured start does not pay for loading them.
  std::string report = "LUMETTO_MODULES";
  for (const char* module : modules::all) {
    const QString problem = module_problem(module);
    report += std::string(" ") + module + "=" +
              (problem.isEmpty() ? "ok" : "failed(" + problem.toStdString() + ")");
  }
  std::printf("%s\n", report.c_str());
  std::fflush(stdout);
}

// Runs its work once the window's first paint has finished: the paint event starts one pass over the
// window and its children, and a zero timer posted from it runs once that pass is done. With a
// fallback, the work runs after that many milliseconds all the same when no paint came (a window that
// starts minimised is not painted until it is restored).
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> work, std::optional<int> fallback_ms = std::nullopt)
      : QObject(window), work_(std::move(work)) {
    window->installEventFilter(this);
    if (fallback_ms) QTimer::singleShot(*fallback_ms, this, [this] { run(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && work_) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { run(); });
    }
    return false;
  }

 private:
  void run() {
    if (auto work = std::exchange(work_, nullptr)) work();
  }

  std::function<void()> work_;
};

// How long the work after the first paint waits for a paint that does not come.
constexpr int AFTER_FIRST_PAINT_FALLBACK_MS = 1000;

void report_ready_and_quit(QApplication& app, QWidget* window, bool after_first_paint) {
  const auto report = [&app] {
    report_ready();
    app.quit();
  };
  if (after_first_paint) {
    new AfterFirstPaint(window, report);
  } else {
    QTimer::singleShot(0, &app, report);
  }
}

// Whether a message box can be shown: a platform with a screen. Decided before the application exists,
// since making one without a display ends the process on the spot.
bool display_available() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

// Start-up could not go on: said in the log, on the console and, where there is a screen, in a box
// the musician closes before the program ends. Returns the exit status.
int stop_start_up(const std::string& db_path, const std::string& reason, std::unique_ptr<Application>& app,
                  int& argc, char** argv) {
  const std::string text = "Lumetto cannot open the library database " + db_path + ": " + reason;
  log::root()->error("{}", text);
  try {
    if (!app && display_available()) {
#if !defined(_WIN32) && !defined(__APPLE__)
      // A display that is named but cannot be reached (a stale DISPLAY after a remote login) would end
      // the process inside Qt; falling back to no screen keeps the box from costing the exit status.
      QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
      if (platforms.isEmpty())
        platforms = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
      qputenv("QT_QPA_PLATFORM", platforms + ";offscreen");
#endif
      app = std::make_unique<Application>(argc, argv);
      QApplication::setApplicationName("Lumetto");
      set_desktop_name();
      set_app_icon(*app);
      apply_app_style(*app);
    }
    const QString platform = app ? QGuiApplication::platformName() : QString();
    if (app && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
      prompts().critical(nullptr, QStringLiteral("Lumetto"), QString::fromStdString(text));
  } catch (const std::exception& e) {
    log::root()->error("The message could not be shown: {}", e.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A second core reads the font configuration and loads the platform plug-in meanwhile.
  StartUpWarmUp warm_up;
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

  // One Lumetto per library: a second start on a library that is open already hands itself to the
  // running program, which brings its window forward, and ends here before touching the file.
  LibraryInstance instance(db_path);
  switch (instance.claim(10000)) {
    case LibraryInstance::Claim::first:
      break;
    case LibraryInstance::Claim::handed_over:
      console_print("[LMT] Lumetto is already open on " + db_path + ": its window comes forward.");
      return 0;
    case LibraryInstance::Claim::failed:
      log::root()->error("Lumetto is already open on {} and does not answer; not started a second time.",
                         db_path);
      return 1;
  }

  // Everything from opening the library to showing the first window runs under one guard: whatever
  // fails there ends start-up with a message and status 1, never in std::terminate, and the library is
  // left as it was (the store refuses a file it cannot use before writing anything).
  std::unique_ptr<Store> store;
  std::unique_ptr<Application> app;
  MainWindows windows;
  try {
    // The store is opened before any Qt object exists: nothing of the interface is involved in opening
    // or creating the database, and a database that cannot be opened stops start-up before any window.
    // The health check of a library that opening leaves untouched reads the whole file on a thread of
    // its own meanwhile; the windows wait for its verdict before they show (show_main_windows).
    store = std::make_unique<Store>(db_path, Store::IntegrityCheck::alongside);
    // Said now rather than at the first edit that fails; the windows repeat it once they show.
    if (store->is_read_only()) console_print("[LMT] " + read_only_library_notice(db_path));

    app = std::make_unique<Application>(argc, argv);
    warm_up.finish();
    QApplication::setApplicationName("Lumetto");
    set_desktop_name();
    apply_app_style(*app);

    // Other applications' windows go out of the way before any of ours shows. A failure is reported
    // by the window manager and does not stop start-up.
    if (prefs::read(prefs::minimize_on_launch)) {
      try {
        minimize_all_windows();
      } catch (const std::exception& e) {
        log::root()->warn("Could not minimise other windows: {}", e.what());
      }
    }

    MainWindowOptions options;
    options.practice_window_later = true;
    windows = show_main_windows(*store, options);
    if (!windows.practice) {
      new AfterFirstPaint(
          windows.first, [&windows, &store, options] { add_practice_window(windows, *store, options); },
          AFTER_FIRST_PAINT_FALLBACK_MS);
    }
    new AfterFirstPaint(
        windows.first, [&app] { set_app_icon(*app); }, AFTER_FIRST_PAINT_FALLBACK_MS);
  } catch (const std::exception& e) {
    return stop_start_up(db_path, e.what(), app, argc, argv);
  } catch (...) {
    return stop_start_up(db_path, "an error of unknown kind", app, argc, argv);
  }

  QObject::connect(&instance, &LibraryInstance::activation_requested, app.get(), [&windows, &db_path] {
    console_print("[LMT] Another start on " + db_path + ": bringing the window forward.");
    QWidget* target = windows.first;
    QWidget* library = windows.practice ? windows.practice->linked_library_window() : windows.library.get();
    for (QWidget* window : {static_cast<QWidget*>(windows.practice.get()), library}) {
      if (window != nullptr && window->isVisible()) {
        target = window;
        break;
      }
    }
    if (target == nullptr) return;
    if (target->isMinimized()) {
      target->showNormal();
    } else {
      target->show();
    }
    target->raise();
    target->activateWindow();
  });
  // Later starts are taken once the window is on screen: until then they wait for this one (claim),
  // and the local server (Qt Network) would only hold up the first picture.
  new AfterFirstPaint(
      windows.first,
      [&instance, &db_path] {
        if (!instance.listen()) log::root()->warn("Later starts on {} cannot reach this one.", db_path);
      },
      AFTER_FIRST_PAINT_FALLBACK_MS);

  // For start-up measurements: report once the event loop runs (or, with "painted", once the window
  // has been exposed and painted), then leave.
  if (const char* report = std::getenv("LUMETTO_REPORT_READY")) {
    report_ready_and_quit(*app, windows.first, std::string_view(report) == "painted");
  }
  return app->exec();
}
