// How a key the musician chose is named to each desktop: the X keysym and modifier mask of an X11
// grab, and the trigger text of the Wayland portal.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "window_management/hotkeys/hotkey_backend.h"
#include "window_management/hotkeys/portal_hotkeys.h"
#include "window_management/hotkeys/x11/x11_hotkeys.h"

namespace lumetto::hotkeys {
namespace {

TEST(HotkeyKeys, KeysAreNamedToTheX11DesktopAndThePortalAsTheyKnowThem) {
  struct Case {
    std::uint32_t qt_key;  // Qt::Key
    std::optional<std::uint32_t> keysym;
    std::uint32_t modifiers;
    std::optional<std::string> trigger;
  };
  const Case cases[] = {
      {0x50, 0x70, CONTROL | ALT, "CTRL+ALT+p"},                   // P: its lower-case keysym
      {0x2e, 0x2e, CONTROL, "CTRL+period"},                         // "."
      {0x7e, 0x7e, 0, std::nullopt},                                // "~": no portal name of ours
      {0x35, 0x35, 0, "5"},
      {0x01000030, 0xffbe, SHIFT, "SHIFT+F1"},                      // F1
      {0x0100003c, 0xffca, 0, "F13"},                               // F13 itself
      {0x010000f1, 0x1008ff81, 0, "XF86Tools"},                     // F13 as Linux sends it
      {0x010000a7, 0x1008ff45, META, "LOGO+XF86Launch5"},           // F14 as Linux sends it
      {0x01000017, 0xff56, 0, "Page_Down"},
      {0x01000083, 0x1008ff17, 0, "XF86AudioNext"},                 // media Next
      {0x01000086, 0x1008ff14, 0, "XF86AudioPlay"},                 // Play/Pause: the Play key
      {0x01000020, std::nullopt, 0, std::nullopt},                  // Shift alone is no key
      {0x01ffffff, std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qt_key);
    EXPECT_EQ(x11_keysym_of(c.qt_key), c.keysym);
    EXPECT_EQ(portal_trigger_of({c.qt_key, c.modifiers}), c.trigger);
  }
}

TEST(HotkeyKeys, ModifiersBecomeTheX11MaskBits) {
  EXPECT_EQ(x11_modifier_mask(0), 0);
  EXPECT_EQ(x11_modifier_mask(SHIFT), 1);                         // ShiftMask
  EXPECT_EQ(x11_modifier_mask(CONTROL), 4);                       // ControlMask
  EXPECT_EQ(x11_modifier_mask(ALT), 8);                           // Mod1Mask
  EXPECT_EQ(x11_modifier_mask(META), 64);                         // Mod4Mask
  EXPECT_EQ(x11_modifier_mask(SHIFT | CONTROL | ALT | META), 77);
}

TEST(HotkeyKeys, ADesktopThatGivesNoKeysRefusesEveryGrabWithItsReason) {
  const auto backend = make_unavailable_backend("No keys here.");
  EXPECT_FALSE(backend->available());
  EXPECT_EQ(backend->unavailable_reason(), "No keys here.");
  EXPECT_EQ(backend->grab(1, {0x50, CONTROL}), GrabResult::unsupported);
  EXPECT_EQ(backend->probe({0x50, CONTROL}), GrabResult::unsupported);
}

}  // namespace
}  // namespace lumetto::hotkeys
