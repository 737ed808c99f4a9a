#pragma once

namespace lumetto {
// The program's version, shown in the About box and compared by the update check.
inline constexpr const char* APP_VERSION = "1.3.3";
}  // namespace lumetto
