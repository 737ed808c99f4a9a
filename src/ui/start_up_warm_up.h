#pragma once

// What the first window will need and a second core can get ready while start-up opens the library and
// makes the application: on Linux, the font configuration (fontconfig reads and parses its files, some
// 5 ms, the first time any text is measured) and the platform plug-in Qt is about to load. Nothing here
// changes what happens later, only when: Qt finds the configuration read and the plug-in in memory.

#include <QString>
#include <thread>

namespace lumetto {

class StartUpWarmUp {
 public:
  // Starts the work (on a thread of its own; none where there is nothing to do). Make it before the
  // application exists.
  StartUpWarmUp();
  ~StartUpWarmUp();
  StartUpWarmUp(const StartUpWarmUp&) = delete;
  StartUpWarmUp& operator=(const StartUpWarmUp&) = delete;

  // Waits until the work is done. Call once the application exists and before the first window is made,
  // so that the fonts are never read twice at once.
  void finish();

 private:
  std::thread thread_;
};

// The platform plug-in a Qt application made now would load, when that can be told for sure from the
// environment alone (the "xcb" plug-in for an X11 session); empty otherwise. `plugins` is Qt's plug-in
// folder. Exposed for the tests.
QString expected_platform_plugin(const QString& plugins, const QByteArray& qpa_platform,
                                 const QByteArray& display, const QByteArray& wayland_display,
                                 const QByteArray& session_type);

}  // namespace lumetto
