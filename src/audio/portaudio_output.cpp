#include "audio/portaudio_output.h"

#include <portaudio.h>

#include "core/logging.h"

namespace lumetto {

namespace {

std::string error_text(PaError error) {
  std::string text = Pa_GetErrorText(error);
  if (error == paUnanticipatedHostError) {
    // PortAudio's own text says nothing useful here; the host API's message does.
    if (const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
        info && info->errorText && *info->errorText) {
      text += ": ";
      text += info->errorText;
    }
  }
  return text;
}

unsigned to_stream_status(PaStreamCallbackFlags flags) {
  unsigned status = 0;
  if (flags & paInputUnderflow) status |= stream_status::input_underflow;
  if (flags & paInputOverflow) status |= stream_status::input_overflow;
  if (flags & paOutputUnderflow) status |= stream_status::output_underflow;
  if (flags & paOutputOverflow) status |= stream_status::output_overflow;
  if (flags & paPrimingOutput) status |= stream_status::priming_output;
  return status;
}

// PortAudio's callback thread enters here. Nothing but the renderer runs on it.
int stream_callback(const void* /*input*/, void* output, unsigned long frames,
                    const PaStreamCallbackTimeInfo* /*time*/, PaStreamCallbackFlags flags, void* user) {
  static_cast<AudioRenderer*>(user)->render(static_cast<float*>(output), frames, to_stream_status(flags));
  return paContinue;
}

class PortAudioStream final : public AudioStream {
 public:
  explicit PortAudioStream(PaStream* stream) : stream_(stream) {}
  ~PortAudioStream() override { close(); }

  void start() override {
    if (const PaError error = Pa_StartStream(stream_); error != paNoError)
      throw AudioOutputError(error_text(error));
  }

  void stop() noexcept override {
    if (stream_ != nullptr) Pa_StopStream(stream_);
  }

  void close() noexcept override {
    if (stream_ == nullptr) return;
    // Pa_CloseStream stops a running stream first (waiting for the callback to return).
    Pa_CloseStream(stream_);
    stream_ = nullptr;
  }

 private:
  PaStream* stream_;
};

}  // namespace

PortAudioOutput::PortAudioOutput() {
  if (const PaError error = Pa_Initialize(); error != paNoError) {
    init_error_ = error_text(error);
    log::get(log::METRONOME_LOGGER)->warn("PortAudio could not be initialised: {}", init_error_);
    return;
  }
  initialised_ = true;
}

PortAudioOutput::~PortAudioOutput() {
  if (initialised_) Pa_Terminate();
}

std::unique_ptr<AudioStream> PortAudioOutput::open(const StreamFormat& format, AudioRenderer& renderer) {
  if (!initialised_) throw AudioOutputError(init_error_);
  PaStreamParameters parameters{};
  parameters.device = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* device =
      parameters.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(parameters.device);
  // Without an audio server ALSA may offer no output at all; that is the same fault to the caller
  // as a device that refuses to open.
  if (device == nullptr) throw AudioOutputError(Pa_GetErrorText(paDeviceUnavailable));
  parameters.channelCount = format.channels;
  parameters.sampleFormat = paFloat32;
  parameters.suggestedLatency = device->defaultLowOutputLatency;
  parameters.hostApiSpecificStreamInfo = nullptr;

  PaStream* stream = nullptr;
  const PaError error = Pa_OpenStream(&stream, nullptr, &parameters, format.sample_rate,
                                      static_cast<unsigned long>(format.frames_per_block), paNoFlag,
                                      &stream_callback, &renderer);
  if (error != paNoError) throw AudioOutputError(error_text(error));
  return std::make_unique<PortAudioStream>(stream);
}

std::shared_ptr<AudioOutput> default_audio_output() {
  // Loaded once: whether PortAudio works is a fact about this run of the program.
  static const std::shared_ptr<AudioOutput> output = std::make_shared<PortAudioOutput>();
  return output;
}

}  // namespace lumetto
