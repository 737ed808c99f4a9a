/*
 * Looks up subdivisions, reads the beat count of a time signature and formats tag names, keeping
 * no state between calls. Input that is not recognised gets a usable fallback instead of an error,
 * so callers need no check of their own.
 */
#include "core/shared_tables.h"

#include <QList>

#include <algorithm>
#include <charconv>

namespace lumetto {

std::string_view subdivision_label(std::string_view key) {
  for (const auto& [k, label] : SUBDIVISION_MAP) {
    if (k == key) return label;
  }
  return SUBDIVISION_MAP.front().second;
}

std::string_view subdivision_key(std::string_view label) {
  for (const auto& [key, l] : SUBDIVISION_MAP) {
    if (l == label) return key;
  }
  return DEFAULT_SUBDIVISION;
}

// The count is the row's position in SUBDIVISION_MAP plus one: triplet, at index 2, gives 3.
// Reordering that table changes the clicks.
int ticks_per_beat(std::string_view key) {
  for (std::size_t i = 0; i < SUBDIVISION_MAP.size(); ++i) {
    if (SUBDIVISION_MAP[i].first == key) return static_cast<int>(i) + 1;
  }
  return 1;
}

int beats_per_measure(std::string_view time_signature) {
  const auto slash = time_signature.find('/');
  // Without a slash, find returns npos and substr keeps the whole text, so "3" reads as 3.
  std::string_view head = time_signature.substr(0, slash);
  // Surrounding blanks are tolerated, as a number conversion would.
  while (!head.empty() && (head.front() == ' ' || head.front() == '\t')) head.remove_prefix(1);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
  // std::from_chars accepts a minus sign but not a plus.
  if (!head.empty() && head.front() == '+') head.remove_prefix(1);
  int beats = 0;
  const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), beats);
  // On overflow from_chars still consumes every digit, so a huge number passes this test, while
  // "6x/8" stops at the x and gives 4.
  if (head.empty() || end != head.data() + head.size()) return 4;
  // A number too large for an int is still a number: it gets the bound, as any other large one.
  if (ec == std::errc::result_out_of_range)
    return head.front() == '-' ? MIN_BEATS_PER_MEASURE : MAX_BEATS_PER_MEASURE;
  if (ec != std::errc()) return 4;
  return std::clamp(beats, MIN_BEATS_PER_MEASURE, MAX_BEATS_PER_MEASURE);
}

QString title_case(const QString& text) {
  // Working on whole code points keeps surrogate pairs together.
  const QList<uint> code_points = text.toUcs4();
  QString out;
  out.reserve(text.size());
  bool previous_cased = false;
  for (const uint cp : code_points) {
    const char32_t c = static_cast<char32_t>(cp);
    const bool cased = QChar::isUpper(c) || QChar::isLower(c) || QChar::isTitleCase(c);
    char32_t mapped = c;
    if (cased) mapped = previous_cased ? QChar::toLower(c) : QChar::toTitleCase(c);
    out.append(QString::fromUcs4(&mapped, 1));
    previous_cased = cased;
  }
  return out;
}

std::string title_case(std::string_view utf8) {
  // The size is passed because a string_view need not end in a null byte.
  return title_case(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))).toStdString();
}

QString tag_display_text(const QString& name, const QString& icon) {
  return icon.isEmpty() ? title_case(name) : icon + " " + title_case(name);
}

}  // namespace lumetto
