#pragma once

// Names for web addresses.

#include <QString>

namespace lumetto {

// A name for a web address from its last path segment ("…/blues_shuffle-2.pdf" gives
// "Blues Shuffle 2"), else from its host ("https://www.example.com" gives "Example"); empty when the
// text has neither.
QString suggest_name_from_url(const QString& url);

}  // namespace lumetto
