// For programs that link this module's code in (the tests, the benchmarks): its entries are known from
// the start, and no module file is loaded.

#include "core/modules.h"

namespace lumetto {
class AudioOutput;
namespace midi {
class MidiInput;
}  // namespace midi
}  // namespace lumetto

extern "C" lumetto::AudioOutput* lumetto_new_portaudio_output(bool realtime_scheduling,
                                                              void (*warn)(const char* text));
extern "C" lumetto::midi::MidiInput* lumetto_new_midi_input();

namespace {

const bool linked = [] {
  lumetto::link_module_entry(lumetto::modules::audio_devices, lumetto::modules::portaudio_output_entry,
                             reinterpret_cast<void*>(&lumetto_new_portaudio_output));
  lumetto::link_module_entry(lumetto::modules::audio_devices, lumetto::modules::midi_input_entry,
                             reinterpret_cast<void*>(&lumetto_new_midi_input));
  return true;
}();

}  // namespace
