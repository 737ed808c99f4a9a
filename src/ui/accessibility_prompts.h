#pragma once

// On macOS, reading and moving other applications' windows needs the Accessibility permission. These
// explain that to the musician and open the right System Settings pane; they never change the
// permission themselves. On a desktop without window layouts at all (a Wayland compositor that lets no
// program place other programs' windows) require_accessibility says so and why; everywhere else they
// do nothing (and report the permission as present).

#include <string_view>

class QWidget;

namespace lumetto {

class WindowManager;

// The System Settings address of Privacy & Security, Accessibility.
inline constexpr std::string_view ACCESSIBILITY_SETTINGS_URL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// True when windows may be read and moved; otherwise warns (on macOS with a way to the settings,
// elsewhere with the reason layouts are not available) and returns false. `action` is "capture" or "restore" and does not change the text. `wm` null asks the process's
// window manager.
bool require_accessibility(QWidget* parent, std::string_view action = "capture", WindowManager* wm = nullptr);

// The one-time explanation at the first start; offered at most once per user, granted or not. On a
// desktop without window layouts it says once why (and, on GNOME, how to enable our extension).
void show_accessibility_onboarding(QWidget* parent, WindowManager* wm = nullptr);

void open_accessibility_settings();

}  // namespace lumetto
