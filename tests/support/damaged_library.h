#pragma once

// A library the health check must refuse: a healthy one spanning many pages, with the cell pointers
// of the assets table's root page scribbled over. The schema page stays intact, so only a real check
// of the file finds the damage.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/store.h"
#include "support/test_environment.h"

namespace lumetto::testing {

// Builds a healthy library big enough to span many pages, and returns its bytes.
inline std::string healthy_library_bytes(const std::filesystem::path& db) {
  {
    Store store(db.string());
    std::vector<std::string> paths;
    for (int i = 0; i < 400; ++i) paths.push_back("/music/piece number " + std::to_string(i) + ".pdf");
    store.add_assets(paths);
  }
  return read_file(db);
}

// Damages the bytes of a file whose pages are page_size long and whose assets table starts on page
// root (both as SQLite reports them).
inline void damage_assets_root(std::string& bytes, std::size_t page_size, std::size_t root) {
  const std::size_t start = (root - 1) * page_size + 12;
  for (std::size_t i = start; i < start + 200 && i < bytes.size(); ++i) bytes[i] = '\xee';
}

}  // namespace lumetto::testing
