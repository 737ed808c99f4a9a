#pragma once

// Platform-neutral rules for application names, shared by both window managers, the timer window and
// the launch code.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumetto {

// Lower case with every character outside a-z removed: "Guitar Pro 8" and "GuitarPro" both give
// "guitarpro". An absent name counts as "".
std::string normalize_app_name_key(std::optional<std::string_view> name);

// "bundle:" + the lower-case bundle identifier when the platform can name one, else
// "name:" + normalize_app_name_key(name).
std::string canonical_app_id(std::string_view name);

// Whether the name is one of the fixed browser names, whole-name, ignoring case and a ".exe" ending.
bool is_browser_app(std::string_view name);

// How canonical_app_id asks the platform for a bundle identifier. Only macOS has one; its window
// manager installs the lookup when it is created. An empty function (the default) means none.
using BundleIdLookup = std::function<std::optional<std::string>(std::string_view name)>;
void set_bundle_id_lookup(BundleIdLookup lookup);

}  // namespace lumetto
