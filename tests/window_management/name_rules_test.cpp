/*
 * Checks how application names become comparable keys and ids, using inputs paired with expected
 * results. The letters-only key also supplies the id when no bundle identifier is found, whereas
 * browser matching works on the whole name. The bundle lookup is shared state that outlasts a
 * single call, so the test installing one also clears it.
 */
#include "window_management/name_rules.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

TEST(NormalizeAppNameKey, KeepsOnlyLettersInLowerCase) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, ""},
      {"Guitar Pro 8", "guitarpro"},
      {"GuitarPro", "guitarpro"},
      {"Transcribe!", "transcribe"},
      {"GuitarPro.exe", "guitarproexe"},
      {"Café Música", "cafmsica"},  // accented letters go too
      {"123", ""},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(normalize_app_name_key(name), key);
}

TEST(CanonicalAppId, IsTheNameKeyWithoutABundleLookup) {
  EXPECT_EQ(canonical_app_id("CompactTimer"), "name:compacttimer");
  EXPECT_EQ(canonical_app_id("Guitar Pro 8"), "name:guitarpro");
}

TEST(CanonicalAppId, PrefersABundleIdentifierWhenThePlatformNamesOne) {
  set_bundle_id_lookup([](std::string_view name) -> std::optional<std::string> {
    if (name == "Preview") return "com.apple.Preview";
    // An empty identifier counts as no answer, so "Blank" gets its name key instead of a bare
    // "bundle:" prefix.
    if (name == "Blank") return "";
    return std::nullopt;
  });
  EXPECT_EQ(canonical_app_id("Preview"), "bundle:com.apple.preview");
  EXPECT_EQ(canonical_app_id("Blank"), "name:blank");
  EXPECT_EQ(canonical_app_id("Unknown App"), "name:unknownapp");
  set_bundle_id_lookup({});
  EXPECT_EQ(canonical_app_id("Preview"), "name:preview");
}

TEST(IsBrowserApp, ComparesTheWholeNameIgnoringCaseAndExe) {
  // Spaces are not trimmed and a doubled suffix is not peeled twice: "firefox.exe" matches,
  // "chrome.exe " does not.
  const std::pair<const char*, bool> cases[] = {
      {"MSEDGE.EXE", true},
      {"Google Chrome", true},
      {"firefox.exe", true},
      {"Safari", true},
      {"arc", true},
      {"chromium", true},
      {"iexplore.exe", true},
      {"Brave Browser", false},
      {"Microsoft Edge", false},
      {" chrome", false},
      {"chrome.exe ", false},
      {"opera.exe.exe", false},
      {"", false},
      {"vlc.exe", false},
  };
  for (const auto& [name, browser] : cases) EXPECT_EQ(is_browser_app(name), browser) << name;
}

}  // namespace
}  // namespace lumetto
