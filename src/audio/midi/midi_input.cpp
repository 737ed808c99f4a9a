#include "audio/midi/midi_input.h"

#include <QString>
#include <string>
#include <utility>

#include "core/modules.h"

namespace lumetto::midi {

namespace {

// The pedals of a program whose audio-devices module cannot be had: none, and the preferences say why.
class MissingMidiInput final : public MidiInput {
 public:
  explicit MissingMidiInput(std::string problem) : problem_(std::move(problem)) {}
  bool available() const override { return false; }
  std::string status() const override { return "MIDI pedals cannot be used: " + problem_ + "."; }
  std::vector<std::string> port_names() override { return {}; }
  bool open(BytesHandler) override { return false; }
  void close() override {}

 private:
  std::string problem_;
};

using NewMidiInput = MidiInput* (*)();

}  // namespace

std::unique_ptr<MidiInput> make_midi_input() {
  const ModuleEntry entry = module_entry(modules::audio_devices, modules::midi_input_entry);
  if (entry.address != nullptr)
    return std::unique_ptr<MidiInput>(reinterpret_cast<NewMidiInput>(entry.address)());
  return std::make_unique<MissingMidiInput>(entry.problem.toStdString());
}

}  // namespace lumetto::midi
