#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lumetto {

// Writes JSON in the form the stored layouts have always used: ", " between items, ": " after keys,
// members in their stored order, every character outside ASCII as a \uXXXX escape (characters beyond
// U+FFFF as a surrogate pair), numbers in their shortest round-trip form. Invalid UTF-8 in a string is
// written as U+FFFD rather than failing.
std::string to_json_text(const nlohmann::ordered_json& value);
std::string to_json_text(const nlohmann::json& value);

}  // namespace lumetto
