#pragma once

// MIDI input from foot controllers: every input port of the platform's MIDI layer (the ALSA sequencer
// on Linux, CoreMIDI, WinMM), through RtMidi. Behind this seam so tests feed recorded bytes instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumetto::midi {

class MidiInput {
 public:
  // The bytes of one message as the port delivered them, with the port's index.
  using BytesHandler = std::function<void(int port, const std::vector<std::uint8_t>& bytes)>;

  virtual ~MidiInput() = default;
  // False where the computer has no MIDI system at all; `status` then says so, for the preferences.
  virtual bool available() const = 0;
  virtual std::string status() const = 0;
  virtual std::vector<std::string> port_names() = 0;
  // Listens on every input port there is now; `handler` is called on the GUI thread. True when at
  // least one port is open.
  virtual bool open(BytesHandler handler) = 0;
  virtual void close() = 0;
};

// RtMidi over the platform's MIDI layer, from the audio-devices module (core/modules.h); without the
// module, an input that is not available and says why.
std::unique_ptr<MidiInput> make_midi_input();

}  // namespace lumetto::midi
