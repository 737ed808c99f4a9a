// The desktop's default application for a MIME type, from the association files alone. The walk visits
// every mimeapps.list in order of precedence and, right after each applications folder's own lists, that
// folder's mimeinfo.cache (or, without one, its desktop entries' MimeType lines). Removed associations
// count from the file that names them onwards, so the user's removal beats a system default while a
// system file cannot remove what the user's own folder installs.

#include "core/mime_apps_linux.h"

#include <QByteArray>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "core/default_apps.h"
#include "core/text.h"

namespace lumetto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view LIST_NAME = "mimeapps.list";
constexpr std::string_view CACHE_NAME = "mimeinfo.cache";
// A mimeinfo.cache lists every type of every installed application; far past this is not one.
constexpr std::uintmax_t KEY_FILE_MAX_BYTES = 8 * 1024 * 1024;
constexpr std::string_view DEFAULTS_GROUP = "Default Applications";
constexpr std::string_view ADDED_GROUP = "Added Associations";
constexpr std::string_view REMOVED_GROUP = "Removed Associations";
constexpr std::string_view CACHE_GROUP = "MIME Cache";

// Group name to key to the key's semicolon-separated values, in the order written.
using KeyFile = std::map<std::string, std::map<std::string, std::vector<std::string>>, std::less<>>;

// Most of the files asked for do not exist; they read as empty.
std::string read_text(const fs::path& path, std::uintmax_t limit) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(static_cast<std::size_t>(std::min(size, limit)), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::vector<std::string> split_list(std::string_view value) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = std::min(value.find(';', start), value.size());
    std::string item = trimmed(value.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

// A missing or unreadable file reads as an empty one. A key written twice in a group keeps its first
// value, as in desktop entries.
KeyFile read_key_file(const fs::path& path) {
  KeyFile groups;
  std::istringstream in(read_text(path, KEY_FILE_MAX_BYTES));
  std::map<std::string, std::vector<std::string>>* group = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      group = text.back() == ']' ? &groups[text.substr(1, text.size() - 2)] : nullptr;
      continue;
    }
    const std::size_t equals = text.find('=');
    if (group == nullptr || equals == std::string::npos) continue;
    group->try_emplace(trimmed(std::string_view(text).substr(0, equals)),
                       split_list(std::string_view(text).substr(equals + 1)));
  }
  return groups;
}

// Every value of the type's names in one group, in the order of the names.
std::vector<std::string> values_for(const KeyFile& file, std::string_view group_name,
                                    const MimeTypeNames& names) {
  std::vector<std::string> values;
  const auto group = file.find(group_name);
  if (group == file.end()) return values;
  for (const std::string& name : names) {
    if (const auto key = group->second.find(name); key != group->second.end())
      values.insert(values.end(), key->second.begin(), key->second.end());
  }
  return values;
}

