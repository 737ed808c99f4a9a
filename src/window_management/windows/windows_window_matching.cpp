// Windows as the manager sees them and saved layouts put back on them: the visible top-level windows
// as records, how well a saved entry matches a live window, placing one window, the restore walks (full,
// and only the windows that moved) with a place off every monitor brought onto the screen, and the
// capture of a layout and of the windows before a launch.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "core/logging.h"
#include "core/text.h"
#include "window_management/windows/windows_window_manager.h"
#include "window_management/windows/windows_window_manager_internal.h"

namespace lumetto {

namespace {

using namespace windows_wm_detail;

constexpr auto PLACEMENT_SETTLE = 50ms;
constexpr int MATCH_THRESHOLD = 2;

nlohmann::ordered_json rect_json(const Rect& rect) {
  return nlohmann::ordered_json::array({rect.left, rect.top, rect.right, rect.bottom});
}

Rect to_rect(const std::array<int, 4>& values) { return Rect{values[0], values[1], values[2], values[3]}; }

// The saved entry's process label: process_name, else app, else "?".
std::string entry_label(const WindowEntry& saved) {
  for (const char* key : {"process_name", "app"}) {
    const auto value = entry_text(saved, key);
    if (value && !value->empty()) return *value;
  }
  return "?";
}

std::string live_process(const WindowRecord& live) { return live.process_name; }

int to_int(long long value) {
  return static_cast<int>(
      std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The saved rectangle of an entry: its normal-position rectangle, else x, y, width and height.
Rect saved_rect_of(const WindowEntry& saved) {
  if (const auto normal = entry_rect(saved, "normal_rect")) return to_rect(*normal);
  const int x = to_int(entry_integer(saved, "x").value_or(0));
  const int y = to_int(entry_integer(saved, "y").value_or(0));
  return Rect{x, y, x + to_int(entry_integer(saved, "width").value_or(0)),
              y + to_int(entry_integer(saved, "height").value_or(0))};
}

bool titles_equal(const WindowEntry& saved, const WindowRecord& live) {
  const std::string saved_title = ascii_lower(trimmed(entry_text(saved, "title").value_or("")));
  return !saved_title.empty() && saved_title == ascii_lower(trimmed(live.title));
}

// The rectangle a saved entry is placed at (see restore_one_window).
std::array<int, 4> placed_rect(const WindowEntry& saved) {
  const std::string show_cmd = entry_text(saved, "show_cmd").value_or("normal");
  const auto current = entry_rect(saved, "current_rect");
  const auto normal = entry_rect(saved, "normal_rect");
  if (show_cmd == "normal") return current ? *current : normal ? *normal : std::array<int, 4>{0, 0, 800, 600};
  return normal ? *normal : current ? *current : std::array<int, 4>{0, 0, 800, 600};
}

// A saved place wholly outside every monitor's work area (saved on a monitor since unplugged) is moved
// into the nearest work area, keeping its size where it fits: a window placed off screen is lost to the
// user. Absent when the entry needs no moving.
std::optional<WindowEntry> onto_screen(const WindowEntry& saved,
                                       const std::vector<desktop::MonitorInfo>& monitors) {
  if (monitors.empty() || entry_text(saved, "show_cmd").value_or("normal") == "minimized")
    return std::nullopt;
  const auto r = placed_rect(saved);
  const Rect rect{r[0], r[1], std::max(r[2], r[0] + 1), std::max(r[3], r[1] + 1)};
  const desktop::Rect* nearest = nullptr;
  long long nearest_distance = 0;
  for (const auto& monitor : monitors) {
    const Rect& work = monitor.work;
    if (rect.left < work.right && work.left < rect.right && rect.top < work.bottom &&
        work.top < rect.bottom) {
      return std::nullopt;
    }
    const long long dx = std::max({0, work.left - rect.right, rect.left - work.right});
    const long long dy = std::max({0, work.top - rect.bottom, rect.top - work.bottom});
    if (nearest == nullptr || dx * dx + dy * dy < nearest_distance) {
      nearest = &work;
      nearest_distance = dx * dx + dy * dy;
    }
  }
  const int width = std::min(rect.right - rect.left, nearest->right - nearest->left);
  const int height = std::min(rect.bottom - rect.top, nearest->bottom - nearest->top);
  const int left = std::clamp(rect.left, nearest->left, nearest->right - width);
  const int top = std::clamp(rect.top, nearest->top, nearest->bottom - height);
  WindowEntry moved = saved;
  moved["x"] = left;
  moved["y"] = top;
  moved["width"] = width;
  moved["height"] = height;
  moved["normal_rect"] = rect_json(Rect{left, top, left + width, top + height});
  moved["current_rect"] = moved["normal_rect"];
  return moved;
}

}  // namespace

WindowEntry WindowRecord::to_entry() const {
  WindowEntry entry = WindowEntry::object();
  entry["app"] = process_name;
  entry["title"] = title;
  entry["x"] = normal_rect.left;
  entry["y"] = normal_rect.top;
  entry["width"] = non_negative(normal_rect.right - normal_rect.left);
  entry["height"] = non_negative(normal_rect.bottom - normal_rect.top);
  entry["index"] = 0;
  entry["process_name"] = process_name;
  entry["process_path"] = process_path;
  entry["class_name"] = class_name;
  entry["show_cmd"] = show_cmd;
  entry["normal_rect"] = rect_json(normal_rect);
  entry["current_rect"] = rect_json(current_rect);
  if (monitor) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["device_name"] = monitor->device_name;
    info["monitor_rect"] = rect_json(monitor->monitor);
    info["work_rect"] = rect_json(monitor->work);
    entry["monitor"] = std::move(info);
  } else {
    entry["monitor"] = nlohmann::ordered_json::object();
  }
  entry["dpi"] = dpi;
  return entry;
}

std::vector<WindowRecord> WindowsWindowManager::enum_visible_windows() {
  std::vector<WindowRecord> records;
  const desktop::WindowSurvey survey(desktop_);
  for (WindowHandle hwnd : desktop_.top_level_windows()) {
    if (!desktop_.is_visible(hwnd)) continue;
    // Dialogs and tool windows belong to their owner and are never captured or matched.
    if (desktop_.has_owner(hwnd)) continue;
    WindowRecord record;
    record.hwnd = hwnd;
    record.title = trimmed(desktop_.window_text(hwnd));
    if (record.title.empty()) continue;

    record.pid = desktop_.window_process(hwnd);
    if (const auto pid = record.pid) {
      if (const auto info = desktop_.process_info(*pid)) {
        record.process_name = info->name;
        record.process_path = info->path;
      }
    }
    if (const auto placement = desktop_.placement(hwnd)) {
      record.show_cmd = show_cmd_name(placement->state);
      record.normal_rect = placement->normal;
    }
    record.current_rect = desktop_.window_rect(hwnd).value_or(record.normal_rect);
    record.class_name = desktop_.class_name(hwnd).value_or("");
    record.monitor = desktop_.monitor(hwnd);
    const auto dpi = desktop_.dpi(hwnd);
    record.dpi = dpi && *dpi > 0 ? *dpi : 96;
    records.push_back(std::move(record));
  }
  return records;
}

int WindowsWindowManager::score_window_match(const WindowEntry& saved, const WindowRecord& live) {
  int score = 0;
  const std::string saved_path = entry_text(saved, "process_path").value_or("");
  if (!saved_path.empty() && !live.process_path.empty() &&
      ascii_lower(saved_path) == ascii_lower(live.process_path)) {
    score += 4;
  }
  const std::string saved_key = normalize_name(entry_process(saved));
  const std::string live_key = normalize_name(live_process(live));
  if (!saved_key.empty() && saved_key == live_key) score += 2;

  const std::string saved_class = entry_text(saved, "class_name").value_or("");
  if (!saved_class.empty() && saved_class == live.class_name) score += 2;

  const std::string saved_title = ascii_lower(trimmed(entry_text(saved, "title").value_or("")));
  const std::string live_title = ascii_lower(trimmed(live.title));
  if (!saved_title.empty() && !live_title.empty()) {
    if (saved_title == live_title) {
      score += 3;
    } else if (saved_title.find(live_title) != std::string::npos ||
               live_title.find(saved_title) != std::string::npos) {
      score += 1;
    }
  }
  return score;
}

const WindowRecord* WindowsWindowManager::find_best_unclaimed_match(const WindowEntry& saved,
                                                                    const std::vector<WindowRecord>& live,
                                                                    const std::set<WindowHandle>& claimed) {
  const WindowRecord* best = nullptr;
  bool best_claimed = true;
  int best_score = 0;
  for (const WindowRecord& record : live) {
    const int score = score_window_match(saved, record);
    const bool taken = claimed.contains(record.hwnd);
    if (score > best_score || (score == best_score && best_claimed && !taken)) {
      best = &record;
      best_score = score;
      best_claimed = taken;
    }
  }
  return best_score >= MATCH_THRESHOLD ? best : nullptr;
}

bool WindowsWindowManager::restore_one_window(WindowHandle hwnd, const WindowEntry& saved) {
  try {
    const std::string show_cmd = entry_text(saved, "show_cmd").value_or("normal");
    const auto current = entry_rect(saved, "current_rect");
    const auto normal = entry_rect(saved, "normal_rect");
    std::array<int, 4> rect{0, 0, 800, 600};
    if (show_cmd == "normal") {
      if (current) {
        rect = *current;
      } else if (normal) {
        rect = *normal;
      }
    } else if (normal) {
      rect = *normal;
    } else if (current) {
      rect = *current;
    }
    const int width = std::max(1, rect[2] - rect[0]);
    const int height = std::max(1, rect[3] - rect[1]);

    desktop_.show_window(hwnd, ShowCommand::restore);
    desktop_.settle_after_show(PLACEMENT_SETTLE);
    // A minimised window keeps its place; only its state is restored. A maximised one is put to its
    // normal rectangle first, so that un-maximising brings that back, but only where the desktop told
    // the real one at capture: elsewhere the rectangle saved is the maximised frame, and the window
    // manager keeps the normal size the user gave the window.
    const bool keeps_place =
        show_cmd == "minimized" || (show_cmd == "maximized" && !desktop_.knows_normal_rect_of_maximized());
    if (!keeps_place) desktop_.set_window_pos(hwnd, rect[0], rect[1], width, height);
    if (show_cmd == "maximized") {
      desktop_.show_window(hwnd, ShowCommand::maximize);
    } else if (show_cmd == "minimized") {
      desktop_.show_window(hwnd, ShowCommand::minimize);
    } else {
      desktop_.show_window(hwnd, ShowCommand::show_normal);
    }
    return true;
  } catch (const std::exception& error) {
    log_->warn("Failed to restore hwnd={}: {}", hwnd, error.what());
    return false;
  }
}

// The walk both restores share: match every saved entry (the compact timer's excepted) to a live
// window and place it, unless `leave_alone` says it is already where it belongs.
template <class Result, class LeaveAlone>
Result WindowsWindowManager::restore_entries(const WindowLayout& snapshot, bool skip_missing,
                                             const WindowRestoredCallback& on_window_restored,
                                             bool log_unmatched, LeaveAlone leave_alone) {
  Result result;
  if (!snapshot.is_array() || snapshot.empty()) return result;
  const std::vector<WindowRecord> live = enum_visible_windows();

  // Two windows of one program that tie (two scores in one reader, one of them on another page since)
  // would both land on the first: among equally good windows an entry takes one that no other entry of
  // this restore has claimed, and entries whose title is still exactly the window's claim first.
  std::vector<const WindowRecord*> matches(snapshot.size(), nullptr);
  std::set<WindowHandle> claimed;
  for (const bool exact_titles : {true, false}) {
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
      const auto& saved = snapshot[i];
      if (matches[i] != nullptr || is_compact_timer_entry(saved)) continue;
      const WindowRecord* match = find_best_unclaimed_match(saved, live, claimed);
      if (match == nullptr || (exact_titles && !titles_equal(saved, *match))) continue;
      matches[i] = match;
      claimed.insert(match->hwnd);
    }
  }

