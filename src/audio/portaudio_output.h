#pragma once

#include <string>

#include "audio/audio_output.h"

namespace lumetto {

// The real output: one PortAudio callback stream per open() on the default output device.
// PortAudio is initialised once for the process (by the constructor) and terminated when the last
// holder lets go, after every stream it handed out is closed.
//
// With `realtime_scheduling`, streams on ALSA ask for a real-time (FIFO) callback thread, so a busy
// machine does not starve the clicks. The system may refuse; the stream then plays at normal
// priority and the refusal is logged.
class PortAudioOutput final : public AudioOutput {
 public:
  explicit PortAudioOutput(bool realtime_scheduling = true);
  ~PortAudioOutput() override;
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  bool available() const override { return initialised_; }
  std::unique_ptr<AudioStream> open(const StreamFormat& format, AudioRenderer& renderer) override;

  // Why PortAudio could not be initialised; empty when it was.
  const std::string& init_error() const { return init_error_; }

 private:
  const bool realtime_scheduling_;
  bool initialised_ = false;
  std::string init_error_;
};

}  // namespace lumetto