bool is_plain_desktop_id(const std::string& id) {
  return id.size() > DESKTOP_SUFFIX.size() && id.ends_with(DESKTOP_SUFFIX) &&
         id.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

// The id below one applications folder: the file itself, or with each '-' possibly standing for a
// subfolder ("kde-okular.desktop" as kde/okular.desktop). "." and ".." are never taken as folders, so
// an id cannot lead out of the folder.
std::optional<fs::path> find_in_folder(const fs::path& folder, const std::string& rest) {
  std::error_code ec;
  const fs::path direct = folder / utf8_path(rest);
  if (fs::is_regular_file(direct, ec)) return direct;
  for (std::size_t dash = rest.find('-'); dash != std::string::npos; dash = rest.find('-', dash + 1)) {
    const std::string sub = rest.substr(0, dash);
    if (sub.empty() || sub == "." || sub == "..") continue;
    const fs::path subfolder = folder / utf8_path(sub);
    if (!fs::is_directory(subfolder, ec)) continue;
    if (auto hit = find_in_folder(subfolder, rest.substr(dash + 1))) return hit;
  }
  return std::nullopt;
}

struct Located {
  std::size_t folder;  // index into the applications folders
  fs::path path;
};

std::optional<Located> locate(const std::string& id, const std::vector<std::string>& application_dirs) {
  if (!is_plain_desktop_id(id)) return std::nullopt;
  for (std::size_t i = 0; i < application_dirs.size(); ++i) {
    if (application_dirs[i].empty()) continue;
    if (auto path = find_in_folder(utf8_path(application_dirs[i]), id)) return Located{i, std::move(*path)};
  }
  return std::nullopt;
}

// The MimeType lines of a folder's desktop entries, as a mimeinfo.cache would list them, for a folder
// that has no cache.
KeyFile associations_of_entries(const fs::path& folder) {
  KeyFile cache;
  auto& types = cache[std::string(CACHE_GROUP)];
  std::vector<std::pair<std::string, fs::path>> entries;  // id and file
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::error_code file_ec;
    if (!it->is_regular_file(file_ec) || utf8_text(path.extension()) != DESKTOP_SUFFIX) continue;
    std::string id = utf8_text(path.lexically_relative(folder));
    std::replace(id.begin(), id.end(), '/', '-');
    entries.emplace_back(std::move(id), path);
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& [id, path] : entries) {
    const auto entry = read_application_entry(utf8_text(path));
    if (!entry) continue;
    for (const std::string& type : entry->mime_types) types[type].push_back(id);
  }
  return cache;
}

// One place the walk visits: a mimeapps.list (maybe a desktop-specific one, which may only name
// defaults), or an applications folder's cache of the types its entries open.
struct Source {
  KeyFile file;
  bool desktop_specific = false;
  std::optional<std::size_t> cache_of_folder;
};

void add_lists(std::vector<Source>& sources, const fs::path& folder,
               const std::vector<std::string>& desktops) {
  for (const std::string& desktop : desktops) {
    sources.push_back({read_key_file(folder / utf8_path(desktop + "-" + std::string(LIST_NAME))), true, {}});
  }
  sources.push_back({read_key_file(folder / utf8_path(LIST_NAME)), false, {}});
}

std::vector<Source> sources_in_order(const MimeAppsFolders& folders) {
  std::vector<Source> sources;
  for (const std::string& dir : folders.config_dirs) {
    if (!dir.empty()) add_lists(sources, utf8_path(dir), folders.desktops);
  }
  for (std::size_t i = 0; i < folders.application_dirs.size(); ++i) {
    if (folders.application_dirs[i].empty()) continue;
    const fs::path folder = utf8_path(folders.application_dirs[i]);
    add_lists(sources, folder, folders.desktops);
    std::error_code ec;
    const fs::path cache = folder / utf8_path(CACHE_NAME);
    sources.push_back(
        {fs::is_regular_file(cache, ec) ? read_key_file(cache) : associations_of_entries(folder), false, i});
  }
  return sources;
}

// Installed entries looked up once per question: the folder an id resolves to and its entry, when it is
// one that launches an application and the user has not deleted it.
class Installed {
 public:
  explicit Installed(const std::vector<std::string>& application_dirs) : dirs_(application_dirs) {}

  const std::optional<std::pair<std::size_t, DesktopEntry>>& usable(const std::string& id) {
    if (const auto known = known_.find(id); known != known_.end()) return known->second;
    std::optional<std::pair<std::size_t, DesktopEntry>> found;
    if (const auto located = locate(id, dirs_)) {
      if (auto entry = read_application_entry(utf8_text(located->path)))
        found.emplace(located->folder, *entry);
    }
    return known_.emplace(id, std::move(found)).first->second;
  }

 private:
  const std::vector<std::string>& dirs_;
  std::map<std::string, std::optional<std::pair<std::size_t, DesktopEntry>>> known_;
};