  std::optional<std::vector<desktop::MonitorInfo>> monitors;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const auto& saved = snapshot[i];
    if (is_compact_timer_entry(saved)) continue;
    const WindowRecord* match = matches[i];
    if (match == nullptr) {
      const std::string label = entry_label(saved);
      if (log_unmatched) {
        log_->debug("restore_snapshot: no match for '{}' ({})", entry_text(saved, "title").value_or(""),
                    label);
      }
      if (skip_missing) {
        result.missing_apps.push_back(label);
      } else {
        ++result.failed;
      }
      continue;
    }
    if (leave_alone(saved, *match, result)) continue;
    if (!monitors) monitors = desktop_.monitors();
    const std::optional<WindowEntry> moved = onto_screen(saved, *monitors);
    if (restore_one_window(match->hwnd, moved ? *moved : saved)) {
      ++result.restored;
      if (moved) {
        result.errors.push_back("Moved " + entry_text(saved, "title").value_or("?") +
                                " onto the screen: its saved place is off every monitor");
      }
      if (on_window_restored) {
        try {
          on_window_restored();
        } catch (...) {
          // The caller's progress feedback must not stop the restore.
        }
      }
    } else {
      ++result.failed;
      result.errors.push_back("Failed to restore " + entry_text(saved, "title").value_or("?"));
    }
  }
  return result;
}

