#include "ui/practice/practice_startup.h"

#include <QTimer>
#include <exception>
#include <string>

#include "audio/audio_output.h"
#include "core/database/store.h"
#include "core/logging.h"
#include "core/version.h"
#include "ui/accessibility_prompts.h"
#include "ui/library/library_window.h"
#include "ui/practice/practice_window.h"
#include "ui/prompts.h"
#include "ui/update_notice.h"

namespace lumetto {

MainWindows::MainWindows() = default;
MainWindows::MainWindows(MainWindows&&) noexcept = default;
MainWindows& MainWindows::operator=(MainWindows&&) noexcept = default;
MainWindows::~MainWindows() = default;

MainWindows show_main_windows(Store& store, const MainWindowOptions& options) {
  MainWindows windows;
  // The musician starts where there is something to do: an empty library opens on the library
  // window's welcome panel, anything else on the practice window alone, which makes the library
  // window the first time the musician asks for it: building it (and reading the whole library into
  // its table) would only hold up the practice window's first picture.
  bool empty = false;
  try {
    empty = store.count_assets() == 0;
  } catch (const std::exception& error) {
    console_print(std::string("Could not count the library's files: ") + error.what());
  }
  if (!empty || !options.practice_window_later)
    windows.practice = std::make_unique<PracticeWindow>(store, options.wm, options.audio_output);
  if (empty) {
    windows.library = std::make_unique<LibraryWindow>(store);
    if (windows.practice) link_windows(*windows.library, *windows.practice);
  } else {
    PracticeWindow* practice = windows.practice.get();
    practice->set_library_window_maker([&store, practice] {
      auto library = std::make_unique<LibraryWindow>(store);
      link_windows(*library, *practice);
      return library;
    });
    practice->library_action()->setEnabled(true);
  }
  // A library whose health check ran alongside start-up is refused here if it failed, before any
  // window shows and before anything was written to it.
  store.finish_integrity_check();
  if (empty) {
    windows.library->show();
    windows.library->raise();
    windows.library->activateWindow();
    windows.first = windows.library.get();
  } else {
    windows.practice->show();
    windows.first = windows.practice.get();
  }
  // On macOS, explains once why Lumetto asks for Accessibility access; elsewhere nothing.
  show_accessibility_onboarding(windows.first, options.wm);

  // A library that cannot be written is still opened for reading, but the musician must know before
  // the first edit is lost. Said once the event loop runs, so the first window is on screen behind it.
  if (store.is_read_only()) {
    QWidget* shown = windows.first;
    const QString notice = QString::fromStdString(read_only_library_notice(store.db_path()));
    QTimer::singleShot(
        0, shown, [shown, notice] { prompts().warning(shown, QStringLiteral("Read-Only Library"), notice); });
  }

  // A precise timer: the check must not start before the window had its three seconds. Its parent is
  // the window shown now, whatever is added meanwhile.
  QWidget* parent = windows.first;
  const QString feed_url = options.feed_url;
  QTimer::singleShot(UPDATE_CHECK_DELAY_MS, Qt::PreciseTimer, parent, [parent, feed_url] {
    schedule_update_check(QString::fromUtf8(APP_VERSION), parent, feed_url);
  });
  return windows;
}

void add_practice_window(MainWindows& windows, Store& store, const MainWindowOptions& options) {
  if (windows.practice) return;
  windows.practice = std::make_unique<PracticeWindow>(store, options.wm, options.audio_output);
  if (windows.library) link_windows(*windows.library, *windows.practice);
}

}  // namespace lumetto
