// Gaps in the sound while the machine is busy. The metronome plays through its real PortAudio stream
// into the test audio server's null sink for 30 s while a load process keeps both cores busy; the
// sink's monitor is recorded. Wherever the device ran dry it played silence and every click after
// came that much late (or, rarely, frames were skipped): the recording shows each such gap exactly,
// against the rendered measure. Each one must have been counted by the engine, near the block where
// it happened. There may be no gap at all; the counts are printed either way.
//
// The program plays at normal priority, and there every gap is held to that. The same run with a
// real-time callback thread is played for comparison and only reported: through PulseAudio it
// brought more gaps, and the server's timing then lagged so that some (under 1 %) never showed in
// it, so holding it to every gap would fail now and then for a reason outside the engine.
// Needs the PulseAudio server test.sh starts (scripts/test-services.sh).
#include <gtest/gtest.h>
#include <sched.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/metronome_engine.h"
#include "modules/audio_devices/portaudio_output.h"
#include "audio/support/sink_recorder.h"
#include "support/test_environment.h"

namespace lumetto {
namespace {

constexpr int RATE = testing::SINK_RATE;
constexpr std::size_t BLOCK = MetronomeEngine::FRAMES_PER_BLOCK;
constexpr int PLAY_MS = 30'000;
constexpr float VOLUME = 0.8f;
// Clicks close together (a tick every 2205 frames), so a gap is pinned down to a few blocks.
constexpr int BPM = 300;
constexpr const char* SUBDIVISION = "sixteenth";
constexpr int BEATS = 4;

// Sits between the engine and the real stream and notes, for every block, whether the engine counted
// it as troubled. Preallocated: the audio thread only stores into it.
class TappedOutput final : public AudioOutput {
 public:
  explicit TappedOutput(bool realtime)
      : real_(std::make_shared<PortAudioOutput>(realtime)),
        counts_(4 * PLAY_MS / 10),
        flags_(counts_.size()) {}

  void watch(const MetronomeEngine& engine) { engine_ = &engine; }
  bool available() const override { return real_->available(); }
  std::unique_ptr<AudioStream> open(const StreamFormat& format, AudioRenderer& renderer) override {
    tap_.inner = &renderer;
    return real_->open(format, tap_);
  }

  std::size_t blocks() const { return std::min(tap_.blocks.load(), counts_.size()); }
  int count_after(std::size_t block) const { return counts_[block]; }
  bool flagged(std::size_t block) const { return flags_[block]; }
  int scheduling_policy() const { return tap_.policy.load(); }

  // For a look after a failure: one line per block with the host's output time (in frames from the
  // first block's, less the frames delivered before the block), the engine's count after it and
  // whether the host flagged it.
  void save(const std::filesystem::path& file) const {
    std::ofstream out(file);
    out.precision(12);
    for (std::size_t b = 0; b < blocks(); ++b) {
      out << b << ' ' << (times_[b] - times_[0]) * RATE - double(b * BLOCK) << ' ' << counts_[b] << ' '
          << int(flags_[b]) << '\n';
    }
  }

 private:
  struct Tap final : AudioRenderer {
    explicit Tap(TappedOutput* o) : owner(o) {}
    TappedOutput* owner;
    AudioRenderer* inner = nullptr;
    std::atomic<std::size_t> blocks{0};
    std::atomic<int> policy{-1};
    void render(float* out, std::size_t frames, const BlockInfo& info) noexcept override {
      inner->render(out, frames, info);
      if (policy.load(std::memory_order_relaxed) < 0) policy.store(sched_getscheduler(0));
      const std::size_t b = blocks.load(std::memory_order_relaxed);
      if (b < owner->counts_.size()) {
        owner->counts_[b] = owner->engine_->xrun_count();
        owner->flags_[b] = info.status_flags != 0;
        owner->times_[b] = info.output_time;
      }
      blocks.store(b + 1, std::memory_order_release);
    }
  };

  std::shared_ptr<PortAudioOutput> real_;
  const MetronomeEngine* engine_ = nullptr;
  std::vector<int> counts_;
  std::vector<char> flags_;
  std::vector<double> times_ = std::vector<double>(counts_.size());

  Tap tap_{this};
};

// Both cores busy for as long as it lives.
class Load {
 public:
  Load() {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
      auto process = std::make_unique<QProcess>();
      process->setStandardOutputFile(QProcess::nullDevice());
      process->start("yes", {});
      process->waitForStarted(5000);
      processes_.push_back(std::move(process));
    }
  }
  ~Load() {
    for (auto& process : processes_) {
      process->kill();
      process->waitForFinished(3000);
    }
  }

