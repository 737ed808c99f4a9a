#pragma once

// The JSON kept in the library for window management: window layouts (a list of window entries), the
// compact-timer entry, the timer position record and learned application identities. Layouts are
// written with the shared JSON text writer so stored text keeps one form; readers take any JSON and
// tolerate missing or mistyped members of an entry.

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumetto {

// A JSON array of window-entry objects, in capture order. Windows entries keep their members in the
// order capture writes them, hence ordered_json.
using WindowLayout = nlohmann::ordered_json;
using WindowEntry = nlohmann::ordered_json;

// Record names (SNAPSHOT_DEFAULT, SNAPSHOT_COMPACT_TIMER) live with the records themselves.
inline constexpr const char* REF_TYPE_ASSET = "asset";
inline constexpr const char* REF_TYPE_COLLECTION = "collection";
inline constexpr const char* COMPACT_TIMER_APP = "CompactTimer";
inline constexpr const char* COMPACT_TIMER_TITLE = "Practice Timer";

// Stored text that is not what its reader expects.
class LayoutFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a stored window layout. Throws LayoutFormatError when the text is not JSON, not an array, or
// holds an element that is not an object.
WindowLayout parse_window_layout(std::string_view text);
// The stored form of a layout (", " and ": " separators, non-ASCII as \u escapes).
std::string window_layout_text(const WindowLayout& layout);

// Tolerant readers of one entry: a missing member, or one of another type, reads as absent.
std::optional<std::string> entry_text(const nlohmann::ordered_json& entry, const char* key);
std::optional<long long> entry_integer(const nlohmann::ordered_json& entry, const char* key);
// A list of four numbers; absent when missing, empty or malformed.
std::optional<std::array<int, 4>> entry_rect(const nlohmann::ordered_json& entry, const char* key);
bool is_compact_timer_entry(const nlohmann::ordered_json& entry);
// A stored number as an int: values beyond int's range are held at its ends.
int clamp_to_int(long long value);

// The entry the timer window appends for itself when a layout is saved with the compact bar showing.
WindowEntry compact_timer_entry(int x, int y, int width, int height);

// Where the compact and the expanded timer were last (the "compact_timer" record).
struct TimerPosition {
  std::optional<int> compact_x;
  std::optional<int> compact_y;
  std::optional<int> expanded_x;
  std::optional<int> expanded_y;
  bool operator==(const TimerPosition&) const = default;
};
std::string timer_position_text(const TimerPosition& position);
// Throws LayoutFormatError when the text is not a JSON object; members that are missing or not
// integers read as absent.
TimerPosition parse_timer_position(std::string_view text);

// The learned identity of a configured application.
inline constexpr const char* IDENTITY_SOURCE_NAME_MATCH = "name_match";
inline constexpr const char* IDENTITY_SOURCE_ALIAS_MATCH = "alias_match";
inline constexpr const char* IDENTITY_SOURCE_BROWSER = "browser_substitution";
inline constexpr const char* IDENTITY_SOURCE_WINDOW_DIFF = "window_diff";
inline constexpr const char* IDENTITY_SOURCE_WINDOW_DIFF_DISAMBIGUATED = "window_diff_disambiguated";
inline constexpr const char* IDENTITY_SOURCE_CACHE = "cache";
// Found among the processes Lumetto itself started for the name (a wrapper's real program).
inline constexpr const char* IDENTITY_SOURCE_LAUNCHED = "launched";

nlohmann::ordered_json learned_identity(const std::string& process_name, const std::string& source);
// The key a learned identity is stored under: the configured name as given, or its last path component
// when it is a full path (case and any ".exe" kept).
std::string identity_key(std::string_view configured_app_name);

}  // namespace lumetto
