/*
 * Turns status bits into one comma-separated text: known bits in table order, then any leftover
 * bits as a single hex value.
 */
#include "audio/audio_output.h"

#include <array>
#include <cstdio>
#include <utility>

namespace lumetto {

std::string describe_stream_status(unsigned flags) {
  static constexpr std::array<std::pair<unsigned, const char*>, 5> NAMES{{
      {stream_status::input_underflow, "input underflow"},
      {stream_status::input_overflow, "input overflow"},
      {stream_status::output_underflow, "output underflow"},
      {stream_status::output_overflow, "output overflow"},
      {stream_status::priming_output, "priming output"},
  }};
  std::string text;
  unsigned rest = flags;
  for (const auto& [bit, name] : NAMES) {
    if ((flags & bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += name;
    // Flags 0x24 leave 0x20 here, giving "output underflow, unknown status 0x20".
    rest &= ~bit;
  }
  if (rest != 0) {
    if (!text.empty()) text += ", ";
    // With a 32-bit unsigned, 17 fixed characters, 8 digits and the terminator need 26 bytes.
    char hex[32];
    std::snprintf(hex, sizeof hex, "unknown status 0x%x", rest);
    text += hex;
  }
  if (text.empty()) text = "no status";
  return text;
}

}  // namespace lumetto
