#pragma once

// Small conversions the windows share between the library's UTF-8 text and Qt's.

#include <QString>
#include <exception>
#include <string>
#include <string_view>

#include "core/logging.h"

namespace lumetto {

inline QString qstr(const std::string& text) { return QString::fromStdString(text); }

inline QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An error's message, for a dialog or a status line.
inline QString error_text(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Prints the line on standard output and logs it (console_print); plain C strings keep their own way.
inline void console_print(const QString& line) { console_print(line.toStdString()); }
inline void console_print(const char* line) { console_print(std::string_view(line)); }

}  // namespace lumetto
