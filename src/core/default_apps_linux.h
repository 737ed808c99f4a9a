#pragma once

// Opening a file on Linux in the application the musician chose for its extension: the application's
// desktop entry is found and its Exec line expanded the way the desktop itself would, then run directly
// (never through a shell). The parsing and expansion are plain functions so they can be checked line by
// line; the lookups read the desktop's application folders and association files (mime_apps_linux.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetto {

// How a desktop entry's file name ends (and its id with it).
inline constexpr std::string_view DESKTOP_SUFFIX = ".desktop";

// The keys of a desktop entry's main group that launching needs. String values are unescaped (\s, \n,
// \t, \r, \\); `exec` is still quoted as the entry wrote it.
struct DesktopEntry {
  std::string type;
  std::string name;
  std::string icon;
  std::optional<std::string> exec;
  bool hidden = false;                  // the entry is deleted for this user
  std::vector<std::string> mime_types;  // the MimeType list: the types the application opens
  std::string location;                 // the file it was read from, for %k
};

// Absent when the text has no [Desktop Entry] group.
std::optional<DesktopEntry> parse_desktop_entry(const std::string& text, const std::string& location = {});

// The entry in a file, when it is one that launches an application and has not been deleted (Hidden).
std::optional<DesktopEntry> read_application_entry(const std::string& path);

// The program and arguments that open `file` with the entry, program first. Absent when the entry has
// no Exec line, or one that cannot be run as written: unbalanced quotes, a field code that does not
// exist, a field code inside quotes (the file would land inside text the program may run as code),
// %F, %U or %i not standing alone, or more than one file field code. An Exec line without a file field code
// gets the file as its last argument, as the desktops do.
std::optional<std::vector<std::string>> desktop_exec_arguments(const DesktopEntry& entry,
                                                               const std::string& file);

// What opening `path` (absolute, not a web address) with the named application runs on Linux: the
// program first, then its arguments; absent when the desktop's own choice (`xdg-open`) should open the
// file instead. The name is a desktop id ("org.videolan.VLC.desktop"), the path of a desktop entry
// file, a program name as the library scan records it ("vlc", found again through its desktop entry),
// or a program chosen directly (a path, or a name on PATH, given the file as its only argument).
std::optional<std::vector<std::string>> linux_open_command(const std::string& path,
                                                           const std::string& app_name);

// What opening `path` (absolute) without a chosen application runs: the command line of the desktop's
// default application for the file's type, found in the association files, program first. Absent when
// the type has no application or its entry cannot be run as written.
std::optional<std::vector<std::string>> linux_default_open_command(const std::string& path);

}  // namespace lumetto
