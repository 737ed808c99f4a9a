#include "ui/start_up_warm_up.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <exception>
#include <string>
#include <system_error>

#if !defined(_WIN32) && !defined(__APPLE__)
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#endif

namespace lumetto {

QString expected_platform_plugin(const QString& plugins, const QByteArray& qpa_platform,
                                 const QByteArray& display, const QByteArray& wayland_display,
                                 const QByteArray& session_type) {
#if defined(_WIN32) || defined(__APPLE__)
  Q_UNUSED(plugins);
  Q_UNUSED(qpa_platform);
  Q_UNUSED(display);
  Q_UNUSED(wayland_display);
  Q_UNUSED(session_type);
  return {};
#else
  // Qt takes the platform the environment names; unnamed, X11 unless the session is a Wayland one.
  // Anything else (a list of platforms, Wayland, no display) is left to Qt.
  const bool named_xcb = qpa_platform == "xcb";
  const bool unnamed_on_x11 =
      qpa_platform.isEmpty() && wayland_display.isEmpty() && session_type != "wayland";
  if (plugins.isEmpty() || display.isEmpty() || !(named_xcb || unnamed_on_x11)) return {};
  return QDir(plugins).filePath(QStringLiteral("platforms/libqxcb.so"));
#endif
}

StartUpWarmUp::StartUpWarmUp() {
#if !defined(_WIN32) && !defined(__APPLE__)
  const QString plugin =
      expected_platform_plugin(QLibraryInfo::path(QLibraryInfo::PluginsPath), qgetenv("QT_QPA_PLATFORM"),
                               qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
  const std::string plugin_path = QFile::encodeName(plugin).toStdString();
  try {
    thread_ = std::thread([plugin_path] {
      // Loaded as Qt loads its plug-ins and never let go: Qt's own load then finds it in memory. A file
      // that is not there or does not load is Qt's to report, when it tries.
      if (!plugin_path.empty()) dlopen(plugin_path.c_str(), RTLD_LAZY | RTLD_LOCAL);
      FcInit();
    });
  } catch (const std::system_error&) {
    // No thread to be had: everything happens when Qt needs it, as without this.
  }
#endif
}

StartUpWarmUp::~StartUpWarmUp() { finish(); }

void StartUpWarmUp::finish() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace lumetto
