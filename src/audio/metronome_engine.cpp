#include "audio/metronome_engine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/logging.h"
#include "core/shared_tables.h"

namespace lumetto {

namespace {

bool is_subdivision_key(std::string_view key) {
  return std::any_of(SUBDIVISION_MAP.begin(), SUBDIVISION_MAP.end(),
                     [key](const auto& entry) { return entry.first == key; });
}

}  // namespace

MetronomeEngine::MetronomeEngine(int sample_rate, int beats_per_measure)
    : MetronomeEngine(default_audio_output(), sample_rate, beats_per_measure) {}

MetronomeEngine::MetronomeEngine(std::shared_ptr<AudioOutput> output, int sample_rate, int beats_per_measure)
    : output_(output ? std::move(output) : default_audio_output()),
      sample_rate_(sample_rate),
      beats_per_measure_(std::clamp(beats_per_measure, MIN_BEATS_PER_MEASURE, MAX_BEATS_PER_MEASURE)),
      raw_samples_(synthesise_clicks(sample_rate)),
      timeline_(sample_rate) {}

MetronomeEngine::~MetronomeEngine() {
  stop();
  // The stream is closed, so no callback can be reading any measure now.
  delete render_data_.exchange(nullptr);
  retired_.clear();
}

bool MetronomeEngine::set_bpm(int bpm) {
  const int previous = bpm_;
  bpm_ = std::clamp(bpm, MIN_BPM, MAX_BPM);
  if (!is_running() || rerender()) return true;
  bpm_ = previous;  // what the engine says it plays is what it plays
  return false;
}

bool MetronomeEngine::set_subdivision(std::string_view key) {
  if (!is_subdivision_key(key)) return true;
  std::string previous = std::exchange(subdivision_, std::string(key));
  if (!is_running() || rerender()) return true;
  subdivision_ = std::move(previous);
  return false;
}

void MetronomeEngine::set_volume(double volume) {
  // NaN cannot be clamped and would turn every sample into NaN: keep the current level.
  if (std::isnan(volume)) return;
  volume_.store(static_cast<float>(std::clamp(volume, 0.0, 1.0)), std::memory_order_relaxed);
}

bool MetronomeEngine::set_beats_per_measure(int beats) {
  const int previous = beats_per_measure_;
  beats_per_measure_ = std::clamp(beats, MIN_BEATS_PER_MEASURE, MAX_BEATS_PER_MEASURE);
  if (!is_running() || rerender()) return true;
  beats_per_measure_ = previous;
  return false;
}

void MetronomeEngine::start(CountIn count_in) {
  if (!output_->available()) return;
  stop();
  if (count_in == CountIn::none) {
    publish(render_measure());
  } else {
    std::unique_ptr<const RenderedMeasure> measure = render_measure();
    std::unique_ptr<const RenderedMeasure> after =
        count_in == CountIn::then_play ? std::move(measure)
                                       : std::make_unique<const RenderedMeasure>(silent_copy(*measure));
    try {
      publish(std::make_unique<const RenderedMeasure>(
          build_count_in(sample_rate_, bpm_, beats_per_measure_, raw_samples_)));
    } catch (const std::bad_alloc& error) {
      throw MetronomeRenderError(fmt::format("no memory to render the count-in: {}", error.what()));
    }
    pending_raw_ = after.release();
    pending_bpm_ = bpm_;
    pending_ends_count_in_ = true;
    counting_in_ = true;
    switch_bar_.store(1, std::memory_order_seq_cst);
    pending_.store(pending_raw_, std::memory_order_seq_cst);
  }
  ramp_base_bar_ = count_in == CountIn::none ? 0 : 1;
  buf_pos_.store(0, std::memory_order_relaxed);
  bar_.store(0, std::memory_order_relaxed);
  timeline_.reset();
  beat_queue_.clear();
  {
    std::lock_guard lock(running_mutex_);
    running_.store(true, std::memory_order_release);
  }
  plan_step();
  try {
    std::unique_ptr<AudioStream> stream =
        output_->open(StreamFormat{sample_rate_, 2, FRAMES_PER_BLOCK}, static_cast<AudioRenderer&>(*this));
    stream->start();  // a stream that fails here is closed as `stream` goes out of scope
    stream_ = std::move(stream);
  } catch (...) {
    // Nothing plays, so the engine must not claim to run: a caller that asks is_running() after a
    // failed start would otherwise show a metronome that is silent.
    stop();
    throw;
  }
}

void MetronomeEngine::stop() {
  {
    std::lock_guard lock(running_mutex_);
    running_.store(false, std::memory_order_release);
  }
  if (stream_) {
    stream_->stop();
    stream_->close();
    stream_.reset();
  }
  // No callback runs now: whatever is pending can go.
  take_switch();
  withdraw_pending();
  counting_in_ = false;
  release_retired();
  report_xruns();
}

bool MetronomeEngine::is_running() const {
  std::lock_guard lock(running_mutex_);
  return running_.load(std::memory_order_acquire);
}

bool MetronomeEngine::audio_output_available() const { return output_->available(); }

void MetronomeEngine::set_tempo_ramp(std::optional<TempoRamp> ramp) {
  if (ramp) {
    ramp->step_bpm = std::max(1, ramp->step_bpm);
    ramp->every_bars = std::max(1, ramp->every_bars);
    ramp->target_bpm = std::clamp(ramp->target_bpm, MIN_BPM, MAX_BPM);
  }
  ramp_ = ramp;
  // During a count-in the pending measure is the bar after it; the ramp starts there anyway.
  if (counting_in_ || !is_running()) return;
  take_switch();
  withdraw_pending();
  ramp_base_bar_ = bar_.load(std::memory_order_seq_cst) + 1;
  plan_step();
}

std::optional<BeatNotification> MetronomeEngine::take_beat() {
  report_xruns();
  take_switch();
  plan_step();
  release_retired();
  return beat_queue_.pop();
}

RenderedMeasure MetronomeEngine::build_render_data() const {
  return lumetto::build_render_data(sample_rate_, bpm_, subdivision_, beats_per_measure_, raw_samples_);
}

std::unique_ptr<const RenderedMeasure> MetronomeEngine::render_measure() const {
  try {
    return std::make_unique<const RenderedMeasure>(build_render_data());
  } catch (const std::exception& error) {
    // Only memory can run out here (bad_alloc, or length_error for an impossible size).
    throw MetronomeRenderError(fmt::format("no memory to render {} BPM {} {}/4: {}", bpm_, subdivision_,
                                           beats_per_measure_, error.what()));
  }
}

bool MetronomeEngine::rerender() {
  std::unique_ptr<const RenderedMeasure> measure;
  try {
    measure = render_measure();
    // Publishing needs slots for the replaced and the withdrawn measure; claim them while failing is
    // still harmless.
    retired_.reserve(retired_.size() + 3);
  } catch (const std::exception& error) {
    log::get(log::METRONOME_LOGGER)
        ->error("The measure was not changed; the previous one keeps playing: {}", error.what());
    return false;
  }
  take_switch();
  // The pending measure was made for the old settings. Taken out before publishing, so the callback
  // can no longer switch to it once the new measure is in.
  const RenderedMeasure* pending = pending_.exchange(nullptr, std::memory_order_seq_cst);
  pending_raw_ = nullptr;
  const RenderedMeasure* replaced = publish(std::move(measure));
  // When the callback switched to it in between, it was the measure just replaced and is retired.
  if (pending != nullptr && pending != replaced) retire(pending);
  // A change during a count-in ends it: the new measure plays at once.
  counting_in_ = false;
  pending_ends_count_in_ = false;
  ramp_base_bar_ = bar_.load(std::memory_order_seq_cst) + 1;
  plan_step();
  return true;
}

const RenderedMeasure* MetronomeEngine::publish(std::unique_ptr<const RenderedMeasure> measure) {
  // Room first: once the old measure is out of `render_data_`, failing to record it would free it
  // while a callback may still be reading it.
  retired_.reserve(retired_.size() + 1);
  const RenderedMeasure* old = render_data_.exchange(measure.release(), std::memory_order_seq_cst);
  retire(old);
  return old;
}

void MetronomeEngine::retire(const RenderedMeasure* measure) {
  if (measure == nullptr) return;
  // Read after the measure left every shared place (sequentially consistent): an even value means no
  // callback is inside, and every later one cannot reach it; an odd value names the callback that
  // may still hold it, and any change means it has left.
  const std::uint64_t epoch = callback_epoch_.load(std::memory_order_seq_cst);
  retired_.push_back({std::unique_ptr<const RenderedMeasure>(measure), epoch});
  release_retired();
}

void MetronomeEngine::take_switch() {
  if (pending_raw_ != nullptr && render_data_.load(std::memory_order_seq_cst) == pending_raw_) {
    pending_.store(nullptr, std::memory_order_seq_cst);
    pending_raw_ = nullptr;
    bpm_ = pending_bpm_;
    if (pending_ends_count_in_) counting_in_ = false;
    pending_ends_count_in_ = false;
    ramp_base_bar_ = last_switch_bar_.load(std::memory_order_seq_cst);
  }
  retire(taken_over_.exchange(nullptr, std::memory_order_seq_cst));
}

void MetronomeEngine::wait_for_callback_to_leave() const {
  // Odd while a callback is inside; any change means it has left. A callback only copies one block,
  // so this is a wait of microseconds.
  const std::uint64_t inside = callback_epoch_.load(std::memory_order_seq_cst);
  if (inside % 2 == 0) return;
  while (callback_epoch_.load(std::memory_order_seq_cst) == inside) std::this_thread::yield();
}

void MetronomeEngine::withdraw_pending() {
  if (pending_raw_ == nullptr) return;
  const RenderedMeasure* pending = pending_.exchange(nullptr, std::memory_order_seq_cst);
  // A callback inside may have read the measure just before it was taken out and may still switch to
  // it at its bar line; whether it did is known only once it has left. Deciding earlier would free a
  // measure that then plays.
  wait_for_callback_to_leave();
  if (pending != nullptr && render_data_.load(std::memory_order_seq_cst) == pending) {
    // The callback switched to it just now: it plays, so it is taken as a switch.
    pending_.store(pending, std::memory_order_seq_cst);
    take_switch();
    return;
  }
  pending_raw_ = nullptr;
  pending_ends_count_in_ = false;
  retire(pending);
}

void MetronomeEngine::plan_step() {
  if (!ramp_ || pending_raw_ != nullptr || counting_in_ || !is_running()) return;
  // The callback's last switch must be collected first: it keeps one slot for what it replaced.
  if (taken_over_.load(std::memory_order_seq_cst) != nullptr) return;
  const int target = ramp_->target_bpm;
  if (bpm_ == target) return;
  const int next =
      bpm_ < target ? std::min(target, bpm_ + ramp_->step_bpm) : std::max(target, bpm_ - ramp_->step_bpm);
  const int current = std::exchange(bpm_, next);
  std::unique_ptr<const RenderedMeasure> measure;
  try {
    measure = render_measure();
    retired_.reserve(retired_.size() + 2);
  } catch (const std::exception& error) {
    bpm_ = current;
    log::get(log::METRONOME_LOGGER)->error("The tempo stays at {} BPM: {}", current, error.what());
    ramp_.reset();
    return;
  }
  bpm_ = current;
  pending_raw_ = measure.release();
  pending_bpm_ = next;
  pending_ends_count_in_ = false;
  switch_bar_.store(ramp_base_bar_ + ramp_->every_bars, std::memory_order_seq_cst);
  pending_.store(pending_raw_, std::memory_order_seq_cst);
}

void MetronomeEngine::release_retired() {
  if (retired_.empty()) return;
  const std::uint64_t now = callback_epoch_.load(std::memory_order_acquire);
  std::erase_if(retired_, [now](const RetiredMeasure& retired) {
    return retired.epoch % 2 == 0 || retired.epoch != now;
  });
}

void MetronomeEngine::report_xruns() {
  while (const std::optional<XrunRecord> record = xrun_reports_.pop()) {
    std::string what;
    if (record->gap_frames > 0) {
      what = fmt::format("gap of {} frames in the output", record->gap_frames);
    } else if (record->gap_frames < 0) {
      what = fmt::format("{} frames of the output skipped", -record->gap_frames);
    } else {
      what = describe_stream_status(record->flags);
    }
    log::get(log::METRONOME_LOGGER)->warn("xrun #{}: {}", record->number, what);
  }
}

// ---- audio thread ----------------------------------------------------------------------------

void MetronomeEngine::render(float* out, std::size_t frames, const BlockInfo& info) noexcept {
  // Sequentially consistent against publish(): see there. Only this thread writes the epoch, so
  // leaving needs no read-modify-write.
  const std::uint64_t epoch = callback_epoch_.fetch_add(1, std::memory_order_seq_cst) + 1;

  const bool flagged = info.status_flags != 0;
  const double gap = timeline_.on_block(info.output_time, frames, flagged);
  if (flagged || gap != 0.0) {
    // Counted here, written to the log by the GUI thread: logging may block.
    const int number = xrun_count_.fetch_add(1, std::memory_order_relaxed) + 1;
    const double bounded = std::clamp(std::round(gap), -32767.0, 32767.0);
    xrun_reports_.push({static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(info.status_flags),
                        static_cast<std::int16_t>(bounded)});
  }

  // One read of the shared measure; this block uses only that copy.
  const RenderedMeasure* measure = render_data_.load(std::memory_order_seq_cst);
  if (!running_.load(std::memory_order_acquire) || measure == nullptr) {
    std::fill_n(out, 2 * frames, 0.0f);
  } else {
    const float volume = volume_.load(std::memory_order_relaxed);
    // After a re-render to a shorter measure the position may lie beyond it. (A division costs as
    // much as a good part of the copy, so only when needed.)
    std::int64_t position = buf_pos_.load(std::memory_order_relaxed);
    if (position >= measure->n) position %= measure->n;
    std::size_t done = 0;
    // Copied up to the bar line at most, so that a pending measure can take over exactly there; the
    // doubled measure is still what lets a read start anywhere in it.
    while (done < frames) {
      const std::int64_t n = measure->n;
      const std::int64_t chunk =
          std::min<std::int64_t>(static_cast<std::int64_t>(frames - done), n - position);
      const float* __restrict src = measure->pattern_ext.data() + 2 * position;
      float* __restrict dst = out + 2 * done;
      for (std::int64_t i = 0; i < 2 * chunk; ++i) dst[i] = src[i] * volume;
      queue_ticks(*measure, position, chunk);
      position += chunk;
      done += static_cast<std::size_t>(chunk);
      if (position < n) continue;
      position = 0;
      const std::int64_t bar = bar_.load(std::memory_order_relaxed) + 1;
      bar_.store(bar, std::memory_order_seq_cst);
      const RenderedMeasure* next = pending_.load(std::memory_order_seq_cst);
      if (next == nullptr || next == measure || bar < switch_bar_.load(std::memory_order_seq_cst) ||
          taken_over_.load(std::memory_order_seq_cst) != nullptr) {
        continue;
      }
      last_switch_bar_.store(bar, std::memory_order_seq_cst);
      // Fails when the GUI thread has published a measure of its own during this block; that one
      // then plays from the next block on.
      const RenderedMeasure* expected = measure;
      if (render_data_.compare_exchange_strong(expected, next, std::memory_order_seq_cst)) {
        taken_over_.store(measure, std::memory_order_seq_cst);
        measure = next;
      }
    }
    buf_pos_.store(position, std::memory_order_relaxed);
  }

  callback_epoch_.store(epoch + 1, std::memory_order_release);
}

void MetronomeEngine::queue_ticks(const RenderedMeasure& measure, std::int64_t from,
                                   std::int64_t frames) noexcept {
  // Ticks from `from` to the measure's end first, then those after the wrap, so they are queued
  // in the order they are heard.
  const std::int64_t end = from + frames;
  for (const TickPosition& tick : measure.tick_positions) {
    if (tick.position >= from && tick.position < end) {
      beat_queue_.push({tick.beat_index, tick.is_downbeat, tick.is_subdivision, measure.count_in});
    }
  }
  const std::int64_t wrapped_end = end - measure.n;
  if (wrapped_end <= 0) return;
  for (const TickPosition& tick : measure.tick_positions) {
    if (tick.position >= wrapped_end) break;
    beat_queue_.push({tick.beat_index, tick.is_downbeat, tick.is_subdivision, measure.count_in});
  }
}

}  // namespace lumetto
