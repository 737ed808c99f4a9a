#include "core/csv.h"

namespace lumetto {

std::string csv_field(std::string_view text) {
  if (text.find_first_of("\",\r\n") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    // Doubles a quote inside the field, so a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string spreadsheet_text(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    // Built by appending: GCC 12 at -O3 warns falsely about the overlap of "'" + std::string.
    std::string out;
    out.reserve(text.size() + 1);
    out += '\'';
    out.append(text);
    return out;
  }
  return std::string(text);
}

std::string csv_record(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
  return out;
}

}  // namespace lumetto
