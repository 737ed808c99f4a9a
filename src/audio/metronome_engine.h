#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_output.h"
#include "audio/beat_notification.h"
#include "audio/drop_oldest_queue.h"
#include "audio/metronome_render.h"
#include "audio/output_timeline.h"
#include "core/shared_tables.h"

namespace lumetto {

// Sample-accurate metronome clicks on the default audio output.
//
// One measure of clicks is rendered ahead on the GUI thread (at start, and whenever tempo,
// subdivision or beats change while running). The audio callback then only copies the next block
// out of that measure, scaled by the volume, and queues a BeatNotification for every tick whose first
// frame falls in the block. The GUI drains the queue on its own timer.
//
// Threads: everything here is for the GUI thread except the callback, which runs on the audio
// thread and touches only atomics, the current rendered measure (read-only) and the two lock-free
// queues. It never allocates, frees, locks, logs or calls Qt:
//  - a rendered measure is published by one atomic pointer exchange; the replaced one is released
//    later on the GUI thread, once the callback epoch shows no callback can still be reading it;
//  - troubled blocks are counted in the callback and the warnings are written on the GUI thread
//    (take_beat(), start(), stop()), from a queue the callback fills. A block is troubled when the
//    host flags it, or when the host's timing shows a gap it did not flag (OutputTimeline): a
//    stretch of silence the device played because a block came late, after which every click is
//    that much late.
// The measure could not be rendered (there was no memory for it). what() says which measure.
class MetronomeRenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MetronomeEngine final : private AudioRenderer {
 public:
  static constexpr int DEFAULT_SAMPLE_RATE = 44100;
  static constexpr std::size_t FRAMES_PER_BLOCK = 512;
  static constexpr std::size_t BEAT_QUEUE_CAPACITY = 64;
  static constexpr int MIN_BPM = 20;
  static constexpr int MAX_BPM = 300;

  using BeatQueue = DropOldestQueue<BeatNotification, BEAT_QUEUE_CAPACITY>;

  // Plays through the process-wide PortAudio output.
  explicit MetronomeEngine(int sample_rate = DEFAULT_SAMPLE_RATE, int beats_per_measure = 4);
  // Plays through `output` (tests pass an output they crank by hand).
  explicit MetronomeEngine(std::shared_ptr<AudioOutput> output, int sample_rate = DEFAULT_SAMPLE_RATE,
                           int beats_per_measure = 4);
  // Stops the stream first.
  ~MetronomeEngine();
  MetronomeEngine(const MetronomeEngine&) = delete;
  MetronomeEngine& operator=(const MetronomeEngine&) = delete;

  // The tempo, subdivision and beat setters re-render while running. Should the new measure not get
  // its memory, the old one keeps playing, the setting keeps its old value, the error is logged, and
  // the setter returns false. They never throw.

  // Clamped to MIN_BPM..MAX_BPM.
  bool set_bpm(int bpm);
  // One of "quarter", "eighth", "triplet", "sixteenth"; any other key is ignored.
  bool set_subdivision(std::string_view key);
  // Clamped to 0.0..1.0; the next block uses it, nothing is re-rendered.
  void set_volume(double volume);
  // Clamped to MIN_BEATS_PER_MEASURE..MAX_BEATS_PER_MEASURE, which bounds a measure's size.
  bool set_beats_per_measure(int beats);

  // Starts, or restarts from the top of the measure with an empty queue. Does nothing when no audio
  // output is available. Throws AudioOutputError with the host's text when the stream cannot be
  // opened or started, and MetronomeRenderError when the measure cannot get its memory; the engine
  // is then stopped (is_running() false) and stays usable.
  void start();
  // Stops and closes the stream. Safe at any time, also twice. Queued notifications stay queued.
  void stop();

  bool is_running() const;
  // Whether the audio library could be loaded; when false, start() does nothing.
  bool audio_output_available() const;

  // The queue the callback fills. Only the GUI thread removes entries.
  BeatQueue& beat_queue() { return beat_queue_; }
  // The GUI poll's way in: the oldest queued notification, or nothing. Also writes the warnings for
  // any troubled blocks the callback has counted since the last call.
  std::optional<BeatNotification> take_beat();
  // Troubled blocks: callbacks that arrived with host status flags set, and gaps in the device's
  // timeline that the host did not flag. Never reset.
  int xrun_count() const { return xrun_count_.load(std::memory_order_relaxed); }

  int bpm() const { return bpm_; }
  const std::string& subdivision() const { return subdivision_; }
  float volume() const { return volume_.load(std::memory_order_relaxed); }
  int beats_per_measure() const { return beats_per_measure_; }
  int sample_rate() const { return sample_rate_; }
  const RawClicks& raw_samples() const { return raw_samples_; }

 private:
  // Eight bytes, so the queue holding these stays lock-free.
  struct XrunRecord {
    std::uint32_t number = 0;
    std::uint16_t flags = 0;
    std::int16_t gap_frames = 0;  // an unflagged gap: silence inserted (> 0) or frames skipped (< 0)
  };
  struct RetiredMeasure {
    std::unique_ptr<const RenderedMeasure> measure;
    std::uint64_t epoch = 0;  // the callback epoch seen right after the measure was replaced
  };

  // The audio callback (PortAudio's thread).
  void render(float* out, std::size_t frames, const BlockInfo& info) noexcept override;
  void _queue_ticks(const RenderedMeasure& measure, std::int64_t from, std::int64_t frames) noexcept;

  // GUI thread.
  // Throws MetronomeRenderError.
  std::unique_ptr<const RenderedMeasure> _render_measure() const;
  RenderedMeasure _build_render_data() const;
  // False, with the error logged and the current measure left playing, when rendering failed.
  bool _rerender();
  void _publish(std::unique_ptr<const RenderedMeasure> measure);
  void _release_retired();
  void _report_xruns();

  const std::shared_ptr<AudioOutput> output_;
  const int sample_rate_;
  int beats_per_measure_;
  int bpm_ = 60;
  std::string subdivision_{DEFAULT_SUBDIVISION};
  const RawClicks raw_samples_;

  // Guards the GUI thread's reads and writes of the running flag; the callback never takes it and
  // reads the atomic instead.
  mutable std::mutex running_mutex_;
  std::atomic<bool> running_{false};
  std::atomic<float> volume_{0.8f};
  std::unique_ptr<AudioStream> stream_;

  // The current rendered measure, owned by the engine. Swapped whole; never changed in place.
  std::atomic<const RenderedMeasure*> render_data_{nullptr};
  // Incremented as the callback enters and leaves: odd while a callback runs.
  std::atomic<std::uint64_t> callback_epoch_{0};
  std::vector<RetiredMeasure> retired_;  // GUI thread only

  // Read position in the current measure. Set by start() before the stream exists; afterwards
  // only the callback reads and writes it.
  std::atomic<std::int64_t> buf_pos_{0};

  BeatQueue beat_queue_;
  // Reset by start() before the stream exists; afterwards only the callback uses it.
  OutputTimeline timeline_;
  std::atomic<int> xrun_count_{0};
  DropOldestQueue<XrunRecord, 64> xrun_reports_;
};

}  // namespace lumetto
