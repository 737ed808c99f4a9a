// A foot controller's MIDI as it arrives, byte by byte: recorded sequences cut into messages (running
// status, real-time bytes inside a message, system-exclusive blocks, messages split between reads),
// which messages press a pedal, and the stored form of a pedal binding.
#include "audio/midi/midi_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumetto::midi {

void PrintTo(const Message& m, std::ostream* out) {
  static const char* const names[] = {"note_on", "note_off", "control_change", "other"};
  *out << names[static_cast<int>(m.type)] << " ch" << m.channel << " " << m.data1 << " " << m.data2;
}

void PrintTo(const Binding& b, std::ostream* out) { *out << binding_text(b); }

namespace {

using Type = Message::Type;
using Bytes = std::vector<std::uint8_t>;

struct StreamCase {
  const char* name;
  std::vector<Bytes> reads;  // as the port delivered them
  std::vector<Message> expected;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class MidiStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MidiStreamTest, CutsTheRecordedBytesIntoMessages) {
  StreamParser parser;
  std::vector<Message> got;
  for (const Bytes& read : GetParam().reads) {
    for (const Message& m : parser.feed(read)) got.push_back(m);
  }
  EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, MidiStreamTest,
    ::testing::Values(
        // A sustain-style pedal on channel 1: down, up.
        StreamCase{"control_change_down_and_up",
                   {{0xB0, 0x40, 0x7F}, {0xB0, 0x40, 0x00}},
                   {{Type::control_change, 1, 64, 127}, {Type::control_change, 1, 64, 0}}},
        // Running status: the second and third messages come without their status byte.
        StreamCase{"running_status",
                   {{0xB3, 0x50, 0x7F, 0x50, 0x00, 0x51, 0x7F}},
                   {{Type::control_change, 4, 80, 127},
                    {Type::control_change, 4, 80, 0},
                    {Type::control_change, 4, 81, 127}}},
        // Note on with velocity 0 is a note off; running status across the two.
        StreamCase{"note_on_velocity_zero_is_note_off",
                   {{0x99, 0x24, 0x64, 0x24, 0x00}, {0x89, 0x24, 0x40}},
                   {{Type::note_on, 10, 36, 100}, {Type::note_off, 10, 36, 0}, {Type::note_off, 10, 36, 64}}},
        // A message split over two reads, with the running status kept from the first.
        StreamCase{"split_between_reads",
                   {{0x90, 0x3C}, {0x50, 0x3C}, {0x00}},
                   {{Type::note_on, 1, 60, 80}, {Type::note_off, 1, 60, 0}}},
        // Clock and active sensing in the middle of a message change nothing.
        StreamCase{"real_time_inside_a_message",
                   {{0xB0, 0xF8, 0x40, 0xFE, 0x7F, 0xF8, 0x40, 0x00}},
                   {{Type::control_change, 1, 64, 127}, {Type::control_change, 1, 64, 0}}},
        // A system-exclusive block is skipped whole and ends the running status: the data bytes
        // after it belong to no message until a new status comes.
        StreamCase{"system_exclusive_skipped",
                   {{0xB0, 0x40, 0x7F, 0xF0, 0x7E, 0x40, 0x06, 0xF7, 0x40, 0x00, 0xB0, 0x40, 0x00}},
                   {{Type::control_change, 1, 64, 127}, {Type::control_change, 1, 64, 0}}},
        // Program change has one data byte; with running status each byte is a message.
        StreamCase{"program_change_one_data_byte",
                   {{0xC0, 0x05, 0x06, 0xB0, 0x40, 0x7F}},
                   {{Type::other, 1, 5, 0}, {Type::other, 1, 6, 0}, {Type::control_change, 1, 64, 127}}},
        // Song position (system common) ends the running status; its two data bytes are no message.
        StreamCase{"system_common_ends_running_status",
                   {{0x90, 0x3C, 0x40, 0xF2, 0x10, 0x20, 0x3C, 0x00}},
                   {{Type::note_on, 1, 60, 64}}},
        // Data bytes before any status (the pedal was plugged in mid-message) are dropped.
        StreamCase{"data_before_any_status",
                   {{0x40, 0x7F, 0xB0, 0x40, 0x7F}},
                   {{Type::control_change, 1, 64, 127}}}),
    [](const ::testing::TestParamInfo<StreamCase>& recorded) { return std::string(recorded.param.name); });

TEST(MidiPedalPresses, AControlPressesWhenItRisesToSixtyFourAndANoteWithItsNoteOn) {
  StreamParser parser;
  PedalPresses presses;
  // Down (127), held (127 again), up (0), down through a middle value (40 then 100), a second
  // controller on another channel, and a note pedal: on, off.
  const Bytes recorded{0xB0, 0x40, 0x7F, 0x40, 0x7F, 0x40, 0x00, 0x40, 0x28, 0x40, 0x64,
                       0xB1, 0x43, 0x7F, 0x99, 0x24, 0x64, 0x89, 0x24, 0x00};
  std::vector<Binding> pressed;
  for (const Message& m : parser.feed(recorded)) {
    if (const auto binding = presses.press_of(m)) pressed.push_back(*binding);
  }
  const std::vector<Binding> expected{{Binding::Kind::control_change, 1, 64},
                                      {Binding::Kind::control_change, 1, 64},
                                      {Binding::Kind::control_change, 2, 67},
                                      {Binding::Kind::note, 10, 36}};
  EXPECT_EQ(pressed, expected);
}

TEST(MidiBindingText, StoredFormReadsBackAndAnythingElseIsNoBinding) {
  struct Case {
    const char* text;
    std::optional<Binding> binding;
  };
  const Case cases[] = {
      {"cc 1 64", Binding{Binding::Kind::control_change, 1, 64}},
      {"note 10 36", Binding{Binding::Kind::note, 10, 36}},
      {"cc 16 127", Binding{Binding::Kind::control_change, 16, 127}},
      {"cc 0 64", std::nullopt},     // channels are 1..16
      {"cc 17 64", std::nullopt},
      {"cc 1 128", std::nullopt},    // numbers are 0..127
      {"note 1 -1", std::nullopt},
      {"pc 1 5", std::nullopt},
      {"cc 1", std::nullopt},
      {"cc 1 64 extra", std::nullopt},
      {"cc  1 64", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_binding(c.text), c.binding);
    if (c.binding) {
      EXPECT_EQ(binding_text(*c.binding), c.text);
    }
  }
}

}  // namespace
}  // namespace lumetto::midi
