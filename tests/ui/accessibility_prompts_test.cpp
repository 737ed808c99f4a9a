// The Accessibility explanations: shown only on macOS, only without the permission, the first-start one
// at most once per user; "Open System Settings" opens the Accessibility pane.

#include "ui/accessibility_prompts.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "core/default_apps.h"
#include "core/preferences.h"
#include "support/fake_prompts.h"
#include "ui/practice/practice_test_support.h"

namespace lumetto::testing {
namespace {

class PermissionManager : public RecordingWindowManager {
 public:
  bool granted = false;
  std::optional<std::string> unavailable;
  bool check_accessibility_permissions() override { return granted; }
  std::optional<std::string> layouts_unavailable_reason() override { return unavailable; }
};

const char* const SETTINGS_URL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

TEST(AccessibilityPrompts, WarnBeforeASaveOrRestoreOnlyOnMacWithoutThePermission) {
  const struct {
    const char* what;
    Platform platform;
    bool granted;
    const char* answer;  // null: nothing shown
    bool result;
    bool opens_settings;
  } cases[] = {
      {"Windows", Platform::windows, false, nullptr, true, false},
      {"macOS, granted", Platform::macos, true, nullptr, true, false},
      {"macOS, Close", Platform::macos, false, "Close", false, false},
      {"macOS, Open System Settings", Platform::macos, false, "Open System Settings", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedPlatform platform(c.platform, nullptr);
    ScopedFakePrompts prompts;
    PermissionManager wm;
    wm.granted = c.granted;
    if (c.answer != nullptr) prompts.button_answers = {c.answer};
    EXPECT_EQ(require_accessibility(nullptr, "restore", &wm), c.result);
    ASSERT_EQ(prompts.messages.size(), c.answer != nullptr ? 1u : 0u);
    if (c.answer != nullptr) {
      const auto& shown = prompts.messages[0];
      EXPECT_EQ(shown.title, "Accessibility Permission Required");
      EXPECT_EQ(shown.icon, Prompts::Icon::Warning);
      EXPECT_EQ(shown.buttons, (QStringList{"Open System Settings", "Close"}));
      EXPECT_TRUE(shown.text.startsWith("<b>Lumetto</b> uses Accessibility access"));
      EXPECT_TRUE(shown.text.endsWith("<li>Quit and restart Lumetto</li></ol>"));
    }
    EXPECT_EQ(prompts.opened_urls.size(), c.opens_settings ? 1u : 0u);
    if (c.opens_settings) {
      EXPECT_EQ(prompts.opened_urls[0].toString(), SETTINGS_URL);
    }
  }
}

TEST(AccessibilityPrompts, ADesktopWithoutLayoutsSaysSoAndWhyBeforeASaveOrRestore) {
  for (const Platform platform : {Platform::other, Platform::windows}) {
    ScopedPlatform scoped(platform, nullptr);
    ScopedFakePrompts prompts;
    PermissionManager wm;
    wm.unavailable = "sway (Wayland) lets no program move other programs' windows.";
    EXPECT_FALSE(require_accessibility(nullptr, "capture", &wm));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "Window Layouts Not Available");
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(
        "Window layouts are not available on this desktop: sway (Wayland) lets no program move other "
        "programs' windows.\n\n"))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.opened_urls.empty());

    wm.unavailable.reset();
    EXPECT_TRUE(require_accessibility(nullptr, "restore", &wm));
    EXPECT_EQ(prompts.messages.size(), 1u);
  }
}

TEST(AccessibilityPrompts, TheFirstStartExplanationComesAtMostOnce) {
  const struct {
    const char* what;
    Platform platform;
    bool granted;
    bool shown;
    bool remembered;
  } cases[] = {
      {"Windows: nothing, not even the preference", Platform::windows, false, false, false},
      {"macOS, granted: nothing shown, but remembered", Platform::macos, true, false, true},
      {"macOS, missing: shown and remembered", Platform::macos, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
    ScopedPlatform platform(c.platform, nullptr);
    ScopedFakePrompts prompts;
    PermissionManager wm;
    wm.granted = c.granted;
    prompts.button_answers = {"Open System Settings"};
    show_accessibility_onboarding(nullptr, &wm);
    ASSERT_EQ(prompts.messages.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(prompts.messages[0].title, "Window Layout Restore");
      EXPECT_EQ(prompts.messages[0].buttons, (QStringList{"Open System Settings", "Skip for now"}));
      ASSERT_EQ(prompts.opened_urls.size(), 1u);
      EXPECT_EQ(prompts.opened_urls[0].toString(), SETTINGS_URL);
    }
    EXPECT_EQ(prefs::open(prefs::group::PRACTICE_WINDOW)->value("accessibility_prompt_shown", false).toBool(),
              c.remembered);
    // A second start says nothing.
    show_accessibility_onboarding(nullptr, &wm);
    EXPECT_EQ(prompts.messages.size(), c.shown ? 1u : 0u);
  }
}

TEST(AccessibilityPrompts, ADesktopWithoutLayoutsExplainsOnceHowToGetThem) {
  prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
  ScopedPlatform platform(Platform::other, nullptr);
  ScopedFakePrompts prompts;
  PermissionManager wm;
  wm.unavailable = "GNOME Shell lets Lumetto place windows only through Lumetto's own extension.";
  show_accessibility_onboarding(nullptr, &wm);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].title, "Window Layout Restore");
  EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
  EXPECT_TRUE(prompts.messages[0].text.startsWith(
      "Window layouts are not available on this desktop: GNOME Shell lets Lumetto place windows only"));
  show_accessibility_onboarding(nullptr, &wm);
  EXPECT_EQ(prompts.messages.size(), 1u) << "a second start says nothing";

  // Where layouts work, nothing is said and nothing remembered.
  prefs::open(prefs::group::PRACTICE_WINDOW)->clear();
  wm.unavailable.reset();
  show_accessibility_onboarding(nullptr, &wm);
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_FALSE(prefs::open(prefs::group::PRACTICE_WINDOW)->value("accessibility_prompt_shown", false).toBool());
}

}  // namespace
}  // namespace lumetto::testing
