#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Reads the host's track-row descriptions, such as: Track 3 “Lead Vox”.
namespace TrackRowParser {

struct Row {
    int number = 0;
    std::optional<std::string> name;  // the quoted name, when there is one
    bool operator==(const Row&) const = default;
};

// The number in the digits right after a leading "Track ", with the quoted
// name; none without the prefix or the digits.
std::optional<Row> parse(std::optional<std::string_view> description);

// The text between the first opening quote (" or “) and the last closing
// quote (" or ”) after it; none when there is no such pair or it is empty.
std::optional<std::string> quotedName(std::optional<std::string_view> description);

}  // namespace TrackRowParser
}  // namespace tavrel
