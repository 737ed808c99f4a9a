#pragma once

#include <QString>
#include <memory>

#include "core/build_config.h"

namespace lumetto {

class AudioOutput;
class PracticeWindow;
class Store;
class WindowManager;

// The daily update check starts this long after start-up, once the first window is on screen.
inline constexpr int UPDATE_CHECK_DELAY_MS = 3000;

struct MainWindowOptions {
  WindowManager* wm = nullptr;                // null: the process's window manager
  std::shared_ptr<AudioOutput> audio_output;  // null: the default output device
  QString feed_url = QString::fromUtf8(build_config::UPDATE_FEED_URL);
};

// Start-up's window steps: builds the main windows on the one library, shows the one the musician
// starts from and schedules the update check with that window as parent. The caller runs the event
// loop and keeps the returned window for the life of the program.
std::unique_ptr<PracticeWindow> show_main_windows(Store& store, const MainWindowOptions& options = {});

}  // namespace lumetto
