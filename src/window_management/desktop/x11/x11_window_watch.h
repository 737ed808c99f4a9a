#pragma once

// Records when the X server's top-level client windows change, as it tells: a connection of its own,
// read by a thread of its own, hears of windows entering and leaving the window manager's client
// list, and of each client being mapped, unmapped, moved, resized, retitled or changing its state.
// The window manager's callers ask, on their own thread, when a set of windows last changed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetto::desktop {

class X11WindowWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to `display_name` ("" for DISPLAY) and starts listening; null when the display cannot be
  // reached. The windows already listed count as changed now.
  static std::unique_ptr<X11WindowWatch> start(const std::string& display_name);
  ~X11WindowWatch();
  X11WindowWatch(const X11WindowWatch&) = delete;
  X11WindowWatch& operator=(const X11WindowWatch&) = delete;

  // The latest change of any of these windows: its last event, the moment it joined the client list,
  // or the moment another window of its process left that list. A window the watch has not heard of
  // yet (its news still on the way) counts as changed now.
  Clock::time_point last_change(const std::vector<std::uint32_t>& windows) const;

 private:
  struct State;
  explicit X11WindowWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace lumetto::desktop