 private:
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// A stretch of the recording that does not follow the measure: silence the device inserted (frames
// > 0) or frames it skipped (< 0), somewhere between two delivered frames.
struct Gap {
  std::int64_t after_frame;   // the last delivered frame heard in place before it
  std::int64_t before_frame;  // the first delivered frame heard in place after it
  std::int64_t frames;
};

// Walks the recording against the measure the engine played, scaled by the volume. Delivered frame
// d sounds as VOLUME × measure[d mod n]; a gap shifts the rest of the recording. Returns the gaps,
// or sets `why` when the recording cannot be followed at all.
std::vector<Gap> find_gaps(const std::vector<float>& recorded, const RenderedMeasure& measure,
                           std::string& why) {
  const std::int64_t n = measure.n;
  const auto expected = [&](std::int64_t frame) { return VOLUME * measure.pattern_ext[2 * (frame % n)]; };
  // Silence is exact: a click's faintest frames (1e-7) are not silence, or a gap that begins on one
  // would be placed a frame late and the walk would lose its way.
  const auto same = [](float a, float b) { return (a == 0.0f) == (b == 0.0f) && std::abs(a - b) <= 1e-6f; };
  const auto size = static_cast<std::int64_t>(recorded.size());
  const auto next_sound = [&](std::int64_t from) {
    while (from < size && recorded[from] == 0.0f) ++from;
    return from;
  };
  // The delivered frame that the sound starting at recorded frame `r` is, searched from `from` on:
  // the first whose frames match the recording's next 64, or as many as there are before the
  // recording falls silent where the measure is not (another gap may begin right there). -1 when
  // none in `span` does.
  const auto place = [&](std::int64_t r, std::int64_t from, std::int64_t span) -> std::int64_t {
    for (std::int64_t d = from; d < from + span; ++d) {
      if (expected(d) == 0.0f) continue;
      int sounding = 0;
      bool match = true;
      for (std::int64_t k = 0; k < 64 && r + k < size; ++k) {
        const float heard = recorded[r + k];
        if (heard == 0.0f && expected(d + k) != 0.0f) break;
        if (!same(heard, expected(d + k))) {
          match = false;
          break;
        }
        if (heard != 0.0f) ++sounding;
      }
      // Even a few frames pin it down: the samples are exact, and clicks of one kind lie further
      // apart than the search spans.
      if (match && sounding >= 4) return d;
    }
    return -1;
  };

  std::vector<Gap> gaps;
  std::int64_t r = next_sound(0);
  if (r >= size) {
    why = "no click reached the sink";
    return gaps;
  }
  std::int64_t offset = r - place(r, 0, 2205);  // recorded frame - delivered frame
  if (offset > r) {
    why = "the first sound is not the downbeat";
    return gaps;
  }
  std::int64_t last_sound = r - offset;
  for (; r < size; ++r) {
    const std::int64_t d = r - offset;
    if (same(recorded[r], expected(d))) {
      if (expected(d) != 0.0f) last_sound = d;
      continue;
    }
    const std::int64_t resume = next_sound(r);
    if (resume >= size) break;  // the stream's end: it stops where it stops
    std::int64_t at = place(resume, d, 1000);
    if (at < 0) at = place(resume, d, 4 * n);
    if (at < 0) {
      why = "the recording stops following the measure at recorded frame " + std::to_string(resume);
      return gaps;
    }
    const std::int64_t new_offset = resume - at;
    gaps.push_back({last_sound, at, new_offset - offset});
    offset = new_offset;
    r = resume;
    last_sound = at;
  }
  return gaps;
}

struct Scheduling {
  bool realtime;
  bool every_gap_counted;  // asserted, or only reported
};

class GapsTest : public ::testing::TestWithParam<Scheduling> {};

TEST_P(GapsTest, EveryGapInTheSoundIsCounted) {
  const bool realtime = GetParam().realtime;
  const bool asserted = GetParam().every_gap_counted;
  std::string why;
  ASSERT_TRUE(testing::audio_server_running(why)) << why;

  testing::SinkRecorder recorder;
  ASSERT_TRUE(recorder.start(why)) << why;

  auto output = std::make_shared<TappedOutput>(realtime);
  MetronomeEngine engine(output);
  output->watch(engine);
  ASSERT_TRUE(engine.audio_output_available()) << "PortAudio could not be initialised";
  engine.set_bpm(BPM);
  engine.set_subdivision(SUBDIVISION);
  engine.set_beats_per_measure(BEATS);
  engine.set_volume(VOLUME);
  {
    Load load;
    try {
      engine.start();
    } catch (const AudioOutputError& error) {
      FAIL() << "the output stream did not open: " << error.what();
    }
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < PLAY_MS) {
      recorder.read(8);
      while (engine.take_beat()) {
      }
    }
    engine.stop();
  }
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 300) recorder.read(8);
  std::vector<float> right;
  const std::vector<float> left = recorder.finish(right);

