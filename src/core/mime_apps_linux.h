#pragma once

// Which application the desktop opens a kind of file with, read the way the freedesktop.org rules for
// associating MIME types with applications lay it out: the mimeapps.list files in the XDG config and
// data folders, each applications folder's mimeinfo.cache, and the desktop entries themselves. Nothing
// here runs a program, so it answers the same with or without xdg-utils installed.

#include <optional>
#include <string>
#include <vector>

#include "core/default_apps_linux.h"

namespace lumetto {

// Where the association files are, each list in order of precedence.
struct MimeAppsFolders {
  std::vector<std::string> config_dirs;       // XDG_CONFIG_HOME, then each of XDG_CONFIG_DIRS
  std::vector<std::string> application_dirs;  // XDG_DATA_HOME/applications, then each XDG_DATA_DIRS one
  std::vector<std::string> desktops;          // XDG_CURRENT_DESKTOP's names in lower case ("gnome")

  // The folders and desktop names of this session.
  static MimeAppsFolders from_environment();
};

// An installed application: its desktop id ("org.videolan.VLC.desktop") and its entry, whose
// `location` is the file it was read from.
struct DesktopApplication {
  std::string id;
  DesktopEntry entry;
};

// One MIME type under every name it goes by: the canonical name first, then its aliases.
using MimeTypeNames = std::vector<std::string>;

// The application files of the first of `types` that has one are opened with: a [Default Applications]
// entry of the first list that names an installed, usable one; else the most preferred association
// ([Added Associations] and each folder's mimeinfo.cache, in order), less [Removed Associations].
// Absent when no type has any.
std::optional<DesktopApplication> default_application(const std::vector<MimeTypeNames>& types,
                                                      const MimeAppsFolders& folders);

// The type under all its names, then its parent types (a subclass opens with its parent's application:
// text/x-csv with a text editor), as the shared MIME database gives them. Every file type's implicit
// parent application/octet-stream is left out: what opens arbitrary bytes is no choice for a score.
std::vector<MimeTypeNames> mime_type_lineage(const std::string& mime_type);

// default_application of the type's lineage.
std::optional<DesktopApplication> default_application_for_type(const std::string& mime_type,
                                                               const MimeAppsFolders& folders);

// The file of the installed desktop entry with this id: the first applications folder that has it
// wins; in a folder, "kde-okular.desktop" may also be kde/okular.desktop. Absent for an id that is not
// a plain file name ending in .desktop.
std::optional<std::string> desktop_file_for_id(const std::string& id,
                                               const std::vector<std::string>& application_dirs);

}  // namespace lumetto
