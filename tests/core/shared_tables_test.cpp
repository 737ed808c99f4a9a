/*
 * Checks the lookup tables and small text helpers for subdivisions, time signatures and tags. The
 * functions take plain text that may come from storage, so the tests cover unknown and malformed
 * input as well as the normal values: lookups answer with a usable fallback instead of failing.
 * The functions are called directly and need no fixture or order of calls. The preset table is
 * compared entry by entry, so a change to it has to be made here too.
 */
#include "core/shared_tables.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

// Going from key to label and back must give the same key. Unknown text falls back to the quarter
// note in all three functions, so their answers still agree: label "Quarter Notes", key "quarter",
// 1 tick.
TEST(SharedTables, SubdivisionsMapBothWaysWithFallbacks) {
  struct Row {
    std::string_view key, label;
    int ticks;
  };
  for (const Row& r : {Row{"quarter", "Quarter Notes", 1}, Row{"eighth", "Eighth Notes", 2},
                       Row{"triplet", "Triplets", 3}, Row{"sixteenth", "Sixteenth Notes", 4}}) {
    EXPECT_EQ(subdivision_label(r.key), r.label);
    EXPECT_EQ(subdivision_key(r.label), r.key);
    EXPECT_EQ(ticks_per_beat(r.key), r.ticks);
  }
  EXPECT_EQ(subdivision_label("quintuplet"), "Quarter Notes");
  EXPECT_EQ(subdivision_key("Eighths"), "quarter");
  EXPECT_EQ(ticks_per_beat(""), 1);
}

// Three outcomes are told apart: text that is no whole number gives 4, a number outside 1 to 32 is
// clamped, and the rest is taken as it is. A number too long for an int still counts as a number,
// so 99999999999 gives 32 and not 4.
TEST(SharedTables, BeatsPerMeasureUsesTheNumberBeforeTheSlash) {
  const std::vector<std::pair<std::string_view, int>> cases = {
      {"2/4", 2},
      {"3/4", 3},
      {"6/8", 6},
      {"7/8", 7},
      {"12/8", 12},
      {" 5 /4", 5},
      {"4", 4},
      {"", 4},
      {"x/4", 4},
      {"3.5/4", 4},
      {"/4", 4},
      // Bounded, so a stray stored value cannot make a measure of gigabytes.
      {"32/4", 32},
      {"33/4", 32},
      {"3000/4", 32},
      {"2147483647/4", 32},
      {"99999999999/4", 32},
      {"1/4", 1},
      {"0/4", 1},
      {"-3/4", 1},
      {"-99999999999/4", 1},
  };
  for (const auto& [text, beats] : cases) EXPECT_EQ(beats_per_measure(text), beats) << text;
}

// A letter is raised when no letter stands directly before it and lowered otherwise, so hyphens,
// blanks and digits all start a new word.
TEST(SharedTables, TitleCaseFollowsCasedLetters) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"sight-reading", "Sight-Reading"},
      {"ear training", "Ear Training"},
      {"CHORD sequences", "Chord Sequences"},
      {"3rd position", "3Rd Position"},  // a digit is not a cased letter
      {"über étude", "Über Étude"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(title_case(in), out) << in.toStdString();
  EXPECT_EQ(title_case(std::string_view("ear training")), "Ear Training");
}

TEST(SharedTables, TagDisplayTextShowsIconThenName) {
  EXPECT_EQ(tag_display_text("ear training", QString::fromUtf8("\U0001F442")),
            QString::fromUtf8("\U0001F442 Ear Training"));
  // Without an icon the separating blank must go as well, or the name would start with one.
  EXPECT_EQ(tag_display_text("ear training", ""), "Ear Training");
}

// Position matters as well as content, because the default tags are counted from the front: a
// preset inserted among the first six would push "technique" out of them.
TEST(SharedTables, TagPresetsAreTheTwentyPresetsInOrder) {
  struct Preset {
    std::string_view name, color, icon;
  };
  // Two icons are more than one code point: the man-and-school pair, and the eye with its emoji
  // presentation selector.
  const std::vector<Preset> expected = {
      {"song", "#3b82f6", "🎵"},
      {"exercise", "#10b981", "💪"},
      {"scales", "#8b5cf6", "🎼"},
      {"lesson", "#6366f1", "\U0001F468\U0001F3EB"},
      {"rhythm", "#ef4444", "🥁"},
      {"technique", "#14b8a6", "🎯"},
      {"theory", "#f59e0b", "📖"},
      {"chords", "#ec4899", "🎸"},
      {"triads", "#f97316", "🔺"},
      {"arpeggios", "#a855f7", "🎻"},
      {"chord sequences", "#0ea5e9", "📋"},
      {"ear training", "#84cc16", "👂"},
      {"improvisation", "#f43f5e", "🎲"},
      {"reading", "#64748b", "📄"},
      {"fingerpicking", "#d97706", "🤌"},
      {"bowing", "#7c3aed", "🏹"},
      {"dynamics", "#0891b2", "🔊"},
      {"expression", "#db2777", "🎭"},
      {"repertoire", "#16a34a", "📚"},
      {"sight-reading", "#9333ea", "\U0001F441\uFE0F"},
  };
  // Stops the test on a length mismatch, before the loop indexes both tables by the same number.
  ASSERT_EQ(TAG_PRESETS.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(TAG_PRESETS[i].name, expected[i].name);
    EXPECT_EQ(TAG_PRESETS[i].color, expected[i].color);
    EXPECT_EQ(TAG_PRESETS[i].icon, expected[i].icon);
  }
  // The first six are the tags a new library starts with.
  EXPECT_EQ(DEFAULT_TAG_COUNT, 6u);
}

}  // namespace
}  // namespace lumetto
