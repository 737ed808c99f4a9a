#pragma once

// Keys of the whole desktop on X11: passive grabs on the root window, on a connection of our own (so
// each grab's answer can be checked on its own, without Xlib's process-wide error handler, and Qt's
// connection and its event filters stay untouched). A grab is made once per state of the lock keys
// (none, Caps Lock, Num Lock, both), since the server compares the whole modifier state.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "window_management/hotkeys/hotkey_backend.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace lumetto::hotkeys {

// The X keysym of a toolkit key code (Latin-1 letters as their lower-case keysym, function, cursor,
// editing and media keys); absent for keys we do not grab (modifiers alone, unknown codes).
std::optional<std::uint32_t> x11_keysym_of(std::uint32_t key);
// The X modifier mask of our modifier bits (Shift, Control, Mod1 for Alt, Mod4 for Meta).
std::uint16_t x11_modifier_mask(std::uint32_t modifiers);

class X11Hotkeys : public HotkeyBackend {
 public:
  // Null when no X display can be reached.
  static std::unique_ptr<X11Hotkeys> connect();
  ~X11Hotkeys() override;

  bool available() const override { return true; }
  GrabResult grab(int id, const Chord& chord) override;
  void release(int id) override;
  void release_all() override;
  GrabResult probe(const Chord& chord) override;

 private:
  struct Grab {
    std::uint8_t keycode = 0;
    std::uint16_t mask = 0;
  };
  explicit X11Hotkeys(xcb_connection_t* connection);
  void read_keyboard();
  std::optional<std::uint8_t> keycode_of(std::uint32_t keysym) const;
  // Grabs every lock-key variant of (keycode, mask); on a refusal lets go of those it made.
  GrabResult grab_variants(std::uint8_t keycode, std::uint16_t mask);
  void ungrab_variants(std::uint8_t keycode, std::uint16_t mask);
  std::vector<std::uint16_t> lock_variants() const;
  void dispatch();

  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
  std::uint16_t num_lock_mask_ = 0;
  std::uint8_t min_keycode_ = 0;
  std::vector<std::uint32_t> keysyms_;  // per keycode from min_keycode_, keysyms_per_code_ each
  int keysyms_per_code_ = 0;
  std::map<int, Grab> grabs_;
  std::unique_ptr<QSocketNotifier> notifier_;
  // Keycode and time of the last release: a press at the same time is the keyboard's repeat.
  std::uint8_t last_release_code_ = 0;
  std::uint32_t last_release_time_ = 0;
};

}  // namespace lumetto::hotkeys
