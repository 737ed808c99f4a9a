// The metronome's sound as rendered ahead on the GUI thread: the three clicks, and one measure of
// them with its tick table.
#include "audio/metronome_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lumetto {
namespace {

// ---- clicks --------------------------------------------------------------------------------------

struct ClickCase {
  ClickKind kind;
  std::size_t frames_at_44100;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
  *out << CLICK_PARAMS[static_cast<std::size_t>(c.kind)].name;
}

class ClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickTest, IsAShortDecayingBurstAtItsPitch) {
  const ClickParams& params = CLICK_PARAMS[static_cast<std::size_t>(GetParam().kind)];
  const std::vector<float> click = make_click(params.frequency_hz, params.duration_ms, 44100);
  ASSERT_EQ(click.size(), GetParam().frames_at_44100);

  // Zero phase: no step at the onset, which would be heard as a pop.
  EXPECT_EQ(click.front(), 0.0f);

  // The pitch: 0.75 sin x + 0.25 sin 2x = sin x (0.75 + 0.5 cos x) changes sign only where the
  // fundamental does, twice per period.
  int sign_changes = 0;
  for (std::size_t i = 2; i < click.size(); ++i) {
    if ((click[i - 1] < 0.0f) != (click[i] < 0.0f)) ++sign_changes;
  }
  const double expected_changes = 2.0 * params.frequency_hz * static_cast<double>(click.size()) / 44100.0;
  EXPECT_NEAR(sign_changes, expected_changes, 1.5);

  // The envelope has died away to about 1 % by the end, and the burst stays within full scale.
  float peak = 0.0f;
  for (float s : click) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.5f);
  EXPECT_LE(peak, 1.0f);
  float tail = 0.0f;
  for (std::size_t i = click.size() - click.size() / 20; i < click.size(); ++i) {
    tail = std::max(tail, std::abs(click[i]));
  }
  EXPECT_LT(tail, 0.02f * peak);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClickTest,
                         ::testing::Values(ClickCase{ClickKind::downbeat, 705},
                                           ClickCase{ClickKind::beat, 573},
                                           ClickCase{ClickKind::subdivision, 352}),
                         [](const auto& case_info) {
                           return std::string(
                               CLICK_PARAMS[static_cast<std::size_t>(case_info.param.kind)].name);
                         });

TEST(Click, HasAtLeastTwoFramesAtAnySampleRate) {
  EXPECT_EQ(make_click(1500.0f, 8.0f, 100).size(), 2u);  // 0.8 frames by the formula
  EXPECT_EQ(make_click(1500.0f, 8.0f, 48000).size(), 384u);
}

// ---- rounding ------------------------------------------------------------------------------------

