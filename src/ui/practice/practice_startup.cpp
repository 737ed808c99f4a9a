#include "ui/practice/practice_startup.h"

#include <QTimer>

#include "audio/audio_output.h"
#include "core/database/store.h"
#include "core/version.h"
#include "ui/practice/practice_window.h"
#include "ui/update_notice.h"

namespace lumetto {

std::unique_ptr<PracticeWindow> show_main_windows(Store& store, const MainWindowOptions& options) {
  auto practice = std::make_unique<PracticeWindow>(store, options.wm, options.audio_output);
  // An empty library is meant to open on the library window's welcome panel. Until that window is
  // part of the program the practice window opens in every case: with its empty sidebar and table it
  // is still a window the musician can use, which a blank one is not.
  practice->show();

  // A library that cannot be written is still opened for reading, but the musician must know before
  // the first edit is lost. Said once the event loop runs, so the window is on screen behind it.
  if (store.is_read_only()) {
    PracticeWindow* window = practice.get();
    QTimer::singleShot(0, window, [window] { window->_warn_library_read_only(); });
  }

  // A precise timer: the check must not start before the window had its three seconds.
  PracticeWindow* parent = practice.get();
  const QString feed_url = options.feed_url;
  QTimer::singleShot(UPDATE_CHECK_DELAY_MS, Qt::PreciseTimer, parent, [parent, feed_url] {
    schedule_update_check(QString::fromUtf8(APP_VERSION), parent, feed_url);
  });
  return practice;
}

}  // namespace lumetto