RestoreResult WindowsWindowManager::restore_snapshot(const WindowLayout& snapshot, bool skip_missing,
                                                     const WindowRestoredCallback& on_window_restored) {
  return restore_entries<RestoreResult>(
      snapshot, skip_missing, on_window_restored, true,
      [](const WindowEntry&, const WindowRecord&, RestoreResult&) { return false; });
}

SelectiveRestoreResult WindowsWindowManager::restore_moved_windows(
    const WindowLayout& snapshot, int tolerance, bool skip_missing,
    const WindowRestoredCallback& on_window_restored) {
  // The pass over moved windows follows a full restore that already said which entries had no window.
  return restore_entries<SelectiveRestoreResult>(
      snapshot, skip_missing, on_window_restored, false,
      [tolerance](const WindowEntry& saved, const WindowRecord& match, SelectiveRestoreResult& result) {
        const Rect saved_rect = saved_rect_of(saved);
        const Rect& live_rect = match.normal_rect;
        const long long drift =
            std::max({std::llabs(static_cast<long long>(saved_rect.left) - live_rect.left),
                      std::llabs(static_cast<long long>(saved_rect.top) - live_rect.top),
                      std::llabs(static_cast<long long>(saved_rect.right) - live_rect.right),
                      std::llabs(static_cast<long long>(saved_rect.bottom) - live_rect.bottom)});
        if (drift > tolerance) return false;
        ++result.skipped;
        return true;
      });
}

