#include "Engine/MelodicNotes.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <stdexcept>

namespace v2m {

using pitchModel::bins;

namespace {

constexpr int32_t quietRunEnds = 11;  // consecutive quiet frames that end a note
constexpr int32_t lowestPitch = 21;

template <typename Real>
Real pairwise(const Real* a, std::size_t n, std::size_t stride) {
    if (n < 8) {
        Real sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += a[i * stride];
        return sum;
    }
    if (n <= 128) {
        Real r[8];
        for (std::size_t j = 0; j < 8; ++j) r[j] = a[j * stride];
        std::size_t i = 8;
        for (; i < n - n % 8; i += 8)
            for (std::size_t j = 0; j < 8; ++j) r[j] += a[(i + j) * stride];
        Real sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) sum += a[i * stride];
        return sum;
    }
    const std::size_t half = (n / 16) * 8;
    return pairwise(a, half, stride) + pairwise(a + half * stride, n - half, stride);
}

float meanOfColumn(const std::vector<float>& matrix, int64_t from, int64_t to, int64_t bin) {
    const std::size_t length = static_cast<std::size_t>(to - from);
    return pairwise(matrix.data() + from * bins + bin, length, bins) / static_cast<float>(length);
}

}  // namespace

float pairwiseSum(const float* values, std::size_t count, std::size_t stride) {
    return pairwise(values, count, stride);
}

double pairwiseSum(const double* values, std::size_t count, std::size_t stride) {
    return pairwise(values, count, stride);
}

double frameSeconds(int64_t frame) {
    using namespace pitchModel;
    return static_cast<double>((frame / keptFrames) * windowHop + (frame % keptFrames) * frameHop) / sampleRate;
}

std::vector<NoteEvent> extractNotes(const BasicPitchActivations& activations, const BasicPitchOptions& options) {
    if (!(options.frameThreshold >= 0.0)) throw std::invalid_argument("basic-pitch frameThreshold must be >= 0");
    if (options.minNoteFrames < 0) throw std::invalid_argument("basic-pitch minNoteFrames must be >= 0");
    const int64_t frames = activations.frames;
    const std::size_t cells = static_cast<std::size_t>(std::max<int64_t>(frames, 0)) * bins;
    if (frames < 0 || activations.noteActivations.size() != cells || activations.onsetActivations.size() != cells)
        throw std::invalid_argument("basic-pitch activations are not frames x 88");
    std::vector<NoteEvent> events;
    if (frames == 0) return events;

    const std::vector<float>& notes = activations.noteActivations;
    const std::vector<float>& onsets = activations.onsetActivations;
    auto at = [](int64_t t, int64_t b) { return static_cast<std::size_t>(t * bins + b); };
    const double threshold = options.frameThreshold;

    // Combined onsets: onset activations, strengthened by rises of the note activations.
    const double largestOnset = *std::max_element(onsets.begin(), onsets.end());
    std::vector<double> rise(cells, 0.0);
    double largestRise = 0.0;
    for (int64_t t = 2; t < frames; ++t)
        for (int64_t b = 0; b < bins; ++b) {
            const double now = notes[at(t, b)];
            const double r = std::max(0.0, std::min(now - notes[at(t - 1, b)], now - notes[at(t - 2, b)]));
            rise[at(t, b)] = r;
            largestRise = std::max(largestRise, r);
        }

    // Without any rise the scale is undefined and no cell is a candidate.
    std::vector<std::pair<int64_t, int64_t>> candidates;
    if (largestRise > 0.0) {
        std::vector<double> combined(cells);
        for (std::size_t i = 0; i < cells; ++i)
            combined[i] = std::max(static_cast<double>(onsets[i]), rise[i] * largestOnset / largestRise);
        for (int64_t t = 1; t + 1 < frames; ++t)
            for (int64_t b = 0; b < bins; ++b) {
                const double c = combined[at(t, b)];
                if (c > combined[at(t - 1, b)] && c > combined[at(t + 1, b)] && c >= options.onsetThreshold)
                    candidates.emplace_back(t, b);
            }
    }

    std::vector<float> energy = notes;
    auto clearAround = [&](int64_t t, int64_t b) {
        energy[at(t, b)] = 0.0f;
        if (b < bins - 1) energy[at(t, b + 1)] = 0.0f;
        if (b > 0) energy[at(t, b - 1)] = 0.0f;
    };

    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const auto [start, b] = *it;
        if (start >= frames - 1) continue;
        int64_t i = start + 1;
        int64_t quiet = 0;
        while (i < frames - 1 && quiet < quietRunEnds) {
            quiet = energy[at(i, b)] < threshold ? quiet + 1 : 0;
            ++i;
        }
        const int64_t end = i - quiet;
        if (end - start > options.minNoteFrames) {
            for (int64_t t = start; t < end; ++t) clearAround(t, b);
            events.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end),
                              static_cast<int32_t>(b + lowestPitch), meanOfColumn(notes, start, end, b)});
        }
    }

    // Melodia: what is left, strongest cell first, ties in cell order.
    if (static_cast<uint64_t>(frames) * bins >= (uint64_t{1} << 32))
        throw std::invalid_argument("basic-pitch: input too long for melodia");
    struct Queued {
        float value;
        uint32_t index;
        bool operator<(const Queued& other) const {
            if (value != other.value) return value < other.value;
            return index > other.index;
        }
    };
    std::vector<Queued> heap;
    for (std::size_t i = 0; i < cells; ++i)
        if (energy[i] > threshold) heap.push_back({energy[i], static_cast<uint32_t>(i)});
    std::priority_queue<Queued> queue(std::less<Queued>{}, std::move(heap));
    while (!queue.empty()) {
        const Queued cell = queue.top();
        queue.pop();
        if (energy[cell.index] != cell.value) continue;
        const int64_t t = cell.index / bins;
        const int64_t b = cell.index % bins;
        energy[cell.index] = 0.0f;

        int64_t quiet = 0;
        int64_t last = t;
        for (int64_t r = t + 1; r < frames - 1 && quiet < quietRunEnds; ++r) {
            quiet = energy[at(r, b)] < threshold ? quiet + 1 : 0;
            clearAround(r, b);
            last = r;
        }
        const int64_t end = last - quiet;

        int64_t quietBefore = 0;
        int64_t first = t;
        for (int64_t r = t - 1; r >= 1 && quietBefore < quietRunEnds; --r) {
            quietBefore = energy[at(r, b)] < threshold ? quietBefore + 1 : 0;
            clearAround(r, b);
            first = r;
        }
        const int64_t start = first + quietBefore;

        if (end - start > options.minNoteFrames)
            events.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end),
                              static_cast<int32_t>(b + lowestPitch), meanOfColumn(notes, start, end, b)});
    }
    return events;
}

