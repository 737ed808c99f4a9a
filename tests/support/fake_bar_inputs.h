#pragma once

// Stand-ins for the desktop's keys and the MIDI system behind BarShortcuts: a desktop that records
// what is grabbed and refuses the keys a test says another program holds, and a MIDI input fed with
// recorded bytes.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/midi/midi_input.h"
#include "ui/timer/bar_shortcuts.h"
#include "window_management/hotkeys/hotkey_backend.h"

namespace lumetto::testing {

struct FakeDesktopKeys {
  bool available = true;
  std::string reason;
  std::vector<hotkeys::Chord> refused;  // held by another program
  std::map<int, hotkeys::Chord> grabbed;
  int probes = 0;
  std::function<void(int, bool)>* activated = nullptr;

  // Presses a chord as the desktop would report it: to the id that holds it.
  bool press(const hotkeys::Chord& chord, bool repeat = false) {
    for (const auto& [id, held] : grabbed) {
      if (held == chord && activated != nullptr && *activated) {
        (*activated)(id, repeat);
        return true;
      }
    }
    return false;
  }
  bool holds(const hotkeys::Chord& chord) const {
    for (const auto& [id, held] : grabbed) {
      if (held == chord) return true;
    }
    return false;
  }
};

class FakeHotkeyBackend : public hotkeys::HotkeyBackend {
 public:
  explicit FakeHotkeyBackend(FakeDesktopKeys& desktop) : desktop_(desktop) { desktop_.activated = &activated; }
  ~FakeHotkeyBackend() override { desktop_.activated = nullptr; }
  bool available() const override { return desktop_.available; }
  std::string unavailable_reason() const override { return desktop_.reason; }
  hotkeys::GrabResult grab(int id, const hotkeys::Chord& chord) override {
    if (!desktop_.available) return hotkeys::GrabResult::unsupported;
    if (refused(chord)) return hotkeys::GrabResult::taken;
    desktop_.grabbed[id] = chord;
    return hotkeys::GrabResult::ok;
  }
  void release(int id) override { desktop_.grabbed.erase(id); }
  void release_all() override { desktop_.grabbed.clear(); }
  hotkeys::GrabResult probe(const hotkeys::Chord& chord) override {
    ++desktop_.probes;
    if (!desktop_.available) return hotkeys::GrabResult::unsupported;
    return refused(chord) ? hotkeys::GrabResult::taken : hotkeys::GrabResult::ok;
  }

 private:
  bool refused(const hotkeys::Chord& chord) const {
    for (const auto& held : desktop_.refused) {
      if (held == chord) return true;
    }
    return false;
  }
  FakeDesktopKeys& desktop_;
};

struct FakeMidiSystem {
  bool available = true;
  std::string status = "No MIDI system on this computer.";
  std::vector<std::string> ports{"Pedal Board MIDI 1"};
  bool open = false;
  int opens = 0;
  midi::MidiInput::BytesHandler handler;

  // Bytes as port `port` delivered them; false when nobody listens.
  bool send(const std::vector<std::uint8_t>& bytes, int port = 0) {
    if (!open || !handler) return false;
    handler(port, bytes);
    return true;
  }
};

class FakeMidiInput : public midi::MidiInput {
 public:
  explicit FakeMidiInput(FakeMidiSystem& system) : system_(system) {}
  ~FakeMidiInput() override { close(); }
  bool available() const override { return system_.available; }
  std::string status() const override { return system_.available ? "MIDI input ready." : system_.status; }
  std::vector<std::string> port_names() override { return system_.available ? system_.ports : std::vector<std::string>{}; }
  bool open(BytesHandler handler) override {
    if (!system_.available) return false;
    system_.handler = std::move(handler);
    system_.open = true;
    ++system_.opens;
    return true;
  }
  void close() override {
    system_.open = false;
    system_.handler = nullptr;
  }

 private:
  FakeMidiSystem& system_;
};

// BarShortcuts over the two stand-ins.
inline std::unique_ptr<BarShortcuts> fake_bar_shortcuts(FakeDesktopKeys& keys, FakeMidiSystem& midi) {
  return std::make_unique<BarShortcuts>([&keys] { return std::make_unique<FakeHotkeyBackend>(keys); },
                                        [&midi] { return std::make_unique<FakeMidiInput>(midi); });
}

}  // namespace lumetto::testing
