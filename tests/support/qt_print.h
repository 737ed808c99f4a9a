#pragma once
// Readable failure messages for Qt text: GoogleTest prints a QString as the text in quotes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
