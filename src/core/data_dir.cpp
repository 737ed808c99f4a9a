/*
 * Works out the data folder from the platform, the home directory and APPDATA; default_db_path
 * goes through get_data_dir, so merely asking for the database path creates the folder or throws.
 */
#include "core/data_dir.h"

#include <QDir>
#include <cstdlib>

namespace lumetto {
namespace fs = std::filesystem;

fs::path data_dir_for(Platform platform, const fs::path& home, const std::string& appdata) {
  switch (platform) {
    case Platform::macos:
      return home / "Library" / "Application Support" / "Lumetto";
    case Platform::windows:
      return (appdata.empty() ? home : fs::path(appdata)) / "Lumetto";
    case Platform::other:
      break;
  }
  return home / ".local" / "share" / "Lumetto";
}

fs::path get_data_dir() {
  const char* appdata = std::getenv("APPDATA");
  const fs::path home = QDir::homePath().toStdString();
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  fs::path dir = data_dir_for(HOST_PLATFORM, home, appdata ? appdata : "");
  fs::create_directories(dir);
  return dir;
}

fs::path default_db_path() { return get_data_dir() / "library.sqlite3"; }

}  // namespace lumetto
