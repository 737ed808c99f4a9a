#pragma once

// Two small rules shared by the library, the launcher and the timer: whether an asset path is a web
// address, and how a path's extension is taken; plus the kind stored with every file asset.

#include <string>
#include <string_view>

namespace lumetto {

// True when the path begins with "http://", "https://" or "www." (case-sensitive, no trimming).
bool is_web_address(std::string_view path);

// The rule for a web address the musician types (the library's Add URL and the bar's address edit
// agree on it): it begins with "http://" or "https://", so that opening it can never take it for a file.
bool is_typed_web_address(std::string_view text);
inline constexpr const char* TYPED_WEB_ADDRESS_RULE = "URL must start with http:// or https://";

// The extension of the path's last component, lower-cased, with its leading dot (".pdf"); empty when
// the component has no dot or its only dot is its first character (".hidden").
std::string file_extension(std::string_view path);

// The kind stored with a file asset: fixed answers for the guitar-tab, transcription, audio, video
// and PDF extensions, else the platform MIME table's type for the file name, else
// "application/octet-stream".
std::string detect_kind(std::string_view path);

}  // namespace lumetto
