#pragma once

namespace lumetto {

// One metronome tick, as the audio thread reports it to the window that shows the beat.
// Eight bytes, so a queue slot holding one is a lock-free atomic.
struct BeatNotification {
  int beat_index = 0;           // 0 .. beats per measure - 1
  bool is_downbeat = false;     // only the first tick of beat 0
  bool is_subdivision = false;  // every tick that is not the first of its beat
  bool is_count_in = false;     // a beat of the bar that counts the player in

  friend bool operator==(const BeatNotification&, const BeatNotification&) = default;
};

}  // namespace lumetto
