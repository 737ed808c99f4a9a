#include "audio/output_timeline.h"

#include <algorithm>
#include <cmath>

namespace lumetto {

void OutputTimeline::reset() noexcept {
  delivered_.store(0, std::memory_order_relaxed);
  anchored_.store(false, std::memory_order_relaxed);
  anchor_.store(0.0, std::memory_order_relaxed);
  settle_.store(0, std::memory_order_relaxed);
}

double OutputTimeline::on_block(double output_time, std::size_t frames, bool flagged) noexcept {
  const std::int64_t delivered = delivered_.load(std::memory_order_relaxed);
  delivered_.store(delivered + static_cast<std::int64_t>(frames), std::memory_order_relaxed);
  // NaN fails this test too.
  if (!(output_time > 0.0)) return 0.0;

  const double offset = output_time * sample_rate_ - static_cast<double>(delivered);
  if (!anchored_.load(std::memory_order_relaxed)) {
    anchored_.store(true, std::memory_order_relaxed);
    anchor_.store(offset, std::memory_order_relaxed);
    settle_.store(STARTUP_BLOCKS, std::memory_order_relaxed);
    return 0.0;
  }
  if (flagged) {
    anchor_.store(offset, std::memory_order_relaxed);
    settle_.store(SETTLE_BLOCKS, std::memory_order_relaxed);
    return 0.0;
  }
  if (const int settle = settle_.load(std::memory_order_relaxed); settle > 0) {
    anchor_.store(offset, std::memory_order_relaxed);
    settle_.store(settle - 1, std::memory_order_relaxed);
    return 0.0;
  }
  const double anchor = anchor_.load(std::memory_order_relaxed);
  const double departure = offset - anchor;
  if (std::abs(departure) > GAP_THRESHOLD_FRAMES) {
    anchor_.store(offset, std::memory_order_relaxed);
    settle_.store(SETTLE_BLOCKS, std::memory_order_relaxed);
    return departure;
  }
  anchor_.store(anchor + std::clamp(departure, -DRIFT_FRAMES_PER_BLOCK, DRIFT_FRAMES_PER_BLOCK),
                std::memory_order_relaxed);
  return 0.0;
}

}  // namespace lumetto
