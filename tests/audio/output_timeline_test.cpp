// The watch on the device's timeline, fed the timings a host reports block by block: what counts
// as a gap, what is jitter, and what belongs to a gap already counted.
#include "audio/output_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumetto {
namespace {

constexpr int RATE = 44100;
constexpr std::size_t HOST_BLOCK = 512;

// One block as the host reports it: how far (in frames) its output time lies from a perfect
// device's, and whether the host flagged it.
struct Block {
  double lateness = 0.0;
  bool flagged = false;
};

struct TimelineCase {
  std::string name;
  std::vector<Block> blocks;
  std::map<int, double> gaps;  // block index -> the jump it reports
};

void PrintTo(const TimelineCase& c, std::ostream* out) { *out << c.name; }

// `count` blocks from `from` on, `lateness` frames late, with a small wobble of a frame or two.
void steady(std::vector<Block>& blocks, int count, double lateness) {
  for (int i = 0; i < count; ++i) blocks.push_back({lateness + ((blocks.size() * 7) % 5) * 0.6 - 1.2});
}

TimelineCase with(std::string name, std::vector<std::pair<int, double>> steps, std::map<int, double> gaps,
                  std::vector<int> flagged = {}) {
  // steps: from block index on, the device is this many frames late (until the next step).
  TimelineCase c{std::move(name), {}, std::move(gaps)};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int end = i + 1 < steps.size() ? steps[i + 1].first : steps[i].first + 40;
    steady(c.blocks, end - steps[i].first, steps[i].second);
  }
  for (int b : flagged) c.blocks.at(static_cast<std::size_t>(b)).flagged = true;
  return c;
}

class TimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTest, ReportsEachUnflaggedGapOnce) {
  const TimelineCase& c = GetParam();
  OutputTimeline timeline(RATE);
  timeline.reset();
  const double start = 2500.0;  // seconds on the host's clock at the stream's start
  std::map<int, double> reported;
  for (std::size_t b = 0; b < c.blocks.size(); ++b) {
    const double frame = static_cast<double>(b * HOST_BLOCK) + c.blocks[b].lateness;
    const double jump = timeline.on_block(start + frame / RATE, HOST_BLOCK, c.blocks[b].flagged);
    if (jump != 0.0) reported[static_cast<int>(b)] = jump;
  }
  ASSERT_EQ(reported.size(), c.gaps.size()) << ::testing::PrintToString(reported);
  for (const auto& [block, jump] : c.gaps) {
    ASSERT_TRUE(reported.count(block))
        << "no gap reported at block " << block << "; got " << ::testing::PrintToString(reported);
    EXPECT_NEAR(reported[block], jump, 3.0) << "block " << block;  // the wobble moves it a little
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineTest,
    ::testing::Values(with("SteadyWithJitter", {{0, 0.0}}, {}),
                      // The stream's start settles a few hundred frames late: not a gap.
                      with("SettlingAtTheStart", {{0, 0.0}, {3, 405.0}, {6, 400.0}}, {}),
                      with("OneGap", {{0, 0.0}, {20, 96.0}}, {{20, 96.0}}),
                      // The jump shows over three blocks, as through PulseAudio: counted once, when it passes
                      // the threshold.
                      with("GapShownInParts", {{0, 0.0}, {20, 20.0}, {21, 133.0}, {23, 296.0}},
                           {{21, 131.0}}),
                      with("SkippedFrames", {{0, 0.0}, {20, -513.0}}, {{20, -513.0}}),
                      with("TwoGapsApart", {{0, 0.0}, {20, 60.0}, {30, 300.0}}, {{20, 60.0}, {30, 240.0}}),
                      // Below the threshold: a wobble, not a gap a listener could hear.
                      with("SmallStepIsNotAGap", {{0, 0.0}, {20, 28.0}}, {}),
                      // A flagged block is counted by its flags; the jump that follows it is the same gap.
                      with("FlaggedGapIsNotCountedTwice", {{0, 0.0}, {23, 270.0}}, {}, {20}),
                      // ...but a later, separate gap is.
                      with("GapAfterAFlaggedOne", {{0, 0.0}, {23, 270.0}, {40, 500.0}}, {{40, 230.0}}, {20})),
    [](const auto& case_info) { return case_info.param.name; });

TEST(Timeline, AClockThatDriftsIsNotAGapButAJumpOnTopOfItIs) {
  // A device 150 ppm fast against the host's clock, for ten minutes.
  OutputTimeline timeline(RATE);
  const int blocks = 10 * 60 * RATE / static_cast<int>(HOST_BLOCK);
  std::vector<int> gaps;
  for (int b = 0; b < blocks; ++b) {
    double frame = b * double(HOST_BLOCK) * (1.0 + 150e-6);
    if (b >= blocks / 2) frame += 48.0;
    if (timeline.on_block(10.0 + frame / RATE, HOST_BLOCK, false) != 0.0) gaps.push_back(b);
  }
  EXPECT_EQ(gaps, std::vector<int>{blocks / 2});
}

TEST(Timeline, ACreepOfAFrameOrTwoPerBlockIsNotAGap) {
  // As PulseAudio's timing wanders on a busy machine: 1.5 frames a block for 200 blocks (6.9 ms
  // in all), while the recording shows every frame in place; then a real gap of 40 frames.
  OutputTimeline timeline(RATE);
  std::vector<int> gaps;
  double lateness = 0.0;
  for (int b = 0; b < 400; ++b) {
    if (b >= 20 && b < 220) lateness += 1.5;
    if (b == 300) lateness += 40.0;
    if (timeline.on_block(10.0 + (b * double(HOST_BLOCK) + lateness) / RATE, HOST_BLOCK, false) != 0.0)
      gaps.push_back(b);
  }
  EXPECT_EQ(gaps, std::vector<int>{300});
}

TEST(Timeline, WithoutTimesFromTheHostNothingIsReported) {
  OutputTimeline timeline(RATE);
  for (int b = 0; b < 100; ++b) {
    EXPECT_EQ(timeline.on_block(0.0, HOST_BLOCK, false), 0.0);
    EXPECT_EQ(timeline.on_block(std::nan(""), HOST_BLOCK, b == 50), 0.0);
  }
}

TEST(Timeline, ResetStartsAFreshStream) {
  OutputTimeline timeline(RATE);
  for (int b = 0; b < 20; ++b) timeline.on_block(1.0 + b * double(HOST_BLOCK) / RATE, HOST_BLOCK, false);
  // A new stream on a clock that has moved on: its start only sets the reference again.
  timeline.reset();
  for (int b = 0; b < 20; ++b) {
    EXPECT_EQ(timeline.on_block(900.0 + b * double(HOST_BLOCK) / RATE, HOST_BLOCK, false), 0.0)
        << "block " << b;
  }
}

}  // namespace
}  // namespace lumetto
