#include "audio/audio_output.h"

#include <QString>
#include <array>
#include <cstdio>
#include <utility>

#include "core/logging.h"
#include "core/modules.h"

namespace lumetto {

std::string describe_stream_status(unsigned flags) {
  static constexpr std::array<std::pair<unsigned, const char*>, 5> NAMES{{
      {stream_status::input_underflow, "input underflow"},
      {stream_status::input_overflow, "input overflow"},
      {stream_status::output_underflow, "output underflow"},
      {stream_status::output_overflow, "output overflow"},
      {stream_status::priming_output, "priming output"},
  }};
  std::string text;
  unsigned rest = flags;
  for (const auto& [bit, name] : NAMES) {
    if ((flags & bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += name;
    // Flags 0x24 leave 0x20 here, giving "output underflow, unknown status 0x20".
    rest &= ~bit;
  }
  if (rest != 0) {
    if (!text.empty()) text += ", ";
    // With a 32-bit unsigned, 17 fixed characters, 8 digits and the terminator need 26 bytes.
    char hex[32];
    std::snprintf(hex, sizeof hex, "unknown status 0x%x", rest);
    text += hex;
  }
  if (text.empty()) text = "no status";
  return text;
}

namespace {

// The output of a program whose audio-devices module cannot be had: no stream opens, and the reason is
// the error every caller already reports.
class MissingAudioOutput final : public AudioOutput {
 public:
  explicit MissingAudioOutput(std::string problem) : problem_(std::move(problem)) {}
  bool available() const override { return false; }
  std::unique_ptr<AudioStream> open(const StreamFormat&, AudioRenderer&) override {
    throw AudioOutputError(problem_);
  }

 private:
  std::string problem_;
};

void warn_metronome(const char* text) { log::get(log::METRONOME_LOGGER)->warn("{}", text); }

using NewPortAudioOutput = AudioOutput* (*)(bool realtime_scheduling, void (*warn)(const char*));

}  // namespace

std::shared_ptr<AudioOutput> default_audio_output() {
  // Made once: whether PortAudio works is a fact about this run of the program.
  static const std::shared_ptr<AudioOutput> output = []() -> std::shared_ptr<AudioOutput> {
    const ModuleEntry entry = module_entry(modules::audio_devices, modules::portaudio_output_entry);
    if (entry.address != nullptr) {
      return std::shared_ptr<AudioOutput>(
          reinterpret_cast<NewPortAudioOutput>(entry.address)(false, &warn_metronome));
    }
    return std::make_shared<MissingAudioOutput>("the sound output cannot be used: " +
                                                entry.problem.toStdString());
  }();
  return output;
}

}  // namespace lumetto
