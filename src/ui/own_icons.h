#pragma once

// The few standard pictures the windows show from their first paint on (the tool bar's play arrow,
// the file, folder and web-link marks of the tables, the menu bar's overflow arrows, the search
// fields' clear button), drawn by the program itself. The style's own come from a search through the
// desktop's icon themes and a probe of every image plug-in, which held up the first picture of the window,
// and mostly ended in Qt's built-in pictures anyway.

#include <QIcon>
#include <QStyle>
#include <optional>

namespace lumetto {

// Ours for the pictures above (16 and 32 pixels), none for any other.
std::optional<QIcon> own_standard_icon(QStyle::StandardPixmap which);

}  // namespace lumetto
