#include "ui/timer/tap_tempo.h"

#include <algorithm>
#include <cmath>

namespace lumetto {

std::optional<int> TapTempo::tap(std::int64_t now_ms) {
  if (!taps_.empty() && (now_ms - taps_.back() >= RESET_AFTER_MS || now_ms < taps_.back())) taps_.clear();
  taps_.push_back(now_ms);
  if (taps_.size() > static_cast<std::size_t>(MAX_TAPS)) taps_.erase(taps_.begin());
  if (taps_.size() < static_cast<std::size_t>(MIN_TAPS)) return std::nullopt;
  // The mean of the intervals is the whole span over their number.
  const double span = static_cast<double>(taps_.back() - taps_.front());
  const double intervals = static_cast<double>(taps_.size() - 1);
  // Taps at the same millisecond have no tempo that can be played: the fastest it is.
  if (span <= 0.0) return max_bpm_;
  const double bpm = 60000.0 * intervals / span;
  return static_cast<int>(
      std::lround(std::clamp(bpm, static_cast<double>(min_bpm_), static_cast<double>(max_bpm_))));
}

}  // namespace lumetto
