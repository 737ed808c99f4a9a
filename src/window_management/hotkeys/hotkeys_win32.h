#pragma once

// Keys of the whole desktop on Windows: RegisterHotKey on a message-only window of our own. Its
// WM_HOTKEY messages arrive through the thread's message loop, which the toolkit's event loop runs,
// so `activated` is called on the GUI thread without any toolkit code here.

#if defined(_WIN32)

#include <map>
#include <optional>

#include "window_management/hotkeys/hotkey_backend.h"

struct HWND__;

namespace lumetto::hotkeys {

// The virtual-key code of a toolkit key code; absent for keys we do not register.
std::optional<unsigned> win32_virtual_key_of(std::uint32_t key);
// RegisterHotKey's modifier flags for our modifier bits (MOD_NOREPEAT not included).
unsigned win32_modifier_flags(std::uint32_t modifiers);

class Win32Hotkeys : public HotkeyBackend {
 public:
  Win32Hotkeys();
  ~Win32Hotkeys() override;

  bool available() const override { return window_ != nullptr; }
  std::string unavailable_reason() const override;
  GrabResult grab(int id, const Chord& chord) override;
  void release(int id) override;
  void release_all() override;
  GrabResult probe(const Chord& chord) override;

  // From the window procedure.
  void on_hotkey(int id);

 private:
  HWND__* window_ = nullptr;
  std::map<int, Chord> registered_;
};

}  // namespace lumetto::hotkeys

#endif
