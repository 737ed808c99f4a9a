#pragma once

#include <filesystem>
#include <string>

namespace lumetto::testing {

// Points HOME, the XDG folders and QSettings at a fresh temporary directory, so no
// test ever reads or writes the real user's settings, data directory or library.
// Called by the test main before any Qt object exists.
void isolate_environment();

// The per-process scratch directory created by isolate_environment().
const std::filesystem::path& scratch_root();

// A new, empty directory below scratch_root().
std::filesystem::path make_temp_dir(const std::string& prefix = "t");

// Whole file contents as bytes; empty when the file cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace lumetto::testing
