#include "QVXCore/Audio/DrumHits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel::DrumReplace {

namespace {

constexpr double twelveDB = 3.981072;
constexpr double threeDB = 1.4125376;
constexpr double sameTime = 0.015;
constexpr double infinity = std::numeric_limits<double>::infinity();

// The first value of `sorted` greater than `after`, or infinity.
double nextAfter(std::span<const double> sorted, double after) {
    auto found = std::upper_bound(sorted.begin(), sorted.end(), after);
    return found == sorted.end() ? infinity : *found;
}

std::vector<AudioToMIDI::Note> notesOf(Lane lane, std::span<const AudioToMIDI::Note> notes) {
    std::vector<AudioToMIDI::Note> found;
    for (const auto& note : notes)
        if (lane.midiNotes().contains(note.pitch)) found.push_back(note);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.onset < b.onset; });
    return found;
}

}  // namespace

std::vector<LaneOnsets> laneOnsets(std::span<const AudioToMIDI::Note> notes) {
    std::vector<LaneOnsets> lanes;
    for (Lane lane : Lane::allCases()) {
        std::vector<double> onsets;
        for (const auto& note : notes)
            if (lane.midiNotes().contains(note.pitch)) onsets.push_back(note.onset);
        if (onsets.empty()) continue;
        std::sort(onsets.begin(), onsets.end());
        lanes.push_back({lane, std::move(onsets)});
    }
    return lanes;
}

std::vector<Hit> laneHits(std::span<const double> times, Lane lane, std::span<const float> samples, bool refine,
                          std::optional<std::span<const double>> ends, double sampleRate) {
    const auto filtered = laneFilter(samples, lane, sampleRate);
    const auto prefix = energyPrefix(filtered);
    const int64_t search = samplesFor(refineSeconds, sampleRate);
    const int64_t win = std::max<int64_t>(1, samplesFor(0.005, sampleRate));
    const int64_t shortest = samplesFor(0.01, sampleRate);
    const int64_t longest = samplesFor(longestWindowSeconds, sampleRate);
    const auto count = static_cast<int64_t>(samples.size());
    std::vector<double> sorted(times.begin(), times.end());
    std::sort(sorted.begin(), sorted.end());

    std::vector<Hit> hits;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        const double position = std::round(t * sampleRate);
        if (!(position >= 0) || position >= static_cast<double>(count)) continue;
        auto frame = static_cast<int64_t>(position);
        if (refine) frame = onsetPick(frame - search, frame + search, win, prefix);
        const double endTime = ends ? (i < ends->size() ? (*ends)[i] : infinity) : nextAfter(sorted, t + sameTime);
        int64_t window = longest;
        if (std::isfinite(endTime)) {
            const auto endFrame = static_cast<int64_t>(endTime * sampleRate);
            window = std::min(std::max(endFrame - frame, shortest), longest);
        }
        hits.push_back({frame, envelopeLevel(filtered, frame, window, sampleRate), window});
    }

    std::vector<float> levels;
    for (const auto& hit : hits)
        if (hit.level > 0) levels.push_back(hit.level);
    if (!levels.empty()) {
        std::sort(levels.begin(), levels.end());
        const double median = levels[levels.size() / 2];
        for (auto& hit : hits)
            hit.level = static_cast<float>(std::min(median * twelveDB, std::max(median / twelveDB, double(hit.level))));
    }
    return hits;
}

std::vector<Hit> noteHits(Lane lane, std::span<const AudioToMIDI::Note> laneNotes,
                          std::span<const AudioToMIDI::Note> allNotes, std::optional<std::span<const double>> ends,
                          std::span<const float> samples, bool refine, double sampleRate) {
    std::vector<double> onsets;
    for (const auto& note : laneNotes) onsets.push_back(note.onset);
    auto hits = laneHits(onsets, lane, samples, refine, ends, sampleRate);
    const bool bleeds = lane == Lane::hat || lane == Lane::openHat || lane == Lane::cymbal;
    if (!bleeds || hits.size() != laneNotes.size()) return hits;

    std::vector<double> others;
    for (const auto& note : allNotes) {
        if (lane.midiNotes().contains(note.pitch)) continue;
        const auto owner = Lane::forNote(note.pitch);
        if (owner && (*owner == Lane::kick || *owner == Lane::snare || *owner == Lane::clap || *owner == Lane::tom))
            others.push_back(note.onset);
    }
    std::vector<bool> covered(laneNotes.size(), false);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < laneNotes.size(); ++i) {
        covered[i] = std::any_of(others.begin(), others.end(),
                                 [&](double onset) { return std::abs(onset - laneNotes[i].onset) < sameTime; });
        if (!covered[i] && laneNotes[i].velocity > 0) ratios.push_back(hits[i].level / laneNotes[i].velocity);
    }
    if (ratios.empty()) return hits;
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (covered[i])
            hits[i].level = static_cast<float>(std::min(double(hits[i].level), laneNotes[i].velocity * median * threeDB));
    return hits;
}

