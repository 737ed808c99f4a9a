/*
 * Converts DateTime to and from its stored text by fixed character positions, with no locale or
 * time zone involved.
 */
#include "core/database/records.h"

#include <cstdio>

namespace lumetto {

namespace {

// Reads exactly `width` digits at `pos`.
bool read_number(std::string_view text, std::size_t pos, std::size_t width, int& out) {
  if (pos + width > text.size()) return false;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Written only once every digit has passed, so a failed read leaves the caller's value as it
  // was.
  out = value;
  return true;
}

}  // namespace

std::optional<DateTime> DateTime::parse(std::string_view text) {
  DateTime t;
  // The length test must come before text[4] and text[7], since string_view indexing is unchecked.
  if (!read_number(text, 0, 4, t.year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !read_number(text, 5, 2, t.month) || !read_number(text, 8, 2, t.day)) {
    return std::nullopt;
  }
  if (text.size() > 10) {
    if ((text[10] != ' ' && text[10] != 'T') || text.size() < 19 || text[13] != ':' || text[16] != ':' ||
        !read_number(text, 11, 2, t.hour) || !read_number(text, 14, 2, t.minute) ||
        !read_number(text, 17, 2, t.second)) {
      return std::nullopt;
    }
    // Fractions of a second (written by other tools) are dropped; anything else is not a time.
    if (text.size() > 19) {
      // A bare trailing point passes too: "2024-01-02 03:04:05." gives second 5.
      if (text[19] != '.') return std::nullopt;
      for (std::size_t i = 20; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
      }
    }
  }
  // No test for negatives is needed, because read_number rejects a minus sign.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 60) {
    return std::nullopt;
  }
  return t;
}

std::string DateTime::to_string() const {
  char buffer[32];
  // A parsed value fills 19 characters plus the terminator; zero padding lets parse find each
  // field again.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buffer;
}

}  // namespace lumetto
