#pragma once

#include "QVXCore/Naming/TrackRole.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::NameFormat {

// A placeholder is "{", one or more ASCII letters, "}". Eleven are known,
// compared exactly and with case.
struct Placeholder {
    std::string_view placeholder;  // "{name}"
    std::string_view description;  // what the naming page shows for it
};

// The facts about one track that a format is rendered from.
struct Context {
    std::string roleWording;      // from roleNames, a learned word or the role's title
    TrackRole role;
    std::int64_t trackNumber;     // the DAW's track number
    std::int64_t index;           // position in the list being named, from 1
    std::string cleanedOriginal;  // original name without library codes, tempo and key
    std::string originalName;     // the current name as it is
    std::optional<std::string> subrole;
};

// The eleven known placeholders in table order: {name}, {role}, {family},
// {FAMILY}, {n}, {nn}, {i}, {ii}, {orig}, {raw}, {sub}. Built once.
const std::vector<Placeholder>& placeholders();

// The placeholder-shaped parts of `format` that are not known, in order of
// appearance, each as often as it occurs.
std::vector<std::string> unknownPlaceholders(std::string_view format);

// The name before finishing. Unknown placeholders, and placeholder-shaped
// text a value brings in, are dropped; values are never expanded again.
// Never fails; the result may be empty.
std::string render(std::string_view format, const Context& context);

}  // namespace tavrel::NameFormat
