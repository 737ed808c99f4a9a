// The audio thread and the GUI thread at the same time: the callback rendering blocks while the
// GUI retunes the engine and drains its queue. Also built with ThreadSanitizer (see extra.cmake),
// which is what makes a race here a failure rather than a rare glitch.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/drop_oldest_queue.h"
#include "audio/metronome_engine.h"
#include "support/fake_audio_output.h"

namespace lumetto {
namespace {

#if defined(__SANITIZE_THREAD__)
// Instrumented code runs many times slower; the sanitizer finds races without many repetitions.
constexpr int QUEUE_SCALE = 1;
constexpr int ENGINE_SCALE = 1;
#else
constexpr int QUEUE_SCALE = 40;
constexpr int ENGINE_SCALE = 8;
#endif

TEST(DropOldestQueueConcurrency, DrainingWhileTheProducerDropsLosesOrderNothing) {
  DropOldestQueue<BeatNotification, 64> queue;
  const int total = 100'000 * QUEUE_SCALE;
  std::atomic<bool> done{false};
  int dropped = 0;

  // The producer gets a head start of several queue lengths, so dropping is exercised however the
  // threads are scheduled afterwards.
  std::atomic<bool> head_start{false};
  std::thread producer([&] {
    for (int i = 1; i <= total; ++i) {
      if (!queue.push({i, false, false})) ++dropped;
      if (i == 256) head_start.store(true);
      // Bursts, so the queue is sometimes full (drops) and sometimes drained empty.
      if (i % 64 == 0) std::this_thread::yield();
    }
    done.store(true);
  });

  std::vector<int> taken;
  taken.reserve(static_cast<std::size_t>(total));
  int bad_order = 0;
  int last = 0;
  auto take_all = [&] {
    while (const auto entry = queue.pop()) {
      if (entry->beat_index <= last) ++bad_order;
      last = entry->beat_index;
      taken.push_back(entry->beat_index);
    }
  };
  while (!head_start.load() && !done.load()) std::this_thread::yield();
  while (!done.load()) {
    take_all();
    std::this_thread::yield();
  }
  producer.join();
  take_all();

  EXPECT_EQ(bad_order, 0) << "an entry came out twice or out of order";
  EXPECT_EQ(static_cast<int>(taken.size()) + dropped, total) << "entries lost without being dropped";
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back(), total) << "the newest entry must survive";
  EXPECT_GT(dropped, 0) << "the producer never got ahead; the test did not exercise dropping";
}

// The audio thread of a real stream, played by hand: asks the fake output for block after block until
// finished, counting the blocks and any sample that is not a finite value within [-1, 1].
class AudioPump {
 public:
  explicit AudioPump(FakeAudioOutput& output) : output_(output), thread_([this] { run(); }) {}
  ~AudioPump() { finish(); }
  void finish() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<int> blocks{0};
  std::atomic<int> bad_samples{0};

 private:
  void run() {
    std::array<float, 2 * MetronomeEngine::FRAMES_PER_BLOCK> block{};
    while (!stop_.load(std::memory_order_relaxed)) {
      if (!output_.pump_into(block.data(), MetronomeEngine::FRAMES_PER_BLOCK)) {
        std::this_thread::yield();  // between a restart's stop and start
        continue;
      }
      for (float s : block) {
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f) bad_samples.fetch_add(1, std::memory_order_relaxed);
      }
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  }
  FakeAudioOutput& output_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(MetronomeConcurrency, CallbackRunsCleanlyWhileTheGuiRetunesAndDrains) {
  auto output = std::make_shared<FakeAudioOutput>();
  MetronomeEngine engine(output);
  engine.start();

  AudioPump audio(*output);

  static constexpr const char* SUBDIVISIONS[] = {"quarter", "eighth", "triplet", "sixteenth"};
  int beats_seen = 0;
  int bad_beats = 0;
  const int rounds = 150 * ENGINE_SCALE;
  for (int i = 0; i < rounds; ++i) {
    // Short measures, so the callback keeps crossing measure ends and carrying its position.
    engine.set_bpm(200 + (i * 37) % 101);
    engine.set_subdivision(SUBDIVISIONS[i % 4]);
    engine.set_beats_per_measure(1 + i % 7);
    engine.set_volume((i % 11) / 10.0);
    if (i % 50 == 49) engine.start();  // a restart while the audio thread keeps asking for blocks
    while (const auto beat = engine.take_beat()) {
      ++beats_seen;
      if (beat->beat_index < 0 || beat->beat_index >= 7) ++bad_beats;
      if (beat->is_downbeat && (beat->beat_index != 0 || beat->is_subdivision)) ++bad_beats;
    }
    std::this_thread::yield();
  }
  // Let the callback render a while longer on the last measure.
  const int before = audio.blocks.load();
  while (audio.blocks.load() < before + 200) std::this_thread::yield();
  audio.finish();
  engine.stop();
  while (engine.take_beat()) ++beats_seen;

  EXPECT_EQ(audio.bad_samples.load(), 0);
  EXPECT_EQ(bad_beats, 0);
  EXPECT_GT(audio.blocks.load(), 200);
  EXPECT_GT(beats_seen, 0);
  EXPECT_EQ(engine.xrun_count(), 0);
}

TEST(MetronomeConcurrency, StepsAndCountInsHandOverWhileTheGuiRetunes) {
  // Short bars and a step on every bar line, so the callback keeps switching to the pending measure
  // while the GUI thread renders the next step, withdraws it on a retune, or restarts with a count-in.
  auto output = std::make_shared<FakeAudioOutput>();
  MetronomeEngine engine(output, MetronomeEngine::DEFAULT_SAMPLE_RATE, 1);
  engine.set_bpm(250);
  engine.set_tempo_ramp(MetronomeEngine::TempoRamp{7, 1, 300});
  engine.start(MetronomeEngine::CountIn::then_play);

  AudioPump audio(*output);

  int steps_seen = 0;
  int last_bpm = engine.bpm();
  const int rounds = 400 * ENGINE_SCALE;
  for (int i = 0; i < rounds; ++i) {
    while (engine.take_beat()) {
    }
    if (engine.bpm() != last_bpm) ++steps_seen;
    last_bpm = engine.bpm();
    if (i % 40 == 13) engine.set_bpm(230 + i % 20);
    if (i % 40 == 27) engine.set_tempo_ramp(MetronomeEngine::TempoRamp{5, 1, i % 80 < 40 ? 300 : 200});
    if (i % 100 == 99) engine.start(MetronomeEngine::CountIn::then_silence);
    // Give the callback time to reach bar lines (one bar is about 8800 frames).
    const int before = audio.blocks.load();
    while (audio.blocks.load() < before + 3) std::this_thread::yield();
  }
  audio.finish();
  engine.stop();

  EXPECT_EQ(audio.bad_samples.load(), 0);
  EXPECT_GT(steps_seen, 0);
  EXPECT_EQ(engine.xrun_count(), 0);
}

}  // namespace
}  // namespace lumetto