WindowLayout WindowsWindowManager::capture_snapshot(const std::vector<std::string>& app_names) {
  AppTargets targets;
  for (const auto& name : app_names) {
    AppTargets more = targets_of(name, true);
    targets.keys.merge(more.keys);
    targets.pids.merge(more.pids);
  }
  const std::vector<WindowRecord> records = enum_visible_windows();

  WindowLayout layout = WindowLayout::array();
  for (const WindowRecord& record : records) {
    const bool wanted = app_names.empty() || targets.keys.contains(normalize_name(record.process_name)) ||
                        (record.pid && targets.pids.contains(*record.pid));
    if (!wanted) continue;
    layout.push_back(record.to_entry());
  }
  std::string apps;
  for (const auto& name : app_names) apps += (apps.empty() ? "'" : ", '") + name + "'";
  log_->debug("capture_snapshot: captured {} windows for apps=[{}]", layout.size(), apps);
  return layout;
}

LaunchBaseline WindowsWindowManager::snapshot_before_launch() {
  nlohmann::ordered_json baseline = nlohmann::ordered_json::array();
  for (const WindowRecord& record : enum_visible_windows()) {
    WindowEntry entry = record.to_entry();
    entry["hwnd"] = record.hwnd;
    baseline.push_back(std::move(entry));
  }
  return baseline;
}

}  // namespace lumetto