TEST(RoundHalfEven, ExactHalvesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, std::int64_t>> cases{
      {27562.5, 27562}, {82687.5, 82688}, {0.5, 0},  {1.5, 2},   {2.5, 2}, {5512.5, 5512},   {16537.5, 16538},
      {2.4999, 2},      {2.5001, 3},      {-0.5, 0}, {-1.5, -2}, {7.0, 7}, {13781.25, 13781}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(round_half_even(value), expected) << value;
}

// ---- one rendered measure ------------------------------------------------------------------------

struct Tick {
  std::int64_t position;
  int beat;
  bool downbeat;
  bool subdivision;
};

struct MeasureCase {
  std::string name;
  int bpm;
  std::string subdivision;
  int beats;
  std::int64_t n;
  std::size_t tick_count;
  // Checked ticks by index in the tick table (not necessarily all of them).
  std::vector<std::pair<std::size_t, Tick>> ticks;
};

void PrintTo(const MeasureCase& c, std::ostream* out) { *out << c.name; }

std::string case_name(const ::testing::TestParamInfo<MeasureCase>& info) { return info.param.name; }

class MeasureTest : public ::testing::TestWithParam<MeasureCase> {
 protected:
  static const RawClicks& clicks() {
    static const RawClicks raw = synthesise_clicks(44100);
    return raw;
  }
};

TEST_P(MeasureTest, HasTheLengthAndTicksOfTheTempo) {
  const MeasureCase& c = GetParam();
  const RenderedMeasure m = build_render_data(44100, c.bpm, c.subdivision, c.beats, clicks());
  EXPECT_EQ(m.n, c.n);
  ASSERT_EQ(m.tick_positions.size(), c.tick_count);
  for (const auto& [index, tick] : c.ticks) {
    SCOPED_TRACE("tick " + std::to_string(index));
    const TickPosition& got = m.tick_positions.at(index);
    EXPECT_EQ(got.position, tick.position);
    EXPECT_EQ(got.beat_index, tick.beat);
    EXPECT_EQ(got.is_downbeat, tick.downbeat);
    EXPECT_EQ(got.is_subdivision, tick.subdivision);
  }
  // Exactly one downbeat, on the first tick; time order.
  EXPECT_EQ(std::count_if(m.tick_positions.begin(), m.tick_positions.end(),
                          [](const TickPosition& t) { return t.is_downbeat; }),
            1);
  EXPECT_TRUE(m.tick_positions.front().is_downbeat);
  EXPECT_TRUE(
      std::is_sorted(m.tick_positions.begin(), m.tick_positions.end(),
                     [](const TickPosition& a, const TickPosition& b) { return a.position < b.position; }));
}

TEST_P(MeasureTest, HoldsTheMeasureTwiceWithEachClickAtItsLevel) {
  const MeasureCase& c = GetParam();
  const RenderedMeasure m = build_render_data(44100, c.bpm, c.subdivision, c.beats, clicks());
  const std::int64_t n = m.n;
  ASSERT_EQ(m.pattern_ext.size(), static_cast<std::size_t>(4 * n));
  for (std::int64_t i = 0; i < 2 * n; ++i) {
    ASSERT_EQ(m.pattern_ext[2 * i], m.pattern_ext[2 * i + 1]) << "left and right differ at frame " << i;
    ASSERT_EQ(m.pattern_ext[2 * i], m.pattern_ext[2 * (i % n)]) << "second copy differs at frame " << i;
  }
  // Each tick starts its own kind of click at that kind's level, and silence fills the rest.
  std::vector<bool> covered(static_cast<std::size_t>(n), false);
  for (const TickPosition& tick : m.tick_positions) {
    const ClickKind kind = tick.is_downbeat      ? ClickKind::downbeat
                           : tick.is_subdivision ? ClickKind::subdivision
                                                 : ClickKind::beat;
    const std::vector<float>& click = clicks()[static_cast<std::size_t>(kind)];
    const float level = VOLUME_MULTIPLIERS[static_cast<std::size_t>(kind)];
    for (std::size_t i = 0; i < click.size(); ++i) {
      const auto frame = static_cast<std::size_t>(tick.position) + i;
      ASSERT_FLOAT_EQ(m.pattern_ext[2 * frame], click[i] * level)
          << "tick at " << tick.position << " + " << i;
      covered[frame] = true;
    }
  }
  for (std::int64_t i = 0; i < n; ++i) {
    if (!covered[static_cast<std::size_t>(i)]) {
      ASSERT_EQ(m.pattern_ext[2 * i], 0.0f) << "frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tempi, MeasureTest,
    ::testing::Values(
        MeasureCase{"Quarters60In4",
                    60,
                    "quarter",
                    4,
                    176400,
                    4,
                    {{0, {0, 0, true, false}},
                     {1, {44100, 1, false, false}},
                     {2, {88200, 2, false, false}},
                     {3, {132300, 3, false, false}}}},
        // 13781.25 frames per tick: exact halves round to the even neighbour.
        MeasureCase{"Triplets64In4",
                    64,
                    "triplet",
                    4,
                    165375,
                    12,
                    {{1, {13781, 0, false, true}},
                     {2, {27562, 0, false, true}},
                     {3, {41344, 1, false, false}},
                     {6, {82688, 2, false, false}},
                     {11, {151594, 3, false, true}}}},
        MeasureCase{"Eighths120In3",
                    120,
                    "eighth",
                    3,
                    66150,
                    6,
                    {{0, {0, 0, true, false}},
                     {1, {11025, 0, false, true}},
                     {2, {22050, 1, false, false}},
                     {3, {33075, 1, false, true}},
                     {4, {44100, 2, false, false}},
                     {5, {55125, 2, false, true}}}},
        // 5512.5 frames per tick: spacings 5512, 5513, 5513, 5512, ...
        MeasureCase{"Sixteenths120In4",
                    120,
                    "sixteenth",
                    4,
                    88200,
                    16,
                    {{1, {5512, 0, false, true}},
                     {2, {11025, 0, false, true}},
                     {3, {16538, 0, false, true}},
                     {4, {22050, 1, false, false}},
                     {5, {27562, 1, false, true}},
                     {15, {82688, 3, false, true}}}},
        // One beat per measure: the beat is the downbeat every time.
        MeasureCase{"EighthsInOneBeat",
                    90,
                    "eighth",
                    1,
                    29400,
                    2,
                    {{0, {0, 0, true, false}}, {1, {14700, 0, false, true}}}},
        // The shortest measure the engine can play.
        MeasureCase{"Quarters300InOne", 300, "quarter", 1, 8820, 1, {{0, {0, 0, true, false}}}},
        // The longest measure the program offers: 40 BPM, 7 beats.
        MeasureCase{"Sixteenths40In7", 40, "sixteenth", 7, 463050, 28, {{27, {446512, 6, false, true}}}},
        // Beats are bounded: a stored "3000/4" renders 32 beats (3.84 MB at 120 BPM), not gigabytes.
        MeasureCase{"BeatsBeyondTheBoundPlay32",
                    120,
                    "quarter",
                    3000,
                    705600,
                    32,
                    {{31, {683550, 31, false, false}}}},
        // A key the table does not know clicks once per beat.
        MeasureCase{"UnknownKeyIsQuarters", 60, "dotted", 2, 88200, 2, {{1, {44100, 1, false, false}}}}),
    case_name);

TEST(Measure, ClicksCloserThanTheirLengthAreClampedAndCutAtTheMeasureEnd) {
  const RawClicks clicks = synthesise_clicks(44100);
  // Far beyond what the engine accepts, so ticks (220.5 frames apart) overlap their clicks, and
  // the last one (at 662, 352 frames long) runs past the end of the 882-frame measure.
  const RenderedMeasure m = build_render_data(44100, 3000, "sixteenth", 1, clicks);
  ASSERT_EQ(m.n, 882);
  ASSERT_EQ(m.tick_positions.back().position, 662);
  for (float s : m.pattern_ext) ASSERT_TRUE(s >= -1.0f && s <= 1.0f) << s;
  // The measure starts with the downbeat alone: the cut-off tail is not wrapped onto it.
  for (std::size_t i = 0; i < 220; ++i) ASSERT_EQ(m.pattern_ext[2 * i], clicks[0][i]) << "frame " << i;
}

}  // namespace
}  // namespace lumetto
