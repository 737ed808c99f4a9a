#include "window_management/hotkeys/hotkeys_win32.h"

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace lumetto::hotkeys {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"LumettoHotkeyWindow";
// Our own ids are small; RegisterHotKey takes 0x0000..0xBFFF from an application.
constexpr int FIRST_ATOM = 0x0100;
constexpr int PROBE_ID = 0xBF00;

constexpr std::uint32_t QT_KEY_F1 = 0x01000030;
constexpr std::uint32_t QT_KEY_F24 = 0x01000047;

struct VirtualKeyOf {
  std::uint32_t qt_key;
  unsigned vk;
};
// Keys outside letters, digits and function keys: Qt::Key value, virtual key.
constexpr VirtualKeyOf SPECIAL_KEYS[] = {
    {0x01000000, VK_ESCAPE},           {0x01000001, VK_TAB},
    {0x01000003, VK_BACK},             {0x01000004, VK_RETURN},
    {0x01000005, VK_RETURN},           {0x01000006, VK_INSERT},
    {0x01000007, VK_DELETE},           {0x01000008, VK_PAUSE},
    {0x01000009, VK_SNAPSHOT},         {0x01000010, VK_HOME},
    {0x01000011, VK_END},              {0x01000012, VK_LEFT},
    {0x01000013, VK_UP},               {0x01000014, VK_RIGHT},
    {0x01000015, VK_DOWN},             {0x01000016, VK_PRIOR},
    {0x01000017, VK_NEXT},             {0x01000080, VK_MEDIA_PLAY_PAUSE},
    {0x01000081, VK_MEDIA_STOP},       {0x01000082, VK_MEDIA_PREV_TRACK},
    {0x01000083, VK_MEDIA_NEXT_TRACK}, {0x01000085, VK_MEDIA_PLAY_PAUSE},
    {0x01000086, VK_MEDIA_PLAY_PAUSE}, {0x20, VK_SPACE},
    {0x2c, VK_OEM_COMMA},              {0x2d, VK_OEM_MINUS},
    {0x2e, VK_OEM_PERIOD},             {0x3d, VK_OEM_PLUS},
};

LRESULT CALLBACK hotkey_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_HOTKEY) {
    auto* self = reinterpret_cast<Win32Hotkeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) self->on_hotkey(static_cast<int>(wparam) - FIRST_ATOM);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

GrabResult result_of_failure() {
  return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? GrabResult::taken : GrabResult::unknown_key;
}

}  // namespace

std::optional<unsigned> win32_virtual_key_of(std::uint32_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
  if (key >= QT_KEY_F1 && key <= QT_KEY_F24) return VK_F1 + (key - QT_KEY_F1);
  for (const auto& entry : SPECIAL_KEYS) {
    if (entry.qt_key == key) return entry.vk;
  }
  return std::nullopt;
}

unsigned win32_modifier_flags(std::uint32_t modifiers) {
  unsigned flags = 0;
  if ((modifiers & SHIFT) != 0) flags |= MOD_SHIFT;
  if ((modifiers & CONTROL) != 0) flags |= MOD_CONTROL;
  if ((modifiers & ALT) != 0) flags |= MOD_ALT;
  if ((modifiers & META) != 0) flags |= MOD_WIN;
  return flags;
}

Win32Hotkeys::Win32Hotkeys() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = hotkey_window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = WINDOW_CLASS;
  RegisterClassW(&window_class);  // fails harmlessly when a second backend registers it again
  window_ = CreateWindowExW(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Hotkeys::~Win32Hotkeys() {
  release_all();
  if (window_ != nullptr) DestroyWindow(window_);
}

std::string Win32Hotkeys::unavailable_reason() const {
  return window_ != nullptr ? std::string() : std::string("Windows did not let Lumetto make its key window.");
}

GrabResult Win32Hotkeys::grab(int id, const Chord& chord) {
  if (window_ == nullptr) return GrabResult::unsupported;
  release(id);
  const auto vk = win32_virtual_key_of(chord.key);
  if (!vk) return GrabResult::unknown_key;
  // MOD_NOREPEAT: a held key sends one press, as a pedal should.
  if (RegisterHotKey(window_, FIRST_ATOM + id, win32_modifier_flags(chord.modifiers) | MOD_NOREPEAT, *vk) ==
      0)
    return result_of_failure();
  registered_[id] = chord;
  return GrabResult::ok;
}

void Win32Hotkeys::release(int id) {
  if (registered_.erase(id) == 0) return;
  UnregisterHotKey(window_, FIRST_ATOM + id);
}

void Win32Hotkeys::release_all() {
  for (const auto& [id, chord] : registered_) UnregisterHotKey(window_, FIRST_ATOM + id);
  registered_.clear();
}

GrabResult Win32Hotkeys::probe(const Chord& chord) {
  if (window_ == nullptr) return GrabResult::unsupported;
  for (const auto& [id, held] : registered_) {
    if (held == chord) return GrabResult::ok;
  }
  const auto vk = win32_virtual_key_of(chord.key);
  if (!vk) return GrabResult::unknown_key;
  if (RegisterHotKey(window_, FIRST_ATOM + PROBE_ID, win32_modifier_flags(chord.modifiers), *vk) == 0)
    return result_of_failure();
  UnregisterHotKey(window_, FIRST_ATOM + PROBE_ID);
  return GrabResult::ok;
}

void Win32Hotkeys::on_hotkey(int id) {
  if (registered_.count(id) != 0 && activated) activated(id, false);
}

}  // namespace lumetto::hotkeys

#endif
