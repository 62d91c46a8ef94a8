#pragma once

#include "QVXCore/Audio/AudioToMIDI.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::MIDIFileWriter {

inline constexpr int ticksPerQuarter = 480;

// A format-0 Standard MIDI File of one track: the tempo, 4/4, and a note-on
// and note-off for every note with a pitch of 0 to 127 (drums on channel 10).
// Never fails.
std::string write(const std::vector<AudioToMIDI::Note>& notes, bool drums, double bpm);

std::array<uint8_t, 4> bigEndian32(uint32_t value);

}  // namespace tavrel::MIDIFileWriter
