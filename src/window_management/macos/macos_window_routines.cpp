#include "window_management/macos/macos_window_routines.h"

#include "core/text.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "core/commands.h"
#include "core/logging.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

using namespace std::chrono_literals;
using macos::CFRef;
using macos::MacOSSeam;

constexpr auto BUNDLE_ID_TIMEOUT = 2s;
constexpr auto CLOSE_WINDOWS_TIMEOUT = 3s;
constexpr auto QUIT_TIMEOUT = 5s;
constexpr auto BROWSER_PROBE_TIMEOUT = 1s;
constexpr auto LAUNCH_SERVICES_TIMEOUT = 2s;
constexpr auto BRING_TO_FRONT_TIMEOUT = 2s;
constexpr auto HIDE_OTHERS_TIMEOUT = 3s;
// Transcribe! asks about its open windows before it quits; closing them first and giving it a moment
// lets the quit go through.
constexpr auto BETWEEN_QUIT_STEPS = 500ms;
constexpr auto BEFORE_HIDING_OTHERS = 100ms;

// kAXErrorFailure: what a placement counts as when its value could not even be made.
constexpr int AX_ERROR_FAILURE = -25200;

constexpr const char* FALLBACK_BROWSER = "Safari";

// Bundle-identifier fragment to browser display name, tested in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> BROWSER_BUNDLE_FRAGMENTS = {{
    {"safari", "Safari"},
    {"chrome", "Google Chrome"},
    {"firefox", "Firefox"},
    {"brave", "Brave Browser"},
    {"edge", "Microsoft Edge"},
}};
// Asked in this order when Launch Services names no http handler we know.
constexpr std::array<std::string_view, 5> BROWSER_PROBE_ORDER = {
    "Safari", "Google Chrome", "Firefox", "Brave Browser", "Microsoft Edge",
};

constexpr const char* HIDE_OTHERS_SCRIPT =
    "tell application \"System Events\" to set visible of every process whose visible is true and "
    "frontmost is false to false";

