// Desktop entries: reading them, expanding their Exec lines, and finding the entry of an application
// by the name the library keeps for it. Lookups go to the desktop's application folders (the XDG data
// directories) and its association files; nothing here ever goes through a shell.

#include "core/default_apps_linux.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <sstream>
#include <utility>

#include "core/default_apps.h"
#include "core/logging.h"
#include "core/mime_apps_linux.h"
#include "core/text.h"

namespace lumetto {

namespace {

// Desktop entries are a few kilobytes; anything past this is not one worth reading.
constexpr qint64 DESKTOP_ENTRY_MAX_BYTES = 256 * 1024;
constexpr std::string_view MAIN_GROUP = "[Desktop Entry]";

// The escapes of a desktop entry's string values. Others (\" and \$ in a quoted Exec argument) are left
// for the Exec quoting rules, which come after these.
std::string unescape_string_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[i + 1]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += value[i];
        continue;  // the backslash stays and the next character is read on its own
    }
    ++i;
  }
  return out;
}

// How a character of an Exec word was written: as is, inside quotes, or escaped with a backslash.
// Only an unquoted % starts a field code.
enum class Written { plain, quoted, escaped };

struct ExecWord {
  std::string text;
  std::vector<Written> how;  // one per byte of `text`

  void add(char c, Written written) {
    text += c;
    how.push_back(written);
  }
  bool only_plain() const {
    return std::all_of(how.begin(), how.end(), [](Written w) { return w == Written::plain; });
  }
  // `sh -c cat\ %f` is one word, the script "cat <file>": a blank escaped into a word joins it as
  // quotes would, so the word counts as quoted text.
  bool has_escaped_blank() const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (how[i] == Written::escaped && std::string_view(" \t\n\r").find(text[i]) != std::string_view::npos)
        return true;
    }
    return false;
  }
};

