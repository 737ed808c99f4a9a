#pragma once

// A Plasma Wayland session of the test's own: a private session bus and `kwin_wayland --virtual` on
// it, with a Wayland socket that the programs the test starts use. KWin's installed binary carries a
// file capability, which these machines refuse to execute, so a plain copy of it runs; the copy keeps
// the name kwin_wayland, which KWin's built-in Qt platform plugin checks. The environment of this
// process points at the session (bus, Wayland display, runtime folder) from start() on, before the
// first D-Bus connection is made, so every test using it runs in a process of its own (as CTest runs
// each test).

#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "window_management/desktop/wayland/compositor_desktop.h"
#include "window_management/desktop/wayland/kwin_script_runner.h"

namespace lumetto::testing {

inline constexpr const char* KWIN_BINARY = "/usr/bin/kwin_wayland";
inline constexpr int KWIN_SCREEN_WIDTH = 1280;
inline constexpr int KWIN_SCREEN_HEIGHT = 800;

class KWinSession {
 public:
  KWinSession() = default;
  ~KWinSession() { stop(); }
  KWinSession(const KWinSession&) = delete;
  KWinSession& operator=(const KWinSession&) = delete;

  // Starts bus and compositor; the reason when either does not come up.
  std::optional<std::string> start() {
    if (!dir_.isValid()) return fail("no scratch folder");
    const QString runtime = dir_.filePath("run");
    mkdir(runtime.toLocal8Bit().constData(), 0700);
    const QString bus_socket = dir_.filePath("bus");
    bus_.setProgram("dbus-daemon");
    bus_.setArguments({"--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus_socket});
    bus_.setProcessChannelMode(QProcess::ForwardedChannels);
    bus_.start();
    if (!bus_.waitForStarted(5000)) return fail("dbus-daemon did not start");
    if (!wait_until([&] { return QFile::exists(bus_socket); }, 5.0)) return fail("the bus never listened");

    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus_socket).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    setenv("WAYLAND_DISPLAY", SOCKET, 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);

    const QString copy = dir_.filePath("kwin_wayland");
    if (!QFile::exists(KWIN_BINARY)) return fail(std::string(KWIN_BINARY) + " is not installed (kwin-wayland)");
    if (!QFile::copy(KWIN_BINARY, copy)) return fail("could not copy kwin_wayland");
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // KWin picks its own platform
    env.remove("DISPLAY");          // and no X11 one
    env.remove("WAYLAND_DISPLAY");
    kwin_.setProcessEnvironment(env);
    kwin_.setProgram(copy);
    kwin_.setArguments({"--virtual", "--width", QString::number(KWIN_SCREEN_WIDTH), "--height",
                        QString::number(KWIN_SCREEN_HEIGHT), "--socket", SOCKET});
    kwin_.setStandardOutputFile(dir_.filePath("kwin.log"));
    kwin_.setStandardErrorFile(dir_.filePath("kwin.log"));
    kwin_.start();
    if (!kwin_.waitForStarted(10000)) return fail("kwin_wayland did not start");
    if (!wait_until([] { return desktop::kwin_scripting_answers(); }, 20.0)) {
      return fail("KWin's scripting never answered (see " + dir_.filePath("kwin.log").toStdString() + ")");
    }
    return std::nullopt;
  }

  void stop() {
    for (QProcess* p : {&kwin_, &bus_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(2000);
      }
    }
  }

  // The environment for a program of the session: Wayland only, no X display.
  static QProcessEnvironment client_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("GDK_BACKEND", "wayland");
    return env;
  }

  std::string log_path() const { return dir_.filePath("kwin.log").toStdString(); }

  template <typename Condition>
  static bool wait_until(Condition condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
  }

 private:
  static constexpr const char* SOCKET = "lumetto-test-wayland";
  static std::optional<std::string> fail(const std::string& why) { return "no KWin Wayland session: " + why; }

  QTemporaryDir dir_;
  QProcess bus_;
  QProcess kwin_;
};

// A program started in the session, ended (killed) with the test.
class WaylandClient {
 public:
  WaylandClient(const QString& program, const QStringList& args) {
    process_.setProcessEnvironment(KWinSession::client_environment());
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    process_.waitForStarted(10000);
  }
  ~WaylandClient() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  WaylandClient(const WaylandClient&) = delete;
  WaylandClient& operator=(const WaylandClient&) = delete;

  desktop::ProcessId pid() const { return static_cast<desktop::ProcessId>(process_.processId()); }
  QProcess& process() { return process_; }
  bool wait_for_exit(int ms) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }

 private:
  QProcess process_;
};

// The first window of `pid` (any process when 0) whose caption is `caption`, once KWin lists it.
inline std::optional<desktop::WindowHandle> wait_for_kwin_window(desktop::CompositorDesktop& d, const std::string& caption,
                                                                  desktop::ProcessId pid = 0, double seconds = 15.0) {
  std::optional<desktop::WindowHandle> found;
  KWinSession::wait_until(
      [&] {
        for (const desktop::WindowHandle w : d.top_level_windows()) {
          if (d.window_text(w) == caption && (pid == 0 || d.window_process(w) == pid)) {
            found = w;
            return true;
          }
        }
        return false;
      },
      seconds);
  return found;
}

}  // namespace lumetto::testing
