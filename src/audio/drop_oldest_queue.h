#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace lumetto {

// A bounded first-in first-out queue between exactly one producer thread and one consumer thread.
// The producer is an audio callback, so push() never blocks, never allocates and never waits for
// the consumer: when the queue is full it discards the oldest entry instead.
//
// How dropping stays safe while the consumer drains at the same time: `head_` (the next entry to
// read) is advanced by compare-and-swap, both by the consumer taking an entry and by the producer
// dropping one, so exactly one of them wins each entry. Slots are atomics, so a consumer that reads
// a slot the producer is reusing sees a whole old or new value, and then loses its compare-and-swap
// (the producer only reuses a slot after `head_` has moved past it) and retries. The counters are
// 64-bit and only grow, so there is no ABA.
template <typename T, std::size_t Capacity>
class DropOldestQueue {
  static_assert(Capacity > 0);
  static_assert(std::is_trivially_copyable_v<T>);
  static_assert(std::atomic<T>::is_always_lock_free, "entries must fit a lock-free atomic");

 public:
  static constexpr std::size_t capacity() { return Capacity; }

  // Producer only. Returns false when the oldest entry had to be dropped to make room.
  bool push(const T& value) noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    std::uint64_t head = head_.load(std::memory_order_acquire);
    bool kept_all = true;
    if (tail - head >= Capacity) {
      // Full. If the consumer takes the oldest entry first, our exchange fails and there is room.
      kept_all = !head_.compare_exchange_strong(head, head + 1, std::memory_order_acq_rel,
                                                std::memory_order_acquire);
    }
    slots_[tail % Capacity].store(value, std::memory_order_relaxed);
    tail_.store(tail + 1, std::memory_order_release);
    return kept_all;
  }

  // Consumer only. The oldest entry, or nothing when the queue is empty.
  std::optional<T> pop() noexcept {
    std::uint64_t head = head_.load(std::memory_order_acquire);
    for (;;) {
      const std::uint64_t tail = tail_.load(std::memory_order_acquire);
      if (head >= tail) return std::nullopt;
      const T value = slots_[head % Capacity].load(std::memory_order_relaxed);
      // Fails when the producer dropped this entry meanwhile; `head` then holds the new oldest.
      if (head_.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        return value;
      }
    }
  }

  // Consumer only: discards everything queued so far.
  void clear() noexcept {
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    std::uint64_t head = head_.load(std::memory_order_acquire);
    while (head < tail &&
           !head_.compare_exchange_weak(head, tail, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
  }

  // Exact when the producer is idle; a snapshot otherwise.
  std::size_t size() const noexcept {
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    return tail > head ? static_cast<std::size_t>(tail - head) : 0;
  }
  bool empty() const noexcept { return size() == 0; }

 private:
  // Apart, so the two threads do not fight over one cache line.
  alignas(64) std::atomic<std::uint64_t> head_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};
  alignas(64) std::array<std::atomic<T>, Capacity> slots_{};
};

}  // namespace lumetto
