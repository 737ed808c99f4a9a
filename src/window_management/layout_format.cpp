#include "window_management/layout_format.h"

#include <cmath>
#include <limits>

#include "core/default_apps.h"
#include "core/json_text.h"
#include "window_management/name_rules.h"

namespace lumetto {

namespace {

std::optional<long long> as_integer(const nlohmann::ordered_json& value) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<unsigned long long>();
    return unsigned_value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(unsigned_value);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    // Coordinates are whole pixels; fractions are cut toward zero as capture does.
    if (number >= 9.2e18 || number <= -9.2e18)
      return number > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return static_cast<long long>(std::trunc(number));
  }
  return std::nullopt;
}

nlohmann::ordered_json optional_int(const std::optional<int>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

int clamp_to_int(long long value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

WindowLayout parse_window_layout(std::string_view text) {
  WindowLayout layout;
  try {
    layout = WindowLayout::parse(text);
  } catch (const nlohmann::json::exception& error) {
    throw LayoutFormatError(std::string("Window layout is not valid JSON: ") + error.what());
  }
  if (!layout.is_array()) throw LayoutFormatError("Window layout is not a JSON list of windows");
  for (size_t i = 0; i < layout.size(); ++i) {
    if (!layout[i].is_object()) {
      throw LayoutFormatError("Window layout entry " + std::to_string(i + 1) + " is not a JSON object");
    }
  }
  return layout;
}

std::string window_layout_text(const WindowLayout& layout) { return to_json_text(layout); }

std::optional<std::string> entry_text(const nlohmann::ordered_json& entry, const char* key) {
  if (!entry.is_object()) return std::nullopt;
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<long long> entry_integer(const nlohmann::ordered_json& entry, const char* key) {
  if (!entry.is_object()) return std::nullopt;
  const auto found = entry.find(key);
  if (found == entry.end()) return std::nullopt;
  return as_integer(*found);
}

std::optional<std::array<int, 4>> entry_rect(const nlohmann::ordered_json& entry, const char* key) {
  if (!entry.is_object()) return std::nullopt;
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_array() || found->size() != 4) return std::nullopt;
  std::array<int, 4> rect{};
  for (size_t i = 0; i < 4; ++i) {
    const auto value = as_integer((*found)[i]);
    if (!value) return std::nullopt;
    rect[i] = clamp_to_int(*value);
  }
  return rect;
}

bool is_compact_timer_entry(const nlohmann::ordered_json& entry) {
  return entry_text(entry, "app") == std::optional<std::string>(COMPACT_TIMER_APP);
}

WindowEntry compact_timer_entry(int x, int y, int width, int height) {
  WindowEntry entry = WindowEntry::object();
  entry["app"] = COMPACT_TIMER_APP;
  entry["app_display"] = COMPACT_TIMER_APP;
  entry["app_id"] = canonical_app_id(COMPACT_TIMER_APP);
  entry["title"] = COMPACT_TIMER_TITLE;
  entry["x"] = x;
  entry["y"] = y;
  entry["width"] = width;
  entry["height"] = height;
  return entry;
}

std::string timer_position_text(const TimerPosition& position) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["compact_x"] = optional_int(position.compact_x);
  record["compact_y"] = optional_int(position.compact_y);
  record["expanded_x"] = optional_int(position.expanded_x);
  record["expanded_y"] = optional_int(position.expanded_y);
  return to_json_text(record);
}

TimerPosition parse_timer_position(std::string_view text) {
  nlohmann::ordered_json record;
  try {
    record = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    throw LayoutFormatError(std::string("Timer position is not valid JSON: ") + error.what());
  }
  if (!record.is_object()) throw LayoutFormatError("Timer position is not a JSON object");
  const auto read = [&record](const char* key) -> std::optional<int> {
    const auto value = entry_integer(record, key);
    return value ? std::optional<int>(clamp_to_int(*value)) : std::nullopt;
  };
  return TimerPosition{read("compact_x"), read("compact_y"), read("expanded_x"), read("expanded_y")};
}

nlohmann::ordered_json learned_identity(const std::string& process_name, const std::string& source) {
  nlohmann::ordered_json identity = nlohmann::ordered_json::object();
  identity["process_name"] = process_name;
  identity["source"] = source;
  return identity;
}

std::string identity_key(std::string_view configured_app_name) {
  return is_absolute_app_path(configured_app_name) ? path_file_name(configured_app_name)
                                                   : std::string(configured_app_name);
}

}  // namespace lumetto
