#pragma once

#include <string>

#include "audio/audio_output.h"

namespace lumetto {

// The real output: one PortAudio callback stream per open() on the default output device. It lives in
// the audio-devices module (core/modules.h), with nothing of Lumetto linked in: what it has to say goes
// to the `warn` it is given.
// PortAudio is initialised once for the process (by the constructor) and terminated when the last
// holder lets go, after every stream it handed out is closed.
//
// With `realtime_scheduling`, streams on ALSA ask for a real-time (FIFO) callback thread. The system
// may refuse; the stream then plays at normal priority. The program does not ask: through the ALSA
// plugin of a sound server (PulseAudio here, the usual case on a desktop) the callback only feeds
// the server's client library, and recording the test server's sink with both cores busy showed
// two to four times as many gaps with a real-time callback as without (for example 213 against 77
// and 152 against 35 in 30 s), and timing that hid some of them from the gap watch.
class PortAudioOutput final : public AudioOutput {
 public:
  using Warn = void (*)(const char* text);
  explicit PortAudioOutput(bool realtime_scheduling = false, Warn warn = nullptr);
  ~PortAudioOutput() override;
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  bool available() const override { return initialised_; }
  std::unique_ptr<AudioStream> open(const StreamFormat& format, AudioRenderer& renderer) override;

  // Why PortAudio could not be initialised; empty when it was.
  const std::string& init_error() const { return init_error_; }

 private:
  const bool realtime_scheduling_;
  const Warn warn_;
  bool initialised_ = false;
  std::string init_error_;
};

}  // namespace lumetto
