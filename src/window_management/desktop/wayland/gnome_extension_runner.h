#pragma once

// Errands for the compositor desktop on GNOME, through our Shell extension (gnome_extension/): one
// call of app.lumetto.WindowLayouts.Act on the session bus with the actions as JSON, answered with the
// window list in the form kwin_bridge.js uses. The extension answers Lumetto only.

#include <chrono>
#include <optional>

#include "window_management/desktop/wayland/compositor_desktop.h"

namespace lumetto::desktop {

// The extension's identity, as GNOME's Extensions app and `gnome-extensions enable` name it.
inline constexpr const char* GNOME_EXTENSION_UUID = "window-layouts@lumetto.app";

// Whether the extension answers on the session bus (installed and enabled in a running GNOME Shell).
bool gnome_extension_answers();

// The runner for CompositorDesktop; absent when the extension does not answer. `timeout` bounds each
// errand.
std::optional<CompositorRunner> connect_gnome_extension_runner(
    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

}  // namespace lumetto::desktop
