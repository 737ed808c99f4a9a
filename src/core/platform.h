#pragma once

namespace lumetto {

// The platforms the program tells apart: the two with window management of their own, and the rest.
enum class Platform { macos, windows, other };

#if defined(__APPLE__)
inline constexpr Platform HOST_PLATFORM = Platform::macos;
#elif defined(_WIN32)
inline constexpr Platform HOST_PLATFORM = Platform::windows;
#else
inline constexpr Platform HOST_PLATFORM = Platform::other;
#endif

}  // namespace lumetto
