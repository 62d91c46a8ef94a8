#include "QVXCore/Audio/MIDIFileWriter.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavrel::MIDIFileWriter {

namespace {

// The largest delta a variable-length quantity of four bytes holds; times
// beyond it (or not numbers) could not be written as a valid file.
constexpr int64_t largestTick = 0x0FFFFFFF;

int64_t tickOf(double seconds, double bpm) {
    const double ticks = std::round(seconds * bpm / 60.0 * ticksPerQuarter);
    if (!std::isfinite(ticks)) return ticks > 0 ? largestTick : 0;
    return static_cast<int64_t>(std::clamp(ticks, -static_cast<double>(largestTick), static_cast<double>(largestTick)));
}

void appendQuantity(std::string& out, uint64_t value) {
    uint8_t groups[10];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<char>(i > 0 ? groups[i] | 0x80 : groups[i]));
}

struct Event {
    int64_t tick;
    int order;  // a note-off before a note-on at the same tick
    uint8_t bytes[3];
};

}  // namespace

std::array<uint8_t, 4> bigEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

std::string write(const std::vector<AudioToMIDI::Note>& input, bool drums, double bpm) {
    std::vector<AudioToMIDI::Note> notes = input;
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.onset < b.onset; });

    // Ticks come from the tempo written, so a file stays in step with itself.
    const double tempo = std::isfinite(bpm) ? std::max(1.0, bpm) : 1.0;
    const uint8_t channel = drums ? 9 : 0;
    const auto tick = [tempo](double seconds) { return tickOf(seconds, tempo); };

    // A glided note keeps the one before it sounding 30 ticks into it.
    std::map<std::size_t, int64_t> extensions;
    for (std::size_t k = 1; k < notes.size(); ++k) {
        if (!notes[k].glide) continue;
        if (notes[k - 1].offset <= notes[k].onset + 0.02)
            extensions[k - 1] = std::max<int64_t>(0, tick(notes[k].onset)) + 30;
    }

    std::vector<Event> events;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        const auto& note = notes[k];
        if (note.pitch < 0 || note.pitch > 127) continue;
        const int64_t on = std::max<int64_t>(0, tick(note.onset));
        const auto extension = extensions.find(k);
        const int64_t off = std::max({on + 1, extension != extensions.end() ? extension->second : 0, tick(note.offset)});
        const auto velocity = static_cast<uint8_t>(std::clamp(note.velocity, 1, 127));
        const auto pitch = static_cast<uint8_t>(note.pitch);
        events.push_back({on, 1, {static_cast<uint8_t>(0x90 + channel), pitch, velocity}});
        events.push_back({off, 0, {static_cast<uint8_t>(0x80 + channel), pitch, 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    // Slower than about 3.58 bpm the microseconds overflow the three bytes
    // the event holds; the slowest tempo it can state is written instead.
    const double micros = std::round(60'000'000.0 / tempo);
    const uint32_t tempoValue = micros >= 0xFFFFFF ? 0xFFFFFF : static_cast<uint32_t>(micros);

    std::string track;
    track += std::string("\x00\xFF\x51\x03", 4);
    track.push_back(static_cast<char>((tempoValue >> 16) & 0xFF));
    track.push_back(static_cast<char>((tempoValue >> 8) & 0xFF));
    track.push_back(static_cast<char>(tempoValue & 0xFF));
    track += std::string("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    int64_t previous = 0;
    for (const Event& event : events) {
        appendQuantity(track, static_cast<uint64_t>(event.tick - previous));
        previous = event.tick;
        track.append(reinterpret_cast<const char*>(event.bytes), 3);
    }
    track += std::string("\x00\xFF\x2F\x00", 4);

    std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    file += "MTrk";
    const auto length = bigEndian32(static_cast<uint32_t>(track.size()));
    file.append(reinterpret_cast<const char*>(length.data()), 4);
    file += track;
    return file;
}

}  // namespace tavrel::MIDIFileWriter