  const RenderedMeasure measure = build_render_data(RATE, BPM, SUBDIVISION, BEATS, engine.raw_samples());
  const std::vector<Gap> gaps = find_gaps(left, measure, why);
  ASSERT_TRUE(why.empty()) << why;

  // The blocks the engine counted.
  std::vector<std::size_t> counted;
  int flagged = 0;
  int previous = 0;
  for (std::size_t b = 0; b < output->blocks(); ++b) {
    if (output->count_after(b) > previous) counted.push_back(b);
    if (output->flagged(b)) ++flagged;
    previous = output->count_after(b);
  }
  EXPECT_EQ(static_cast<int>(counted.size()), engine.xrun_count());

  // A gap is counted when the engine counted a block from a little before it (a gap right after
  // another is folded into that one's count) to a few blocks after it (the host's timing shows a gap
  // late: through PulseAudio mostly within three blocks, on a swamped machine up to ten).
  // Two kinds are out of the engine's reach and only listed: a gap in the stream's first blocks,
  // while the host's timing still settles, and one so short that the timing's jitter hides it (the
  // engine counts from 32 frames, 0.7 ms, and is held here to every gap from 48, 1.1 ms), unless
  // the host flagged it.
  constexpr std::int64_t MUST_COUNT_FRAMES = 48;
  constexpr std::int64_t BEFORE = OutputTimeline::SETTLE_BLOCKS + 1;
  constexpr std::int64_t AFTER = 10;
  int uncounted = 0;
  int out_of_reach = 0;
  std::int64_t silence = 0;
  std::string listed;
  for (const Gap& gap : gaps) {
    const std::int64_t first = gap.after_frame / std::int64_t(BLOCK);
    const std::int64_t last = gap.before_frame / std::int64_t(BLOCK);
    const bool seen = std::any_of(counted.begin(), counted.end(), [&](std::size_t b) {
      return std::int64_t(b) >= first - BEFORE && std::int64_t(b) <= last + AFTER;
    });
    const bool reachable =
        last >= OutputTimeline::STARTUP_BLOCKS && std::abs(gap.frames) >= MUST_COUNT_FRAMES;
    silence += std::abs(gap.frames);
    if (listed.size() < 600) {
      listed += " " + std::to_string(gap.frames) + "@" + std::to_string(last) +
                (seen        ? ""
                 : reachable ? "(uncounted)"
                             : "(out of reach)");
    }
    if (seen) continue;
    if (!reachable) {
      ++out_of_reach;
      continue;
    }
    ++uncounted;
    if (!asserted) continue;
    ADD_FAILURE() << "a gap of " << gap.frames << " frames between delivered frames " << gap.after_frame
                  << " and " << gap.before_frame << " (blocks " << first << ".." << last
                  << ") was not counted";
  }
  const int policy = output->scheduling_policy();
  std::printf(
      "real-time scheduling %s, callback thread %s; %.1f s played (%zu blocks) with both cores busy%s\n"
      "gaps in the recording: %zu (%lld frames in all), counted by the engine: %zu of them, out of its "
      "reach: %d\n"
      "troubled blocks counted: %d (%d flagged by the host, %d from the timeline)\n"
      "gaps (frames@block):%s\n",
      realtime ? "requested" : "not requested",
      policy == SCHED_FIFO ? "SCHED_FIFO"
      : policy == SCHED_RR ? "SCHED_RR"
                           : "normal priority",
      double(output->blocks() * BLOCK) / RATE, output->blocks(), asserted ? "" : " (reported only)",
      gaps.size(), static_cast<long long>(silence), gaps.size() - std::size_t(uncounted + out_of_reach),
      out_of_reach, engine.xrun_count(), flagged, engine.xrun_count() - flagged,
      listed.empty() ? " none" : listed.c_str());
  if (asserted && uncounted > 0) {
    const std::filesystem::path dir = testing::make_temp_dir("gaps");
    output->save(dir / "blocks.txt");
    std::ofstream(dir / "recording.f32", std::ios::binary)
        .write(reinterpret_cast<const char*>(left.data()), std::streamsize(left.size() * sizeof(float)));
    std::printf("the recording and the blocks' timing are in %s (kept with LUMETTO_KEEP_TEST_SCRATCH=1)\n",
                dir.c_str());
  }
  RecordProperty("gaps", int(gaps.size()));
  RecordProperty("counted", engine.xrun_count());
  if (asserted) {
    EXPECT_EQ(uncounted, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scheduling, GapsTest,
                         ::testing::Values(Scheduling{false, true}, Scheduling{true, false}),
                         [](const auto& case_info) {
                           return case_info.param.realtime ? "Realtime" : "NormalPriority";
                         });

}  // namespace
}  // namespace lumetto
