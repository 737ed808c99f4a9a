#include "window_management/desktop/session_choice.h"

namespace lumetto::desktop {

namespace {

bool desktop_list_names(const std::string& list, const std::string& word) {
  // XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = list.find(':', start);
    const std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (item == word) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

SessionChoice choose_session_backend(const SessionFacts& facts) {
  // The session's own word decides; without one (a compositor started by hand) a Wayland display does.
  const bool wayland = facts.session_type == "wayland" ||
                       (facts.session_type != "x11" && !facts.wayland_display.empty());
  if (!wayland) return {SessionBackend::x11, {}};
  if (facts.kwin_scripting) return {SessionBackend::kwin, {}};
  if (facts.gnome_extension) return {SessionBackend::gnome, {}};
  if (facts.gnome_shell || desktop_list_names(facts.current_desktop, "GNOME")) {
    return {SessionBackend::unsupported,
            "GNOME Shell lets Lumetto place windows only through Lumetto's own extension, which is not "
            "enabled. Turn on \"Lumetto window layouts\" in the Extensions app (or run "
            "gnome-extensions enable window-layouts@lumetto.app), then log out and back in."};
  }
  if (desktop_list_names(facts.current_desktop, "KDE")) {
    return {SessionBackend::unsupported,
            "KDE Plasma's window manager (KWin) does not answer on the session bus, so Lumetto cannot "
            "ask it to place windows."};
  }
  const std::string name = facts.current_desktop.empty() ? std::string("this Wayland desktop")
                                                         : facts.current_desktop + " (Wayland)";
  return {SessionBackend::unsupported,
          name + " lets no program move other programs' windows. Lumetto can place them on X11 "
                 "desktops, on KDE Plasma, and on GNOME with Lumetto's extension."};
}

std::string layouts_unavailable_message(const std::string& reason) {
  return "Window layouts are not available on this desktop: " + reason +
         "\n\nYour files still open as usual; only their window positions are not saved or restored.";
}

}  // namespace lumetto::desktop
