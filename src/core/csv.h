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

// What a UTF-8 CSV file starts with, so that a spreadsheet reads its text as UTF-8 and not in the
// system's old code page.
inline constexpr std::string_view CSV_UTF8_BOM = "\xEF\xBB\xBF";

// A text cell as it can be opened safely: a spreadsheet takes a cell that begins with =, +, -, @ (or a
// tab or CR before one of them) for a formula, which can run commands or send the sheet's data away. Such
// a cell gets a leading ' and stays text. Only for cells that hold text; a number would turn into text.
std::string spreadsheet_text(std::string_view text);

}  // namespace lumetto