// Releases a reference the routines own on every way out of a scope.
class Owned {
 public:
  Owned(MacOSSeam& seam, CFRef ref) : seam_(seam), ref_(ref) {}
  ~Owned() {
    if (ref_ != 0) seam_.release(ref_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  CFRef get() const { return ref_; }
  explicit operator bool() const { return ref_ != 0; }

 private:
  MacOSSeam& seam_;
  CFRef ref_;
};

// Each element is given its own patience before it is asked anything: the setting is per element, and
// a failure to set it only leaves the system's longer default in place.
void limit_waiting(MacOSSeam& seam, CFRef element) {
  seam.set_messaging_timeout(element, macos::AX_MESSAGING_TIMEOUT_SECONDS);
}

struct CopiedAttribute {
  int error = AX_ERROR_FAILURE;
  CFRef value = 0;
};

CopiedAttribute copy_attribute(MacOSSeam& seam, CFRef element, const char* attribute) {
  CopiedAttribute copied;
  copied.error = seam.copy_attribute_value(element, attribute, &copied.value);
  return copied;
}

// The title copied out of its string before the string is released; "" when absent or too long.
std::string read_title(MacOSSeam& seam, CFRef window) {
  const CopiedAttribute copied = copy_attribute(seam, window, macos::AX_TITLE);
  const Owned title(seam, copied.value);
  if (copied.error != macos::AX_ERROR_SUCCESS || !title) return {};
  std::array<char, MACOS_TITLE_BUFFER_BYTES> buffer{};
  if (!seam.string_value(title.get(), buffer.data(), buffer.size())) return {};
  buffer.back() = '\0';
  return std::string(buffer.data());
}

macos::Point read_point(MacOSSeam& seam, CFRef window) {
  macos::Point point;
  const CopiedAttribute copied = copy_attribute(seam, window, macos::AX_POSITION);
  const Owned value(seam, copied.value);
  if (copied.error != macos::AX_ERROR_SUCCESS || !value || !seam.point_value(value.get(), &point)) return {};
  return point;
}

macos::Size read_size(MacOSSeam& seam, CFRef window) {
  macos::Size size;
  const CopiedAttribute copied = copy_attribute(seam, window, macos::AX_SIZE);
  const Owned value(seam, copied.value);
  if (copied.error != macos::AX_ERROR_SUCCESS || !value || !seam.size_value(value.get(), &size)) return {};
  return size;
}

// Toward zero, and inside int whatever the system hands back.
int truncate_coordinate(double value) {
  if (!std::isfinite(value)) return 0;
  const double truncated = std::trunc(value);
  if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(truncated);
}

// Titles are compared as people read them: surrounding white space dropped, any letter case.
QString comparable_title(std::string_view title) {
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())).trimmed().toLower();
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A running name whose letters-only key is `key`: the first in list order, or the last with
// `prefer_last`. An empty key (a name without a single letter a-z) stands for no name at all and never
// picks some other letterless application.
std::optional<std::string> running_name_with_key(const std::vector<std::string>& running_apps,
                                                 const std::string& key, bool prefer_last = false) {
  if (key.empty()) return std::nullopt;
  std::optional<std::string> found;
  for (const std::string& running : running_apps) {
    if (normalize_app_name_key(running) != key) continue;
    found = running;
    if (!prefer_last) break;
  }
  return found;
}

// The integer members a restore needs of an entry of non-zero size.
long long required_integer(const WindowEntry& saved, const char* key, size_t position) {
  const auto value = entry_integer(saved, key);
  if (!value) {
    throw LayoutFormatError("Window entry " + std::to_string(position + 1) + " has no '" + key + "' value");
  }
  return *value;
}

struct SavedWindow {
  std::string title;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// An entry's placement, or absent when it has zero (or no) size and is passed over uncounted.
std::optional<SavedWindow> saved_window(const WindowEntry& saved, size_t position) {
  const auto width = entry_integer(saved, "width");
  const auto height = entry_integer(saved, "height");
  if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
  const auto title = entry_text(saved, "title");
  if (!title) throw LayoutFormatError("Window entry " + std::to_string(position + 1) + " has no title");
  return SavedWindow{*title, clamp_to_int(required_integer(saved, "x", position)),
                     clamp_to_int(required_integer(saved, "y", position)), clamp_to_int(*width),
                     clamp_to_int(*height)};
}

std::string command_failure_text(const CommandResult& result) {
  if (result.timed_out) return "osascript timed out";
  return result.error.empty() ? "osascript could not be run" : result.error;
}

// An osascript run that started and finished in time, whatever the script answered.
bool ran(const CommandResult& result) { return result.started && !result.timed_out; }

CommandResult run_applescript(const std::string& script, std::chrono::milliseconds timeout) {
  return command_runner().run("osascript", {"-e", script}, timeout);
}

std::string tell_application(std::string_view app_name, std::string_view command) {
  return "tell application " + MacOSWindowRoutines::applescript_string(app_name) + " to " +
         std::string(command);
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The first bundle identifier in a line: "com." or "org." followed by one or more characters other
// than ';', '"' and white space. "org." is there for Firefox (org.mozilla.firefox): without it the
// browser table's Firefox row could never match and a Firefox user would be told the default is Safari.
std::optional<std::string> first_bundle_like_text(std::string_view line) {
  const auto stops = [](char c) {
    return c == ';' || c == '"' || std::isspace(static_cast<unsigned char>(c));
  };
  for (size_t at = 0; at + 4 < line.size(); ++at) {
    const std::string_view head = line.substr(at, 4);
    if (head != "com." && head != "org.") continue;
    size_t end = at + 4;
    while (end < line.size() && !stops(line[end])) ++end;
    if (end > at + 4) return std::string(line.substr(at, end - at));
  }
  return std::nullopt;
}

}  // namespace

MacOSWindowRoutines::MacOSWindowRoutines(macos::MacOSSeam* seam) : seam_(seam) {}

bool MacOSWindowRoutines::check_accessibility_permissions() {
  if (!seam_) return false;
  try {
    return seam_->is_process_trusted();
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> MacOSWindowRoutines::get_running_apps() {
  if (!seam_) return {};
  try {
    std::set<std::string> names;
    for (const auto& app : seam_->running_applications()) {
      if (app.activation_policy != macos::ACTIVATION_POLICY_REGULAR) continue;
      if (!app.localized_name || app.localized_name->empty()) continue;
      names.insert(*app.localized_name);
    }
    // std::set orders UTF-8 bytewise, which is character-code order.
    return {names.begin(), names.end()};
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<int> MacOSWindowRoutines::get_pid_for_app(const std::string& app_name) {
  if (!seam_) return std::nullopt;
  try {
    for (const auto& app : seam_->running_applications()) {
      if (app.localized_name == app_name) return app.pid;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::vector<LiveWindow> MacOSWindowRoutines::get_app_windows(const std::string& app_name) {
  if (!seam_) return {};
  const std::string prefix = "[CAPTURE] get_app_windows('" + app_name + "'): returncode=";
  try {
    const auto pid = get_pid_for_app(app_name);
    if (!pid) {
      console_print(prefix + "1 stdout='' stderr='app not found in running apps'");
      return {};
    }
    const Owned app(*seam_, seam_->create_application_element(*pid));
    if (!app) return {};
    limit_waiting(*seam_, app.get());
    const CopiedAttribute copied = copy_attribute(*seam_, app.get(), macos::AX_WINDOWS);
    const Owned windows(*seam_, copied.value);
    const auto count = windows ? seam_->array_count(windows.get()) : std::nullopt;
    if (copied.error != macos::AX_ERROR_SUCCESS || !count) {
      console_print(prefix + std::to_string(copied.error) +
                    " stdout='' stderr='AXWindows attribute unavailable'");
      return {};
    }
    std::vector<LiveWindow> live;
    for (size_t i = 0; i < *count; ++i) {
      const CFRef window = seam_->array_value_at(windows.get(), i);
      if (window == 0) continue;
      limit_waiting(*seam_, window);
      LiveWindow record;
      record.title = read_title(*seam_, window);
      const macos::Point position = read_point(*seam_, window);
      const macos::Size size = read_size(*seam_, window);
      record.x = truncate_coordinate(position.x);
      record.y = truncate_coordinate(position.y);
      record.width = truncate_coordinate(size.width);
      record.height = truncate_coordinate(size.height);
      // Zero-sized windows are helpers (or windows we cannot read); the index still counts them so it
      // names the same slot of AXWindows when the window is placed later.
      if (record.width == 0 || record.height == 0) continue;
      record.index = static_cast<int>(i) + 1;
      live.push_back(std::move(record));
    }
    return live;
  } catch (const std::exception& error) {
    console_print(prefix + "1 stdout='' stderr='" + error.what() + "'");
    return {};
  }
}

bool MacOSWindowRoutines::set_window_position(const std::string& app_name, int window_index, int x, int y,
                                              int width, int height) {
  if (!seam_) return false;
  try {
    const auto pid = get_pid_for_app(app_name);
    if (!pid) return false;
    const Owned app(*seam_, seam_->create_application_element(*pid));
    if (!app) return false;
    limit_waiting(*seam_, app.get());
    const CopiedAttribute copied = copy_attribute(*seam_, app.get(), macos::AX_WINDOWS);
    const Owned windows(*seam_, copied.value);
    if (copied.error != macos::AX_ERROR_SUCCESS || !windows) return false;
    const auto count = seam_->array_count(windows.get());
    if (!count || window_index < 1 || static_cast<size_t>(window_index) > *count) return false;
    const CFRef window = seam_->array_value_at(windows.get(), static_cast<size_t>(window_index) - 1);
    if (window == 0) return false;
    limit_waiting(*seam_, window);
    const std::string index_text = std::to_string(window_index);
    const std::string size_text = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) {
      console_print("      Skipping window " + index_text + ": refusing to set 0-dimension size " +
                    size_text);
      return false;
    }
    console_print("      Setting window " + index_text + " to pos (" + std::to_string(x) + ", " +
                  std::to_string(y) + ") size " + size_text + "...");
    const Owned position(*seam_, seam_->create_point_value({static_cast<double>(x), static_cast<double>(y)}));
    const int position_error =
        position ? seam_->set_attribute_value(window, macos::AX_POSITION, position.get()) : AX_ERROR_FAILURE;
    // The size goes on even when the position was refused: a window of the right size in the wrong
    // place is closer to the layout than neither.
    const Owned size(*seam_,
                     seam_->create_size_value({static_cast<double>(width), static_cast<double>(height)}));
    const int size_error =
        size ? seam_->set_attribute_value(window, macos::AX_SIZE, size.get()) : AX_ERROR_FAILURE;
    return position_error == macos::AX_ERROR_SUCCESS && size_error == macos::AX_ERROR_SUCCESS;
  } catch (const std::exception& error) {
    console_print(std::string("      Exception: ") + error.what());
    return false;
  }
}

WindowLayout MacOSWindowRoutines::capture_workspace_snapshot(const std::vector<std::string>& app_names) {
  WindowLayout layout = WindowLayout::array();
  if (!seam_) return layout;
  const std::vector<std::string> running = get_running_apps();
  std::vector<std::string> names = app_names;
  // Transcribe! shows its video in a second application; it belongs to the layout of the first.
  if (contains(names, TRANSCRIBE_APP) && contains(running, TRANSCRIBE_VIDEO_VIEWER_APP) &&
      !contains(names, TRANSCRIBE_VIDEO_VIEWER_APP)) {
    names.emplace_back(TRANSCRIBE_VIDEO_VIEWER_APP);
  }
  for (const std::string& name : names) {
    const std::optional<std::string> resolved =
        contains(running, name) ? std::optional<std::string>(name)
                                : running_name_with_key(running, normalize_app_name_key(name), true);
    if (!resolved) continue;
    std::optional<std::string> app_id;  // one bundle-id lookup per application, not per window
    for (const LiveWindow& window : get_app_windows(*resolved)) {
      if (!app_id) app_id = canonical_app_id(name);
      WindowEntry entry = WindowEntry::object();
      entry["app"] = name;
      entry["app_display"] = *resolved;
      entry["app_id"] = *app_id;
      entry["title"] = window.title;
      entry["x"] = window.x;
      entry["y"] = window.y;
      entry["width"] = window.width;
      entry["height"] = window.height;
      entry["index"] = window.index;
      layout.push_back(std::move(entry));
    }
  }
  return layout;
}

std::optional<std::string> MacOSWindowRoutines::resolve_window_runtime_app(
    const WindowEntry& saved, const std::vector<std::string>& running_apps, BundleIdCache& bundle_id_cache) {
  const std::string app = entry_text(saved, "app").value_or("");
  for (const char* key : {"app", "app_display"}) {
    const auto candidate = entry_text(saved, key);
    if (candidate && !candidate->empty() && contains(running_apps, *candidate)) return candidate;
  }
  const std::string app_id = entry_text(saved, "app_id").value_or("");
  if (app_id.starts_with("bundle:")) {
    const std::string wanted = app_id.substr(7);
    for (const std::string& running : running_apps) {
      auto cached = bundle_id_cache.find(running);
      if (cached == bundle_id_cache.end())
        cached = bundle_id_cache.emplace(running, get_app_bundle_id(running)).first;
      if (cached->second && ascii_lower(*cached->second) == wanted) return running;
    }
  }
  std::string wanted_key;
  if (app_id.starts_with("name:") && app_id.size() > 5) {
    wanted_key = app_id.substr(5);
  } else {
    wanted_key = normalize_app_name_key(app);
  }
  return running_name_with_key(running_apps, wanted_key);
}

std::optional<LiveWindow> MacOSWindowRoutines::find_matching_current_window(
    const WindowEntry& saved, const std::vector<LiveWindow>& live_windows) {
  if (live_windows.empty()) return std::nullopt;
  // Each rule that finds nothing hands over to the next: a title the window no longer shows (or one too
  // long to read) still leaves the index, and a lone window is taken as the one meant.
  const QString saved_title = comparable_title(entry_text(saved, "title").value_or(""));
  if (!saved_title.isEmpty()) {
    for (const LiveWindow& live : live_windows) {
      const QString live_title = comparable_title(live.title);
      if (live_title.isEmpty()) continue;
      if (live_title.contains(saved_title) || saved_title.contains(live_title)) return live;
    }
  }
  if (const auto found = saved.find("index");
      found != saved.end() && (found->is_number_integer() || found->is_number_unsigned())) {
    const auto index = entry_integer(saved, "index");
    for (const LiveWindow& live : live_windows) {
      if (live.index == *index) return live;
    }
  }
  if (live_windows.size() == 1) return live_windows.front();
  return std::nullopt;
}

std::vector<MacOSWindowRoutines::AppGroup> MacOSWindowRoutines::group_by_running_app(
    const WindowLayout& snapshot, std::vector<std::string>& missing_apps) {
  std::vector<AppGroup> groups;
  if (!snapshot.is_array()) return groups;
  const std::vector<std::string> running = get_running_apps();
  BundleIdCache bundle_ids;
  for (size_t position = 0; position < snapshot.size(); ++position) {
    const WindowEntry& entry = snapshot[position];
    if (is_compact_timer_entry(entry)) continue;
    const std::optional<std::string> app = resolve_window_runtime_app(entry, running, bundle_ids);
    if (!app) {
      missing_apps.push_back(entry_text(entry, "app").value_or(""));
      continue;
    }
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const AppGroup& g) { return g.app_name == *app; });
    if (group == groups.end()) group = groups.insert(groups.end(), AppGroup{*app, {}});
    group->entries.push_back({position, &entry});
  }
  return groups;
}

RestoreResult MacOSWindowRoutines::restore_workspace_snapshot(
    const WindowLayout& snapshot, bool /*skip_missing*/, const WindowRestoredCallback& on_window_restored) {
  RestoreResult result;
  if (!seam_) {
    result.success = false;
    result.errors.emplace_back(NOT_ON_MACOS_ERROR);
    return result;
  }
  result.success = true;
  for (const AppGroup& group : group_by_running_app(snapshot, result.missing_apps)) {
    const std::string& app_name = group.app_name;
    const std::vector<LiveWindow> live_windows = get_app_windows(app_name);
    for (const auto& [position, entry] : group.entries) {
      const auto saved = saved_window(*entry, position);
      if (!saved) continue;
      const auto match = find_matching_current_window(*entry, live_windows);
      if (!match) {
        console_print("  ⚠ Skipping " + app_name + " window - not found by title: '" + saved->title + "'");
        ++result.failed;
        result.errors.push_back("Window not found: " + app_name + " - " + saved->title);
        continue;
      }
      console_print("  Attempting to restore " + app_name + " window index " + std::to_string(match->index) +
                    ": '" + saved->title + "'");
      if (set_window_position(app_name, match->index, saved->x, saved->y, saved->width, saved->height)) {
        ++result.restored;
        console_print("    ✓ SUCCESS");
        if (on_window_restored) on_window_restored();
      } else {
        ++result.failed;
        result.success = false;
        result.errors.push_back("Failed to restore " + app_name + " window: " + saved->title);
        console_print("    ✗ FAILED");
      }
    }
  }
  return result;
}

SelectiveRestoreResult MacOSWindowRoutines::restore_moved_windows_only(
    const WindowLayout& snapshot, int tolerance, bool /*skip_missing*/,
    const WindowRestoredCallback& on_window_restored) {
  SelectiveRestoreResult result;
  if (!seam_) {
    result.success = false;
    result.errors.emplace_back(NOT_ON_MACOS_ERROR);
    return result;
  }
  result.success = true;
  std::vector<AppGroup> groups = group_by_running_app(snapshot, result.missing_apps);
  console_print("");
  console_print("=== SELECTIVE RESTORE: Only moving windows that drifted ===");
  for (const AppGroup& group : groups) {
    const std::string& app_name = group.app_name;
    try {
      const std::vector<LiveWindow> live_windows = get_app_windows(app_name);
      if (live_windows.empty()) continue;
      for (const auto& [position, entry] : group.entries) {
        const auto saved = saved_window(*entry, position);
        if (!saved) continue;
        const std::string label = app_name + ": '" + saved->title + "'";
        const auto match = find_matching_current_window(*entry, live_windows);
        if (!match) {
          console_print("  ⚠ " + label + " - not found");
          ++result.failed;
          continue;
        }
        const long long x_diff = std::llabs(static_cast<long long>(match->x) - saved->x);
        const long long y_diff = std::llabs(static_cast<long long>(match->y) - saved->y);
        const long long width_diff = std::llabs(static_cast<long long>(match->width) - saved->width);
        const long long height_diff = std::llabs(static_cast<long long>(match->height) - saved->height);
        if (x_diff <= tolerance && y_diff <= tolerance && width_diff <= tolerance &&
            height_diff <= tolerance) {
          console_print("  ✓ " + label + " - already correct");
          ++result.skipped;
          continue;
        }
        console_print("  -> " + label + " - moved (" + std::to_string(x_diff) + "," + std::to_string(y_diff) +
                      "px) - restoring...");
        if (set_window_position(app_name, match->index, saved->x, saved->y, saved->width, saved->height)) {
          ++result.restored;
          console_print("    ✓ SUCCESS");
          if (on_window_restored) on_window_restored();
        } else {
          ++result.failed;
          result.success = false;
          result.errors.push_back("Failed: " + app_name + " - " + saved->title);
          console_print("    ✗ FAILED");
        }
      }
    } catch (const std::exception& error) {
      console_print("  Error processing " + app_name + ": " + error.what());
      result.errors.push_back("Error with " + app_name + ": " + error.what());
    }
  }
  console_print("  Summary: " + std::to_string(result.restored) + " restored, " +
                std::to_string(result.skipped) + " already correct, " + std::to_string(result.failed) +
                " failed");
  return result;
}

std::optional<std::string> MacOSWindowRoutines::get_app_bundle_id(const std::string& app_name) {
  if (!seam_ || app_name.empty()) return std::nullopt;
  const std::string script =
      "try\n\t" + tell_application(app_name, "return id") + "\non error\n\treturn \"\"\nend try";
  const CommandResult answer = run_applescript(script, BUNDLE_ID_TIMEOUT);
  if (!answer.succeeded()) return std::nullopt;
  std::string bundle_id = trimmed(answer.standard_output);
  if (bundle_id.empty()) return std::nullopt;
  return bundle_id;
}

std::string MacOSWindowRoutines::canonical_app_id(std::string_view app_name) {
  const auto bundle_id = get_app_bundle_id(std::string(app_name));
  if (bundle_id && !bundle_id->empty()) return "bundle:" + ascii_lower(*bundle_id);
  return "name:" + normalize_app_name_key(app_name);
}

bool MacOSWindowRoutines::is_app_running(const std::string& app_name) {
  if (!seam_) return false;
  const std::vector<std::string> running = get_running_apps();
  return contains(running, app_name) || running_name_with_key(running, normalize_app_name_key(app_name));
}

bool MacOSWindowRoutines::close_app_by_name(const std::string& app_name) {
  if (!seam_ || is_browser_app(app_name)) return false;
  if (ascii_lower(app_name).find("transcribe") != std::string::npos) {
    if (!ran(run_applescript(tell_application(app_name, "close every window"), CLOSE_WINDOWS_TIMEOUT)))
      return false;
    seam_->sleep_for(BETWEEN_QUIT_STEPS);
  }
  return ran(run_applescript(tell_application(app_name, "quit"), QUIT_TIMEOUT));
}

bool MacOSWindowRoutines::bring_app_to_front(const std::string& app_name) {
  if (!seam_) return false;
  return ran(run_applescript(tell_application(app_name, "activate"), BRING_TO_FRONT_TIMEOUT));
}

std::optional<std::string> MacOSWindowRoutines::get_default_browser() {
  if (!seam_) return std::nullopt;
  try {
    const CommandResult handlers = command_runner().run(
        "defaults", {"read", "com.apple.LaunchServices/com.apple.launchservices.secure", "LSHandlers"},
        LAUNCH_SERVICES_TIMEOUT);
    if (handlers.succeeded()) {
      if (auto browser = browser_from_launch_services(handlers.standard_output)) return browser;
    }
  } catch (const std::exception&) {
    // Launch Services is only the first place to look; the probe below still answers.
  }
  for (std::string_view name : BROWSER_PROBE_ORDER) {
    if (run_applescript(tell_application(name, "get version"), BROWSER_PROBE_TIMEOUT).succeeded()) {
      return std::string(name);
    }
  }
  return std::string(FALLBACK_BROWSER);
}

bool MacOSWindowRoutines::minimize_all_windows() {
  if (!seam_) return false;
  try {
    // Lumetto goes to the front first so that "every process that is not frontmost" leaves it visible.
    const std::string bring_to_front =
        "tell application \"System Events\"\n\ttry\n\t\tset frontmost of first process "
        "whose name is " +
        applescript_string(seam_->own_process_name()) + " to true\n\tend try\nend tell";
    const CommandResult front = run_applescript(bring_to_front, BRING_TO_FRONT_TIMEOUT);
    if (!ran(front)) {
      console_print("Failed to minimize windows: " + command_failure_text(front));
      return false;
    }
    seam_->sleep_for(BEFORE_HIDING_OTHERS);
    const CommandResult hide = run_applescript(HIDE_OTHERS_SCRIPT, HIDE_OTHERS_TIMEOUT);
    if (!ran(hide)) {
      console_print("Failed to minimize windows: " + command_failure_text(hide));
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    console_print(std::string("Failed to minimize windows: ") + error.what());
    return false;
  }
}

std::chrono::steady_clock::time_point MacOSWindowRoutines::now() {
  return seam_ ? seam_->now() : std::chrono::steady_clock::now();
}

void MacOSWindowRoutines::sleep_for(std::chrono::milliseconds duration) {
  if (seam_) {
    seam_->sleep_for(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

std::string MacOSWindowRoutines::applescript_string(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') literal += '\\';
    literal += c;
  }
  literal += '"';
  return literal;
}

std::optional<std::string> MacOSWindowRoutines::browser_from_launch_services(
    std::string_view defaults_output) {
  if (ascii_lower(defaults_output).find("http") == std::string::npos) return std::nullopt;
  const std::vector<std::string> lines = split_lines(defaults_output);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The first form also matches the https handler.
    if (lines[i].find("LSHandlerURLScheme = http") == std::string::npos &&
        lines[i].find("LSHandlerURLScheme = \"http\"") == std::string::npos) {
      continue;
    }
    const size_t first = i >= 5 ? i - 5 : 0;
    const size_t last = std::min(lines.size(), i + 5);
    for (size_t j = first; j < last; ++j) {
      if (lines[j].find("LSHandlerRoleAll") == std::string::npos) continue;
      const auto bundle_id = first_bundle_like_text(lines[j]);
      if (!bundle_id) continue;
      const std::string lowered = ascii_lower(*bundle_id);
      for (const auto& [fragment, display_name] : BROWSER_BUNDLE_FRAGMENTS) {
        if (lowered.find(fragment) != std::string::npos) return std::string(display_name);
      }
    }
  }
  return std::nullopt;
}

MacOSWindowRoutines& macos_window_routines() {
#ifdef __APPLE__
  static MacOSWindowRoutines routines(&macos::system_seam());
#else
  static MacOSWindowRoutines routines(nullptr);
#endif
  return routines;
}

}  // namespace lumetto
