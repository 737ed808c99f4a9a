// The metronome's two hot paths: the audio callback (one 512-frame block; deadline 11.6 ms at
// 44.1 kHz) against a plain copy of the same frames, and a re-render of the longest measure the
// program offers (40 BPM, 7 beats, sixteenths: 463,050 frames) on the GUI thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/metronome_engine.h"
#include "support/fake_audio_output.h"

namespace {

using lumetto::MetronomeEngine;
constexpr std::size_t BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;

struct RunningEngine {
  std::shared_ptr<lumetto::FakeAudioOutput> output = std::make_shared<lumetto::FakeAudioOutput>();
  MetronomeEngine engine{output};

  RunningEngine(int bpm, const char* subdivision, int beats) {
    engine.set_bpm(bpm);
    engine.set_subdivision(subdivision);
    engine.set_beats_per_measure(beats);
    engine.start();
  }
};

// 300 BPM sixteenths in 7: the most ticks to scan (28) and the shortest measure, so blocks
// keep crossing the measure's end.
void metronome_callback(benchmark::State& state) {
  RunningEngine running(300, "sixteenth", 7);
  lumetto::AudioRenderer* renderer = running.output->started_renderer();
  std::vector<float> out(2 * BLOCK);
  // A steady device clock, so the gap watch does its full sum on every block.
  lumetto::BlockInfo timing{0, 100.0};
  // Nobody drains here, so the queue soon sits full and every tick also drops the oldest entry:
  // the callback's most expensive path.
  for (auto _ : state) {
    renderer->render(out.data(), BLOCK, timing);
    timing.output_time += static_cast<double>(BLOCK) / 44100.0;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK));
}
BENCHMARK(metronome_callback);

// The floor: copy the same 512 stereo frames out of the same doubled measure, nothing else.
void metronome_callback_floor(benchmark::State& state) {
  const lumetto::RenderedMeasure measure =
      lumetto::build_render_data(44100, 300, "sixteenth", 7, lumetto::synthesise_clicks(44100));
  std::vector<float> out(2 * BLOCK);
  std::int64_t position = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), measure.pattern_ext.data() + 2 * position, 2 * BLOCK * sizeof(float));
    position = (position + static_cast<std::int64_t>(BLOCK)) % measure.n;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BLOCK));
}
BENCHMARK(metronome_callback_floor);

// A tempo change while running at the worst case: render, publish, release the replaced measure.
void metronome_rerender(benchmark::State& state) {
  RunningEngine running(40, "sixteenth", 7);
  for (auto _ : state) running.engine.set_bpm(40);
}
BENCHMARK(metronome_rerender)->Unit(benchmark::kMillisecond);

// The floor: allocate and zero the same 2 × 2 × 463,050 floats.
void metronome_rerender_floor(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<float> pattern(4 * 463'050);
    benchmark::DoNotOptimize(pattern.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(metronome_rerender_floor)->Unit(benchmark::kMillisecond);

}  // namespace
