#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "core/build_config.h"

namespace lumetto {

class AudioOutput;
class LibraryWindow;
class PracticeWindow;
class Store;
class WindowManager;

// The daily update check starts this long after start-up, once the first window is on screen.
inline constexpr int UPDATE_CHECK_DELAY_MS = 3000;

struct MainWindowOptions {
  WindowManager* wm = nullptr;                // null: the process's window manager
  std::shared_ptr<AudioOutput> audio_output;  // null: the default output device
  QString feed_url = QString::fromUtf8(build_config::UPDATE_FEED_URL);
  // An empty library opens on the library window: with this, show_main_windows leaves the hidden
  // practice window to add_practice_window, which start-up calls once the library window is on
  // screen (building it would only hold up that window's first picture).
  bool practice_window_later = false;
};

// The two main windows, linked to each other, and the one shown first.
struct MainWindows {
  // Made at once for an empty library; otherwise null, and the practice window makes (and keeps) it
  // when the musician first asks for it (PracticeWindow::library_window).
  std::unique_ptr<LibraryWindow> library;
  std::unique_ptr<PracticeWindow> practice;
  QWidget* first = nullptr;

  MainWindows();
  MainWindows(MainWindows&&) noexcept;
  MainWindows& operator=(MainWindows&&) noexcept;
  ~MainWindows();
};

// Start-up's window steps: builds the practice window and, for a library without files, the library
// window, linked to it and shown on its welcome panel; else shows the practice window, which makes the
// library window when first asked; and schedules the update check with the shown window as parent.
// The caller runs the event loop and keeps the windows for the life of the program. A store whose
// health check runs alongside is waited for before a window shows; a damaged file throws its
// DatabaseError from here (Store::finish_integrity_check).
MainWindows show_main_windows(Store& store, const MainWindowOptions& options = {});

// Builds the practice window that show_main_windows left for later, hidden and linked to the library
// window; nothing when there is one already.
void add_practice_window(MainWindows& windows, Store& store, const MainWindowOptions& options = {});

}  // namespace lumetto
