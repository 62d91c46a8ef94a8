#include "QVXCore/Accessibility/TrackRowParser.h"

#include "QVXCore/Diagnostics/Redactor.h"

#include <charconv>

namespace tavrel::TrackRowParser {

std::optional<Row> parse(std::optional<std::string_view> description) {
    static constexpr std::string_view prefix = "Track ";
    if (!description || !description->starts_with(prefix)) return std::nullopt;
    const auto rest = description->substr(prefix.size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + digits, number);
    if (error != std::errc{} || end != rest.data() + digits) return std::nullopt;  // too large for a track
    return Row{number, quotedName(description)};
}

std::optional<std::string> quotedName(std::optional<std::string_view> description) {
    if (!description) return std::nullopt;
    const auto range = quotedNameRange(*description);
    if (!range) return std::nullopt;
    return std::string(description->substr(range->first, range->second - range->first));
}

}  // namespace tavrel::TrackRowParser
