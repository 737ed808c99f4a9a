#include "audio/metronome_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/logging.h"
#include "core/shared_tables.h"

namespace lumetto {

std::vector<float> make_click(float frequency_hz, float duration_ms, int sample_rate) {
  const float rate = static_cast<float>(sample_rate);
  const auto frames = std::max<std::int64_t>(2, static_cast<std::int64_t>(rate * duration_ms / 1000.0f));
  // 4.605 ≈ ln(100): the envelope has fallen to about 1 % when the click ends.
  const float decay = 4.605f / (duration_ms / 1000.0f);
  const float two_pi_f = 2.0f * std::numbers::pi_v<float> * frequency_hz;
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / rate;
    samples[static_cast<std::size_t>(i)] =
        std::exp(-decay * t) * (0.75f * std::sin(two_pi_f * t) + 0.25f * std::sin(2.0f * two_pi_f * t));
  }
  return samples;
}

RawClicks synthesise_clicks(int sample_rate) {
  const auto logger = log::get(log::METRONOME_LOGGER);
  RawClicks clicks;
  for (std::size_t kind = 0; kind < CLICK_KIND_COUNT; ++kind) {
    const ClickParams& params = CLICK_PARAMS[kind];
    clicks[kind] = make_click(params.frequency_hz, params.duration_ms, sample_rate);
    logger->debug("Synthesised {}: {} samples ({:.0f} ms) at {:.0f} Hz", params.name, clicks[kind].size(),
                  1000.0 * static_cast<double>(clicks[kind].size()) / sample_rate, params.frequency_hz);
  }
  return clicks;
}

std::int64_t round_half_even(double value) {
  const double whole = std::floor(value);
  const double fraction = value - whole;
  const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0);
  return static_cast<std::int64_t>(up ? whole + 1.0 : whole);
}

namespace {

RenderedMeasure build_measure(int sample_rate, int bpm, std::string_view subdivision, int beats_per_measure,
                              const RawClicks& clicks, bool count_in) {
  const int beats = std::clamp(beats_per_measure, MIN_BEATS_PER_MEASURE, MAX_BEATS_PER_MEASURE);
  const int ticks_in_beat = std::max(1, ticks_per_beat(subdivision));
  const std::int64_t ticks_in_measure = static_cast<std::int64_t>(ticks_in_beat) * beats;
  // Not rounded: rounding the tick length would make the measure drift against the tempo.
  const double frames_per_tick = sample_rate * 60.0 / (static_cast<double>(bpm) * ticks_in_beat);

  RenderedMeasure measure;
  measure.n =
      std::max<std::int64_t>(1, round_half_even(frames_per_tick * static_cast<double>(ticks_in_measure)));
  const std::int64_t n = measure.n;
  measure.pattern_ext.assign(static_cast<std::size_t>(4 * n), 0.0f);
  measure.tick_positions.reserve(static_cast<std::size_t>(ticks_in_measure));
  float* const frames = measure.pattern_ext.data();

  int beat_index = 0;
  int tick_in_beat = 0;
  for (std::int64_t k = 0; k < ticks_in_measure; ++k) {
    const std::int64_t position = round_half_even(static_cast<double>(k) * frames_per_tick);
    const bool on_beat = tick_in_beat == 0;
    const bool downbeat = on_beat && beat_index == 0;
    const ClickKind kind = downbeat || count_in ? ClickKind::downbeat
                           : on_beat            ? ClickKind::beat
                                                : ClickKind::subdivision;
    const std::vector<float>& click = clicks[static_cast<std::size_t>(kind)];
    const float level = VOLUME_MULTIPLIERS[static_cast<std::size_t>(kind)];
    // A click that runs past the end of the measure is cut there: wrapping it onto the downbeat
    // would smear the one tick that must stay clean.
    const std::int64_t end = std::min<std::int64_t>(n, position + static_cast<std::int64_t>(click.size()));
    for (std::int64_t i = std::max<std::int64_t>(position, 0); i < end; ++i) {
      const float sample = click[static_cast<std::size_t>(i - position)] * level;
      frames[2 * i] += sample;
      frames[2 * i + 1] += sample;
    }
    measure.tick_positions.push_back({position, beat_index, downbeat, !on_beat});
    if (++tick_in_beat == ticks_in_beat) {
      tick_in_beat = 0;
      beat_index = (beat_index + 1) % beats;
    }
  }

  float* const first_copy_end = frames + 2 * n;
  std::transform(frames, first_copy_end, frames, [](float s) { return std::clamp(s, -1.0f, 1.0f); });
  std::copy(frames, first_copy_end, first_copy_end);

  measure.count_in = count_in;
  log::get(log::METRONOME_LOGGER)
      ->debug("Rendered{}: {} BPM {} {}/4 => {} samples ({:.0f} ms)", count_in ? " count-in" : "", bpm,
              subdivision, beats, n, 1000.0 * static_cast<double>(n) / sample_rate);
  return measure;
}

}  // namespace

RenderedMeasure build_render_data(int sample_rate, int bpm, std::string_view subdivision,
                                  int beats_per_measure, const RawClicks& clicks) {
  return build_measure(sample_rate, bpm, subdivision, beats_per_measure, clicks, false);
}

RenderedMeasure build_count_in(int sample_rate, int bpm, int beats_per_measure, const RawClicks& clicks) {
  return build_measure(sample_rate, bpm, "quarter", beats_per_measure, clicks, true);
}

RenderedMeasure silent_copy(const RenderedMeasure& measure) {
  RenderedMeasure silent;
  silent.n = measure.n;
  silent.pattern_ext.assign(measure.pattern_ext.size(), 0.0f);
  silent.tick_positions = measure.tick_positions;
  return silent;
}

}  // namespace lumetto
