#include "modules/audio_devices/portaudio_output.h"

#include <portaudio.h>

#if __has_include(<pa_linux_alsa.h>)
#include <pa_linux_alsa.h>
#define LUMETTO_HAVE_PA_ALSA 1
#endif

#include "modules/module_entry.h"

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
                    const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* user) {
  const BlockInfo info{to_stream_status(flags), time != nullptr ? time->outputBufferDacTime : 0.0};
  static_cast<AudioRenderer*>(user)->render(static_cast<float*>(output), frames, info);
  return paContinue;
}

// Asks for (or stops asking for) a real-time callback thread; only ALSA streams know how.
void set_realtime(PaStream* stream, bool on) {
#ifdef LUMETTO_HAVE_PA_ALSA
  PaAlsa_EnableRealtimeScheduling(stream, on ? 1 : 0);
#else
  (void)stream;
  (void)on;
#endif
}

void say(PortAudioOutput::Warn warn, const std::string& text) {
  if (warn != nullptr) warn(text.c_str());
}

class PortAudioStream final : public AudioStream {
 public:
  PortAudioStream(PaStream* stream, bool realtime, PortAudioOutput::Warn warn)
      : stream_(stream), realtime_(realtime), warn_(warn) {
    if (realtime_) set_realtime(stream_, true);
  }
  ~PortAudioStream() override { close(); }

  void start() override {
    PaError error = Pa_StartStream(stream_);
    if (error != paNoError && realtime_) {
      // PortAudio fails the start when the system will not give the callback thread real-time
      // priority (no permission, a container's limits): clicks at normal priority beat no clicks.
      say(warn_,
          "Real-time scheduling refused (" + error_text(error) + "); the metronome plays at normal priority");
      realtime_ = false;
      set_realtime(stream_, false);
      error = Pa_StartStream(stream_);
    }
    if (error != paNoError) throw AudioOutputError(error_text(error));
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
  bool realtime_;
  PortAudioOutput::Warn warn_;
};

// Only an ALSA stream may be handed to the ALSA extension; it takes any stream for one of its own.
bool is_alsa_device(PaDeviceIndex device) {
#ifdef LUMETTO_HAVE_PA_ALSA
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  const PaHostApiInfo* host = info != nullptr ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
  return host != nullptr && host->type == paALSA;
#else
  (void)device;
  return false;
#endif
}

}  // namespace

PortAudioOutput::PortAudioOutput(bool realtime_scheduling, Warn warn)
    : realtime_scheduling_(realtime_scheduling), warn_(warn) {
  if (const PaError error = Pa_Initialize(); error != paNoError) {
    init_error_ = error_text(error);
    say(warn_, "PortAudio could not be initialised: " + init_error_);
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
  return std::make_unique<PortAudioStream>(stream, realtime_scheduling_ && is_alsa_device(parameters.device),
                                           warn_);
}

}  // namespace lumetto

LUMETTO_MODULE_ENTRY lumetto::AudioOutput* lumetto_new_portaudio_output(bool realtime_scheduling,
                                                                        lumetto::PortAudioOutput::Warn warn) {
  return new lumetto::PortAudioOutput(realtime_scheduling, warn);
}

LUMETTO_MODULE_VERSION(lumetto_audio_devices)
