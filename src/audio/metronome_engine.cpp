#include "audio/metronome_engine.h"

#include <algorithm>
#include <cmath>
#include <string>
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
      raw_samples_(_synthesise_clicks(sample_rate)),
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
  if (!is_running() || _rerender()) return true;
  bpm_ = previous;  // what the engine says it plays is what it plays
  return false;
}

bool MetronomeEngine::set_subdivision(std::string_view key) {
  if (!is_subdivision_key(key)) return true;
  std::string previous = std::exchange(subdivision_, std::string(key));
  if (!is_running() || _rerender()) return true;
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
  if (!is_running() || _rerender()) return true;
  beats_per_measure_ = previous;
  return false;
}

void MetronomeEngine::start() {
  if (!output_->available()) return;
  stop();
  _publish(_render_measure());
  buf_pos_.store(0, std::memory_order_relaxed);
  timeline_.reset();
  beat_queue_.clear();
  {
    std::lock_guard lock(running_mutex_);
    running_.store(true, std::memory_order_release);
  }
  try {
    std::unique_ptr<AudioStream> stream =
        output_->open(StreamFormat{sample_rate_, 2, FRAMES_PER_BLOCK}, static_cast<AudioRenderer&>(*this));
    stream->start();  // a stream that fails here is closed as `stream` goes out of scope
    stream_ = std::move(stream);
  } catch (...) {
    // Nothing plays, so the engine must not claim to run: a caller that asks is_running() after a
    // failed start would otherwise show a metronome that is silent.
    std::lock_guard lock(running_mutex_);
    running_.store(false, std::memory_order_release);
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
  _release_retired();
  _report_xruns();
}

bool MetronomeEngine::is_running() const {
  std::lock_guard lock(running_mutex_);
  return running_.load(std::memory_order_acquire);
}

bool MetronomeEngine::audio_output_available() const { return output_->available(); }

std::optional<BeatNotification> MetronomeEngine::take_beat() {
  _report_xruns();
  _release_retired();
  return beat_queue_.pop();
}

RenderedMeasure MetronomeEngine::_build_render_data() const {
  return lumetto::_build_render_data(sample_rate_, bpm_, subdivision_, beats_per_measure_, raw_samples_);
}

std::unique_ptr<const RenderedMeasure> MetronomeEngine::_render_measure() const {
  try {
    return std::make_unique<const RenderedMeasure>(_build_render_data());
  } catch (const std::exception& error) {
    // Only memory can run out here (bad_alloc, or length_error for an impossible size).
    throw MetronomeRenderError(fmt::format("no memory to render {} BPM {} {}/4: {}", bpm_, subdivision_,
                                           beats_per_measure_, error.what()));
  }
}

bool MetronomeEngine::_rerender() {
  std::unique_ptr<const RenderedMeasure> measure;
  try {
    measure = _render_measure();
    // Publishing needs one slot for the replaced measure; claim it while failing is still harmless.
    retired_.reserve(retired_.size() + 1);
  } catch (const std::exception& error) {
    log::get(log::METRONOME_LOGGER)
        ->error("The measure was not changed; the previous one keeps playing: {}", error.what());
    return false;
  }
  _publish(std::move(measure));
  return true;
}

void MetronomeEngine::_publish(std::unique_ptr<const RenderedMeasure> measure) {
  // Room first: once the old measure is out of `render_data_`, failing to record it would free it
  // while a callback may still be reading it.
  retired_.reserve(retired_.size() + 1);
  const RenderedMeasure* old = render_data_.exchange(measure.release(), std::memory_order_seq_cst);
  // Read after the exchange (both sequentially consistent): an even value means no callback is
  // inside, and every later one sees the new measure; an odd value names the callback that may
  // still hold the old one, and any change means it has left.
  const std::uint64_t epoch = callback_epoch_.load(std::memory_order_seq_cst);
  if (old != nullptr) retired_.push_back({std::unique_ptr<const RenderedMeasure>(old), epoch});
  _release_retired();
}

void MetronomeEngine::_release_retired() {
  if (retired_.empty()) return;
  const std::uint64_t now = callback_epoch_.load(std::memory_order_acquire);
  std::erase_if(retired_, [now](const RetiredMeasure& retired) {
    return retired.epoch % 2 == 0 || retired.epoch != now;
  });
}

void MetronomeEngine::_report_xruns() {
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
  // Sequentially consistent against _publish(): see there. Only this thread writes the epoch, so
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
    const std::int64_t n = measure->n;
    // After a re-render to a shorter measure the position may lie beyond it. (A division costs as
    // much as a good part of the copy, so only when needed.)
    std::int64_t position = buf_pos_.load(std::memory_order_relaxed);
    if (position >= n) position %= n;
    const float* const pattern = measure->pattern_ext.data();
    std::size_t done = 0;
    // One pass for every real block: measures are far longer than a block, and the doubled
    // measure makes the read contiguous across the measure's end. The loop only matters for a
    // block longer than a measure, which a tiny sample rate could produce.
    while (done < frames) {
      const std::int64_t chunk = std::min<std::int64_t>(static_cast<std::int64_t>(frames - done), n);
      const float* __restrict src = pattern + 2 * position;
      float* __restrict dst = out + 2 * done;
      for (std::int64_t i = 0; i < 2 * chunk; ++i) dst[i] = src[i] * volume;
      _queue_ticks(*measure, position, chunk);
      position += chunk;
      if (position >= n) position -= n;
      done += static_cast<std::size_t>(chunk);
    }
    buf_pos_.store(position, std::memory_order_relaxed);
  }

  callback_epoch_.store(epoch + 1, std::memory_order_release);
}

void MetronomeEngine::_queue_ticks(const RenderedMeasure& measure, std::int64_t from,
                                   std::int64_t frames) noexcept {
  // Ticks from `from` to the measure's end first, then those after the wrap, so they are queued
  // in the order they are heard.
  const std::int64_t end = from + frames;
  for (const TickPosition& tick : measure.tick_positions) {
    if (tick.position >= from && tick.position < end) {
      beat_queue_.push({tick.beat_index, tick.is_downbeat, tick.is_subdivision});
    }
  }
  const std::int64_t wrapped_end = end - measure.n;
  if (wrapped_end <= 0) return;
  for (const TickPosition& tick : measure.tick_positions) {
    if (tick.position >= wrapped_end) break;
    beat_queue_.push({tick.beat_index, tick.is_downbeat, tick.is_subdivision});
  }
}

}  // namespace lumetto
