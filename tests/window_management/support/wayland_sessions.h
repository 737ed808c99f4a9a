#pragma once

// Wayland sessions of the test's own, each on a private session bus with a Wayland socket that the
// programs the test starts use:
//  - KDE Plasma: `kwin_wayland --virtual`. KWin's installed binary carries a file capability, which
//    these machines refuse to execute, so a plain copy of it runs; the copy keeps the name
//    kwin_wayland, which KWin's built-in Qt platform plugin checks.
//  - GNOME: `gnome-shell --headless --virtual-monitor`, with a private system bus too (the shell
//    aborts without one), and our extension installed in the shell's own data folder and enabled.
// The environment of this process points at the session (bus, Wayland display, runtime folder) from
// start() on, before the first D-Bus connection is made, so every test using one runs in a process of
// its own (as CTest runs each test).

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "window_management/desktop/wayland/compositor_desktop.h"
#include "window_management/desktop/wayland/gnome_extension_runner.h"
#include "window_management/desktop/wayland/kwin_script_runner.h"

namespace lumetto::testing {

inline constexpr int WAYLAND_SCREEN_WIDTH = 1280;
inline constexpr int WAYLAND_SCREEN_HEIGHT = 800;

template <typename Condition>
bool wait_until(Condition condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

class WaylandSession {
 public:
  virtual ~WaylandSession() { stop(); }
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // Starts bus and compositor; the reason when either does not come up.
  virtual std::optional<std::string> start() = 0;
  // The errands' way into the compositor, once started.
  virtual std::optional<desktop::CompositorRunner> runner() = 0;

  void stop() {
    for (QProcess* p : {&compositor_, &system_bus_, &bus_}) {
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

  std::string log_path() const { return dir_.filePath("compositor.log").toStdString(); }

 protected:
  WaylandSession() = default;
  static constexpr const char* SOCKET = "lumetto-test-wayland";

  static std::optional<std::string> fail(const std::string& why) { return "no Wayland session: " + why; }

  // A private bus daemon of `type` ("session" or "system") listening on `socket`.
  std::optional<std::string> start_bus(QProcess& bus, const QString& type, const QString& socket) {
    QStringList args{"--nofork", "--nopidfile"};
    if (type == "session") {
      args << "--session" << "--address=unix:path=" + socket;
    } else {
      const QString config = dir_.filePath("system-bus.conf");
      QFile file(config);
      if (!file.open(QIODevice::WriteOnly)) return fail("could not write the system bus configuration");
      file.write(QStringLiteral(
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>"
                     "<type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                     "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n")
                     .arg(socket)
                     .toUtf8());
      file.close();
      args << "--config-file=" + config;
    }
    bus.setProgram("dbus-daemon");
    bus.setArguments(args);
    bus.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    bus.setStandardErrorFile(dir_.filePath(type + "-bus.log"));
    bus.start();
    if (!bus.waitForStarted(5000)) return fail("dbus-daemon did not start");
    if (!wait_until([&] { return QFile::exists(socket); }, 5.0)) return fail("the " + type.toStdString() + " bus never listened");
    return std::nullopt;
  }

  // The session bus and runtime folder, for this process and the compositor to come.
  std::optional<std::string> start_session(const char* desktop_name) {
    if (!dir_.isValid()) return fail("no scratch folder");
    runtime_ = dir_.filePath("run");
    mkdir(runtime_.toLocal8Bit().constData(), 0700);
    const QString bus_socket = dir_.filePath("bus");
    if (auto failed = start_bus(bus_, "session", bus_socket)) return failed;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus_socket).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.toLocal8Bit().constData(), 1);
    setenv("WAYLAND_DISPLAY", SOCKET, 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    setenv("XDG_CURRENT_DESKTOP", desktop_name, 1);
    return std::nullopt;
  }

  // Starts the compositor with the session's environment and `extra` on top, its output in the log.
  std::optional<std::string> start_compositor(const QString& program, const QStringList& args,
                                              const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");  // the compositor picks its own platform
    env.remove("DISPLAY");          // and no X11 one
    env.remove("WAYLAND_DISPLAY");
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    compositor_.setProcessEnvironment(env);
    compositor_.setProgram(program);
    compositor_.setArguments(args);
    compositor_.setStandardOutputFile(dir_.filePath("compositor.log"));
    compositor_.setStandardErrorFile(dir_.filePath("compositor.log"));
    compositor_.start();
    if (!compositor_.waitForStarted(10000)) return fail(program.toStdString() + " did not start");
    return std::nullopt;
  }

  QTemporaryDir dir_;
  QString runtime_;
  QProcess bus_;
  QProcess system_bus_;
  QProcess compositor_;
};

class KWinSession final : public WaylandSession {
 public:
  std::optional<std::string> start() override {
    if (auto failed = start_session("KDE")) return failed;
    const QString binary = "/usr/bin/kwin_wayland";
    const QString copy = dir_.filePath("kwin_wayland");
    if (!QFile::exists(binary)) return fail("/usr/bin/kwin_wayland is not installed (kwin-wayland)");
    if (!QFile::copy(binary, copy)) return fail("could not copy kwin_wayland");
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (auto failed = start_compositor(copy,
                                       {"--virtual", "--width", QString::number(WAYLAND_SCREEN_WIDTH), "--height",
                                        QString::number(WAYLAND_SCREEN_HEIGHT), "--socket", SOCKET},
                                       {})) {
      return failed;
    }
    if (!wait_until([] { return desktop::kwin_scripting_answers(); }, 20.0)) {
      return fail("KWin's scripting never answered (see " + log_path() + ")");
    }
    return std::nullopt;
  }
  std::optional<desktop::CompositorRunner> runner() override { return desktop::connect_kwin_script_runner(); }
};

class GnomeSession final : public WaylandSession {
 public:
  std::optional<std::string> start() override {
    if (!QFile::exists("/usr/bin/gnome-shell")) return fail("/usr/bin/gnome-shell is not installed (gnome-shell)");
    if (auto failed = start_session("GNOME")) return failed;
    const QString system_socket = dir_.filePath("system_bus");
    if (auto failed = start_bus(system_bus_, "system", system_socket)) return failed;

    // The extension as `cmake --install` puts it, in the shell's own data folder.
    const QString data = dir_.filePath("data");
    const QString target = data + "/gnome-shell/extensions/" + desktop::GNOME_EXTENSION_UUID;
    QDir().mkpath(target);
    for (const QFileInfo& file : QDir(GNOME_EXTENSION_SOURCE).entryInfoList(QDir::Files)) {
      if (!QFile::copy(file.filePath(), target + "/" + file.fileName())) return fail("could not install the extension");
    }
    QProcessEnvironment env;
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + system_socket);
    env.insert("XDG_DATA_HOME", data);
    env.insert("HOME", dir_.filePath("home"));
    QDir().mkpath(dir_.filePath("home"));
    // The extension answers Lumetto only; this test program stands in for it.
    env.insert("LUMETTO_WINDOW_LAYOUTS_CALLERS", QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (auto failed = start_compositor("gnome-shell",
                                       {"--headless", "--wayland", "--no-x11", "--virtual-monitor",
                                        QString("%1x%2").arg(WAYLAND_SCREEN_WIDTH).arg(WAYLAND_SCREEN_HEIGHT),
                                        "--wayland-display", SOCKET},
                                       env)) {
      return failed;
    }
    // Enabled as the Extensions app does it, once the shell is up.
    const bool enabled = wait_until(
        [] {
          QProcess::execute("gdbus", {"call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                      "/org/gnome/Shell", "--method", "org.gnome.Shell.Extensions.EnableExtension",
                                      desktop::GNOME_EXTENSION_UUID});
          return desktop::gnome_extension_answers();
        },
        30.0);
    if (!enabled) return fail("GNOME Shell or our extension never answered (see " + log_path() + ")");
    return std::nullopt;
  }
  std::optional<desktop::CompositorRunner> runner() override { return desktop::connect_gnome_extension_runner(); }
};

// A Wayland session whose compositor is none Lumetto can ask (sway, say): only the session bus and
// the session's words, no compositor at all.
class BareSession final : public WaylandSession {
 public:
  std::optional<std::string> start() override { return start_session("sway"); }
  std::optional<desktop::CompositorRunner> runner() override { return std::nullopt; }
};

// A program started in the session (Wayland only), ended (killed) with the test. (The X11 tests'
// TestClient is not used here: this header serves the benchmarks too, which have no GoogleTest.)
class WaylandClient {
 public:
  WaylandClient(const QString& program, const QStringList& args) {
    process_.setProcessEnvironment(WaylandSession::client_environment());
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

// The first window of `pid` (any process when 0) whose caption is `caption`, once the compositor
// lists it as shown (GNOME lists a window hidden for a moment after it maps).
inline std::optional<desktop::WindowHandle> wait_for_compositor_window(desktop::CompositorDesktop& d,
                                                                       const std::string& caption,
                                                                       desktop::ProcessId pid = 0,
                                                                       double seconds = 15.0) {
  std::optional<desktop::WindowHandle> found;
  wait_until(
      [&] {
        for (const desktop::WindowHandle w : d.top_level_windows()) {
          if (d.window_text(w) == caption && (pid == 0 || d.window_process(w) == pid) && d.is_visible(w)) {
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
