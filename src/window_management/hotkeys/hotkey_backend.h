#pragma once

// Keys taken from the whole desktop: a combination that reaches us whichever program has the focus
// (the score reader, the recording), for the timer bar's controls while a practice runs. One backend
// per platform: X11 passive grabs on the root window, Win32 RegisterHotKey, a Carbon hot key on macOS,
// and the desktop portal's GlobalShortcuts on Wayland. Qt-free, so the Win32 backend builds with the
// rest of the Win32 code.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumetto::hotkeys {

// Modifier bits of a chord (our own, the same on every platform).
enum Modifier : std::uint32_t {
  SHIFT = 1u << 0,
  CONTROL = 1u << 1,
  ALT = 1u << 2,
  META = 1u << 3,  // the Windows / Super / Command key
};

// One key with its modifiers. `key` is the toolkit's key code (Qt::Key: Latin-1 characters as their
// upper-case code, function, cursor and media keys as 0x01000000 + n); the backends translate it.
struct Chord {
  std::uint32_t key = 0;
  std::uint32_t modifiers = 0;
  bool operator==(const Chord&) const = default;
};

enum class GrabResult {
  ok,
  taken,        // another program holds it, or the desktop keeps it for itself
  unknown_key,  // the keyboard has no such key, or the platform cannot name it
  unsupported,  // this desktop gives no program keys of the whole desktop
};

class HotkeyBackend {
 public:
  virtual ~HotkeyBackend() = default;

  // False where this desktop lets no program take keys; `unavailable_reason` then says why, for the
  // preferences.
  virtual bool available() const = 0;
  virtual std::string unavailable_reason() const { return {}; }
  // Takes `chord` for `id` (any number the caller chooses); a second grab of an id replaces the first.
  virtual GrabResult grab(int id, const Chord& chord) = 0;
  virtual void release(int id) = 0;
  virtual void release_all() = 0;
  // Whether the desktop would give `chord` to us now (taken and let go at once). Keys we hold already
  // count as free.
  virtual GrabResult probe(const Chord& chord) = 0;

  // Called on the GUI thread when a grabbed chord is pressed. `repeat`: the key is held down and the
  // keyboard repeats it.
  std::function<void(int id, bool repeat)> activated;
};

// The backend of the platform and the session this process runs in (X11, Wayland, Windows, macOS).
std::unique_ptr<HotkeyBackend> make_hotkey_backend();

// A backend that takes nothing, with the reason it gives.
std::unique_ptr<HotkeyBackend> make_unavailable_backend(std::string reason);

}  // namespace lumetto::hotkeys
