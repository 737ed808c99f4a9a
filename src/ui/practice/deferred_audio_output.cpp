#include "ui/practice/deferred_audio_output.h"

namespace lumetto {

DeferredAudioOutput::DeferredAudioOutput(Factory factory) : factory_(std::move(factory)) {}

bool DeferredAudioOutput::available() const { return output().available(); }

std::unique_ptr<AudioStream> DeferredAudioOutput::open(const StreamFormat& format, AudioRenderer& renderer) {
  return output().open(format, renderer);
}

AudioOutput& DeferredAudioOutput::output() const {
  if (!output_) output_ = factory_();
  return *output_;
}

}  // namespace lumetto
