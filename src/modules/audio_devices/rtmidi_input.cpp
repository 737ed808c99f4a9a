// The MIDI half of the audio-devices module: pedals through RtMidi (audio/midi/midi_input.h is all it
// shares with the program).

#include "audio/midi/midi_input.h"

#include <RtMidi.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <utility>

#include "modules/module_entry.h"

namespace lumetto::midi {

namespace {

RtMidi::Api platform_api() {
#if defined(_WIN32)
  return RtMidi::WINDOWS_MM;
#elif defined(__APPLE__)
  return RtMidi::MACOSX_CORE;
#else
  // Named, not left to RtMidi: its search would also try JACK, whose library may start a server.
  return RtMidi::LINUX_ALSA;
#endif
}

// One open port: RtMidi calls back on a thread of its own, so the bytes go to the GUI thread queued.
struct OpenPort {
  std::unique_ptr<RtMidiIn> input;
  int index = 0;
  QObject* receiver = nullptr;
  MidiInput::BytesHandler* handler = nullptr;
};

void on_rtmidi_message(double, std::vector<unsigned char>* message, void* user_data) {
  if (message == nullptr || message->empty()) return;
  auto* port = static_cast<OpenPort*>(user_data);
  std::vector<std::uint8_t> bytes(message->begin(), message->end());
  QPointer<QObject> receiver(port->receiver);
  const int index = port->index;
  MidiInput::BytesHandler* handler = port->handler;
  QMetaObject::invokeMethod(
      port->receiver,
      [receiver, index, handler, bytes = std::move(bytes)] {
        if (receiver && handler != nullptr && *handler) (*handler)(index, bytes);
      },
      Qt::QueuedConnection);
}

class RtMidiInput : public MidiInput {
 public:
  RtMidiInput() {
#if !defined(_WIN32) && !defined(__APPLE__)
    if (!std::filesystem::exists("/dev/snd/seq")) {
      status_ = "No MIDI system on this computer (the ALSA sequencer, /dev/snd/seq, is missing).";
      return;
    }
#endif
    try {
      probe_ = std::make_unique<RtMidiIn>(platform_api(), "Lumetto");
    } catch (const RtMidiError& error) {
      status_ = "No MIDI system on this computer (" + error.getMessage() + ").";
    }
  }
  ~RtMidiInput() override { close(); }

  bool available() const override { return probe_ != nullptr; }
  std::string status() const override {
    if (!probe_) return status_;
    return "MIDI input ready.";
  }

  std::vector<std::string> port_names() override {
    std::vector<std::string> names;
    if (!probe_) return names;
    try {
      const unsigned count = probe_->getPortCount();
      for (unsigned i = 0; i < count; ++i) names.push_back(probe_->getPortName(i));
    } catch (const RtMidiError&) {
    }
    return names;
  }

  bool open(BytesHandler handler) override {
    close();
    if (!probe_) return false;
    handler_ = std::move(handler);
    const auto names = port_names();
    for (unsigned i = 0; i < names.size(); ++i) {
      auto port = std::make_unique<OpenPort>();
      try {
        port->input = std::make_unique<RtMidiIn>(platform_api(), "Lumetto");
        port->index = static_cast<int>(i);
        port->receiver = &receiver_;
        port->handler = &handler_;
        // Pedals send channel messages only: system exclusive, clock and active sensing stay out.
        port->input->ignoreTypes(true, true, true);
        port->input->setCallback(&on_rtmidi_message, port.get());
        port->input->openPort(i, "Lumetto pedals");
        ports_.push_back(std::move(port));
      } catch (const RtMidiError&) {
        // A port that went away between listing and opening: the others still serve.
      }
    }
    return !ports_.empty();
  }

  void close() override {
    for (auto& port : ports_) {
      try {
        port->input->cancelCallback();
        port->input->closePort();
      } catch (const RtMidiError&) {
      }
    }
    ports_.clear();
  }

 private:
  std::string status_;
  std::unique_ptr<RtMidiIn> probe_;  // lists the ports
  QObject receiver_;                 // lives on the GUI thread; queued calls die with it
  BytesHandler handler_;
  std::vector<std::unique_ptr<OpenPort>> ports_;
};

}  // namespace

}  // namespace lumetto::midi

LUMETTO_MODULE_ENTRY lumetto::midi::MidiInput* lumetto_new_midi_input() {
  return new lumetto::midi::RtMidiInput;
}
