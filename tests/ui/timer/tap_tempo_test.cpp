// The tempo of tapped beats, from tap times given in milliseconds.

#include "ui/timer/tap_tempo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumetto {
namespace {

struct TapCase {
  std::string name;
  std::vector<std::int64_t> taps;
  std::vector<std::optional<int>> expected;  // after each tap
};

void PrintTo(const TapCase& c, std::ostream* out) { *out << c.name; }

class TapTempoTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapTempoTest, GivesTheTempoOfTheLastTaps) {
  const TapCase& c = GetParam();
  ASSERT_EQ(c.taps.size(), c.expected.size());
  TapTempo tapper(20, 300);
  for (std::size_t i = 0; i < c.taps.size(); ++i) {
    EXPECT_EQ(tapper.tap(c.taps[i]), c.expected[i]) << "tap " << i << " at " << c.taps[i] << " ms";
  }
}

constexpr std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, TapTempoTest,
    ::testing::Values(
        TapCase{"ThreeTapsAreTheFewest", {1000, 1500, 2000, 2500}, {none, none, 120, 120}},
        // The mean of the intervals (500), not the last one (600) nor the first (400).
        TapCase{"TheMeanOfUnevenTaps", {0, 400, 1000}, {none, none, 120}},
        TapCase{"RoundedToTheNearestBpm", {0, 650, 1300}, {none, none, 92}},  // 92.3
        // After ten taps only the last eight count: 2000..5500 at 500 ms, not the early 1000 ms ones.
        TapCase{"OnlyTheLastEightTapsCount",
                {0, 1000, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500},
                {none, none, 60, 72, 80, 86, 90, 93, 105, 120}},
        // Two seconds of silence start a new series; just under two seconds does not.
        TapCase{"APauseOfTwoSecondsStartsAgain",
                {0, 500, 1000, 3000, 3500, 4000},
                {none, none, 120, none, none, 120}},
        TapCase{"JustUnderTwoSecondsStillCounts", {0, 1999, 3998}, {none, none, 30}},
        TapCase{
            "AClockThatJumpsBackStartsAgain", {5000, 5500, 6000, 100, 600}, {none, none, 120, none, none}},
        TapCase{"ClampedToTheFastestTempo", {0, 100, 200, 200}, {none, none, 300, 300}}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace lumetto
