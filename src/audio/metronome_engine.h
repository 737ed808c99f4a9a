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
  static constexpr int MIN_BPM = BPM_ENGINE_MIN;
  static constexpr int MAX_BPM = BPM_ENGINE_MAX;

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

  // What comes before the first measure. A count-in is one bar at the current tempo and beats with
  // every beat accented; its beats are reported with is_count_in. After it the measure plays
  // (then_play), or a silent measure reports the beats that would have been heard (then_silence),
  // so the caller knows where the first beat after the count-in falls and may stop the engine there.
  enum class CountIn { none, then_play, then_silence };

  // Starts, or restarts from the top of the measure with an empty queue. Does nothing when no audio
  // output is available. Throws AudioOutputError with the host's text when the stream cannot be
  // opened or started, and MetronomeRenderError when the measure cannot get its memory; the engine
  // is then stopped (is_running() false) and stays usable.
  void start(CountIn count_in = CountIn::none);
  // From start(count-in) until the GUI thread has seen the bar after the count-in begin.
  bool counting_in() const { return counting_in_; }

  // A tempo that moves by steps: every `every_bars` bars the tempo changes by `step_bpm` towards
  // `target_bpm`, never past it, and stays there. The step is made by the audio callback on the bar
  // line itself: the bar before ends whole and the next begins at the new tempo on the following
  // frame, so no click is lost or doubled. The next step's measure is rendered ahead on the GUI
  // thread (in take_beat()); bpm() follows once the GUI thread has seen a step. Bars count from the
  // first bar after a count-in; while running, from the next bar line, and again after any setter
  // changes the measure.
  struct TempoRamp {
    int step_bpm = 1;    // at least 1; the direction comes from the target
    int every_bars = 1;  // at least 1
    int target_bpm = 60;

    friend bool operator==(const TempoRamp&, const TempoRamp&) = default;
  };
  // Nothing ends the ramp. Values are clamped (target to MIN_BPM..MAX_BPM).
  void set_tempo_ramp(std::optional<TempoRamp> ramp);
  const std::optional<TempoRamp>& tempo_ramp() const { return ramp_; }
  // Stops and closes the stream. Safe at any time, also twice. Queued notifications stay queued.
  void stop();

  bool is_running() const;
  // Whether the audio library could be loaded; when false, start() does nothing.
  bool audio_output_available() const;

  // The queue the callback fills. Only the GUI thread removes entries.
  BeatQueue& beat_queue() { return beat_queue_; }
  // The GUI poll's way in: the oldest queued notification, or nothing. Also writes the warnings for
  // any troubled blocks the callback has counted since the last call, takes note of a tempo step or
  // the end of a count-in, and renders the next step's measure.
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
  void queue_ticks(const RenderedMeasure& measure, std::int64_t from, std::int64_t frames) noexcept;

  // GUI thread.
  // Throws MetronomeRenderError.
  std::unique_ptr<const RenderedMeasure> render_measure() const;
  RenderedMeasure build_render_data() const;
  // False, with the error logged and the current measure left playing, when rendering failed.
  bool rerender();
  // Returns the measure it replaced (now retired), or null.
  const RenderedMeasure* publish(std::unique_ptr<const RenderedMeasure> measure);
  void retire(const RenderedMeasure* measure);
  void release_retired();
  // Notices a switch the callback made to the pending measure, and retires what it replaced.
  void take_switch();
  // Withdraws the pending measure (retiring it unless the callback has just switched to it).
  void withdraw_pending();
  // Returns once no callback that was inside when called still is.
  void wait_for_callback_to_leave() const;
  // Renders and offers the ramp's next step when one is due and nothing is pending.
  void plan_step();
  void report_xruns();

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

  // The measure that takes over at a bar line. Set by the GUI thread; the callback switches to it at
  // the first bar line at or after `switch_bar_` by exchanging `render_data_` (only when that still
  // holds the measure it is playing), and leaves what it replaced in `taken_over_` for the GUI
  // thread to retire. `pending_` keeps pointing at it until the GUI thread has noticed.
  std::atomic<const RenderedMeasure*> pending_{nullptr};
  std::atomic<std::int64_t> switch_bar_{0};
  std::atomic<const RenderedMeasure*> taken_over_{nullptr};
  std::atomic<std::int64_t> last_switch_bar_{0};
  // Bars begun since start(), the first being bar 0. Written by the callback only.
  std::atomic<std::int64_t> bar_{0};
  // GUI thread only: what is pending and what it means.
  const RenderedMeasure* pending_raw_ = nullptr;
  int pending_bpm_ = 60;
  bool pending_ends_count_in_ = false;
  bool counting_in_ = false;
  std::optional<TempoRamp> ramp_;
  std::int64_t ramp_base_bar_ = 0;  // the bar in which the current tempo's count of bars began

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
