#include "QVXCore/Live/AbletonSetReader.h"

#include <unicode/unistr.h>

#include <string.h>

namespace tavrel::AbletonSetReader {

namespace {

constexpr std::size_t notFound = std::string_view::npos;
// The root's Creator is looked for only this close after "<Ableton ".
constexpr std::size_t creatorWindow = 400;

// Byte search (two-way, through memmem) from `from`; the position of the match.
std::size_t find(std::string_view bytes, std::string_view marker, std::size_t from = 0) {
    if (from > bytes.size()) return notFound;
    const void* hit = ::memmem(bytes.data() + from, bytes.size() - from, marker.data(), marker.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data()) : notFound;
}

// Non-overlapping occurrences.
std::int64_t count(std::string_view bytes, std::string_view marker) {
    std::int64_t total = 0;
    for (std::size_t at = find(bytes, marker); at != notFound; at = find(bytes, marker, at + marker.size())) ++total;
    return total;
}

// Ill-formed sequences become U+FFFD.
std::string decodedUTF8(std::string_view bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

std::optional<double> tempo(std::string_view bytes) {
    std::size_t at = find(bytes, "<MainTrack");
    std::size_t markerLength = std::string_view("<MainTrack").size();
    if (at == notFound) {
        at = find(bytes, "<MasterTrack");
        markerLength = std::string_view("<MasterTrack").size();
    }
    if (at == notFound) return std::nullopt;
    for (std::string_view marker : {std::string_view("<Tempo>"), std::string_view("<Manual ")}) {
        at = find(bytes, marker, at + markerLength);
        if (at == notFound) return std::nullopt;
        markerLength = marker.size();
    }
    const auto value = quickAttribute("Value", bytes, at + markerLength);
    return value ? decimalValue(*value) : std::nullopt;
}

std::string creator(std::string_view bytes, std::size_t root) {
    const std::string window = decodedUTF8(bytes.substr(root, creatorWindow));
    constexpr std::string_view marker = "Creator=\"";
    const std::size_t at = window.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    const std::size_t close = window.find('"', start);
    return window.substr(start, close == std::string::npos ? std::string::npos : close - start);
}

Quick scan(std::string_view bytes, std::size_t root) {
    Quick result;
    const std::int64_t returns = count(bytes, "<ReturnTrack Id=");
    result.tracks = count(bytes, "<MidiTrack Id=") + count(bytes, "<AudioTrack Id=") +
                    count(bytes, "<GroupTrack Id=") + returns;
    result.arrangementTracks = result.tracks - returns;
    result.tempo = tempo(bytes);
    result.creator = creator(bytes, root);
    return result;
}

}  // namespace

std::optional<std::string> quickAttribute(std::string_view name, std::string_view bytes, std::size_t start) {
    const std::string marker = std::string(name) + "=\"";
    const std::size_t at = find(bytes, marker, start);
    if (at == notFound) return std::nullopt;
    const std::size_t valueStart = at + marker.size();
    const std::size_t close = find(bytes, "\"", valueStart);
    if (close == notFound) return std::nullopt;
    return decodedUTF8(bytes.substr(valueStart, close - valueStart));
}

Result<Quick> quick(std::string_view bytes, std::size_t limit) {
    std::string inflated;
    if (Gzip::hasMagic(bytes)) {
        auto result = Gzip::gunzip(bytes, limit);
        if (!result)
            return std::unexpected(result.error() == Gzip::Failure::tooLarge ? Failure::tooLarge(limit)
                                                                             : Failure::unreadable());
        inflated = std::move(*result);
        bytes = inflated;
    } else if (bytes.size() > limit) {
        return std::unexpected(Failure::tooLarge(limit));
    }
    const std::size_t root = find(bytes, "<Ableton ");
    if (root == notFound) return std::unexpected(Failure::notASet());
    return scan(bytes, root);
}

}  // namespace tavrel::AbletonSetReader
