#pragma once

#include <chrono>

namespace lumetto {

// Waits `duration` while the Qt event loop keeps running (a nested local loop that a single-shot timer
// quits), so Lumetto's windows keep painting and reacting during window-manager polls. Callers must
// expect their own handlers to run meanwhile.
void pause_with_event_loop(std::chrono::milliseconds duration);

}  // namespace lumetto
