// The engine's count-in and its stepped tempo, played block by block through an output without a
// device: every click must land where the bar it belongs to puts it, with the step on a bar line,
// no gap and no click twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/metronome_engine.h"
#include "support/fake_audio_output.h"

namespace lumetto {
namespace {

constexpr std::size_t ENGINE_BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;

struct Played {
  std::vector<float> left;                  // one channel of everything played
  std::vector<std::int64_t> onsets;         // first frame of each click heard
  std::vector<BeatNotification> beats;      // every notification, in order
  std::vector<std::int64_t> beat_blocks;    // the first frame of the block that reported each one
  std::vector<int> tempo_after_each_block;  // the engine's bpm() as the GUI sees it
};

// Plays `frames` frames, draining the queue after each block as the window's poll does.
// Clicks begin at zero phase, so a click's onset is the frame before its first non-zero sample
// after a stretch of silence longer than any gap inside a click.
Played play(MetronomeEngine& engine, FakeAudioOutput& output, std::int64_t frames) {
  Played played;
  for (std::int64_t at = 0; at < frames; at += ENGINE_BLOCK) {
    const std::vector<float> block = output.pump(ENGINE_BLOCK);
    EXPECT_EQ(block.size(), 2 * ENGINE_BLOCK);
    for (std::size_t i = 0; i < block.size(); i += 2) played.left.push_back(block[i]);
    while (const auto beat = engine.take_beat()) {
      played.beats.push_back(*beat);
      played.beat_blocks.push_back(at);
    }
    played.tempo_after_each_block.push_back(engine.bpm());
  }
  std::int64_t silent = 1000;
  for (std::size_t i = 0; i < played.left.size(); ++i) {
    if (played.left[i] == 0.0f) {
      ++silent;
      continue;
    }
    if (silent >= 200) played.onsets.push_back(static_cast<std::int64_t>(i) - 1);
    silent = 0;
  }
  return played;
}

class TempoPlanTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
  MetronomeEngine engine{output};
};

// ---- stepped tempo ---------------------------------------------------------------------------

struct RampCase {
  std::string name;
  int start_bpm;
  MetronomeEngine::TempoRamp ramp;
  std::int64_t frames;
  std::vector<std::int64_t> onsets;  // every click, 4/4 quarters
};

void PrintTo(const RampCase& c, std::ostream* out) { *out << c.name; }

class RampTest : public TempoPlanTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(RampTest, EveryClickLandsWhereItsBarPutsIt) {
  const RampCase& c = GetParam();
  engine.set_bpm(c.start_bpm);
  engine.set_tempo_ramp(c.ramp);
  engine.start();
  const Played played = play(engine, *output, c.frames);
  EXPECT_EQ(played.onsets, c.onsets);
  // One notification per click heard: nothing lost, nothing twice.
  EXPECT_EQ(played.beats.size(), c.onsets.size());
  for (std::size_t i = 0; i < played.beats.size(); ++i) {
    EXPECT_EQ(played.beats[i].beat_index, static_cast<int>(i % 4)) << "notification " << i;
    EXPECT_EQ(played.beats[i].is_downbeat, i % 4 == 0) << "notification " << i;
  }
  EXPECT_EQ(played.tempo_after_each_block.back(), c.ramp.target_bpm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RampTest,
    ::testing::Values(
        // Bars of 176400 (60), 160364 (66) and 147000 (72) frames; the 66 bar's beats fall at
        // 40090.9 frame steps, rounded.
        RampCase{"UpBySixEveryBar",
                 60,
                 {6, 1, 72},
                 630764 + 1000,
                 {0, 44100, 88200, 132300,                   // 60
                  176400, 216491, 256582, 296673,            // 66
                  336764, 373514, 410264, 447014,            // 72
                  483764, 520514, 557264, 594014, 630764}},  // stays at 72
        // Two bars at each tempo; the last step is cut short at the target (65, 70, then 72).
        RampCase{"UpByFiveEveryTwoBarsStopsAtTheTarget",
                 60,
                 {5, 2, 72},
                 2 * 176400 + 2 * 162831 + 2 * 151200 + 1000,
                 {0,      44100,  88200,  132300, 176400, 220500, 264600, 308700,  // 60, 60
                  352800, 393508, 434215, 474923, 515631, 556339, 597046, 637754,  // 65 (40707.7 apart), 65
                  678462, 716262, 754062, 791862, 829662, 867462, 905262, 943062,  // 70, 70
                  980862}},                                                        // 72
        // Slowing down: 72, then 60 on the bar line.
        RampCase{"DownByTwelve",
                 72,
                 {12, 1, 60},
                 147000 + 176400 + 1000,
                 {0, 36750, 73500, 110250, 147000, 191100, 235200, 279300, 323400}}),
    [](const auto& case_info) { return case_info.param.name; });

TEST_F(TempoPlanTest, TheStepIsTheNextBarSampleForSample) {
  engine.set_bpm(60);
  engine.set_subdivision("eighth");
  engine.set_volume(1.0);
  engine.set_tempo_ramp(MetronomeEngine::TempoRamp{12, 1, 72});
  engine.start();
  const Played played = play(engine, *output, 176400 + 147000);
  const RawClicks& clicks = engine.raw_samples();
  const RenderedMeasure at60 = build_render_data(44100, 60, "eighth", 4, clicks);
  const RenderedMeasure at72 = build_render_data(44100, 72, "eighth", 4, clicks);
  ASSERT_EQ(at60.n + at72.n, 323400);
  for (std::int64_t i = 0; i < 323400; ++i) {
    const float expected = i < at60.n ? at60.pattern_ext[2 * i] : at72.pattern_ext[2 * (i - at60.n)];
    ASSERT_EQ(played.left[static_cast<std::size_t>(i)], expected) << "frame " << i;
  }
}

TEST_F(TempoPlanTest, ATempoSetByHandRestartsTheCountOfBarsFromTheNextBarLine) {
  engine.set_bpm(60);
  engine.set_tempo_ramp(MetronomeEngine::TempoRamp{10, 2, 100});
  engine.start();
  play(engine, *output, 100000);  // inside bar 0
  engine.set_bpm(120);            // 88200-frame bars from here; bar 0 goes on at 100000 % 88200
  const Played played = play(engine, *output, 400000);
  // The rest of the interrupted bar, then two whole bars at 120, then 110.
  const std::int64_t rest = 88200 - (100352 % 88200);
  ASSERT_FALSE(played.onsets.empty());
  std::vector<std::int64_t> downbeats;
  for (std::size_t i = 0; i < played.beats.size(); ++i) {
    if (played.beats[i].is_downbeat) downbeats.push_back(played.beat_blocks[i]);
  }
  ASSERT_GE(downbeats.size(), 4u);
  const auto block_of = [](std::int64_t frame) { return frame / 512 * 512; };
  EXPECT_EQ(downbeats[0], block_of(rest));
  EXPECT_EQ(downbeats[1], block_of(rest + 88200));
  EXPECT_EQ(downbeats[2], block_of(rest + 2 * 88200));
  EXPECT_EQ(downbeats[3], block_of(rest + 2 * 88200 + 96218));  // 110: 96218.2 frames a bar
}

// ---- count-in --------------------------------------------------------------------------------

TEST_F(TempoPlanTest, ACountInIsOneAccentedBarThenTheMeasure) {
  engine.set_bpm(60);
  engine.set_subdivision("eighth");
  engine.set_beats_per_measure(3);
  engine.set_volume(1.0);
  engine.start(MetronomeEngine::CountIn::then_play);
  EXPECT_TRUE(engine.counting_in());
  const Played played = play(engine, *output, 132300 + 132300 + 512);
  EXPECT_FALSE(engine.counting_in());

  // Count-in: a downbeat-strength click on each beat and nothing between them.
  const std::vector<float>& accent = engine.raw_samples()[static_cast<std::size_t>(ClickKind::downbeat)];
  for (const std::int64_t beat : {0, 44100, 88200}) {
    for (std::size_t i = 0; i < accent.size(); ++i) {
      ASSERT_EQ(played.left[static_cast<std::size_t>(beat) + i], accent[i]) << "beat at " << beat;
    }
  }
  EXPECT_EQ(played.onsets, (std::vector<std::int64_t>{0, 44100, 88200,                         // count-in
                                                      132300, 154350, 176400, 198450, 220500,  // 60, eighths
                                                      242550, 264600}));
  const std::vector<BeatNotification> expected{
      {0, true, false, true},  {1, false, false, true},  {2, false, false, true}, {0, true, false, false},
      {0, false, true, false}, {1, false, false, false}, {1, false, true, false}, {2, false, false, false},
      {2, false, true, false}, {0, true, false, false}};
  EXPECT_EQ(played.beats, expected);
}

TEST_F(TempoPlanTest, ACountInThenSilenceStillSaysWhereTheFollowingBeatsFall) {
  engine.set_bpm(120);
  engine.start(MetronomeEngine::CountIn::then_silence);
  const Played played = play(engine, *output, 2 * 88200 - 512);
  EXPECT_EQ(played.onsets, (std::vector<std::int64_t>{0, 22050, 44100, 66150}));
  ASSERT_EQ(played.beats.size(), 8u);
  EXPECT_TRUE(played.beats[3].is_count_in);
  EXPECT_FALSE(played.beats[4].is_count_in);
  EXPECT_TRUE(played.beats[4].is_downbeat);
  EXPECT_EQ(played.beat_blocks[4], 88200 / 512 * 512);
}

TEST_F(TempoPlanTest, TheRampStartsCountingAfterTheCountIn) {
  engine.set_bpm(120);
  engine.set_tempo_ramp(MetronomeEngine::TempoRamp{30, 1, 150});
  engine.start(MetronomeEngine::CountIn::then_play);
  const Played played = play(engine, *output, 3 * 88200 + 70560 + 512);
  // Count-in at 120, one bar at 120, then 150 (70560-frame bars).
  std::vector<std::int64_t> downbeat_blocks;
  for (std::size_t i = 0; i < played.beats.size(); ++i) {
    if (played.beats[i].is_downbeat) downbeat_blocks.push_back(played.beat_blocks[i] / 512);
  }
  EXPECT_EQ(downbeat_blocks,
            (std::vector<std::int64_t>{0, 88200 / 512, 176400 / 512, 246960 / 512, 317520 / 512}));
}

TEST_F(TempoPlanTest, StoppingAndRestartingWithAStepPendingPlaysFromTheTopAtTheReachedTempo) {
  engine.set_bpm(60);
  engine.set_tempo_ramp(MetronomeEngine::TempoRamp{20, 1, 100});
  engine.start();
  play(engine, *output, 176400 + 1024);  // into the 80 bar; the 100 bar is pending
  EXPECT_EQ(engine.bpm(), 80);
  engine.stop();
  engine.start();
  const Played played = play(engine, *output, 132300 + 105840 + 512);
  EXPECT_EQ(played.onsets,
            (std::vector<std::int64_t>{0, 33075, 66150, 99225, 132300, 158760, 185220, 211680, 238140}));
  engine.set_tempo_ramp(std::nullopt);
  engine.stop();
}

}  // namespace
}  // namespace lumetto
