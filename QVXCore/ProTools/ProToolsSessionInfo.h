#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A stretch of the session timeline in samples, start before end.
struct ProToolsSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const ProToolsSpan&) const = default;
};

// Reading the session-information text Pro Tools exports.
namespace ProToolsSessionInfo {

// Track name to the span from the earliest start to the latest end of its
// unmuted clips. Tracks without a readable unmuted clip are not listed; only
// text exported with sample positions gives spans.
std::map<std::string, ProToolsSpan> clipSpans(std::string_view text);

// The track named by a "TRACK NAME:" line, its channel ending dropped; none
// for any other line.
std::optional<std::string> trackName(std::string_view line);

// The span of one clip line; none when the line is no clip line, a muted
// clip, or holds no start, end and duration that agree.
std::optional<ProToolsSpan> clipSpan(std::string_view line);

// A whole decimal number with an optional sign and nothing else; none when
// it does not fit 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text);

}  // namespace ProToolsSessionInfo
}  // namespace tavrel
