#include "core/shared_tables.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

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
  EXPECT_EQ(tag_display_text("ear training", ""), "Ear Training");
}

TEST(SharedTables, TagPresetsStartWithTheSixDefaults) {
  ASSERT_EQ(TAG_PRESETS.size(), 20u);
  const std::vector<std::string_view> first = {"song", "exercise", "scales", "lesson", "rhythm", "technique"};
  for (std::size_t i = 0; i < DEFAULT_TAG_COUNT; ++i) EXPECT_EQ(TAG_PRESETS[i].name, first[i]);
  for (const auto& p : TAG_PRESETS) {
    EXPECT_EQ(p.color.size(), 7u) << p.name;
    EXPECT_FALSE(p.icon.empty()) << p.name;
  }
}

}  // namespace
}  // namespace lumetto
