#include "window_management/hotkeys/hotkeys_macos.h"

#if defined(__APPLE__)

#include <Carbon/Carbon.h>

namespace lumetto::hotkeys {

namespace {

constexpr OSType SIGNATURE = 'LMTO';
constexpr int PROBE_ID = 0x7F00;
constexpr std::uint32_t QT_KEY_F1 = 0x01000030;

// Carbon's key codes follow the keys' places on the ANSI keyboard, not the alphabet.
constexpr unsigned LETTER_CODES[26] = {
    kVK_ANSI_A, kVK_ANSI_B, kVK_ANSI_C, kVK_ANSI_D, kVK_ANSI_E, kVK_ANSI_F, kVK_ANSI_G,
    kVK_ANSI_H, kVK_ANSI_I, kVK_ANSI_J, kVK_ANSI_K, kVK_ANSI_L, kVK_ANSI_M, kVK_ANSI_N,
    kVK_ANSI_O, kVK_ANSI_P, kVK_ANSI_Q, kVK_ANSI_R, kVK_ANSI_S, kVK_ANSI_T, kVK_ANSI_U,
    kVK_ANSI_V, kVK_ANSI_W, kVK_ANSI_X, kVK_ANSI_Y, kVK_ANSI_Z};
constexpr unsigned DIGIT_CODES[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                      kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
constexpr unsigned FUNCTION_CODES[20] = {kVK_F1,  kVK_F2,  kVK_F3,  kVK_F4,  kVK_F5,  kVK_F6,  kVK_F7,
                                         kVK_F8,  kVK_F9,  kVK_F10, kVK_F11, kVK_F12, kVK_F13, kVK_F14,
                                         kVK_F15, kVK_F16, kVK_F17, kVK_F18, kVK_F19, kVK_F20};
struct KeyCodeOf {
  std::uint32_t qt_key;
  unsigned code;
};
constexpr KeyCodeOf SPECIAL_CODES[] = {
    {0x01000000, kVK_Escape},     {0x01000001, kVK_Tab},         {0x01000003, kVK_Delete},
    {0x01000004, kVK_Return},     {0x01000005, kVK_ANSI_KeypadEnter}, {0x01000007, kVK_ForwardDelete},
    {0x01000010, kVK_Home},       {0x01000011, kVK_End},         {0x01000012, kVK_LeftArrow},
    {0x01000013, kVK_UpArrow},    {0x01000014, kVK_RightArrow},  {0x01000015, kVK_DownArrow},
    {0x01000016, kVK_PageUp},     {0x01000017, kVK_PageDown},    {0x20, kVK_Space},
    {0x2c, kVK_ANSI_Comma},       {0x2d, kVK_ANSI_Minus},        {0x2e, kVK_ANSI_Period},
    {0x3d, kVK_ANSI_Equal},
};

UInt32 carbon_modifiers(std::uint32_t modifiers) {
  UInt32 flags = 0;
  if ((modifiers & SHIFT) != 0) flags |= shiftKey;
  if ((modifiers & CONTROL) != 0) flags |= controlKey;
  if ((modifiers & ALT) != 0) flags |= optionKey;
  if ((modifiers & META) != 0) flags |= cmdKey;
  return flags;
}

OSStatus hotkey_handler(EventHandlerCallRef, EventRef event, void* user_data) {
  EventHotKeyID hotkey{};
  if (GetEventParameter(event, kEventParamDirectObject, typeEventHotKeyID, nullptr, sizeof(hotkey), nullptr,
                        &hotkey) == noErr &&
      hotkey.signature == SIGNATURE) {
    static_cast<MacHotkeys*>(user_data)->on_hotkey(static_cast<int>(hotkey.id));
  }
  return noErr;
}

}  // namespace

std::optional<unsigned> mac_key_code_of(std::uint32_t key) {
  if (key >= 'A' && key <= 'Z') return LETTER_CODES[key - 'A'];
  if (key >= '0' && key <= '9') return DIGIT_CODES[key - '0'];
  if (key >= QT_KEY_F1 && key < QT_KEY_F1 + 20) return FUNCTION_CODES[key - QT_KEY_F1];
  for (const auto& entry : SPECIAL_CODES) {
    if (entry.qt_key == key) return entry.code;
  }
  return std::nullopt;  // media keys never reach hot keys on macOS: the system keeps them
}

namespace {

// Registers `chord` under `id`: ok with the hot key in `ref`, or why not.
GrabResult register_chord(const Chord& chord, int id, EventHotKeyRef& ref) {
  const auto code = mac_key_code_of(chord.key);
  if (!code) return GrabResult::unknown_key;
  const EventHotKeyID hotkey{SIGNATURE, static_cast<UInt32>(id)};
  const OSStatus status =
      RegisterEventHotKey(*code, carbon_modifiers(chord.modifiers), hotkey, GetApplicationEventTarget(), 0, &ref);
  if (status != noErr) return status == eventHotKeyExistsErr ? GrabResult::taken : GrabResult::unknown_key;
  return GrabResult::ok;
}

}  // namespace

MacHotkeys::MacHotkeys() {
  const EventTypeSpec pressed{kEventClassKeyboard, kEventHotKeyPressed};
  EventHandlerRef handler = nullptr;
  if (InstallApplicationEventHandler(&hotkey_handler, 1, &pressed, this, &handler) == noErr) handler_ = handler;
}

MacHotkeys::~MacHotkeys() {
  release_all();
  if (handler_ != nullptr) RemoveEventHandler(static_cast<EventHandlerRef>(handler_));
}

std::string MacHotkeys::unavailable_reason() const {
  return handler_ != nullptr ? std::string() : std::string("macOS did not let Lumetto listen for hot keys.");
}

GrabResult MacHotkeys::grab(int id, const Chord& chord) {
  if (handler_ == nullptr) return GrabResult::unsupported;
  release(id);
  EventHotKeyRef ref = nullptr;
  const GrabResult result = register_chord(chord, id, ref);
  if (result != GrabResult::ok) return result;
  registered_[id] = ref;
  chords_[id] = chord;
  return GrabResult::ok;
}

void MacHotkeys::release(int id) {
  const auto found = registered_.find(id);
  if (found == registered_.end()) return;
  UnregisterEventHotKey(static_cast<EventHotKeyRef>(found->second));
  registered_.erase(found);
  chords_.erase(id);
}

void MacHotkeys::release_all() {
  for (const auto& [id, ref] : registered_) UnregisterEventHotKey(static_cast<EventHotKeyRef>(ref));
  registered_.clear();
  chords_.clear();
}

GrabResult MacHotkeys::probe(const Chord& chord) {
  for (const auto& [id, held] : chords_) {
    if (held == chord) return GrabResult::ok;
  }
  EventHotKeyRef ref = nullptr;
  const GrabResult result = register_chord(chord, PROBE_ID, ref);
  if (result == GrabResult::ok) UnregisterEventHotKey(ref);
  return result;
}

void MacHotkeys::on_hotkey(int id) {
  if (registered_.count(id) != 0 && activated) activated(id, false);
}

}  // namespace lumetto::hotkeys

#endif
