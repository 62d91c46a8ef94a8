// Note clean-up of the audio-to-MIDI driver: pure operations on note lists.
#include "QVXCore/Audio/AudioToMIDI.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavrel::AudioToMIDI {

namespace {

double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double difference = value - floor;
    if (difference < 0.5) return floor;
    if (difference > 0.5) return floor + 1;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

bool byOnsetThenPitch(const Note& a, const Note& b) {
    return a.onset != b.onset ? a.onset < b.onset : a.pitch < b.pitch;
}

bool isGhostInterval(int semitones) {
    const auto& intervals = ghostIntervals();
    return std::find(intervals.begin(), intervals.end(), semitones) != intervals.end();
}

}  // namespace

const std::vector<int>& ghostIntervals() {
    static const std::vector<int> intervals = {12, 19, 24, 28, 31, 36};
    return intervals;
}

MelodicPlan planForRole(TrackRole role, std::optional<double> tempo) {
    MelodicPlan plan;
    plan.ghostRatio = 0.7;
    switch (role) {
    case TrackRole::bass:
    case TrackRole::bass808:
    case TrackRole::subBass:
        plan.monophonic = true;
        plan.monoLine = true;
        return plan;
    case TrackRole::vocalLead:
    case TrackRole::vocalBacking:
    case TrackRole::vocalChop:
        return plan;
    default:
        break;
    }
    const bool line = role.rawValue() == "lead" || role.rawValue() == "arp";
    plan.monoLine = line;
    if (tempo && *tempo > 0) {
        // 60 % of a sixteenth note in the engine's frames (256 samples at 22050 Hz).
        const double frames = roundHalfEven(60.0 / *tempo * 0.25 * 0.6 * 22050.0 / 256.0);
        int n = static_cast<int>(std::min(frames, 11.0));
        if (n < 4) n = 3;
        plan.frameThreshold = 0.3;
        plan.minNoteFrames = n;
        plan.alignChords = !line;
    }
    return plan;
}

std::vector<Note> dropGhosts(const std::vector<Note>& notes, double ratio) {
    std::vector<Note> kept;
    for (const Note& note : notes) {
        const double length = note.offset - note.onset;
        const bool ghost = std::any_of(notes.begin(), notes.end(), [&](const Note& lower) {
            if (lower.pitch >= note.pitch || !isGhostInterval(note.pitch - lower.pitch)) return false;
            const double overlap = std::min(lower.offset, note.offset) - std::max(note.onset, lower.onset);
            return overlap >= 0.5 * length &&
                   static_cast<double>(lower.velocity) * ratio >= static_cast<double>(note.velocity);
        });
        if (!ghost) kept.push_back(note);
    }
    return kept;
}

std::vector<Note> makeMonophonic(const std::vector<Note>& notes) {
    std::vector<Note> sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(), byOnsetThenPitch);
    std::vector<std::size_t> order(sorted.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sorted[a].velocity > sorted[b].velocity; });

    std::vector<Note> kept;
    for (std::size_t index : order) {
        const Note& candidate = sorted[index];
        const double on = candidate.onset;
        double end = candidate.offset;
        bool dropped = false;
        for (const Note& other : kept) {
            if (!(on < other.offset && other.onset < end)) continue;
            if (on + 0.03 < other.onset) {
                end = other.onset;  // starts well before: cut at the louder note
            } else {
                dropped = true;
                break;
            }
        }
        if (!dropped && end - on >= 0.05) kept.push_back({on, end, candidate.pitch, candidate.velocity, false});
    }
    std::stable_sort(kept.begin(), kept.end(), byOnsetThenPitch);
    return kept;
}

std::vector<Note> alignChordOnsets(const std::vector<Note>& notes, int leastCount, double tempo, double windowBeats,
                                   double tolerance) {
    if (!(tempo > 0) || notes.empty()) return notes;
    std::vector<Note> sorted = notes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Note& a, const Note& b) { return a.onset < b.onset; });
    const double window = windowBeats * 60.0 / tempo;

    std::vector<Note> output;
    std::vector<Note> cluster;
    const auto settle = [&] {
        if (cluster.empty()) return;
        const double start = cluster.front().onset;
        for (std::size_t n = 0; n < cluster.size(); ++n) {
            Note note = cluster[n];
            int count = 0;
            for (std::size_t m = 0; m < cluster.size(); ++m)
                if (m != n && cluster[m].onset - start <= tolerance && cluster[m].offset > note.onset) ++count;
            if (note.onset - start > tolerance && count >= leastCount) note.onset = start;
            output.push_back(note);
        }
        cluster.clear();
    };
    for (const Note& note : sorted) {
        if (!cluster.empty() && note.onset - cluster.front().onset > window) settle();
        cluster.push_back(note);
    }
    settle();
    std::stable_sort(output.begin(), output.end(), byOnsetThenPitch);
    return output;
}

std::vector<Note> snapToGrid(const std::vector<Note>& notes, double tempo, int divisions, double strength) {
    if (!(tempo > 0) || divisions <= 0) return notes;
    const double step = 60.0 / tempo / divisions;
    std::vector<Note> snapped;
    snapped.reserve(notes.size());
    for (const Note& note : notes) {
        Note moved = note;
        moved.onset = note.onset + (roundHalfEven(note.onset / step) * step - note.onset) * strength;
        const double g = roundHalfEven(moved.onset / step) + 1;
        moved.offset = note.offset + (std::max(g, roundHalfEven(note.offset / step)) * step - note.offset) * strength;
        snapped.push_back(moved);
    }
    return snapped;
}

}  // namespace tavrel::AudioToMIDI
