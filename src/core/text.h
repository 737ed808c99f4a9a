#pragma once

// Small text rules shared by the Qt-free parts (default applications, window management): names,
// titles and paths compared the way the operating systems compare them.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace lumetto {

// Lower-cases the letters A-Z only; other bytes (accented letters in UTF-8) stay as they are.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The text without surrounding ASCII white space.
inline std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace lumetto
