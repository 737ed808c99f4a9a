#pragma once

// Reading a MIDI foot controller: the byte stream of one input cut into messages (running status,
// real-time bytes in the middle of a message, system-exclusive blocks skipped), which of them is a
// pedal press, and the binding of a pedal to one of the bar's controls ("cc 1 64": control change 64
// on channel 1; "note 10 36": note 36 on channel 10). Plain logic, no MIDI system needed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetto::midi {

struct Message {
  enum class Type { note_on, note_off, control_change, other };
  Type type = Type::other;
  int channel = 1;  // 1..16
  int data1 = 0;    // note or controller number
  int data2 = 0;    // velocity or value
  bool operator==(const Message&) const = default;
};

// Cuts one input's bytes into channel messages. Keeps the running status between calls, since a
// message may arrive split over two reads. A note on with velocity 0 is a note off, as the standard
// has it.
class StreamParser {
 public:
  std::vector<Message> feed(const std::uint8_t* bytes, std::size_t count);
  std::vector<Message> feed(const std::vector<std::uint8_t>& bytes) { return feed(bytes.data(), bytes.size()); }

 private:
  std::uint8_t status_ = 0;  // running status; 0 when none
  std::uint8_t data_[2] = {0, 0};
  int have_ = 0;
  int skip_ = 0;  // data bytes of a system common message still to drop
  bool in_sysex_ = false;
};

struct Binding {
  enum class Kind { control_change, note };
  Kind kind = Kind::control_change;
  int channel = 1;
  int number = 0;
  bool operator==(const Binding&) const = default;
  auto operator<=>(const Binding&) const = default;
};

// "cc 1 64" / "note 10 36", as kept in the preferences; absent for anything else.
std::optional<Binding> parse_binding(std::string_view text);
std::string binding_text(const Binding& binding);

// Which pedal a message presses. A note pedal presses with its note on; a control-change pedal when
// its value rises to 64 or more from below (a pedal sends 127 down and 0 up; a value it sends again
// while held is no new press). A controller not heard yet counts as up.
class PedalPresses {
 public:
  std::optional<Binding> press_of(const Message& message);

 private:
  std::map<std::pair<int, int>, int> values_;  // (channel, controller) -> last value
};

}  // namespace lumetto::midi
