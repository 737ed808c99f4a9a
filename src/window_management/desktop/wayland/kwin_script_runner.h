#pragma once

// Runs our KWin script (kwin_bridge.js, compiled in) inside the compositor over the session bus: the
// script is loaded through org.kde.KWin /Scripting with the errand written before it, run, and
// unloaded; it answers by calling back an object on a private bus connection of ours. Only an answer
// from the connection that owns org.kde.KWin, carrying the errand's own random token, is taken.

#include <chrono>
#include <optional>

#include "window_management/desktop/wayland/compositor_desktop.h"

namespace lumetto::desktop {

// Whether KWin's scripting interface answers on the session bus.
bool kwin_scripting_answers();

// The runner for CompositorDesktop; absent when KWin cannot be reached. `timeout` bounds each errand.
std::optional<CompositorRunner> connect_kwin_script_runner(
    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

}  // namespace lumetto::desktop
