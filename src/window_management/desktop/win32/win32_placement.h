#pragma once

// How Win32 reports a window's placement, turned into the desktop seam's terms. Plain rules without
// <windows.h>, so they are tested on every platform.

#include "window_management/desktop/desktop_seam.h"

namespace lumetto::desktop {

// GetWindowPlacement's showCmd as a window state: SW_HIDE is hidden; SW_SHOWMINIMIZED, SW_MINIMIZE,
// SW_SHOWMINNOACTIVE and SW_FORCEMINIMIZE are minimised; SW_SHOWMAXIMIZED is maximised; everything else,
// unknown numbers included, is normal.
inline WindowState window_state_from_show_cmd(int show_cmd) {
  switch (show_cmd) {
    case 0:
      return WindowState::hidden;
    case 2:
    case 6:
    case 7:
    case 11:
      return WindowState::minimized;
    case 3:
      return WindowState::maximized;
    default:
      return WindowState::normal;
  }
}

// Windows keeps a top-level window's normal-position rectangle in workspace coordinates: relative to the
// work area of its monitor, so shifted by a taskbar docked at the top or left. Placing takes screen
// coordinates, and layouts store screen coordinates, so the rectangle is moved by the work area's offset.
// (Tool windows already use screen coordinates.)
inline Rect workspace_to_screen(const Rect& rect, const MonitorInfo& monitor) {
  const int dx = monitor.work.left - monitor.monitor.left;
  const int dy = monitor.work.top - monitor.monitor.top;
  return Rect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace lumetto::desktop
