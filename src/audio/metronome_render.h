#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The metronome's sound, made ahead of time on the GUI thread: the three synthesised clicks and
// one rendered measure of them. The audio callback only ever copies out of a rendered measure.
namespace lumetto {

enum class ClickKind { downbeat = 0, beat = 1, subdivision = 2 };
inline constexpr std::size_t CLICK_KIND_COUNT = 3;

struct ClickParams {
  std::string_view name;
  float frequency_hz;
  float duration_ms;
};

// Indexed by ClickKind.
inline constexpr std::array<ClickParams, CLICK_KIND_COUNT> CLICK_PARAMS{{
    {"downbeat", 1100.0f, 16.0f},
    {"beat", 880.0f, 13.0f},
    {"subdivision", 1500.0f, 8.0f},
}};
// Level of each kind in the rendered measure, so the downbeat stands out and subdivisions recede.
inline constexpr std::array<float, CLICK_KIND_COUNT> VOLUME_MULTIPLIERS{1.0f, 0.85f, 0.5f};

// One click, mono (the measure puts the same sample on both channels). A decaying sine burst with
// its second harmonic at a quarter of the level, starting at zero phase, so the first sample is 0.
std::vector<float> make_click(float frequency_hz, float duration_ms, int sample_rate);

// The three clicks for a sample rate, indexed by ClickKind.
using RawClicks = std::array<std::vector<float>, CLICK_KIND_COUNT>;
RawClicks synthesise_clicks(int sample_rate);

struct TickPosition {
  std::int64_t position = 0;  // first frame of the tick within the measure
  int beat_index = 0;         // for a subdivision tick, the beat it subdivides
  bool is_downbeat = false;
  bool is_subdivision = false;

  friend bool operator==(const TickPosition&, const TickPosition&) = default;
};

// One measure of clicks at full level, immutable once built.
struct RenderedMeasure {
  // 2 × n interleaved stereo frames: the measure followed by a copy of itself, so a block that
  // starts anywhere in the first copy is one contiguous read even when it crosses the measure's end.
  std::vector<float> pattern_ext;
  std::int64_t n = 1;                        // the measure's length in frames
  std::vector<TickPosition> tick_positions;  // in tick order, which is also time order
  bool count_in = false;                     // its ticks are reported as count-in beats
};

// Nearest integer, an exact half going to the even neighbour. Tick positions use this so that a
// fractional tick length does not drift the whole pattern late, as truncating or rounding half up
// would.
std::int64_t round_half_even(double value);

// Renders one measure. Unknown subdivision keys click once per beat; beats are bounded to
// MIN_BEATS_PER_MEASURE..MAX_BEATS_PER_MEASURE. Throws std::bad_alloc when memory runs out.
RenderedMeasure build_render_data(int sample_rate, int bpm, std::string_view subdivision,
                                  int beats_per_measure, const RawClicks& clicks);

// One bar that counts the player in: a click on every beat, each with the downbeat's accent, no
// subdivisions. Its ticks carry the count-in mark.
RenderedMeasure build_count_in(int sample_rate, int bpm, int beats_per_measure, const RawClicks& clicks);

// The same measure without sound: its ticks are still reported, so a count-in that is not followed
// by the metronome still says where the first beat after it falls.
RenderedMeasure silent_copy(const RenderedMeasure& measure);

}  // namespace lumetto
