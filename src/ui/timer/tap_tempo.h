#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace lumetto {

// The tempo a player taps. Fed with the time of each tap (milliseconds on any steady clock), it
// answers with the tempo of the taps so far: the mean interval of the last MAX_TAPS taps, once there
// are MIN_TAPS of them. A pause of RESET_AFTER_MS or more begins a new series, so a tap after a
// pause is not averaged with the taps before it.
class TapTempo {
 public:
  static constexpr int MIN_TAPS = 3;
  static constexpr int MAX_TAPS = 8;
  static constexpr std::int64_t RESET_AFTER_MS = 2000;

  TapTempo(int min_bpm, int max_bpm) : min_bpm_(min_bpm), max_bpm_(max_bpm) {}

  // The tempo after this tap, rounded to whole BPM and clamped to the range, or nothing while too
  // few taps were made. A time earlier than the previous tap (a clock that jumped) begins a new
  // series too.
  std::optional<int> tap(std::int64_t now_ms);
  void reset() { taps_.clear(); }
  int taps() const { return static_cast<int>(taps_.size()); }

 private:
  int min_bpm_;
  int max_bpm_;
  std::vector<std::int64_t> taps_;
};

}  // namespace lumetto
