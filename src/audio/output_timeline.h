#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lumetto {

// Notices gaps in the sound that the host does not flag.
//
// For every block the host says when its first frame will be heard (PortAudio's
// outputBufferDacTime). On a steady device that time minus the frames delivered before the block
// stays put; when the device ran dry and played silence, everything after comes that much late and
// the difference jumps by the length of the silence (and falls when frames were skipped). Through
// PulseAudio the jump shows within a few blocks, sometimes split over two or three, with a frame or
// two of jitter in between, a larger settling at the stream's start, and, on a busy machine, a
// creep of up to a frame or two per block that no recording shows.
//
// So: the first STARTUP_BLOCKS blocks only set the reference (a gap among them cannot be told from
// the settling; only the host's flags count there). Afterwards a departure of more than
// GAP_THRESHOLD_FRAMES from it is one gap, and the reference then follows the timeline for
// SETTLE_BLOCKS so the rest of the same jump is not counted again. A block the host flagged is
// already counted by its flags; its jump is followed the same way. Otherwise the reference follows
// the timeline by at most DRIFT_FRAMES_PER_BLOCK, which absorbs that creep and a device clock that
// runs a little fast or slow against the system's, but not a jump that shows within a few blocks.
// (The figures come from recording the test server's sink on a loaded machine: a threshold of 32
// frames, 0.7 ms, stays clear of the jitter and catches every gap of a millisecond or more.)
//
// on_block() runs on the audio thread: arithmetic on atomics, nothing else. reset() is for the GUI
// thread before a stream starts.
class OutputTimeline {
 public:
  static constexpr double GAP_THRESHOLD_FRAMES = 32.0;
  static constexpr int SETTLE_BLOCKS = 4;
  static constexpr int STARTUP_BLOCKS = 8;
  static constexpr double DRIFT_FRAMES_PER_BLOCK = 2.0;

  explicit OutputTimeline(int sample_rate) : sample_rate_(sample_rate) {}

  void reset() noexcept;

  // One block of `frames` frames whose first frame is heard at `output_time` seconds on the stream's
  // clock (0 or less: the host does not say, and the block is only counted). `flagged`: the host
  // reported trouble with it. Returns the jump in frames when this block reveals an unflagged gap
  // (positive: silence was inserted, negative: frames were skipped), else 0.
  double on_block(double output_time, std::size_t frames, bool flagged) noexcept;

 private:
  const int sample_rate_;
  std::atomic<std::int64_t> delivered_{0};  // frames handed to the host before this block
  std::atomic<bool> anchored_{false};
  std::atomic<double> anchor_{0.0};  // where output time minus delivered frames should stay, in frames
  std::atomic<int> settle_{0};       // blocks left in which the reference follows the timeline
};

}  // namespace lumetto
