#pragma once

#include "QVXCore/Live/AbletonSet.h"
#include "QVXCore/Live/Gzip.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Reads saved Live sets (".als": gzip-compressed XML, or plain XML) into an
// AbletonSet in one forward pass of an event-driven parser, and counts a
// set's tracks by plain byte search (the quick scan). Keeps no shared state;
// several sets may be read at once on different threads.
//
// `limit` caps both the inflated size of a compressed set and the size of a
// plain one (and so the file read for either); callers pass the default.
namespace tavrel::AbletonSetReader {

// Why a set could not be read. No wording for the user: each caller words it.
struct Failure {
    enum class Case {
        badXML,      // broken after the root was recognised; `message` is the parser's
        unreadable,  // the file cannot be read, is too large, or does not inflate
        notASet,     // the root is not Ableton, or no element could be read
    };
    Case kind = Case::unreadable;
    // badXML: the parser's description, or "unknown". unreadable: a sentence
    // when the set is beyond the size cap, else empty.
    std::string message;

    static Failure badXML(std::string message) { return {Case::badXML, std::move(message)}; }
    static Failure unreadable() { return {Case::unreadable, {}}; }
    // unreadable because the file, or the XML inflated from it, is over `limit` bytes.
    static Failure tooLarge(std::size_t limit);
    static Failure notASet() { return {Case::notASet, {}}; }

    bool operator==(const Failure&) const = default;
};

template <typename T>
using Result = std::expected<T, Failure>;

// The whole file, inflated when it starts with the gzip signature, then parsed.
Result<AbletonSet> read(const std::filesystem::path& file, std::size_t limit = Gzip::setSizeLimit);
// The same for bytes already in memory.
Result<AbletonSet> readData(std::string_view bytes, std::size_t limit = Gzip::setSizeLimit);
// Parses XML as given, with no inflation: badXML or notASet only.
Result<AbletonSet> parse(std::string_view xml);

// A few facts of a set found by byte search, without parsing. Track elements
// are counted only when Id is their first attribute.
struct Quick {
    std::int64_t tracks = 0;             // MIDI, audio, group and return tracks
    std::int64_t arrangementTracks = 0;  // the same without return tracks
    std::optional<double> tempo;         // from the main (or master) track
    std::string creator;                 // "" when not found

    bool operator==(const Quick&) const = default;
};

// unreadable when compressed bytes do not inflate (or exceed `limit`),
// notASet when there is no "<Ableton " anywhere.
Result<Quick> quick(std::string_view bytes, std::size_t limit = Gzip::setSizeLimit);

// The text between `name="` (searched from `start`) and the next double
// quote, decoded as UTF-8; none when either is missing.
std::optional<std::string> quickAttribute(std::string_view name, std::string_view bytes, std::size_t start);

// Number rules of set files. A whole number is an optional sign and decimal
// digits, nothing else, within 64 bits. A decimal is what strtod reads in the
// POSIX locale from the whole text, with no leading white space; infinities
// and NaN are no tempo or length, so they count as no number.
std::optional<std::int64_t> integerValue(std::string_view text);
std::optional<double> decimalValue(std::string_view text);

}  // namespace tavrel::AbletonSetReader