std::optional<DesktopApplication> application_for(const MimeTypeNames& names,
                                                  const std::vector<Source>& sources, Installed& installed) {
  std::set<std::string> removed;
  std::optional<DesktopApplication> preferred;  // the first association met
  const auto consider = [&](const std::string& id) {
    if (preferred || removed.contains(id)) return;
    if (const auto& app = installed.usable(id)) preferred = DesktopApplication{id, app->second};
  };
  for (const Source& source : sources) {
    if (source.cache_of_folder) {
      // A cache speaks for its own folder's entries only; an entry of the same id in an earlier folder
      // hides this one and was asked about there.
      for (const std::string& id : values_for(source.file, CACHE_GROUP, names)) {
        const auto& app = installed.usable(id);
        if (app && app->first == *source.cache_of_folder) consider(id);
      }
      continue;
    }
    if (!source.desktop_specific) {
      for (const std::string& id : values_for(source.file, REMOVED_GROUP, names)) removed.insert(id);
    }
    // A default that is not installed any more, or that the user removed, gives way to the next.
    for (const std::string& id : values_for(source.file, DEFAULTS_GROUP, names)) {
      if (removed.contains(id)) continue;
      if (const auto& app = installed.usable(id)) return DesktopApplication{id, app->second};
    }
    if (!source.desktop_specific) {
      for (const std::string& id : values_for(source.file, ADDED_GROUP, names)) consider(id);
    }
  }
  return preferred;
}

MimeTypeNames names_of(const QMimeType& type) {
  MimeTypeNames names{type.name().toStdString()};
  for (const QString& alias : type.aliases()) names.push_back(alias.toStdString());
  return names;
}

}  // namespace

MimeAppsFolders MimeAppsFolders::from_environment() {
  MimeAppsFolders folders;
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
    folders.config_dirs.push_back(dir.toStdString());
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
    folders.application_dirs.push_back(dir.toStdString());
  // The names only ever become part of a file name in a known folder.
  for (const QByteArray& name : qgetenv("XDG_CURRENT_DESKTOP").split(':')) {
    std::string desktop = ascii_lower(trimmed(name.toStdString()));
    if (!desktop.empty() && desktop.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos)
      folders.desktops.push_back(std::move(desktop));
  }
  return folders;
}

std::optional<DesktopApplication> default_application(const std::vector<MimeTypeNames>& types,
                                                      const MimeAppsFolders& folders) {
  const std::vector<Source> sources = sources_in_order(folders);
  Installed installed(folders.application_dirs);
  // A type's own associations, whatever they are, come before any of its parent's.
  for (const MimeTypeNames& names : types) {
    if (names.empty()) continue;
    if (auto app = application_for(names, sources, installed)) return app;
  }
  return std::nullopt;
}

std::vector<MimeTypeNames> mime_type_lineage(const std::string& mime_type) {
  const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForName(QString::fromStdString(mime_type));
  if (!type.isValid()) return {{mime_type}};
  std::vector<MimeTypeNames> lineage{names_of(type)};
  // Asked by an alias: the lists may use that name too.
  if (std::find(lineage[0].begin(), lineage[0].end(), mime_type) == lineage[0].end())
    lineage[0].push_back(mime_type);
  const QString any_bytes = QStringLiteral("application/octet-stream");
  for (const QString& ancestor : type.allAncestors()) {
    if (ancestor == any_bytes) continue;
    const QMimeType parent = database.mimeTypeForName(ancestor);
    lineage.push_back(parent.isValid() ? names_of(parent) : MimeTypeNames{ancestor.toStdString()});
  }
  return lineage;
}

std::optional<DesktopApplication> default_application_for_type(const std::string& mime_type,
                                                               const MimeAppsFolders& folders) {
  return default_application(mime_type_lineage(mime_type), folders);
}

std::optional<std::string> desktop_file_for_id(const std::string& id,
                                               const std::vector<std::string>& application_dirs) {
  const auto located = locate(id, application_dirs);
  if (!located) return std::nullopt;
  return utf8_text(located->path);
}

}  // namespace lumetto
