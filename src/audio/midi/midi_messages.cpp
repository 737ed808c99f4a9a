#include "audio/midi/midi_messages.h"

#include <charconv>

namespace lumetto::midi {

namespace {

constexpr std::uint8_t SYSEX_START = 0xf0;
constexpr std::uint8_t SYSEX_END = 0xf7;
constexpr std::uint8_t REAL_TIME_FIRST = 0xf8;
constexpr int PRESS_THRESHOLD = 64;

int data_bytes_of(std::uint8_t status) {
  const std::uint8_t kind = status & 0xf0;
  return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
}

// Data bytes of a system common message (0xf1..0xf6).
int common_data_bytes(std::uint8_t status) {
  switch (status) {
    case 0xf1:
    case 0xf3:
      return 1;
    case 0xf2:
      return 2;
    default:
      return 0;
  }
}

Message message_of(std::uint8_t status, const std::uint8_t* data) {
  Message message;
  message.channel = (status & 0x0f) + 1;
  message.data1 = data[0];
  message.data2 = data_bytes_of(status) == 2 ? data[1] : 0;
  switch (status & 0xf0) {
    case 0x90:
      message.type = message.data2 == 0 ? Message::Type::note_off : Message::Type::note_on;
      break;
    case 0x80:
      message.type = Message::Type::note_off;
      break;
    case 0xb0:
      message.type = Message::Type::control_change;
      break;
    default:
      message.type = Message::Type::other;
  }
  return message;
}

std::optional<int> number_in(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace

std::vector<Message> StreamParser::feed(const std::uint8_t* bytes, std::size_t count) {
  std::vector<Message> messages;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte >= REAL_TIME_FIRST) continue;  // clock, start, stop: may come anywhere, change nothing
    if (byte & 0x80) {
      if (byte == SYSEX_START) {
        in_sysex_ = true;
        status_ = 0;
      } else if (byte == SYSEX_END) {
        in_sysex_ = false;
      } else if (byte > SYSEX_START) {
        // System common: ends running status; its own data bytes are dropped.
        in_sysex_ = false;
        status_ = 0;
        skip_ = common_data_bytes(byte);
      } else {
        in_sysex_ = false;
        status_ = byte;
        skip_ = 0;
      }
      have_ = 0;
      continue;
    }
    if (in_sysex_) continue;
    if (skip_ > 0) {
      --skip_;
      continue;
    }
    if (status_ == 0) continue;  // data with no status to go with it
    data_[have_++] = byte;
    if (have_ == data_bytes_of(status_)) {
      messages.push_back(message_of(status_, data_));
      have_ = 0;  // the status stays: the next data bytes are a message of the same kind
    }
  }
  return messages;
}

std::optional<Binding> parse_binding(std::string_view text) {
  const auto first = text.find(' ');
  const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, first);
  Binding binding;
  if (kind == "cc") {
    binding.kind = Binding::Kind::control_change;
  } else if (kind == "note") {
    binding.kind = Binding::Kind::note;
  } else {
    return std::nullopt;
  }
  const auto channel = number_in(text.substr(first + 1, second - first - 1), 1, 16);
  const auto number = number_in(text.substr(second + 1), 0, 127);
  if (!channel || !number) return std::nullopt;
  binding.channel = *channel;
  binding.number = *number;
  return binding;
}

std::string binding_text(const Binding& binding) {
  return std::string(binding.kind == Binding::Kind::note ? "note " : "cc ") + std::to_string(binding.channel) +
         " " + std::to_string(binding.number);
}

std::optional<Binding> PedalPresses::press_of(const Message& message) {
  if (message.type == Message::Type::note_on)
    return Binding{Binding::Kind::note, message.channel, message.data1};
  if (message.type != Message::Type::control_change) return std::nullopt;
  int& last = values_[{message.channel, message.data1}];
  const bool press = message.data2 >= PRESS_THRESHOLD && last < PRESS_THRESHOLD;
  last = message.data2;
  if (!press) return std::nullopt;
  return Binding{Binding::Kind::control_change, message.channel, message.data1};
}

}  // namespace lumetto::midi
