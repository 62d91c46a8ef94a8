#pragma once

#include "QVXCore/Support/Json.h"

#include <optional>
#include <string_view>

// JSON with the JSON5 relaxations, as other programs write it (VST3 module
// information): comments, trailing commas, unquoted keys, single quotes,
// hexadecimal and signed numbers, Infinity and NaN, line continuations.
namespace tavrel::Json5 {

// Containers nested deeper than this are refused.
inline constexpr int maximumDepth = 512;

// The value; none on malformed text, text that is not UTF-8 or nesting
// beyond `maximumDepth`. A repeated key keeps its last value. Never throws.
std::optional<Json::Value> parse(std::string_view text);

}  // namespace tavrel::Json5
