#include "QVXCore/Live/AbletonMIDIKey.h"

#include "QVXCore/Live/AbletonSetReader.h"
#include "QVXCore/Live/Gzip.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <numeric>
#include <string>

namespace tavrel::AbletonMIDIKey {

namespace {

constexpr std::string_view midiTrackStart = "<MidiTrack ";
constexpr std::string_view midiTrackEnd = "</MidiTrack>";
constexpr std::string_view drumRack = "<DrumGroupDevice";
constexpr std::string_view keyTrackStart = "<KeyTrack ";
constexpr std::string_view keyTrackEnd = "</KeyTrack>";
constexpr std::string_view midiKey = "<MidiKey ";
constexpr std::string_view noteStart = "<MidiNoteEvent ";
constexpr std::string_view noteEnd = "/>";
constexpr std::string_view switchedOff = "IsEnabled=\"false\"";

constexpr std::int64_t fewestNotesForAKey = 16;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Adds one key track's enabled notes; whether any was counted.
bool countKeyTrack(std::string_view keyTrack, Notes& out) {
    const std::size_t keyAt = keyTrack.find(midiKey);
    if (keyAt == std::string_view::npos) return false;
    const auto value = attribute(keyTrack, keyAt, "Value");
    if (!value) return false;
    const auto number = AbletonSetReader::integerValue(*value);
    if (!number) return false;
    const auto pitchClass = static_cast<std::size_t>(((*number % 12) + 12) % 12);

    bool counted = false;
    std::size_t at = 0;
    while ((at = keyTrack.find(noteStart, at)) != std::string_view::npos) {
        const std::size_t close = keyTrack.find(noteEnd, at);
        const std::size_t stop = close == std::string_view::npos ? keyTrack.size() : close + noteEnd.size();
        const std::string_view note = keyTrack.substr(at, stop - at);
        at = stop;
        if (contains(note, switchedOff)) continue;
        const auto duration = attribute(note, 0, "Duration");
        if (!duration) continue;
        const auto beats = AbletonSetReader::decimalValue(*duration);
        if (!beats || !(*beats > 0)) continue;
        out.beats[pitchClass] += *beats;
        out.noteCount += 1;
        counted = true;
    }
    return counted;
}

}  // namespace

std::vector<std::string_view> sections(std::string_view text, std::string_view start, std::string_view end) {
    std::vector<std::string_view> pieces;
    if (start.empty() || end.empty()) return pieces;
    std::size_t at = 0;
    while (true) {
        const std::size_t begin = text.find(start, at);
        if (begin == std::string_view::npos) break;
        const std::size_t close = text.find(end, begin + start.size());
        if (close == std::string_view::npos) break;
        const std::size_t stop = close + end.size();
        pieces.push_back(text.substr(begin, stop - begin));
        at = stop;
    }
    return pieces;
}

std::optional<std::string_view> attribute(std::string_view text, std::size_t from, std::string_view name) {
    if (from > text.size()) return std::nullopt;
    const std::string bare = std::string(name) + "=\"";
    const std::string spaced = " " + bare;
    std::size_t match = text.find(spaced, from);
    std::size_t valueAt = match == std::string_view::npos ? match : match + spaced.size();
    if (match == std::string_view::npos) {
        match = text.find(bare, from);
        if (match == std::string_view::npos) return std::nullopt;
        valueAt = match + bare.size();
    }
    const std::size_t close = text.find('"', valueAt);
    if (close == std::string_view::npos) return std::nullopt;
    return text.substr(valueAt, close - valueAt);
}

Notes notes(std::string_view xml) {
    Notes out;
    for (const std::string_view track : sections(xml, midiTrackStart, midiTrackEnd)) {
        if (contains(track, drumRack)) continue;
        bool counted = false;
        for (const std::string_view keyTrack : sections(track, keyTrackStart, keyTrackEnd))
            counted = countKeyTrack(keyTrack, out) || counted;
        if (counted) out.tracks += 1;
    }
    return out;
}

std::optional<MusicAnalysis::Key> key(const Notes& notes) {
    if (notes.noteCount < fewestNotesForAKey || notes.beats.empty()) return std::nullopt;
    const double total = std::accumulate(notes.beats.begin(), notes.beats.end(), 0.0);
    if (!(total > 0)) return std::nullopt;
    std::vector<double> shares;
    shares.reserve(notes.beats.size());
    for (const double beats : notes.beats) shares.push_back(beats / total);
    return MusicAnalysis::keyOfProfile(shares);
}

std::optional<Notes> notesOfFile(const std::filesystem::path& file) {
    // A compressed set is smaller than its XML, so one cap serves both forms.
    auto bytes = Files::read(file, Gzip::setSizeLimit);
    if (!bytes) return std::nullopt;
    if (Gzip::hasMagic(*bytes)) {
        auto inflated = Gzip::gunzip(*bytes, Gzip::setSizeLimit);
        if (!inflated) return std::nullopt;
        bytes = std::move(*inflated);
    }
    if (!Text::isValidUTF8(*bytes)) return std::nullopt;
    return notes(*bytes);
}

}  // namespace tavrel::AbletonMIDIKey
