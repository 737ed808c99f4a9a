#pragma once

// The facts the choice of desktop backend rests on, read from this process's environment and the
// session bus.

#include "window_management/desktop/session_choice.h"

namespace lumetto::desktop {

SessionFacts read_session_facts();

}  // namespace lumetto::desktop
