#include "QVXCore/ProTools/ProToolsSessionInfo.h"

#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tavrel {
namespace ProToolsSessionInfo {
namespace {

std::string trimmed(std::string_view text) { return Text::trimmed(text, Text::Trim::spacesAndTabs); }

std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t tab = line.find('\t');
        out.push_back(trimmed(line.substr(0, tab)));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

void dropEnding(std::string& name, std::string_view ending) {
    if (name.ends_with(ending)) name.resize(name.size() - ending.size());
}

}  // namespace

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    constexpr std::uint64_t largest = std::uint64_t(INT64_MAX);
    if (!negative) {
        if (magnitude > largest) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > largest + 1) return std::nullopt;
    return magnitude == largest + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

std::optional<std::string> trackName(std::string_view line) {
    constexpr std::string_view marker = "TRACK NAME:";
    if (!line.starts_with(marker)) return std::nullopt;
    std::string name = trimmed(line.substr(marker.size()));
    dropEnding(name, " (Stereo)");
    dropEnding(name, " (Mono)");
    return name;
}

std::optional<ProToolsSpan> clipSpan(std::string_view line) {
    const std::vector<std::string> parts = fields(line);
    if (parts.size() < 6 || !decimalInteger(parts[0]) || !decimalInteger(parts[1]) || parts.back() == "Muted")
        return std::nullopt;
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 3; i < parts.size(); ++i)
        if (const auto n = decimalInteger(parts[i])) numbers.push_back(*n);
    // The first start, end and duration that agree within one sample; an
    // end that is not after the start is no span.
    for (std::size_t k = 0; k + 2 < numbers.size(); ++k) {
        std::int64_t length, gap;
        if (__builtin_sub_overflow(numbers[k + 1], numbers[k], &length) || length <= 0) continue;
        if (__builtin_sub_overflow(length, numbers[k + 2], &gap)) continue;
        if (gap >= -1 && gap <= 1) return ProToolsSpan{numbers[k], numbers[k + 1]};
    }
    return std::nullopt;
}

std::map<std::string, ProToolsSpan> clipSpans(std::string_view text) {
    std::map<std::string, ProToolsSpan> spans;
    std::optional<std::string> track;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Text written with CRLF line ends would otherwise keep "\r" on the
        // state field, and a muted clip would count as unmuted.
        if (line.ends_with('\r')) line.remove_suffix(1);

        if (auto name = trackName(line)) {
            track = std::move(name);
            continue;
        }
        if (!track) continue;
        const auto clip = clipSpan(line);
        if (!clip) continue;
        const auto [it, inserted] = spans.try_emplace(*track, *clip);
        if (!inserted) {
            it->second.start = std::min(it->second.start, clip->start);
            it->second.end = std::max(it->second.end, clip->end);
        }
    }
    return spans;
}

}  // namespace ProToolsSessionInfo

std::map<std::string, ProToolsSpan> ProTools::clipSpans(std::string_view text) {
    return ProToolsSessionInfo::clipSpans(text);
}

}  // namespace tavrel
