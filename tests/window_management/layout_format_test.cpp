/*
 * Pins down how window layouts and timer positions become text and are read back, how single
 * members of an entry are read, and how a learned identity gets its key and object. The written
 * text is compared character by character, so spacing, key order and escapes are part of the
 * contract. Text of the wrong overall shape throws LayoutFormatError, while a missing or mistyped
 * member inside a good object reads as absent.
 */
#include "window_management/layout_format.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

TEST(WindowLayoutText, IsTheStoredFormAndReadsBack) {
  WindowLayout layout = WindowLayout::array();
  WindowEntry entry = WindowEntry::object();
  entry["app"] = "vlc.exe";
  entry["title"] = "Café – Übung";
  entry["x"] = -8;
  entry["normal_rect"] = {1, 2, 3, 4};
  layout.push_back(entry);
  layout.push_back(compact_timer_entry(10, 20, 300, 44));
  const std::string text = window_layout_text(layout);
  EXPECT_EQ(text,
            "[{\"app\": \"vlc.exe\", \"title\": \"Caf\\u00e9 \\u2013 \\u00dcbung\", \"x\": -8, "
            "\"normal_rect\": [1, 2, 3, 4]}, {\"app\": \"CompactTimer\", \"app_display\": \"CompactTimer\", "
            "\"app_id\": \"name:compacttimer\", \"title\": \"Practice Timer\", \"x\": 10, \"y\": 20, "
            "\"width\": 300, \"height\": 44}]");
  EXPECT_EQ(parse_window_layout(text), layout);
  EXPECT_TRUE(is_compact_timer_entry(layout[1]));
  EXPECT_FALSE(is_compact_timer_entry(layout[0]));
}

TEST(WindowLayoutText, NonLayoutsFailWithAClearError) {
  // The last three texts are valid JSON, so parsing alone is not enough: the top level must be an
  // array and its elements objects.
  for (const char* text :
       {"", "{\"app\": 1", "not json", "{\"app\": \"x\"}", "[{\"app\": \"x\"}, 3]", "null"}) {
    EXPECT_THROW(parse_window_layout(text), LayoutFormatError) << text;
  }
  EXPECT_EQ(parse_window_layout("[]"), WindowLayout::array());
}

TEST(EntryReaders, TolerateMissingAndMistypedMembers) {
  const auto entry = nlohmann::ordered_json::parse(
      R"({"title": 5, "app": "x", "x": 12.9, "y": "3", "w": -4, "normal_rect": [1, 2, 3], "current_rect": [1, 2.5, "3", 4], "r": [0, -1, 2e3, 4]})");
  EXPECT_EQ(entry_text(entry, "title"), std::nullopt);
  EXPECT_EQ(entry_text(entry, "app"), "x");
  // The fraction is cut off, 12.9 to 12, but the text "3" below is not converted to a number.
  EXPECT_EQ(entry_integer(entry, "x"), 12);
  EXPECT_EQ(entry_integer(entry, "y"), std::nullopt);
  EXPECT_EQ(entry_integer(entry, "w"), -4);
  EXPECT_EQ(entry_integer(entry, "missing"), std::nullopt);
  EXPECT_EQ(entry_rect(entry, "normal_rect"), std::nullopt);
  // One mistyped member voids the whole rectangle, as a wrong length does above. The 2e3 below is
  // a floating-point number in JSON and still reads as 2000.
  EXPECT_EQ(entry_rect(entry, "current_rect"), std::nullopt);
  EXPECT_EQ(entry_rect(entry, "r"), (std::array<int, 4>{0, -1, 2000, 4}));
  EXPECT_EQ(entry_text(nlohmann::ordered_json::array(), "app"), std::nullopt);
}

TEST(TimerPositionRecord, WritesAllFourKeysAndReadsBack) {
  const TimerPosition first{120, 40, std::nullopt, std::nullopt};
  const std::string text = timer_position_text(first);
  EXPECT_EQ(text, "{\"compact_x\": 120, \"compact_y\": 40, \"expanded_x\": null, \"expanded_y\": null}");
  EXPECT_EQ(parse_timer_position(text), first);
  // The mistyped compact_x reads as absent without costing the good expanded_x beside it.
  EXPECT_EQ(parse_timer_position("{\"expanded_x\": 5, \"compact_x\": \"a\"}"),
            (TimerPosition{std::nullopt, std::nullopt, 5, std::nullopt}));
  EXPECT_THROW(parse_timer_position("[1, 2]"), LayoutFormatError);
  EXPECT_THROW(parse_timer_position("{"), LayoutFormatError);
}

TEST(LearnedIdentity, KeyAndObject) {
  // The key is the last path component, split at either kind of slash, with its case and extension
  // kept.
  const std::pair<const char*, const char*> keys[] = {
      {"Acrobat Reader", "Acrobat Reader"},
      {"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE", "VLC.EXE"},
      {"GuitarPro.exe", "GuitarPro.exe"},
      {"/Applications/Preview.app", "Preview.app"},
  };
  for (const auto& [name, key] : keys) EXPECT_EQ(identity_key(name), key);
  EXPECT_EQ(learned_identity("AcroRd32.exe", "alias_match").dump(),
            R"({"process_name":"AcroRd32.exe","source":"alias_match"})");
}

}  // namespace
}  // namespace lumetto
