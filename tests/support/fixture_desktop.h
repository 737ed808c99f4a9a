#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "support/test_environment.h"

namespace lumetto::testing {

// A desktop of the test's own: while it lives, the XDG config and data folders, the current desktop and
// PATH point at fresh folders, so which application opens which file is what the test writes there and
// never what this machine has installed or configured. The shared MIME database is the system's, linked
// in, as file types come from it.
class FixtureDesktop {
 public:
  FixtureDesktop() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                             "XDG_CURRENT_DESKTOP", "PATH"}) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    root = make_temp_dir("desktop");
    config_home = root / "config-home";
    config_dir = root / "config";
    data_home = root / "data-home";
    data_dir = root / "data";
    bin = root / "bin";
    for (const auto& dir : {config_home, config_dir, user_apps(), system_apps(), bin})
      std::filesystem::create_directories(dir);
    link_system_mime_database();
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", config_dir.c_str(), 1);
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("XDG_DATA_DIRS", data_dir.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~FixtureDesktop() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  FixtureDesktop(const FixtureDesktop&) = delete;
  FixtureDesktop& operator=(const FixtureDesktop&) = delete;

  std::filesystem::path user_apps() const { return data_home / "applications"; }
  std::filesystem::path system_apps() const { return data_dir / "applications"; }

  // Writes a desktop entry of type Application with these lines in its main group.
  static void install(const std::filesystem::path& path, const std::string& main_group) {
    write(path, "[Desktop Entry]\nType=Application\n" + main_group + "\n");
  }
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    write_file(path, text);
  }

  std::filesystem::path root, config_home, config_dir, data_home, data_dir, bin;

 private:
  void link_system_mime_database() {
    const std::string data_dirs = saved_["XDG_DATA_DIRS"].value_or("");
    std::istringstream dirs(data_dirs.empty() ? "/usr/local/share:/usr/share" : data_dirs);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "mime" / "packages")) {
        std::filesystem::create_directory_symlink(std::filesystem::path(dir) / "mime", data_dir / "mime");
        return;
      }
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace lumetto::testing
