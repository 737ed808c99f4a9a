#pragma once

#include <functional>
#include <memory>

#include "audio/audio_output.h"

namespace lumetto {

// An audio output that sets up the real one only when a metronome first asks for it. Bringing up the
// audio system (PortAudio probing ALSA, JACK and PulseAudio, loading their plug-ins) costs a few
// hundred milliseconds and several megabytes; a window that merely might play a metronome should
// not make the musician wait for that before it appears. GUI thread only, as the engine's start is.
class DeferredAudioOutput final : public AudioOutput {
 public:
  using Factory = std::function<std::shared_ptr<AudioOutput>()>;

  explicit DeferredAudioOutput(Factory factory = &default_audio_output);

  bool available() const override;
  std::unique_ptr<AudioStream> open(const StreamFormat& format, AudioRenderer& renderer) override;

  // Whether the real output has been set up yet.
  bool started() const { return output_ != nullptr; }

 private:
  AudioOutput& output() const;

  Factory factory_;
  mutable std::shared_ptr<AudioOutput> output_;
};

}  // namespace lumetto
