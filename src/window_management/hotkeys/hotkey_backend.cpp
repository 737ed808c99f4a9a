#include "window_management/hotkeys/hotkey_backend.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#if defined(_WIN32)
#include "window_management/hotkeys/hotkeys_win32.h"
#elif defined(__APPLE__)
#include "window_management/hotkeys/hotkeys_macos.h"
#else
#include "window_management/hotkeys/portal_hotkeys.h"
#include "window_management/hotkeys/x11/x11_hotkeys.h"
#endif

namespace lumetto::hotkeys {

namespace {

class UnavailableBackend : public HotkeyBackend {
 public:
  explicit UnavailableBackend(std::string reason) : reason_(std::move(reason)) {}
  bool available() const override { return false; }
  std::string unavailable_reason() const override { return reason_; }
  GrabResult grab(int, const Chord&) override { return GrabResult::unsupported; }
  void release(int) override {}
  void release_all() override {}
  GrabResult probe(const Chord&) override { return GrabResult::unsupported; }

 private:
  std::string reason_;
};

#if !defined(_WIN32) && !defined(__APPLE__)
// A Wayland session: X11 grabs would only see keys typed into XWayland windows, so keys of the whole
// desktop go through the portal, which asks the desktop (and the user) for them.
bool wayland_session() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (session != nullptr && std::string_view(session) == "wayland") return true;
  return wayland != nullptr && *wayland != '\0' && std::getenv("DISPLAY") == nullptr;
}
#endif

}  // namespace

std::unique_ptr<HotkeyBackend> make_unavailable_backend(std::string reason) {
  return std::make_unique<UnavailableBackend>(std::move(reason));
}

std::unique_ptr<HotkeyBackend> make_hotkey_backend() {
#if defined(_WIN32)
  return std::make_unique<Win32Hotkeys>();
#elif defined(__APPLE__)
  return std::make_unique<MacHotkeys>();
#else
  if (wayland_session()) {
    if (auto portal = PortalHotkeys::connect()) return portal;
    return make_unavailable_backend(
        "This desktop does not let programs take keys while another program has the focus (it offers "
        "no global shortcuts portal).");
  }
  if (auto x11 = X11Hotkeys::connect()) return x11;
  return make_unavailable_backend("No X display to take keys from.");
#endif
}

}  // namespace lumetto::hotkeys