std::vector<NoteRecord> toNoteRecords(const std::vector<NoteEvent>& events) {
    std::vector<NoteRecord> records;
    records.reserve(events.size());
    for (const NoteEvent& event : events) {
        const float scaled = std::rint(event.amplitude * 127.0f);
        const int32_t velocity = static_cast<int32_t>(std::clamp(scaled, 1.0f, 127.0f));
        records.push_back({frameSeconds(event.startFrame), frameSeconds(event.endFrame),
                           static_cast<double>(event.pitch), velocity});
    }
    std::sort(records.begin(), records.end(), [](const NoteRecord& a, const NoteRecord& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.pitch != b.pitch) return a.pitch < b.pitch;
        return a.end < b.end;
    });
    return records;
}

std::vector<NoteRecord> dropQuiet(const std::vector<NoteRecord>& records, const std::vector<float>& loudnessDb,
                                  const BasicPitchOptions& options) {
    if (!options.dropQuietNotes || loudnessDb.empty()) return records;
    const int64_t count = static_cast<int64_t>(loudnessDb.size());
    std::vector<float> sorted = loudnessDb;
    const auto position = static_cast<std::ptrdiff_t>(std::floor(0.95 * static_cast<double>(count - 1)));
    std::nth_element(sorted.begin(), sorted.begin() + position, sorted.end());
    const double threshold = std::max(options.quietFloorDb, static_cast<double>(sorted[position]) - options.quietRangeDb);

    std::vector<NoteRecord> kept;
    for (const NoteRecord& record : records) {
        const int64_t i0 = record.start > 0 ? static_cast<int64_t>(std::floor(record.start / 0.01)) : 0;
        const int64_t i1 = record.end > 0 ? static_cast<int64_t>(std::floor(record.end / 0.01)) : 0;
        const int64_t hi = std::min(count, std::max(i0 + 1, i1));
        double peak = -1e9;
        for (int64_t i = i0; i < hi; ++i) peak = std::max(peak, static_cast<double>(loudnessDb[i]));
        if (i0 < count && peak >= threshold) kept.push_back(record);
    }
    return kept;
}

std::vector<NoteRecord> transcribeMelodic(const std::string& modelPath, const float* samples, std::size_t count,
                                          int32_t sampleRate, const BasicPitchOptions& options,
                                          const Progress& progress, const Cancel& cancel) {
    const PolyAnalysis analysis =
        analysePoly(modelPath, samples, count, sampleRate, options.intraOpThreads, progress, cancel);
    std::vector<NoteRecord> records;
    if (analysis.activations.frames > 0) {
        records = toNoteRecords(extractNotes(analysis.activations, options));
        if (options.dropQuietNotes) records = dropQuiet(records, analysis.loudnessDb, options);
    }
    if (progress) progress(1.0);
    return records;
}

}  // namespace v2m
