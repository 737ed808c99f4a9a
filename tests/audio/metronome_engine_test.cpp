// The engine driven block by block through an output without a device: what each block sounds
// like, which ticks it reports, and how start, stop and the setters behave.
#include "audio/metronome_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/logging.h"
#include "support/fake_audio_output.h"
#include "support/test_environment.h"

namespace lumetto {
namespace {

constexpr std::size_t BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;

struct Beat {
  int index;
  bool downbeat;
  bool subdivision;
  friend bool operator==(const Beat&, const Beat&) = default;
};

std::ostream& operator<<(std::ostream& out, const Beat& b) {
  return out << "(" << b.index << (b.downbeat ? ", downbeat" : "") << (b.subdivision ? ", subdivision" : "")
             << ")";
}

class EngineTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  MetronomeEngine engine{output};

  // The measure the engine plays for its current settings, as the renderer makes it.
  RenderedMeasure reference() const {
    return build_render_data(44100, engine.bpm(), engine.subdivision(), engine.beats_per_measure(),
                             engine.raw_samples());
  }

  std::vector<Beat> drain() {
    std::vector<Beat> beats;
    while (const auto b = engine.take_beat())
      beats.push_back({b->beat_index, b->is_downbeat, b->is_subdivision});
    return beats;
  }

  // Advances the read position by `frames` in blocks, throwing the notifications away.
  void skip(std::int64_t frames) {
    while (frames > 0) {
      const auto step = static_cast<std::size_t>(std::min<std::int64_t>(frames, BLOCK));
      ASSERT_FALSE(output->pump(step).empty());
      frames -= static_cast<std::int64_t>(step);
    }
    drain();
  }
};

// Frames [from, from + frames) of the measure, wrapping at its end, scaled by `volume`.
std::vector<float> expected_block(const RenderedMeasure& m, std::int64_t from, std::size_t frames,
                                  float volume) {
  std::vector<float> block;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int64_t frame = (from + static_cast<std::int64_t>(i)) % m.n;
    block.push_back(m.pattern_ext[2 * frame] * volume);
    block.push_back(m.pattern_ext[2 * frame + 1] * volume);
  }
  return block;
}

// ---- one block -------------------------------------------------------------------------------------

