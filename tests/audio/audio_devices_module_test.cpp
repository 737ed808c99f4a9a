// The metronome's sound output and the MIDI pedals come from the audio-devices module. A program without
// it (the module taken away for the test; the test program's folder has no module files) keeps going:
// the engine says why it cannot sound, and the pedals' status says why there are none.
#include <gtest/gtest.h>

#include <QDir>
#include <string>

#include "audio/audio_output.h"
#include "audio/metronome_engine.h"
#include "audio/midi/midi_input.h"
#include "core/modules.h"
#include "support/without_module.h"

namespace lumetto::testing {
namespace {

std::string missing_module_text() {
  return QDir::toNativeSeparators(module_path(modules::audio_devices)).toStdString() +
         " is missing; installing Lumetto again brings it back";
}

class Silence final : public AudioRenderer {
 public:
  void render(float*, std::size_t, const BlockInfo&) noexcept override {}
};

TEST(AudioDevicesModule, WithoutItTheMetronomeStaysQuietAndTheOutputSaysWhy) {
  const WithoutModule without(modules::audio_devices, modules::portaudio_output_entry);
  MetronomeEngine engine;
  EXPECT_FALSE(engine.audio_output_available());
  engine.start();  // does nothing without an output, as when PortAudio cannot start
  EXPECT_FALSE(engine.is_running());
  engine.stop();

  const std::shared_ptr<AudioOutput> output = default_audio_output();
  EXPECT_FALSE(output->available());
  Silence silence;
  try {
    output->open(StreamFormat{}, silence);
    FAIL() << "a stream opened without a sound output";
  } catch (const AudioOutputError& error) {
    EXPECT_EQ(std::string(error.what()), "the sound output cannot be used: " + missing_module_text());
  }
}

TEST(AudioDevicesModule, WithoutItThePedalsAreNotAvailableAndTheirStatusSaysWhy) {
  const WithoutModule without(modules::audio_devices, modules::midi_input_entry);
  const auto input = midi::make_midi_input();
  EXPECT_FALSE(input->available());
  EXPECT_EQ(input->status(), "MIDI pedals cannot be used: " + missing_module_text() + ".");
  EXPECT_TRUE(input->port_names().empty());
  EXPECT_FALSE(input->open([](int, const std::vector<std::uint8_t>&) {}));
  input->close();
}

}  // namespace
}  // namespace lumetto::testing
