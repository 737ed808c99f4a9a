#pragma once

#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <utility>

// Tables and small rules shared by the store, the metronome and the windows.
namespace lumetto {

// Subdivision keys and their labels, in display order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> SUBDIVISION_MAP{{
    {"quarter", "Quarter Notes"},
    {"eighth", "Eighth Notes"},
    {"triplet", "Triplets"},
    {"sixteenth", "Sixteenth Notes"},
}};
inline constexpr std::array<std::string_view, 4> SUBDIVISION_DISPLAY_LABELS{"Quarter Notes", "Eighth Notes",
                                                                            "Triplets", "Sixteenth Notes"};
inline constexpr std::string_view DEFAULT_SUBDIVISION = "quarter";

// Label for a key; a key that is not found shows as "Quarter Notes".
std::string_view subdivision_label(std::string_view key);
// Key for a label (the reverse map); a label that is not found maps to "quarter".
std::string_view subdivision_key(std::string_view label);
// Clicks per beat: quarter 1, eighth 2, triplet 3, sixteenth 4 (unknown keys click once).
int ticks_per_beat(std::string_view subdivision_key);

// Time signatures offered everywhere. Only the number before "/" is used, as beats per measure.
inline constexpr std::array<std::string_view, 6> TIME_SIGNATURES{"2/4", "3/4", "4/4", "5/4", "6/8", "7/8"};
inline constexpr std::string_view DEFAULT_TIME_SIGNATURE = "4/4";
// A measure is rendered whole before it plays, so its length must stay within reason whatever a
// stored time signature says: far above the 7 beats offered, far below what would take gigabytes.
inline constexpr int MIN_BEATS_PER_MEASURE = 1;
inline constexpr int MAX_BEATS_PER_MEASURE = 32;
// Beats per measure from a time-signature text; text that does not parse counts as 4. The result
// is kept within MIN_BEATS_PER_MEASURE..MAX_BEATS_PER_MEASURE ("0/4" plays one beat, "3000/4" 32).
int beats_per_measure(std::string_view time_signature);

// Timer modes.
inline constexpr std::string_view TIMER_MODE_COUNTDOWN = "countdown";
inline constexpr std::string_view TIMER_MODE_STOPWATCH = "stopwatch";

// Practice defaults for an entry that sets nothing itself.
inline constexpr int DEFAULT_PRACTICE_MINUTES = 10;
inline constexpr int DEFAULT_BPM = 60;

// Tempo and minutes limits of the different editors.
inline constexpr int BPM_BOX_MIN = 40;  // practice window, timer window, batch editor
inline constexpr int BPM_BOX_MAX = 208;
inline constexpr int BPM_PROMPT_MIN = 40;  // the timer bar's tempo prompt
inline constexpr int BPM_PROMPT_MAX = 300;
inline constexpr int BPM_TABLE_MIN = 20;  // the practice table's tempo cell
inline constexpr int BPM_TABLE_MAX = 300;
inline constexpr int BPM_ENGINE_MIN = 20;  // what the metronome engine accepts
inline constexpr int BPM_ENGINE_MAX = 300;
inline constexpr int MINUTES_BOX_MIN = 1;
inline constexpr int MINUTES_BOX_MAX = 120;
inline constexpr int MINUTES_TABLE_MIN = 1;  // the practice table's time cell
inline constexpr int MINUTES_TABLE_MAX = 180;

struct TagPreset {
  std::string_view name;
  std::string_view color;
  std::string_view icon;
};

// Tag presets offered when a tag is added; the first six are the tags a new library starts with.
inline constexpr std::array<TagPreset, 20> TAG_PRESETS{{
    {"song", "#3b82f6", "\U0001F3B5"},
    {"exercise", "#10b981", "\U0001F4AA"},
    {"scales", "#8b5cf6", "\U0001F3BC"},
    {"lesson", "#6366f1", "\U0001F468\U0001F3EB"},
    {"rhythm", "#ef4444", "\U0001F941"},
    {"technique", "#14b8a6", "\U0001F3AF"},
    {"theory", "#f59e0b", "\U0001F4D6"},
    {"chords", "#ec4899", "\U0001F3B8"},
    {"triads", "#f97316", "\U0001F53A"},
    {"arpeggios", "#a855f7", "\U0001F3BB"},
    {"chord sequences", "#0ea5e9", "\U0001F4CB"},
    {"ear training", "#84cc16", "\U0001F442"},
    {"improvisation", "#f43f5e", "\U0001F3B2"},
    {"reading", "#64748b", "\U0001F4C4"},
    {"fingerpicking", "#d97706", "\U0001F90C"},
    {"bowing", "#7c3aed", "\U0001F3F9"},
    {"dynamics", "#0891b2", "\U0001F50A"},
    {"expression", "#db2777", "\U0001F3AD"},
    {"repertoire", "#16a34a", "\U0001F4DA"},
    {"sight-reading", "#9333ea", "\U0001F441\uFE0F"},
}};
inline constexpr std::size_t DEFAULT_TAG_COUNT = 6;

// Title case: a letter that starts the text or follows a character that is not a cased letter is
// upper-cased, every other letter lower-cased ("sight-reading" -> "Sight-Reading").
QString title_case(const QString& text);
std::string title_case(std::string_view utf8);

// How a tag is shown: its icon, a blank and its title-cased name, or the title-cased name alone.
QString tag_display_text(const QString& name, const QString& icon);

}  // namespace lumetto
