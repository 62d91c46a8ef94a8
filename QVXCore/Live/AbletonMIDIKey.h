#pragma once

#include "QVXCore/Audio/MusicAnalysis.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The MIDI notes of a saved Live set, summed by pitch class for a key
// estimate. Works on the set's XML text with plain forward substring
// searches: no parser, no tree, no object per note. MIDI tracks holding a
// drum rack are left out so that drum hits do not weigh on the key.
namespace tavrel::AbletonMIDIKey {

struct Notes {
    std::vector<double> beats = std::vector<double>(12, 0.0);  // length in beats by pitch class (key mod 12)
    std::int64_t noteCount = 0;  // notes counted
    std::int64_t tracks = 0;     // MIDI tracks that gave at least one counted note

    bool operator==(const Notes&) const = default;
};

// Never fails: text without MIDI tracks gives twelve zeros and zero counts.
Notes notes(std::string_view xml);

// None for fewer than 16 notes or no positive total; otherwise the key of
// the pitch-class shares.
std::optional<MusicAnalysis::Key> key(const Notes& notes);

// From the start: each piece runs from a start marker through the end of
// the next end marker after it; the scan stops at a start marker with no end
// marker after it. The pieces are views into `text`.
std::vector<std::string_view> sections(std::string_view text, std::string_view start, std::string_view end);

// The value of `name="..."` in `text` from `from` on: a match preceded by a
// space is preferred, else one without. None when missing or unclosed.
std::optional<std::string_view> attribute(std::string_view text, std::size_t from, std::string_view name);

// The notes of a set file: read, inflated when compressed (within the set
// size limit) and checked to be UTF-8. None when any of that fails.
std::optional<Notes> notesOfFile(const std::filesystem::path& file);

}  // namespace tavrel::AbletonMIDIKey
