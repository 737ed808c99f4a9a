// Which desktop backend a Linux session gets at start-up, and what an unsupported one tells the
// musician.

#include "window_management/desktop/session_choice.h"

#include <gtest/gtest.h>

namespace lumetto::desktop {
namespace {

TEST(SessionChoice, TheSessionTypeDisplaysAndCompositorDecideTheBackend) {
  const struct {
    const char* what;
    SessionFacts facts;
    SessionBackend backend;
    const char* reason;  // expected start of the reason, for unsupported
  } cases[] = {
      {"an X11 session", {"x11", "", ":0", "XFCE", false, false, false}, SessionBackend::x11, ""},
      {"X11 even with a nested Wayland display", {"x11", "wayland-1", ":0", "KDE", true, false, false},
       SessionBackend::x11, ""},
      {"no session word, no Wayland display", {"", "", ":1", "", false, false, false}, SessionBackend::x11, ""},
      {"a text console", {"tty", "", "", "", false, false, false}, SessionBackend::x11, ""},
      {"Plasma on Wayland", {"wayland", "wayland-0", ":1", "KDE", true, false, false}, SessionBackend::kwin, ""},
      {"KWin started by hand, no session word", {"", "wl-test", "", "", true, false, false}, SessionBackend::kwin,
       ""},
      {"Plasma whose KWin does not answer", {"wayland", "wayland-0", ":1", "KDE", false, false, false},
       SessionBackend::unsupported, "KDE Plasma's window manager (KWin) does not answer"},
      {"GNOME with our extension", {"wayland", "wayland-0", ":0", "ubuntu:GNOME", false, true, true},
       SessionBackend::gnome, ""},
      {"GNOME without it", {"wayland", "wayland-0", ":0", "ubuntu:GNOME", false, true, false},
       SessionBackend::unsupported,
       "GNOME Shell lets Lumetto place windows only through Lumetto's own extension, which is not enabled. "
       "Turn on \"Lumetto window layouts\" in the Extensions app (or run gnome-extensions enable "
       "window-layouts@lumetto.app)"},
      {"GNOME's shell on the bus, desktop unnamed", {"wayland", "wayland-0", "", "", false, true, false},
       SessionBackend::unsupported, "GNOME Shell lets Lumetto place windows only through"},
      {"GNOME on X11 keeps X11 even with the extension", {"x11", "", ":0", "GNOME", false, true, true},
       SessionBackend::x11, ""},
      {"sway", {"wayland", "wayland-1", ":0", "sway", false, false, false}, SessionBackend::unsupported,
       "sway (Wayland) lets no program move other programs' windows"},
      {"an unnamed compositor", {"wayland", "wayland-1", "", "", false, false, false}, SessionBackend::unsupported,
       "this Wayland desktop lets no program move"},
      {"a desktop list naming GNOME only in part", {"wayland", "w", "", "GNOME-Flashback-ish", false, false, false},
       SessionBackend::unsupported, "GNOME-Flashback-ish (Wayland)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionChoice choice = choose_session_backend(c.facts);
    EXPECT_EQ(choice.backend, c.backend);
    if (c.backend == SessionBackend::unsupported) {
      EXPECT_EQ(choice.reason.rfind(c.reason, 0), 0u) << choice.reason;
    } else {
      EXPECT_EQ(choice.reason, "");
    }
  }
}

TEST(SessionChoice, TheMessageNamesTheReasonAndWhatStillWorks) {
  EXPECT_EQ(layouts_unavailable_message("sway lets no program move them."),
            "Window layouts are not available on this desktop: sway lets no program move them.\n\n"
            "Your files still open as usual; only their window positions are not saved or restored.");
}

}  // namespace
}  // namespace lumetto::desktop