struct BlockCase {
  std::string name;
  int bpm;
  std::string subdivision;
  int beats;
  double volume;
  std::int64_t
      start_from_end;  // >0: start this many frames before the end of the measure; else from 0 + |value|
  std::vector<Beat> expected;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BlockTest : public EngineTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockTest, CopiesTheMeasureScaledByTheVolumeAndReportsTheTicksInIt) {
  const BlockCase& c = GetParam();
  engine.set_bpm(c.bpm);
  engine.set_subdivision(c.subdivision);
  engine.set_beats_per_measure(c.beats);
  engine.set_volume(c.volume);
  engine.start();
  const RenderedMeasure m = reference();
  const std::int64_t from = c.start_from_end > 0 ? m.n - c.start_from_end : -c.start_from_end;
  skip(from);

  const std::vector<float> block = output->pump(BLOCK);
  const std::vector<float> expected = expected_block(m, from, BLOCK, static_cast<float>(c.volume));
  ASSERT_EQ(block.size(), expected.size());
  for (std::size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], expected[i]) << "sample " << i;
  EXPECT_EQ(drain(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockTest,
    ::testing::Values(BlockCase{"FirstBlockHasTheDownbeat", 60, "quarter", 4, 0.8, 0, {{0, true, false}}},
                      BlockCase{"FullVolume", 60, "quarter", 4, 1.0, 0, {{0, true, false}}},
                      // The read crosses the end of the measure: the last 100 frames, then the first 412,
                      // and the downbeat at 0 belongs to this block.
                      BlockCase{"CrossesTheMeasureEnd", 60, "quarter", 4, 0.8, 100, {{0, true, false}}},
                      // A tick at the first frame after the block belongs to the next block.
                      BlockCase{"TickJustAfterTheBlock", 60, "quarter", 4, 0.8, -(44100 - 512), {}},
                      BlockCase{
                          "TickOnTheLastFrame", 60, "quarter", 4, 0.8, -(44100 - 511), {{1, false, false}}},
                      // Silence, but the beat light still follows.
                      BlockCase{"VolumeZeroStillReportsTicks", 60, "quarter", 4, 0.0, 0, {{0, true, false}}},
                      BlockCase{"SubdivisionTick", 120, "eighth", 3, 0.8, -11000, {{0, false, true}}}),
    [](const auto& case_info) { return case_info.param.name; });

// ---- a run of blocks -----------------------------------------------------------------------------

struct RunCase {
  std::string name;
  int bpm;
  std::string subdivision;
  int beats;
  std::vector<Beat> expected;  // every notification over one measure and the next downbeat
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunTest : public EngineTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, ReportsEveryTickOnceInOrder) {
  const RunCase& c = GetParam();
  engine.set_bpm(c.bpm);
  engine.set_subdivision(c.subdivision);
  engine.set_beats_per_measure(c.beats);
  engine.start();
  const std::int64_t n = reference().n;
  std::vector<Beat> seen;
  for (std::int64_t played = 0; played <= n; played += BLOCK) {
    ASSERT_FALSE(output->pump(BLOCK).empty());
    for (const Beat& b : drain()) seen.push_back(b);
  }
  EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTest,
    ::testing::Values(RunCase{"Eighths120In3",
                              120,
                              "eighth",
                              3,
                              {{0, true, false},
                               {0, false, true},
                               {1, false, false},
                               {1, false, true},
                               {2, false, false},
                               {2, false, true},
                               {0, true, false}}},
                      RunCase{"OneBeatPerMeasure",
                              150,
                              "triplet",
                              1,
                              {{0, true, false}, {0, false, true}, {0, false, true}, {0, true, false}}}),
    [](const auto& case_info) { return case_info.param.name; });

// ---- changes while running -----------------------------------------------------------------------

TEST_F(EngineTest, TempoChangeWhileRunningCarriesTheReadPositionIntoTheNewMeasure) {
  engine.start();  // 60 BPM quarters in 4: 176400 frames
  skip(150000);
  engine.set_bpm(120);  // 88200 frames; 150000 lies beyond it
  const RenderedMeasure m = reference();
  ASSERT_EQ(m.n, 88200);
  const std::vector<float> block = output->pump(BLOCK);
  EXPECT_EQ(block, expected_block(m, 150000 % 88200, BLOCK, 0.8f));  // from 61800
  // 61800 + 512 < 66150 (beat 3), so nothing to report yet; the next downbeat comes on time.
  EXPECT_TRUE(drain().empty());
  skip(88200 - 61800 - 512 - 100);
  EXPECT_EQ(output->pump(BLOCK), expected_block(m, 88100, BLOCK, 0.8f));
  EXPECT_EQ(drain(), (std::vector<Beat>{{0, true, false}}));
}

TEST_F(EngineTest, SettingsChangedWhileRunningApplyFromTheNextBlock) {
  engine.start();
  output->pump(BLOCK);
  drain();
  engine.set_subdivision("sixteenth");
  engine.set_beats_per_measure(3);
  engine.set_volume(0.25);
  const RenderedMeasure m = reference();
  ASSERT_EQ(m.n, 132300);
  EXPECT_EQ(output->pump(BLOCK), expected_block(m, 512, BLOCK, 0.25f));
  skip(11025 - 1024);  // up to the second sixteenth
  output->pump(BLOCK);
  EXPECT_EQ(drain(), (std::vector<Beat>{{0, false, true}}));
}

TEST_F(EngineTest, SettersWhileIdleOnlyStoreAndTheNextStartUsesThem) {
  engine.set_bpm(120);
  engine.set_subdivision("eighth");
  EXPECT_EQ(output->opened_count(), 0);
  EXPECT_TRUE(output->pump(BLOCK).empty());
  engine.start();
  skip(11025 - 100);
  output->pump(BLOCK);
  EXPECT_EQ(drain(), (std::vector<Beat>{{0, false, true}}));
}

// ---- setters -------------------------------------------------------------------------------------

TEST_F(EngineTest, SettersClampOrIgnoreInvalidInput) {
  struct IntCase {
    int given;
    int expected;
  };
  for (const IntCase c :
       {IntCase{10, 20}, {20, 20}, {19, 20}, {-5, 20}, {120, 120}, {300, 300}, {500, 300}}) {
    engine.set_bpm(c.given);
    EXPECT_EQ(engine.bpm(), c.expected) << "set_bpm(" << c.given << ")";
  }
  for (const IntCase c : {IntCase{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {12, 12}, {32, 32}, {33, 32}, {3000, 32}}) {
    engine.set_beats_per_measure(c.given);
    EXPECT_EQ(engine.beats_per_measure(), c.expected) << "set_beats_per_measure(" << c.given << ")";
  }
  EXPECT_EQ(MetronomeEngine(output, 44100, 3000).beats_per_measure(), 32);
  struct VolumeCase {
    double given;
    float expected;
  };
  for (const VolumeCase c :
       {VolumeCase{1.5, 1.0f}, {-0.2, 0.0f}, {0.5, 0.5f}, {std::nan(""), 0.5f}, {0.0, 0.0f}}) {
    engine.set_volume(c.given);
    EXPECT_EQ(engine.volume(), c.expected) << "set_volume(" << c.given << ")";
  }
  engine.set_subdivision("triplet");
  for (const char* key : {"Triplets", "Sixteenth", "", "whole", "quarter "}) {
    engine.set_subdivision(key);
    EXPECT_EQ(engine.subdivision(), "triplet") << "set_subdivision(\"" << key << "\")";
  }
}

TEST_F(EngineTest, AClampedTempoPlaysAtTheLimit) {
  engine.set_bpm(10);
  engine.set_beats_per_measure(2);
  engine.start();
  skip(132300 - 100);  // one beat at 20 BPM
  output->pump(BLOCK);
  EXPECT_EQ(drain(), (std::vector<Beat>{{1, false, false}}));
}

// ---- start and stop ------------------------------------------------------------------------------

TEST_F(EngineTest, OpensOneStereoFloatStreamOf512FrameBlocks) {
  EXPECT_FALSE(engine.is_running());
  engine.start();
  EXPECT_TRUE(engine.is_running());
  EXPECT_EQ(output->open_stream_count(), 1);
  EXPECT_TRUE(output->has_started_stream());
  const StreamFormat format = output->last_format();
  EXPECT_EQ(format.sample_rate, 44100);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.frames_per_block, 512u);
  engine.stop();
  EXPECT_FALSE(engine.is_running());
  EXPECT_EQ(output->open_stream_count(), 0);
}

TEST_F(EngineTest, StartWhileRunningRestartsAtTheTopWithAnEmptyQueue) {
  engine.start();
  skip(88200 - 100);
  output->pump(BLOCK);  // beat 2, left in the queue
  ASSERT_EQ(engine.beat_queue().size(), 1u);

  engine.start();
  EXPECT_EQ(output->opened_count(), 2);
  EXPECT_EQ(output->open_stream_count(), 1);
  EXPECT_TRUE(engine.beat_queue().empty());
  EXPECT_EQ(output->pump(BLOCK), expected_block(reference(), 0, BLOCK, 0.8f));
  EXPECT_EQ(drain(), (std::vector<Beat>{{0, true, false}}));
}

TEST_F(EngineTest, StopIsSafeAnyTimeAndKeepsQueuedBeatsUntilTheNextStart) {
  engine.stop();  // idle: nothing happens
  EXPECT_FALSE(engine.is_running());
  engine.start();
  output->pump(BLOCK);
  engine.stop();
  engine.stop();
  EXPECT_FALSE(engine.is_running());
  EXPECT_FALSE(output->has_started_stream());
  EXPECT_TRUE(output->pump(BLOCK).empty());  // no callback after stop
  EXPECT_EQ(drain(), (std::vector<Beat>{{0, true, false}}));

  engine.start();
  output->pump(BLOCK);
  engine.stop();
  engine.start();
  EXPECT_TRUE(engine.beat_queue().empty());
}

TEST_F(EngineTest, DestroyingARunningEngineClosesItsStream) {
  auto owned = std::make_unique<MetronomeEngine>(output);
  owned->start();
  ASSERT_EQ(output->open_stream_count(), 1);
  owned.reset();
  EXPECT_EQ(output->open_stream_count(), 0);
  EXPECT_FALSE(output->has_started_stream());
}

TEST_F(EngineTest, WithoutAudioOutputStartDoesNothing) {
  output->set_available(false);
  MetronomeEngine silent(output);
  EXPECT_FALSE(silent.audio_output_available());
  silent.set_bpm(500);
  silent.set_subdivision("eighth");
  silent.start();
  EXPECT_FALSE(silent.is_running());
  EXPECT_EQ(output->opened_count(), 0);
  EXPECT_FALSE(silent.take_beat().has_value());
  EXPECT_EQ(silent.bpm(), 300);
  EXPECT_EQ(silent.subdivision(), "eighth");
  silent.stop();
}

TEST_F(EngineTest, AStreamThatCannotOpenOrStartFailsStartAndLeavesTheEngineUsable) {
  struct FailCase {
    const char* where;
    bool at_open;
  };
  for (const FailCase c : {FailCase{"open", true}, {"start", false}}) {
    SCOPED_TRACE(c.where);
    if (c.at_open)
      output->fail_open_with("Device unavailable");
    else
      output->fail_start_with("Device unavailable");
    try {
      engine.start();
      ADD_FAILURE() << "start() did not report the failure";
    } catch (const AudioOutputError& error) {
      EXPECT_STREQ(error.what(), "Device unavailable");
    }
    // Nothing plays, so nothing claims to run, and no half-open stream is left behind.
    EXPECT_FALSE(engine.is_running());
    EXPECT_EQ(output->open_stream_count(), 0);
    engine.stop();
    engine.set_bpm(90);
    EXPECT_EQ(engine.bpm(), 90);

    // Once the device is back, the same engine plays.
    output->fail_open_with(std::nullopt);
    output->fail_start_with(std::nullopt);
    engine.start();
    EXPECT_TRUE(engine.is_running());
    output->pump(BLOCK);
    EXPECT_EQ(drain(), (std::vector<Beat>{{0, true, false}}));
    engine.stop();
  }
}

// ---- the queue -----------------------------------------------------------------------------------

TEST_F(EngineTest, AFullQueueKeepsTheNewest64Ticks) {
  // 300 BPM sixteenths in 7: 28 ticks per measure, one tick every 2205 frames.
  engine.set_bpm(300);
  engine.set_subdivision("sixteenth");
  engine.set_beats_per_measure(7);
  engine.start();
  const int ticks = 100;
  // Blocks up to and including the one holding tick 99, without draining.
  for (int played = 0; played <= (ticks - 1) * 2205; played += static_cast<int>(BLOCK)) output->pump(BLOCK);
  ASSERT_EQ(engine.beat_queue().size(), 64u);
  const std::vector<Beat> kept = drain();
  ASSERT_EQ(kept.size(), 64u);
  for (int i = 0; i < 64; ++i) {
    const int tick = (ticks - 64 + i) % 28;  // the oldest kept is tick 36 of the run
    EXPECT_EQ(kept[static_cast<std::size_t>(i)], (Beat{tick / 4, tick == 0, tick % 4 != 0})) << "entry " << i;
  }
}

// ---- troubled blocks -----------------------------------------------------------------------------

TEST_F(EngineTest, TroubledBlocksAreCountedAndWarnedAboutFromTheGuiThread) {
  const auto log_file = log::setup_logging(testing::make_temp_dir("log"));
  engine.start();
  const std::vector<float> block = output->pump(BLOCK, stream_status::output_underflow);
  output->pump(BLOCK);
  output->pump(BLOCK, stream_status::output_underflow | stream_status::priming_output);
  EXPECT_EQ(engine.xrun_count(), 2);
  // The troubled block is still played.
  EXPECT_EQ(block, expected_block(reference(), 0, BLOCK, 0.8f));
  // Nothing was written from the callback...
  EXPECT_EQ(testing::read_file(log_file).find("xrun"), std::string::npos);
  // ...the GUI thread's poll writes one warning per troubled block.
  engine.take_beat();
  const std::string text = testing::read_file(log_file);
  EXPECT_NE(text.find("ui.metronome_engine"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING"), std::string::npos) << text;
  EXPECT_NE(text.find("xrun #1: output underflow\n"), std::string::npos) << text;
  EXPECT_NE(text.find("xrun #2: output underflow, priming output\n"), std::string::npos) << text;
  // The count is never reset, not even by a restart.
  engine.start();
  EXPECT_EQ(engine.xrun_count(), 2);
  log::shutdown_logging();
}

// The device ran dry and played silence without the host flagging anything: the engine sees it in
// the host's timing and counts it like a flagged block.
TEST_F(EngineTest, GapsInTheDevicesTimelineAreCountedAndWarnedAbout) {
  const auto log_file = log::setup_logging(testing::make_temp_dir("log"));
  engine.start();
  skip(40 * BLOCK);
  EXPECT_EQ(engine.xrun_count(), 0) << "a steady device has no gaps";

  output->device_gap(300);  // silence inserted
  skip(10 * BLOCK);
  EXPECT_EQ(engine.xrun_count(), 1);
  output->device_gap(-600);  // frames dropped
  skip(10 * BLOCK);
  EXPECT_EQ(engine.xrun_count(), 2);
  // A gap the host does flag is counted once, by its flags.
  output->device_gap(450);
  output->pump(BLOCK, stream_status::output_underflow);
  skip(10 * BLOCK);
  EXPECT_EQ(engine.xrun_count(), 3);
  output->device_gap(10);  // jitter, not a gap
  skip(10 * BLOCK);
  EXPECT_EQ(engine.xrun_count(), 3);

  engine.take_beat();
  const std::string text = testing::read_file(log_file);
  EXPECT_NE(text.find("xrun #1: gap of 300 frames in the output\n"), std::string::npos) << text;
  EXPECT_NE(text.find("xrun #2: 600 frames of the output skipped\n"), std::string::npos) << text;
  EXPECT_NE(text.find("xrun #3: output underflow\n"), std::string::npos) << text;

  // A restart begins a new timeline; the count goes on.
  engine.start();
  skip(40 * BLOCK);
  output->device_gap(100);
  skip(10 * BLOCK);
  EXPECT_EQ(engine.xrun_count(), 4);
  log::shutdown_logging();
}

TEST_F(EngineTest, WithoutTimingFromTheHostOnlyFlaggedBlocksCount) {
  output->set_reports_output_time(false);
  engine.start();
  skip(20 * BLOCK);
  output->device_gap(300);
  skip(10 * BLOCK);
  output->pump(BLOCK, stream_status::output_underflow);
  EXPECT_EQ(engine.xrun_count(), 1);
}

TEST(StreamStatus, NamesEveryFlagInWords) {
  EXPECT_EQ(describe_stream_status(stream_status::output_underflow), "output underflow");
  EXPECT_EQ(describe_stream_status(stream_status::input_underflow | stream_status::input_overflow |
                                   stream_status::output_overflow),
            "input underflow, input overflow, output overflow");
  EXPECT_EQ(describe_stream_status(stream_status::priming_output | 0x40u),
            "priming output, unknown status 0x40");
}

}  // namespace
}  // namespace lumetto