std::vector<Hit> mergeHits(std::span<const Hit> hits, double sampleRate) {
    std::vector<Hit> sorted(hits.begin(), hits.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Hit& a, const Hit& b) { return a.frame < b.frame; });
    std::vector<Hit> kept;
    for (const auto& hit : sorted) {
        if (!kept.empty() && static_cast<double>(hit.frame - kept.back().frame) / sampleRate < 0.02) {
            if (hit.level > kept.back().level) kept.back() = hit;
            continue;
        }
        kept.push_back(hit);
    }
    return kept;
}

std::vector<LaneHits> detectLanes(std::span<const AudioToMIDI::Note> notes, std::span<const float> samples,
                                  bool refine, double sampleRate) {
    std::vector<double> allOnsets;
    for (const auto& note : notes) allOnsets.push_back(note.onset);
    std::sort(allOnsets.begin(), allOnsets.end());
    std::vector<LaneHits> lanes;
    for (Lane lane : Lane::allCases()) {
        const auto laneNotes = notesOf(lane, notes);
        if (laneNotes.empty()) continue;
        std::vector<double> ends;
        for (const auto& note : laneNotes) ends.push_back(nextAfter(allOnsets, note.onset + sameTime));
        const auto hits = noteHits(lane, laneNotes, notes, std::span<const double>(ends), samples, refine, sampleRate);
        lanes.push_back({lane, mergeHits(hits, sampleRate)});
    }
    return lanes;
}

std::vector<int64_t> similarity(int64_t frame, Lane lane, std::span<const float> samples,
                                std::span<const int64_t> knownFrames, double sampleRate, double threshold) {
    const auto filtered = laneFilter(samples, lane, sampleRate);
    const auto count = static_cast<int64_t>(filtered.size());
    const int64_t pre = samplesFor(0.002, sampleRate);
    const int64_t len = samplesFor(0.06, sampleRate);
    const int64_t first = frame - pre;
    if (first < 0 || len <= 0 || first + len > count) return {};
    const std::span<const float> shape(filtered.data() + first, static_cast<std::size_t>(len));
    double shapeEnergy = 0;
    for (float x : shape) shapeEnergy += static_cast<double>(x) * x;
    if (!(shapeEnergy > 0)) return {};

    const auto prefix = energyPrefix(filtered);
    const int64_t win = std::max<int64_t>(1, samplesFor(0.005, sampleRate));
    const int64_t hop = std::max<int64_t>(1, samplesFor(0.001, sampleRate));
    const int64_t slack = samplesFor(0.003, sampleRate);

    const double post = windowRMS(frame, win, prefix);
    const double prior = windowRMS(frame - win, win, prefix);
    double need = prior > 0 ? post / prior * 0.5 : infinity;
    need = std::max(std::min(need, 4.0), 1.4);

    std::vector<int64_t> starts;
    std::vector<double> ratios;
    for (int64_t q = win; q + len <= count; q += hop) {
        const double below = windowRMS(q - win, win, prefix);
        starts.push_back(q);
        ratios.push_back(below == 0 ? infinity : windowRMS(q, win, prefix) / below);
    }

    struct Found {
        int64_t frame;
        double score;
    };
    std::vector<Found> found;
    const double norm = std::sqrt(static_cast<double>(len)) * std::sqrt(shapeEnergy);
    const auto points = static_cast<int64_t>(ratios.size());
    for (int64_t j = 0; j < points; ++j) {
        const double ratio = ratios[static_cast<std::size_t>(j)];
        if (!(ratio >= need)) continue;
        bool peak = true;
        for (int64_t k = std::max<int64_t>(0, j - 5); k <= std::min(points - 1, j + 5) && peak; ++k)
            if (ratio < ratios[static_cast<std::size_t>(k)]) peak = false;
        if (!peak) continue;
        const int64_t start = starts[static_cast<std::size_t>(j)] - pre;
        double best = -infinity;
        int64_t bestAt = 0;
        for (int64_t l = std::max<int64_t>(0, start - slack); l <= std::min(start + slack, count - len); ++l) {
            // The level comes from the prefix, so silent stretches cost no dot product.
            const double divisor = windowRMS(l, len, prefix) * norm;
            double score = -1;
            if (divisor > 0) {
                double dot = 0;
                const float* at = filtered.data() + l;
                for (int64_t i = 0; i < len; ++i) dot += static_cast<double>(at[i]) * shape[static_cast<std::size_t>(i)];
                score = dot / divisor;
            }
            if (score > best) {
                best = score;
                bestAt = l;
            }
        }
        if (best >= threshold) found.push_back({bestAt + pre, best});
    }

    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
    const int64_t apart = samplesFor(0.03, sampleRate);
    const int64_t clear = samplesFor(0.02, sampleRate);
    const auto near = [](int64_t a, int64_t b, int64_t distance) { return std::abs(a - b) < distance; };
    std::vector<int64_t> kept;
    for (const auto& candidate : found) {
        if (near(candidate.frame, frame, clear)) continue;
        if (std::any_of(knownFrames.begin(), knownFrames.end(),
                        [&](int64_t known) { return near(candidate.frame, known, clear); }))
            continue;
        if (std::any_of(kept.begin(), kept.end(), [&](int64_t other) { return near(candidate.frame, other, apart); }))
            continue;
        kept.push_back(candidate.frame);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace tavrel::DrumReplace
