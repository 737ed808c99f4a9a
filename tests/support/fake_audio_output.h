#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_output.h"

namespace lumetto {

// An output without a device, for tests and benchmarks: whoever holds it turns the crank. pump()
// runs the started stream's callback for one block, like the host's audio thread would, from any
// one thread. As with PortAudio, stopping or closing a stream waits for a block in progress, and
// no block is rendered for a stream that is not started.
class FakeAudioOutput final : public AudioOutput {
 public:
  FakeAudioOutput();

  bool available() const override;
  std::unique_ptr<AudioStream> open(const StreamFormat& format, AudioRenderer& renderer) override;

  // Scripted faults.
  void set_available(bool available);
  void fail_open_with(std::optional<std::string> error);   // every open() throws this text
  void fail_start_with(std::optional<std::string> error);  // every start() throws this text

  // What the engine did.
  int opened_count() const;       // open() calls that succeeded
  int open_stream_count() const;  // streams not yet closed
  bool has_started_stream() const;
  StreamFormat last_format() const;

  // One block from the started stream's callback into `out` (frames × channels samples). Returns
  // false, leaving `out` alone, when no stream is started. Allocates nothing. The block is told when
  // it will be heard by the output's clock: a steady device that plays every frame it is given, one
  // after the other, from the stream's start on (plus any gaps scripted below).
  bool pump_into(float* out, std::size_t frames, unsigned status_flags = 0);
  // The same, returning the block; empty when no stream is started.
  std::vector<float> pump(std::size_t frames, unsigned status_flags = 0);

  // The device plays `frames` frames of silence of its own before the next block (a negative count
  // skips frames instead): every later block is heard that much later (earlier).
  void device_gap(std::int64_t frames);
  // Whether blocks are told when they will be heard (some hosts never say).
  void set_reports_output_time(bool reports);
  // When the next block will be heard, in seconds, as pump() would tell it.
  double next_output_time() const;

  // The started stream's renderer, or null; for timing the callback alone. Calling it directly
  // skips the wait that stop() relies on, so the caller must not stop or close streams meanwhile.
  AudioRenderer* started_renderer() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lumetto
