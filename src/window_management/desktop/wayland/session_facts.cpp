#include "window_management/desktop/wayland/session_facts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>

#include "window_management/desktop/wayland/gnome_extension_runner.h"
#include "window_management/desktop/wayland/kwin_script_runner.h"

namespace lumetto::desktop {

namespace {

std::string session_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

SessionFacts read_session_facts() {
  SessionFacts facts;
  facts.session_type = session_env("XDG_SESSION_TYPE");
  facts.wayland_display = session_env("WAYLAND_DISPLAY");
  facts.x_display = session_env("DISPLAY");
  facts.current_desktop = session_env("XDG_CURRENT_DESKTOP");
  const bool wayland = facts.session_type == "wayland" || !facts.wayland_display.empty();
  if (!wayland) return facts;  // an X11 session asks the bus nothing
  facts.kwin_scripting = kwin_scripting_answers();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.interface() != nullptr) {
    facts.gnome_shell = bus.interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell")).value();
  }
  facts.gnome_extension = gnome_extension_answers();
  return facts;
}

}  // namespace lumetto::desktop
