#include "window_management/hotkeys/x11/x11_hotkeys.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace lumetto::hotkeys {

namespace {

constexpr std::uint32_t QT_KEY_F1 = 0x01000030;
constexpr std::uint32_t QT_KEY_F35 = 0x01000052;
constexpr std::uint32_t XK_F1_SYM = 0xffbe;
constexpr std::uint32_t XK_NUM_LOCK = 0xff7f;
constexpr std::uint8_t X_BAD_ACCESS = 10;

struct KeysymOf {
  std::uint32_t qt_key;
  std::uint32_t keysym;
};
// Keys outside Latin-1 and the function keys: Qt::Key value, X keysym.
constexpr KeysymOf SPECIAL_KEYSYMS[] = {
    {0x01000000, 0xff1b},      // Escape
    {0x01000001, 0xff09},      // Tab
    {0x01000003, 0xff08},      // Backspace
    {0x01000004, 0xff0d},      // Return
    {0x01000005, 0xff8d},      // Enter (keypad)
    {0x01000006, 0xff63},      // Insert
    {0x01000007, 0xffff},      // Delete
    {0x01000008, 0xff13},      // Pause
    {0x01000009, 0xff61},      // Print
    {0x01000010, 0xff50},      // Home
    {0x01000011, 0xff57},      // End
    {0x01000012, 0xff51},      // Left
    {0x01000013, 0xff52},      // Up
    {0x01000014, 0xff53},      // Right
    {0x01000015, 0xff54},      // Down
    {0x01000016, 0xff55},      // Page Up
    {0x01000017, 0xff56},      // Page Down
    {0x01000080, 0x1008ff14},  // Media Play
    {0x01000081, 0x1008ff15},  // Media Stop
    {0x01000082, 0x1008ff16},  // Media Previous
    {0x01000083, 0x1008ff17},  // Media Next
    {0x01000085, 0x1008ff31},  // Media Pause
    {0x01000086, 0x1008ff14},  // Media Play/Pause: keyboards send XF86AudioPlay for it
    // F13 to F20 as Linux keyboards and pedals send them: the kernel's codes for these keys come out
    // of the X keyboard map as XF86Tools, XF86Launch5..9 and XF86AudioMicMute, and Qt names those.
    {0x010000f1, 0x1008ff81},  // Tools (F13)
    {0x010000a7, 0x1008ff45},  // Launch5 (F14)
    {0x010000a8, 0x1008ff46},  // Launch6 (F15)
    {0x010000a9, 0x1008ff47},  // Launch7 (F16)
    {0x010000aa, 0x1008ff48},  // Launch8 (F17)
    {0x010000ab, 0x1008ff49},  // Launch9 (F18)
    {0x01000113, 0x1008ffb2},  // MicMute (F20)
};

}  // namespace

std::optional<std::uint32_t> x11_keysym_of(std::uint32_t key) {
  if (key >= 'A' && key <= 'Z') return key + ('a' - 'A');
  if (key >= 0x20 && key <= 0x7e) return key;
  if (key >= 0xa0 && key <= 0xff) return key;
  if (key >= QT_KEY_F1 && key <= QT_KEY_F35) return XK_F1_SYM + (key - QT_KEY_F1);
  for (const auto& entry : SPECIAL_KEYSYMS) {
    if (entry.qt_key == key) return entry.keysym;
  }
  return std::nullopt;
}

std::uint16_t x11_modifier_mask(std::uint32_t modifiers) {
  std::uint16_t mask = 0;
  if ((modifiers & SHIFT) != 0) mask |= XCB_MOD_MASK_SHIFT;
  if ((modifiers & CONTROL) != 0) mask |= XCB_MOD_MASK_CONTROL;
  if ((modifiers & ALT) != 0) mask |= XCB_MOD_MASK_1;
  if ((modifiers & META) != 0) mask |= XCB_MOD_MASK_4;
  return mask;
}

std::unique_ptr<X11Hotkeys> X11Hotkeys::connect() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return nullptr;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11Hotkeys>(new X11Hotkeys(connection));
}

X11Hotkeys::X11Hotkeys(xcb_connection_t* connection) : connection_(connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  root_ = xcb_setup_roots_iterator(setup).data->root;
  read_keyboard();
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatch(); });
}

X11Hotkeys::~X11Hotkeys() {
  notifier_.reset();
  release_all();
  xcb_disconnect(connection_);
}

void X11Hotkeys::read_keyboard() {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  min_keycode_ = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* mapping = xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, std::uint8_t(count)), nullptr);
  if (mapping != nullptr) {
    keysyms_per_code_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    std::free(mapping);
  }
  // Which modifier Num Lock sets differs between keyboard maps (Mod2 almost everywhere).
  num_lock_mask_ = 0;
  const auto num_lock = keycode_of(XK_NUM_LOCK);
  auto* modifiers =
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
  if (modifiers != nullptr && num_lock) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
    const int per_modifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int i = 0; i < per_modifier; ++i) {
        if (codes[modifier * per_modifier + i] == *num_lock) num_lock_mask_ = std::uint16_t(1u << modifier);
      }
    }
  }
  std::free(modifiers);
}

