#pragma once

// Keys of the whole desktop on macOS: Carbon's RegisterEventHotKey. Unlike an event tap it needs no
// Accessibility permission, and the system itself refuses a combination another program registered.
// The hot-key events come through the application's Carbon event target, which the toolkit's event
// loop serves, so `activated` is called on the GUI thread.

#if defined(__APPLE__)

#include <map>
#include <optional>

#include "window_management/hotkeys/hotkey_backend.h"

namespace lumetto::hotkeys {

// The Carbon virtual key code of a toolkit key code; absent for keys we do not register.
std::optional<unsigned> mac_key_code_of(std::uint32_t key);

class MacHotkeys : public HotkeyBackend {
 public:
  MacHotkeys();
  ~MacHotkeys() override;

  bool available() const override { return handler_ != nullptr; }
  std::string unavailable_reason() const override;
  GrabResult grab(int id, const Chord& chord) override;
  void release(int id) override;
  void release_all() override;
  GrabResult probe(const Chord& chord) override;

  void on_hotkey(int id);

 private:
  void* handler_ = nullptr;               // EventHandlerRef
  std::map<int, void*> registered_;       // id -> EventHotKeyRef
  std::map<int, Chord> chords_;
};

}  // namespace lumetto::hotkeys

#endif
