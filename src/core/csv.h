#pragma once

// CSV as spreadsheets read it (RFC 4180): fields separated by commas, records ended by CRLF, and a
// field that holds a quote, a comma, a CR or a LF enclosed in quotes with its quotes doubled. Text is
// passed through byte for byte, so UTF-8 stays UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace lumetto {

// The field as it appears in a record: quoted only when it has to be.
std::string csv_field(std::string_view text);

// One record with its CRLF.
std::string csv_record(const std::vector<std::string>& fields);

}  // namespace lumetto