std::optional<std::uint8_t> X11Hotkeys::keycode_of(std::uint32_t keysym) const {
  if (keysyms_per_code_ <= 0) return std::nullopt;
  // The key that has it unshifted first, then any level: "+" lives on the shifted level of "=".
  for (int level = 0; level < keysyms_per_code_; ++level) {
    for (std::size_t code = 0; code * std::size_t(keysyms_per_code_) < keysyms_.size(); ++code) {
      if (keysyms_[code * std::size_t(keysyms_per_code_) + std::size_t(level)] == keysym)
        return std::uint8_t(min_keycode_ + code);
    }
  }
  return std::nullopt;
}

std::vector<std::uint16_t> X11Hotkeys::lock_variants() const {
  std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
  if (num_lock_mask_ != 0) {
    variants.push_back(num_lock_mask_);
    variants.push_back(std::uint16_t(num_lock_mask_ | XCB_MOD_MASK_LOCK));
  }
  return variants;
}

GrabResult X11Hotkeys::grab_variants(std::uint8_t keycode, std::uint16_t mask) {
  std::vector<std::uint16_t> done;
  GrabResult result = GrabResult::ok;
  for (const std::uint16_t lock : lock_variants()) {
    const auto cookie = xcb_grab_key_checked(connection_, 1, root_, std::uint16_t(mask | lock), keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      result = error->error_code == X_BAD_ACCESS ? GrabResult::taken : GrabResult::unknown_key;
      std::free(error);
      break;
    }
    done.push_back(lock);
  }
  if (result != GrabResult::ok) {
    for (const std::uint16_t lock : done) xcb_ungrab_key(connection_, keycode, root_, std::uint16_t(mask | lock));
    xcb_flush(connection_);
  }
  // The wait for the answers may have read key events into the queue, where the notifier does not see
  // them; they are handed out from the event loop, not from inside a grab.
  QMetaObject::invokeMethod(notifier_.get(), [this] { dispatch(); }, Qt::QueuedConnection);
  return result;
}

void X11Hotkeys::ungrab_variants(std::uint8_t keycode, std::uint16_t mask) {
  for (const std::uint16_t lock : lock_variants())
    xcb_ungrab_key(connection_, keycode, root_, std::uint16_t(mask | lock));
  xcb_flush(connection_);
}

GrabResult X11Hotkeys::grab(int id, const Chord& chord) {
  release(id);
  const auto keysym = x11_keysym_of(chord.key);
  const auto keycode = keysym ? keycode_of(*keysym) : std::nullopt;
  if (!keycode) return GrabResult::unknown_key;
  const std::uint16_t mask = x11_modifier_mask(chord.modifiers);
  for (const auto& [other_id, held] : grabs_) {
    // The server lets one client grab a combination twice; the second would only replace the first.
    if (held.keycode == *keycode && held.mask == mask) return GrabResult::taken;
  }
  const GrabResult result = grab_variants(*keycode, mask);
  if (result == GrabResult::ok) grabs_[id] = {*keycode, mask};
  return result;
}

void X11Hotkeys::release(int id) {
  const auto found = grabs_.find(id);
  if (found == grabs_.end()) return;
  ungrab_variants(found->second.keycode, found->second.mask);
  grabs_.erase(found);
}

void X11Hotkeys::release_all() {
  for (const auto& [id, held] : grabs_) ungrab_variants(held.keycode, held.mask);
  grabs_.clear();
}

GrabResult X11Hotkeys::probe(const Chord& chord) {
  const auto keysym = x11_keysym_of(chord.key);
  const auto keycode = keysym ? keycode_of(*keysym) : std::nullopt;
  if (!keycode) return GrabResult::unknown_key;
  const std::uint16_t mask = x11_modifier_mask(chord.modifiers);
  for (const auto& [id, held] : grabs_) {
    if (held.keycode == *keycode && held.mask == mask) return GrabResult::ok;
  }
  const GrabResult result = grab_variants(*keycode, mask);
  if (result == GrabResult::ok) ungrab_variants(*keycode, mask);
  return result;
}

void X11Hotkeys::dispatch() {
  const std::uint16_t ignored = std::uint16_t(XCB_MOD_MASK_LOCK | num_lock_mask_);
  const std::uint16_t relevant =
      XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
      const auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
      last_release_code_ = release->detail;
      last_release_time_ = release->time;
    } else if (type == XCB_KEY_PRESS) {
      const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
      const std::uint16_t state = std::uint16_t(press->state & ~ignored & relevant);
      const bool repeat = press->detail == last_release_code_ && press->time == last_release_time_;
      std::optional<int> hit;
      for (const auto& [id, held] : grabs_) {
        if (held.keycode == press->detail && held.mask == state) hit = id;
      }
      // The handler may let go of every grab (the bar it acted on closed).
      if (hit && activated) activated(*hit, repeat);
    } else if (type == XCB_MAPPING_NOTIFY) {
      read_keyboard();
    }
    std::free(event);
  }
  // The X server went away: nothing more will come, and a closed socket would wake us forever.
  if (xcb_connection_has_error(connection_) != 0 && notifier_) notifier_->setEnabled(false);
}

}  // namespace lumetto::hotkeys