// Splits an (unescaped) Exec value into words by the quoting rules: blanks separate words; a double
// quoted part may hold blanks and escapes ", `, $ and \ with a backslash. Single quotes and a
// backslash outside quotes are not the format's own, but entries in the wild use them the way a shell
// reads them, so they are read that way too. Absent when a quote is left open.
std::optional<std::vector<ExecWord>> split_exec(std::string_view value) {
  std::vector<ExecWord> words;
  ExecWord word;
  bool in_word = false;
  std::size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      word = ExecWord();
      in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    if (c == '"') {
      bool closed = false;
      for (++i; i < value.size(); ++i) {
        const char q = value[i];
        if (q == '"') {
          closed = true;
          ++i;
          break;
        }
        if (q == '\\' && i + 1 < value.size() &&
            std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
          word.add(value[++i], Written::quoted);
        } else {
          word.add(q, Written::quoted);
        }
      }
      if (!closed) return std::nullopt;
    } else if (c == '\'') {
      const std::size_t closing = value.find('\'', i + 1);
      if (closing == std::string_view::npos) return std::nullopt;
      for (std::size_t j = i + 1; j < closing; ++j) word.add(value[j], Written::quoted);
      i = closing + 1;
    } else if (c == '\\') {
      if (i + 1 == value.size()) return std::nullopt;
      word.add(value[i + 1], Written::escaped);
      i += 2;
    } else {
      word.add(c, Written::plain);
      ++i;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

bool is_field_code_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The program an Exec line runs, past an `env NAME=value …` prefix; empty when there is none.
std::string exec_program(const std::vector<ExecWord>& words) {
  std::size_t first = 0;
  if (first < words.size() && words[first].text == "env") {
    ++first;
    while (first < words.size() && words[first].text.find('=') != std::string::npos) ++first;
  }
  return first < words.size() ? words[first].text : std::string();
}

std::optional<std::string> entry_program_name(const DesktopEntry& entry) {
  if (!entry.exec) return std::nullopt;
  const auto words = split_exec(*entry.exec);
  if (!words) return std::nullopt;
  const std::string program = exec_program(*words);
  if (program.empty()) return std::nullopt;
  return path_file_name(program);
}

// --- the desktop's application folders --------------------------------------------------------------------

struct InstalledEntry {
  std::string id;  // the path below the applications folder, with / written as -
  QString path;
};

// Every installed entry once, in the order the desktop looks: the user's folder first, then each data
// directory; a later entry with the same id is hidden by the earlier one.
std::vector<InstalledEntry> installed_entries() {
  std::vector<InstalledEntry> entries;
  std::set<std::string> seen;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    const QDir root(folder);
    std::vector<InstalledEntry> here;
    // Linked folders are not followed, so a link loop cannot trap the walk.
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      here.push_back(
          {root.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-')).toStdString(), path});
    }
    std::sort(here.begin(), here.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (auto& entry : here) {
      if (seen.insert(entry.id).second) entries.push_back(std::move(entry));
    }
  }
  return entries;
}

// A desktop id as the association files or the user give it; ids never hold a path.
std::optional<std::string> clean_desktop_id(const std::string& text) {
  std::string id = trimmed(text);
  if (id.empty() || id.find('/') != std::string::npos || !id.ends_with(DESKTOP_SUFFIX)) return std::nullopt;
  return id;
}

std::vector<std::string> application_dirs() {
  std::vector<std::string> dirs;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
    dirs.push_back(folder.toStdString());
  return dirs;
}

// The installed entry with this id, read; absent when there is none or it cannot launch anything.
std::optional<DesktopEntry> entry_by_id(const std::string& id) {
  const auto path = desktop_file_for_id(id, application_dirs());
  return path ? read_application_entry(*path) : std::nullopt;
}

// The file's MIME type by its name; `by_content` also looks inside a file whose name says nothing.
std::optional<std::string> mime_type_of_file(const QString& file, bool by_content) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(
      file, by_content ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  return type.name().toStdString();
}

// The application the desktop opens files of this type with, by the association files.
std::optional<DesktopApplication> default_application_of(const std::string& mime_type) {
  return default_application_for_type(mime_type, MimeAppsFolders::from_environment());
}

// The desktop entry behind a program name the library keeps ("vlc"): the entry named after it, else
// the installed entry that runs it. Launchers such as `flatpak` or `sh` run many applications; among
// several, the one the desktop opens this kind of file with is the one the scan took the name from.
std::optional<DesktopEntry> entry_for_program(const std::string& program, const std::string& file) {
  if (auto named = entry_by_id(program + std::string(DESKTOP_SUFFIX))) return named;
  std::vector<std::pair<std::string, DesktopEntry>> running_it;  // desktop id and entry
  for (const auto& installed : installed_entries()) {
    auto entry = read_application_entry(installed.path.toStdString());
    if (entry && entry_program_name(*entry) == program)
      running_it.emplace_back(installed.id, std::move(*entry));
  }
  if (running_it.empty()) return std::nullopt;
  if (running_it.size() > 1) {
    if (const auto type = mime_type_of_file(QFileInfo(QString::fromStdString(file)).fileName(), false)) {
      if (const auto chosen = default_application_of(*type)) {
        for (auto& [candidate_id, entry] : running_it) {
          if (candidate_id == chosen->id) return std::move(entry);
        }
      }
    }
  }
  return std::move(running_it.front().second);
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(const std::string& text, const std::string& location) {
  std::istringstream in(text);
  bool in_main_group = false;
  bool seen_main_group = false;
  DesktopEntry entry;
  entry.location = location;
  std::set<std::string> keys;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Only the first main group counts; actions and other groups have Exec lines of their own.
      in_main_group = !seen_main_group && line == MAIN_GROUP;
      seen_main_group = seen_main_group || in_main_group;
      continue;
    }
    if (!in_main_group) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(std::string_view(line).substr(0, equals));
    std::string_view raw = std::string_view(line).substr(equals + 1);
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
    if (!keys.insert(key).second) continue;  // a repeated key: the first one stands
    const std::string value = unescape_string_value(raw);
    if (key == "Type") {
      entry.type = value;
    } else if (key == "Name") {
      entry.name = value;
    } else if (key == "Icon") {
      entry.icon = value;
    } else if (key == "Exec") {
      entry.exec = value;
    } else if (key == "Hidden") {
      entry.hidden = value == "true";
    } else if (key == "MimeType") {
      std::istringstream types(value);
      for (std::string type; std::getline(types, type, ';');) {
        if (!trimmed(type).empty()) entry.mime_types.push_back(trimmed(type));
      }
    }
  }
  if (!seen_main_group) return std::nullopt;
  return entry;
}

std::optional<DesktopEntry> read_application_entry(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  auto entry = parse_desktop_entry(file.read(DESKTOP_ENTRY_MAX_BYTES).toStdString(), path);
  if (!entry || entry->hidden || !(entry->type.empty() || entry->type == "Application")) return std::nullopt;
  return entry;
}

std::optional<std::vector<std::string>> desktop_exec_arguments(const DesktopEntry& entry,
                                                               const std::string& file) {
  if (!entry.exec) return std::nullopt;
  const auto words = split_exec(*entry.exec);
  if (!words || words->empty()) return std::nullopt;
  std::vector<std::string> arguments;
  int file_codes = 0;
  for (const ExecWord& word : *words) {
    // The codes that stand for a list: always a word of their own.
    if (word.text.size() == 2 && word.text[0] == '%' && word.only_plain()) {
      const char code = word.text[1];
      if (code == 'F' || code == 'U') {
        ++file_codes;
        arguments.push_back(file);  // one file; a local path is a valid URL argument too
        continue;
      }
      if (code == 'i') {
        if (!entry.icon.empty()) arguments.insert(arguments.end(), {"--icon", entry.icon});
        continue;
      }
    }
    std::string expanded;
    bool had_code = false;
    for (std::size_t i = 0; i < word.text.size(); ++i) {
      const char c = word.text[i];
      if (c != '%' || word.how[i] == Written::escaped || i + 1 == word.text.size()) {
        expanded += c;
        continue;
      }
      const char code = word.text[i + 1];
      if (code == '%') {
        expanded += '%';
        ++i;
        continue;
      }
      if (!is_field_code_letter(code)) {
        expanded += c;
        continue;
      }
      // A field code inside quotes (or in a word with an escaped blank) would put the file name into text the
      // program may read as code
      // (`sh -c "…%f"`); such a line is not run.
      if (word.how[i] != Written::plain || word.how[i + 1] != Written::plain || word.has_escaped_blank())
        return std::nullopt;
      switch (code) {
        case 'f':
        case 'u':
          ++file_codes;
          expanded += file;
          break;
        case 'c':
          expanded += entry.name;
          break;
        case 'k':
          expanded += entry.location;
          break;
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
          break;  // deprecated: dropped
        default:
          return std::nullopt;  // %F, %U or %i inside a word, or no field code at all
      }
      had_code = true;
      ++i;
    }
    // A word that was nothing but dropped codes goes; an empty quoted word ("") stays.
    if (expanded.empty() && had_code && word.only_plain()) continue;
    arguments.push_back(std::move(expanded));
  }
  if (file_codes > 1 || arguments.empty()) return std::nullopt;
  // No file field code: the desktops hand the file over as the last argument all the same.
  if (file_codes == 0) arguments.push_back(file);
  return arguments;
}

std::optional<std::vector<std::string>> linux_open_command(const std::string& path,
                                                           const std::string& app_name) {
  const std::string name = trimmed(app_name);
  if (name.empty()) return std::nullopt;
  std::optional<DesktopEntry> entry;
  if (name.ends_with(DESKTOP_SUFFIX)) {
    if (is_absolute_app_path(name)) {
      entry = read_application_entry(name);
    } else if (const auto id = clean_desktop_id(name)) {
      entry = entry_by_id(*id);
    }
  } else if (name.find('/') == std::string::npos) {
    entry = entry_for_program(name, path);
  }
  if (!entry) {
    // A program the musician picked by itself gets the file as its one argument; a desktop entry that
    // is not there, or a relative path, leaves the file to the desktop.
    if (name.ends_with(DESKTOP_SUFFIX)) return std::nullopt;
    if (!is_absolute_app_path(name) && name.find('/') != std::string::npos) return std::nullopt;
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (program.isEmpty()) return std::nullopt;
    return std::vector<std::string>{program.toStdString(), path};
  }
  auto arguments = desktop_exec_arguments(*entry, path);
  if (!arguments) {
    log::get(log::DEFAULT_APPS_LOGGER)
        ->warn("the desktop entry {} for {} cannot be run as written; the desktop's default opens the file",
               entry->location, name);
  }
  return arguments;
}

std::optional<std::vector<std::string>> linux_default_open_command(const std::string& path) {
  try {
    const auto type = mime_type_of_file(QString::fromStdString(path), true);
    if (!type) return std::nullopt;
    const auto app = default_application_of(*type);
    if (!app) return std::nullopt;
    auto arguments = desktop_exec_arguments(app->entry, path);
    if (!arguments) {
      log::get(log::DEFAULT_APPS_LOGGER)
          ->warn("the default desktop entry {} for {} cannot be run as written", app->entry.location, *type);
    }
    return arguments;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// --- the program names the library keeps for applications -------------------------------------------------

std::optional<std::string> desktop_entry_executable(const std::string& text) {
  const auto entry = parse_desktop_entry(text);
  return entry ? entry_program_name(*entry) : std::nullopt;
}

std::optional<std::string> desktop_id_executable(const std::string& desktop_id) {
  const auto id = clean_desktop_id(desktop_id);
  if (!id) return std::nullopt;
  const auto entry = entry_by_id(*id);
  return entry ? entry_program_name(*entry) : std::nullopt;
}

std::optional<std::string> get_linux_default_app_for_ext(const std::string& extension) {
  if (current_platform() != Platform::other || extension.empty()) return std::nullopt;
  try {
    const auto type = mime_type_of_file("file" + QString::fromStdString(extension), false);
    if (!type) return std::nullopt;
    const auto app = default_application_of(*type);
    return app ? entry_program_name(app->entry) : std::nullopt;
  } catch (const std::exception&) {
    // A failed lookup leaves the extension without an application: the desktop decides when opening.
  }
  return std::nullopt;
}

}  // namespace lumetto
