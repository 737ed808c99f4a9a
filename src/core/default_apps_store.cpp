// The library scan: which extensions the library holds and which application each gets. Kept apart
// from the rest of the default-application rules because it reads the Store, which the Windows build
// of the window-management logic does without.

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/database/store.h"
#include "core/default_apps.h"
#include "core/file_kinds.h"
#include "core/logging.h"

namespace lumetto {

namespace {

struct ScannedExtensions {
  std::set<std::string> extensions;
  std::optional<std::string> error;
};

ScannedExtensions library_extensions(Store& store) {
  ScannedExtensions scanned;
  try {
    for (const auto& asset : store.list_assets()) {
      const std::string& path = asset.path;
      if (path.empty() || is_web_address(path)) continue;
      std::string extension = file_extension(path);
      if (!extension.empty()) scanned.extensions.insert(std::move(extension));
    }
  } catch (const std::exception& error) {
    scanned.error = error.what();
  }
  return scanned;
}

std::optional<std::string> windows_fallback(const std::string& extension) {
  const auto found = EXT_TO_APP_FALLBACK_WINDOWS.find(extension);
  if (found == EXT_TO_APP_FALLBACK_WINDOWS.end()) return std::nullopt;
  return found->second;
}

}  // namespace

AppMapping scan_library_for_apps(Store& store) {
  console_print("Scanning library for file types and default apps...");
  const ScannedExtensions scanned = library_extensions(store);
  if (scanned.error) {
    console_print("Error scanning library: " + *scanned.error);
    return {};
  }
  const Platform platform = current_platform();
  AppMapping mapping;
  std::vector<std::string> undetected;
  for (const std::string& extension : scanned.extensions) {
    std::optional<std::string> app;
    if (platform == Platform::macos) {
      app = get_default_app_for_extension(extension);
    } else if (platform == Platform::other) {
      // Only what the desktop itself would open the type with; a name from the Windows table would be
      // run as a program that is not there.
      app = get_linux_default_app_for_ext(extension);
    } else {
      app = get_windows_default_app_for_ext(extension);
      if (!app) app = windows_fallback(extension);
    }
    mapping[extension] = app;
    if (app) {
      console_print("  " + extension + " -> " + *app);
    } else {
      console_print("  " + extension + " -> (no default app detected)");
      undetected.push_back(extension);
    }
  }
  if (!undetected.empty()) {
    std::string list;
    for (const auto& extension : undetected) list += (list.empty() ? "" : ", ") + extension;
    console_print("⚠️  Could not detect default apps for: " + list);
    console_print("   You can set these manually in Preferences");
  }
  console_print("Found " + std::to_string(mapping.size()) + " file type(s) with default apps");
  return mapping;
}

std::set<std::string> get_new_extensions(Store& store, const AppMapping& existing) {
  ScannedExtensions scanned = library_extensions(store);
  if (scanned.error) console_print("Error detecting new extensions: " + *scanned.error);
  std::set<std::string> fresh;
  for (const auto& extension : scanned.extensions) {
    if (!existing.contains(extension)) fresh.insert(extension);
  }
  return fresh;
}

}  // namespace lumetto
