/*
 * Turns application names into comparable keys and recognises browsers by name. The bundle
 * identifier lookup is one process-wide function: canonical_app_id uses whatever
 * set_bundle_id_lookup last installed, so ids made before and after an install can differ for the
 * same name.
 */
#include "window_management/name_rules.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lumetto {

namespace {

BundleIdLookup& bundle_id_lookup() {
  static BundleIdLookup lookup;
  return lookup;
}

// Entries must be lower case without ".exe", because is_browser_app compares them with a name
// reduced to that form.
constexpr std::array<std::string_view, 12> BROWSER_NAMES = {
    "google chrome", "arc",    "edge",    "brave",   "opera",    "chrome",
    "msedge",        "safari", "firefox", "vivaldi", "chromium", "iexplore",
};

}  // namespace

std::string normalize_app_name_key(std::optional<std::string_view> name) {
  std::string key;
  // Read as unsigned char because std::tolower is undefined for negative values, which UTF-8 bytes
  // can be where char is signed.
  for (unsigned char c : name.value_or(std::string_view{})) {
    const char lower = static_cast<char>(std::tolower(c));
    if (lower >= 'a' && lower <= 'z') key += lower;
  }
  return key;
}

std::string canonical_app_id(std::string_view name) {
  // An empty function, an absent answer and an empty identifier all fall through to the name key.
  if (const BundleIdLookup& lookup = bundle_id_lookup()) {
    const std::optional<std::string> bundle_id = lookup(name);
    if (bundle_id && !bundle_id->empty()) return "bundle:" + ascii_lower(*bundle_id);
  }
  return "name:" + normalize_app_name_key(name);
}

bool is_browser_app(std::string_view name) {
  std::string lowered = ascii_lower(name);
  if (lowered.ends_with(".exe")) lowered.resize(lowered.size() - 4);
  return std::find(BROWSER_NAMES.begin(), BROWSER_NAMES.end(), lowered) != BROWSER_NAMES.end();
}

void set_bundle_id_lookup(BundleIdLookup lookup) { bundle_id_lookup() = std::move(lookup); }

}  // namespace lumetto
