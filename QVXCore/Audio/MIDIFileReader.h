#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tavrel {

// One note of a MIDI file, in beats (quarter notes) from the start; the
// tempo is not applied.
struct MIDINoteEvent {
    double start = 0;
    double duration = 0;  // held as a 32-bit float, widened
    uint8_t pitch = 0;
    uint8_t velocity = 0;

    bool operator==(const MIDINoteEvent&) const = default;
};

namespace MIDIFileReader {

// The notes of a Standard MIDI File (formats 0 and 1, ticks a quarter note),
// every track merged, by start and then pitch. Never fails: a missing or
// foreign file gives none, a damaged one the notes before the damage.
std::vector<MIDINoteEvent> read(const std::filesystem::path& file);
// The same from the file's bytes.
std::vector<MIDINoteEvent> parse(std::string_view bytes);

}  // namespace MIDIFileReader

}  // namespace tavrel
