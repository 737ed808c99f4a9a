#include "core/json_text.h"

#include <gtest/gtest.h>

namespace lumetto {
namespace {

using nlohmann::ordered_json;

TEST(JsonText, WritesTheStoredLayoutForm) {
  struct Case {
    ordered_json value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ordered_json::parse(R"({"b": 1, "a": [1, 2.5, true, null], "c": {}})"),
       R"({"b": 1, "a": [1, 2.5, true, null], "c": {}})"},
      {ordered_json::array(), "[]"},
      {ordered_json(2.0), "2.0"},
      {ordered_json(-7), "-7"},
      {ordered_json("quote \" backslash \\ slash /"), R"("quote \" backslash \\ slash /")"},
      {ordered_json("tab\tnl\ncr\rbs\bff\f\x01"), R"("tab\tnl\ncr\rbs\bff\f\u0001")"},
      {ordered_json("Café Ünïcode"), R"("Caf\u00e9 \u00dcn\u00efcode")"},
      {ordered_json("\U0001F3B5 song"), R"("\ud83c\udfb5 song")"},  // surrogate pair beyond U+FFFF
      {ordered_json("\xE2\x82\xAC"), R"("\u20ac")"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json_text(c.value), c.text);
}

TEST(JsonText, KeepsMemberOrderOfWindowEntries) {
  // Sorted keys would give app, h, title, w, x, y; ordered_json keeps them as inserted.
  ordered_json entry;
  entry["app"] = "vlc.exe";
  entry["title"] = "Song — VLC";
  entry["x"] = 10;
  entry["y"] = -5;
  entry["w"] = 800;
  entry["h"] = 600;
  EXPECT_EQ(to_json_text(ordered_json::array({entry})),
            R"([{"app": "vlc.exe", "title": "Song \u2014 VLC", "x": 10, "y": -5, "w": 800, "h": 600}])");
}

TEST(JsonText, InvalidUtf8BecomesReplacementCharacter) {
  // The literal is split because b is a hex digit and would extend \xFF. The truncated pair E2 82
  // yields one U+FFFD, not two.
  ordered_json bad = std::string("a\xFF" "b\xE2\x82");  // stray byte, truncated sequence
  EXPECT_EQ(to_json_text(bad), R"("a\ufffdb\ufffd")");
}

TEST(JsonText, RoundTripsThroughTheParser) {
  const ordered_json value = ordered_json::parse(
      R"({"name": "Étude \"1\"", "n": [1e-05, 1e+16, 0.1], "emoji": "👁️", "nested": [{"z": 1, "a": 2}]})");
  // Equality here also depends on member order, so z must still precede a.
  EXPECT_EQ(ordered_json::parse(to_json_text(value)), value);
}

}  // namespace
}  // namespace lumetto
