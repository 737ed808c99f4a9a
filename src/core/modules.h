#pragma once

// Parts of the program that need a large library only for one window or one sound are built as modules
// of their own and loaded the first time they are needed, so that starting Lumetto does not load those
// libraries: the journal's charts (Qt Charts), the countdown's alarm (Qt Multimedia), and the
// metronome's sound output and the MIDI pedals (PortAudio, RtMidi), the update check and the socket
// between starts on one library (Qt Network).
//
// A module is found only in the program's own folder for modules, named from where the running program
// is (never through a search path):
//   Linux and other Unix:  <program folder>/../lib/lumetto/<module>.so
//   macOS:                 Lumetto.app/Contents/PlugIns/<module>.so
//   Windows:               <program folder>\<module>.dll
// Programs that link a module's code in (the tests, the benchmarks) say so with link_module_entry, and
// no file is loaded for it.

#include <QString>

namespace lumetto {

// The modules there are, and the entry each one offers.
namespace modules {
inline constexpr const char* journal_charts = "lumetto_journal_charts";
inline constexpr const char* journal_charts_entry = "lumetto_new_journal_chart";
inline constexpr const char* alarm_sound = "lumetto_alarm_sound";
inline constexpr const char* alarm_sound_entry = "lumetto_new_alarm_sound";
inline constexpr const char* audio_devices = "lumetto_audio_devices";
inline constexpr const char* portaudio_output_entry = "lumetto_new_portaudio_output";
inline constexpr const char* midi_input_entry = "lumetto_new_midi_input";
inline constexpr const char* network = "lumetto_network";
inline constexpr const char* fetch_http_entry = "lumetto_fetch_http";
inline constexpr const char* listen_entry = "lumetto_listen_for_later_starts";
inline constexpr const char* ask_holder_entry = "lumetto_ask_the_holder_to_come_forward";
inline constexpr const char* all[] = {journal_charts, alarm_sound, audio_devices, network};
}  // namespace modules

struct ModuleEntry {
  void* address = nullptr;  // the entry, or null when it could not be had
  QString problem;          // why not, for the log and the musician: the file and the loader's reason
};

// The module's file where this program looks for it.
QString module_path(const char* module);

// The entry `entry` of `module`: loaded on first use (once per module; a module that failed to load is
// logged then and not tried again). Any thread may ask, before or after the Qt application exists.
ModuleEntry module_entry(const char* module, const char* entry);

// Why `module` cannot be used (loading it if that was not tried yet); empty when it can, or when this
// program has its code linked in.
QString module_problem(const char* module);

// Tells module_entry that this program has the module's entry linked in. `address` null takes it back.
void link_module_entry(const char* module, const char* entry, void* address);

}  // namespace lumetto
