#pragma once

// Starts our small test application (and other X clients) for the X11 tests and finds their windows.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <memory>
#include <thread>

#include "window_management/desktop/x11/x11_desktop.h"

namespace lumetto::testing {

// Fails the test with the reason when no X display with a window manager can be reached: these tests
// must not pass silently where they could not run.
inline std::unique_ptr<desktop::X11Desktop> connect_or_fail() {
  auto desktop = desktop::X11Desktop::connect();
  if (!desktop) {
    ADD_FAILURE() << "no X display with an EWMH window manager at DISPLAY='"
                  << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                  << "' (test.sh starts Xvfb and openbox)";
  }
  return desktop;
}

class TestClient {
 public:
  TestClient(const QString& program, const QStringList& args) {
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    process_.waitForStarted(10000);
  }
  ~TestClient() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  desktop::ProcessId pid() const { return static_cast<desktop::ProcessId>(process_.processId()); }
  QProcess& process() { return process_; }
  bool wait_for_exit(int ms) {
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
  }

 private:
  QProcess process_;
};

// The first managed window whose title is `title`, waiting up to `seconds` for it to be mapped and
// framed (its frame extents published).
inline std::optional<desktop::WindowHandle> wait_for_window(desktop::X11Desktop& d, const std::string& title,
                                                            double seconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto w : d.top_level_windows()) {
      if (d.window_text(w) == title && d.is_visible(w)) {
        const auto e = d.frame_extents(w);
        if (e.top > 0 || e.left > 0) return w;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

inline QStringList window_args(const QString& title, int x, int y, int w, int h, bool ignore_close = false,
                               bool ignore_term = false) {
  QStringList args{"--title",  title,
                   "--x",      QString::number(x),
                   "--y",      QString::number(y),
                   "--width",  QString::number(w),
                   "--height", QString::number(h)};
  if (ignore_close) args << "--ignore-close";
  if (ignore_term) args << "--ignore-term";
  return args;
}

}  // namespace lumetto::testing
