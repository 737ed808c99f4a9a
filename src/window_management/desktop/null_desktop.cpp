/*
 * Waits for real: callers pause for the full duration although there is no desktop.
 */
#include "window_management/desktop/null_desktop.h"

#include <thread>

namespace lumetto::desktop {

void NullDesktop::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace lumetto::desktop
