// A tempo that steps from 60 to 72 BPM through the real PortAudio stream into the test audio
// server's null sink, recorded from the sink's monitor: every step must land on a bar line, with
// the bar before it whole and nothing lost or doubled. Needs the PulseAudio server test.sh starts
// (scripts/test-services.sh).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/metronome_engine.h"
#include "audio/support/sink_recorder.h"

namespace lumetto {
namespace {

using testing::SinkRecorder;

using testing::find_onsets;

struct StepsTake {
  std::vector<float> left, right;
  std::vector<BeatNotification> beats;
  std::vector<int> tempi;  // bpm() as the GUI side saw it change
  int xruns = 0;
};

// Two beats a bar, 60 BPM rising by 4 every bar to 72: about 9 s of clicks.
StepsTake play_steps_and_record(std::string& why) {
  StepsTake take;
  SinkRecorder recorder;
  if (!recorder.start(why)) return take;
  MetronomeEngine engine(MetronomeEngine::DEFAULT_SAMPLE_RATE, 2);
  if (!engine.audio_output_available()) {
    why = "PortAudio could not be initialised";
    return take;
  }
  engine.set_bpm(60);
  engine.set_volume(0.8);
  engine.set_tempo_ramp(MetronomeEngine::TempoRamp{4, 1, 72});
  try {
    engine.start();
  } catch (const AudioOutputError& error) {
    why = std::string("the output stream did not open: ") + error.what();
    return take;
  }
  take.tempi.push_back(engine.bpm());
  QElapsedTimer playing;
  playing.start();
  while (playing.elapsed() < 9'400) {
    recorder.read(8);
    while (const auto beat = engine.take_beat()) take.beats.push_back(*beat);
    if (engine.bpm() != take.tempi.back()) take.tempi.push_back(engine.bpm());
  }
  engine.stop();
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 300) recorder.read(8);
  take.left = recorder.finish(take.right);
  take.xruns = engine.xrun_count();
  return take;
}

TEST(MetronomeTrainerDevice, StepsFrom60To72LandOnBarLines) {
  std::string why;
  ASSERT_TRUE(testing::audio_server_running(why)) << why;
  const StepsTake take = testing::take_without_gaps(play_steps_and_record, why);
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_EQ(take.xruns, 0) << "every take had a gap in the output";
  EXPECT_EQ(take.tempi, (std::vector<int>{60, 64, 68, 72}));

  // Bars of 88200 (60), 82688 (64: 82687.5 to the even neighbour), 77824 (68: 77823.53) and 73500
  // (72) frames; the second beat of each half-way, rounded the same way.
  static constexpr std::int64_t EXPECTED[] = {0,      44100,   // 60
                                              88200,  129544,  // 64
                                              170888, 209800,  // 68
                                              248712, 285462,  // 72
                                              322212, 358962,  // 72, where it stays
                                              395712};
  const std::vector<std::int64_t> onsets = find_onsets(take.left);
  ASSERT_GE(onsets.size(), std::size(EXPECTED))
      << "too few clicks reached the sink (" << take.left.size() << " frames recorded)";
  for (std::size_t i = 0; i < std::size(EXPECTED); ++i) {
    EXPECT_NEAR(onsets[i] - onsets.front(), EXPECTED[i], 1) << "click " << i;
  }
  // Every click told to the beat light once, the downbeat opening each bar.
  ASSERT_GE(take.beats.size(), std::size(EXPECTED));
  for (std::size_t i = 0; i < std::size(EXPECTED); ++i) {
    EXPECT_EQ(take.beats[i].beat_index, static_cast<int>(i % 2)) << "beat " << i;
    EXPECT_EQ(take.beats[i].is_downbeat, i % 2 == 0) << "beat " << i;
  }
  std::printf("checked %zu clicks across three steps\n", std::size(EXPECTED));
}

}  // namespace
}  // namespace lumetto
