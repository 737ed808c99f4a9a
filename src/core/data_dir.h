#pragma once

#include <filesystem>
#include <string>

#include "core/platform.h"

namespace lumetto {

// Where the per-user data directory lives for `platform`, given the home directory and the value of
// APPDATA (empty when unset). Pure: creates nothing.
std::filesystem::path data_dir_for(Platform platform, const std::filesystem::path& home,
                                   const std::string& appdata);

// The per-user data directory ("library.sqlite3", "app.log"), created with all missing parents every
// time it is asked for. Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path get_data_dir();

// "library.sqlite3" in the data directory.
std::filesystem::path default_db_path();

}  // namespace lumetto
