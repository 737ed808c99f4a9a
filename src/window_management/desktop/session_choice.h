#pragma once

// Which desktop backend a Linux session gets, from what the session tells at start-up: its type, its
// displays, and which compositor answers on the session bus. A plain function of those facts, so the
// choice is tested without any desktop.

#include <string>

namespace lumetto::desktop {

struct SessionFacts {
  std::string session_type;     // XDG_SESSION_TYPE: "wayland", "x11", "tty", or ""
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string x_display;        // DISPLAY (XWayland's in a Wayland session)
  std::string current_desktop;  // XDG_CURRENT_DESKTOP, e.g. "KDE", "GNOME", "sway"
  bool kwin_scripting = false;  // org.kde.KWin answers with its /Scripting interface
  bool gnome_shell = false;     // org.gnome.Shell is on the bus
  bool gnome_extension = false; // our GNOME Shell extension answers (installed and enabled)
};

enum class SessionBackend {
  x11,          // an X11 session (or no Wayland at all): the EWMH window manager, where one runs
  kwin,         // KDE Plasma on Wayland: our KWin script
  gnome,        // GNOME on Wayland with our Shell extension enabled
  unsupported,  // a Wayland compositor that lets no program place other programs' windows
};

struct SessionChoice {
  SessionBackend backend = SessionBackend::x11;
  // For `unsupported`: why, in words for the musician (follows "Window layouts are not available on
  // this desktop: ").
  std::string reason;
};

SessionChoice choose_session_backend(const SessionFacts& facts);

// What a manager on an unsupported desktop says where a layout is saved or restored.
std::string layouts_unavailable_message(const std::string& reason);

}  // namespace lumetto::desktop
