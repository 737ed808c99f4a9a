// The metronome through its real PortAudio stream into the test audio server's null sink, recorded
// from the sink's monitor: every click must land exactly where the rendered measure puts it.
// Needs the PulseAudio server test.sh starts (scripts/test-services.sh).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/metronome_engine.h"
#include "audio/support/sink_recorder.h"

namespace lumetto {
namespace {

using testing::SINK_RATE;
constexpr float SIXTEENTHS_VOLUME = 0.8f;
using testing::SinkRecorder;

using testing::find_onsets;

// One take: 10.8 s of 120 BPM sixteenths, recorded from the sink. `why` is set when the take could
// not be made at all.
struct SixteenthsTake {
  std::vector<float> left, right;
  std::vector<BeatNotification> beats;
  int xruns = 0;
  RawClicks clicks;
};

SixteenthsTake play_sixteenths_and_record(std::string& why) {
  SixteenthsTake take;
  SinkRecorder recorder;
  if (!recorder.start(why)) return take;

  MetronomeEngine engine;
  if (!engine.audio_output_available()) {
    why = "PortAudio could not be initialised";
    return take;
  }
  engine.set_bpm(120);
  engine.set_subdivision("sixteenth");
  engine.set_beats_per_measure(4);
  engine.set_volume(SIXTEENTHS_VOLUME);
  try {
    engine.start();
  } catch (const AudioOutputError& error) {
    why = std::string("the output stream did not open: ") + error.what();
    return take;
  }

  // 10.8 s of playback: at least 10 s of clicks to check, and well over 100 ms after the last one
  // (a closing stream's tail never reaches the sink).
  QElapsedTimer playing;
  playing.start();
  while (playing.elapsed() < 10'800) {
    recorder.read(8);
    while (const auto beat = engine.take_beat()) take.beats.push_back(*beat);
  }
  engine.stop();
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 300) recorder.read(8);
  take.left = recorder.finish(take.right);
  take.xruns = engine.xrun_count();
  take.clicks = engine.raw_samples();
  return take;
}

TEST(MetronomeDevice, SixteenthsAt120ReachTheSinkExactlyAsRendered) {
  std::string why;
  ASSERT_TRUE(testing::audio_server_running(why)) << why;

  // This test is about where the clicks land when nothing went wrong (the gap test holds the engine
  // to counting gaps).
  const SixteenthsTake take = testing::take_without_gaps(play_sixteenths_and_record, why);
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_EQ(take.xruns, 0) << "every take had a gap in the output";
  const std::vector<float>& left = take.left;
  const std::vector<float>& right = take.right;
  const std::vector<BeatNotification>& beats = take.beats;

  ASSERT_EQ(left, right) << "the two channels differ";

  // Tick positions in the measure follow ties-to-even rounding of k × 5512.5 frames.
  static constexpr std::int64_t SPACING[] = {5512, 5513, 5513, 5512};
  constexpr int TICKS = 16;
  constexpr std::int64_t MEASURE = 88200;

  const std::vector<std::int64_t> onsets = find_onsets(left);
  ASSERT_FALSE(onsets.empty()) << "no click reached the sink (" << left.size() << " frames recorded)";
  std::vector<std::int64_t> checked;
  for (std::int64_t onset : onsets) {
    if (onset - onsets.front() <= 10 * SINK_RATE) checked.push_back(onset);
  }
  ASSERT_GE(checked.size(), 81u) << "fewer clicks than 10 s of sixteenths";
  ASSERT_GE(static_cast<std::int64_t>(left.size()), checked.back() + SINK_RATE / 10);

  std::int64_t worst = 0;
  std::int64_t expected_offset = 0;
  for (std::size_t i = 1; i < checked.size(); ++i) {
    const std::int64_t spacing = checked[i] - checked[i - 1];
    const std::int64_t expected = SPACING[(i - 1) % 4];
    worst = std::max(worst, std::abs(spacing - expected));
    EXPECT_NEAR(spacing, expected, 1) << "between clicks " << i - 1 << " and " << i;
    // And no drift: a tick length rounded to whole frames would wander half a frame per click.
    expected_offset += expected;
    EXPECT_NEAR(checked[i] - checked.front(), expected_offset, 1) << "click " << i;
  }
  std::printf("checked %zu clicks over %.2f s, largest spacing error %lld frames\n", checked.size(),
              static_cast<double>(checked.back() - checked.front()) / SINK_RATE,
              static_cast<long long>(worst));

  // The levels: each click as loud as its kind in the rendered measure, scaled by the volume, so
  // the downbeat (the first click heard) stands out every 16 clicks.
  const RenderedMeasure measure = build_render_data(SINK_RATE, 120, "sixteenth", 4, take.clicks);
  ASSERT_EQ(measure.n, MEASURE);
  auto peak = [](const float* samples, std::int64_t count, std::int64_t stride) {
    float p = 0.0f;
    for (std::int64_t i = 0; i < count; ++i) p = std::max(p, std::abs(samples[i * stride]));
    return p;
  };
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const TickPosition& tick = measure.tick_positions[i % TICKS];
    const float expected = SIXTEENTHS_VOLUME * peak(&measure.pattern_ext[2 * tick.position], 400, 2);
    const float heard = peak(&left[static_cast<std::size_t>(checked[i] - 1)], 400, 1);
    EXPECT_NEAR(heard, expected, 1e-5f) << "click " << i << (tick.is_downbeat ? " (downbeat)" : "");
  }
  const float downbeat_level = peak(&measure.pattern_ext[0], 400, 2);
  const float beat_level = peak(&measure.pattern_ext[2 * measure.tick_positions[4].position], 400, 2);
  const float subdivision_level = peak(&measure.pattern_ext[2 * measure.tick_positions[1].position], 400, 2);
  EXPECT_GT(downbeat_level, beat_level);
  EXPECT_GT(beat_level, subdivision_level);

  // And sample for sample: the recording is the rendered measure, scaled, from the first click on.
  const std::int64_t origin = checked.front() - 1;
  float largest_difference = 0.0f;
  for (std::int64_t f = 0; f < checked.back() - origin + 705; ++f) {
    const float rendered = SIXTEENTHS_VOLUME * measure.pattern_ext[2 * (f % MEASURE)];
    largest_difference =
        std::max(largest_difference, std::abs(left[static_cast<std::size_t>(origin + f)] - rendered));
  }
  EXPECT_LT(largest_difference, 1e-6f);

  // The beat light got every tick, starting with the downbeat.
  ASSERT_GE(beats.size(), checked.size());
  EXPECT_TRUE(beats.front().is_downbeat);
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const TickPosition& tick = measure.tick_positions[i % TICKS];
    EXPECT_EQ(beats[i], (BeatNotification{tick.beat_index, tick.is_downbeat, tick.is_subdivision}))
        << "beat " << i;
  }
}

}  // namespace
}  // namespace lumetto
