#include "QVXCore/Audio/MonoLine.h"

#include "Platform/Audio/SampleRateConverter.h"
#include "QVXCore/Audio/AnalysisModels.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace tavrel::MonoLine {

using AudioToMIDI::Note;

namespace {

constexpr std::size_t frameLength = 1024;
constexpr std::size_t frameHop = 160;
constexpr std::size_t bins = 360;
constexpr std::size_t batchFrames = 1024;

AnalysisModel& pitchModel() {
    static AnalysisModel model("CrepeTiny.onnx");
    return model;
}

double percentile95(const std::vector<double>& values, std::size_t count) {
    std::vector<double> sorted(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(std::floor(static_cast<double>(count - 1) * 0.95))];
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Ties to even, whatever the rounding mode.
double roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double difference = value - floor;
    if (difference < 0.5) return floor;
    if (difference > 0.5) return floor + 1;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

bool isOvertone(int semitones) {
    for (int interval : AudioToMIDI::ghostIntervals())
        if (semitones == interval) return true;
    return false;
}

}  // namespace

bool isAvailable() { return pitchModel().get() != nullptr; }

void resetForTests() { pitchModel().resetForTests(); }

std::optional<std::vector<float>> resampleTo16k(const std::vector<float>& samples, int rate) {
    if (rate == sampleRate) return samples;
    if (rate <= 0 || samples.empty()) return std::nullopt;
    const auto count = static_cast<int64_t>(samples.size());
    const int64_t expected = count * sampleRate / rate;
    auto converter = platform::SampleRateConverter::make(rate, sampleRate, 1, std::min<int64_t>(expected + 1024, 1 << 16));
    auto input = platform::AudioBuffer::make(1, count);
    if (!converter || !input) return std::nullopt;
    std::copy(samples.begin(), samples.end(), input->channel(0));
    input->setFrameLength(count);
    std::vector<float> output;
    output.reserve(static_cast<std::size_t>(expected + 1024));
    const auto sink = [&output](const platform::AudioBuffer& buffer) {
        output.insert(output.end(), buffer.channel(0), buffer.channel(0) + buffer.frameLength());
        return true;
    };
    if (!converter->process(*input, sink) || !converter->finish(sink)) return std::nullopt;
    return output;
}

std::optional<PitchTrack> pitches(const std::vector<float>& samples, int rate) {
    auto model = pitchModel().get();
    if (!model) return std::nullopt;
    if (samples.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    auto resampled = resampleTo16k(samples, rate);
    if (!resampled || resampled->empty()) return std::nullopt;

    std::vector<float> padded(resampled->size() + frameLength, 0.0f);
    std::copy(resampled->begin(), resampled->end(), padded.begin() + frameLength / 2);
    const std::size_t frames = (padded.size() - frameLength) / frameHop + 1;

    std::vector<double> cents(bins);
    for (std::size_t i = 0; i < bins; ++i) cents[i] = 1997.379408437619 + 20.0 * static_cast<double>(i);

    PitchTrack track;
    track.pitches.reserve(frames);
    track.confidences.reserve(frames);
    for (std::size_t first = 0; first < frames; first += batchFrames) {
        const std::size_t batch = std::min(batchFrames, frames - first);
        platform::ML::Tensor input;
        input.shape = {static_cast<int64_t>(batch), static_cast<int64_t>(frameLength)};
        input.values.resize(batch * frameLength);
        for (std::size_t k = 0; k < batch; ++k) {
            const float* frame = padded.data() + (first + k) * frameHop;
            float* row = input.values.data() + k * frameLength;
            double sum = 0;
            for (std::size_t j = 0; j < frameLength; ++j) sum += frame[j];
            const double mean = sum * (1.0 / frameLength);
            double squares = 0;
            for (std::size_t j = 0; j < frameLength; ++j) squares += (frame[j] - mean) * (frame[j] - mean);
            const double deviation = std::max(std::sqrt(squares / frameLength), 1e-10);
            for (std::size_t j = 0; j < frameLength; ++j) row[j] = static_cast<float>((frame[j] - mean) / deviation);
        }
        auto output = model->run("frames", input, "bins");
        // The decoding reads exactly 360 activations a frame.
        if (!output || output->values.size() != batch * bins) return std::nullopt;
        for (std::size_t k = 0; k < batch; ++k) {
            const float* a = output->values.data() + k * bins;
            const std::size_t best = static_cast<std::size_t>(std::max_element(a, a + bins) - a);
            const std::size_t from = best >= 4 ? best - 4 : 0;
            const std::size_t to = std::min(bins, best + 5);
            double weighted = 0, total = 0;
            for (std::size_t i = from; i < to; ++i) {
                weighted += a[i] * cents[i];
                total += a[i];
            }
            const double meanCents = weighted / std::max(total, 1e-12);
            const double hz = std::max(0.001, 10.0 * std::pow(2.0, meanCents / 1200.0));
            track.pitches.push_back(69.0 + 12.0 * std::log2(hz / 440.0));
            track.confidences.push_back(a[best]);
        }
    }
    return track;
}

std::vector<double> levels(const std::vector<float>& samples, int rate) {
    if (rate < 100 || samples.empty()) return {};
    const std::size_t n = samples.size();
    const auto window = static_cast<std::size_t>(rate * 3 / 100);
    const auto hop = static_cast<std::size_t>(rate / 100);
    const std::size_t frames = n >= window ? (n - window) / hop + 1 : 1;
    std::vector<double> result(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t begin = i * hop;
        const std::size_t end = std::min(begin + window, n);
        double sum = 0;
        for (std::size_t j = begin; j < end; ++j) sum += static_cast<double>(samples[j]) * samples[j];
        const double count = static_cast<double>(std::max<std::size_t>(1, end - begin));
        result[i] = 20.0 * std::log10(std::sqrt(sum / count) + 1e-12);
    }
    return result;
}

std::vector<Note> segment(const std::vector<double>& pitches, const std::vector<double>& confidences,
                          const std::vector<double>& levels, const Settings& settings) {
    const std::size_t n = std::min({levels.size(), pitches.size(), confidences.size()});
    if (n == 0) return {};
    const double ref = percentile95(levels, n);
    const int hold = std::max(1, settings.hold);

    std::vector<bool> voiced(n);
    for (std::size_t i = 0; i < n; ++i) voiced[i] = confidences[i] >= settings.voiced && levels[i] >= ref - 40;

    const std::size_t half = static_cast<std::size_t>(std::max(0, settings.median / 2));
    std::vector<double> smoothed(pitches.begin(), pitches.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> gathered;
        for (std::size_t j = i >= half ? i - half : 0; j < std::min(n, i + half + 1); ++j)
            if (voiced[j]) gathered.push_back(pitches[j]);
        if (!gathered.empty()) smoothed[i] = median(std::move(gathered));
    }

    std::vector<Note> notes;
    std::optional<std::size_t> start;
    std::vector<double> gathered;
    int offPitch = 0;

    const auto close = [&](std::size_t end) {
        if (!start) return;
        const std::size_t begin = *start;
        if (static_cast<double>(end - begin) * 0.01 < settings.minLength || gathered.empty()) return;
        double peak = -std::numeric_limits<double>::infinity();
        for (std::size_t j = begin; j < std::max(end, begin + 1) && j < n; ++j) peak = std::max(peak, levels[j]);
        const double loudness = std::round(std::pow(10.0, (peak - ref) / 40.0) * 127.0);
        const int velocity = static_cast<int>(std::clamp(loudness, 1.0, 127.0));
        const int pitch = static_cast<int>(roundHalfEven(median(gathered)));
        notes.push_back({static_cast<double>(begin) * 0.01, static_cast<double>(end) * 0.01, pitch, velocity, false});
    };
    const auto splitAt = [&](std::size_t at, std::size_t i) {
        close(at);
        start = at;
        gathered.assign(smoothed.begin() + static_cast<std::ptrdiff_t>(at),
                        smoothed.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        offPitch = 0;
    };

    for (std::size_t i = 0; i < n; ++i) {
        if (!voiced[i]) {
            close(i);
            start.reset();
            gathered.clear();
            continue;
        }
        if (!start) {
            start = i;
            gathered = {smoothed[i]};
            offPitch = 0;
            continue;
        }
        const double distance = std::abs(smoothed[i] - median(gathered));
        const bool rising = i >= 3 && levels[i] - levels[i - 3] >= settings.rise;
        if (distance <= settings.jump) {
            if (rising) {
                splitAt(i, i);
            } else {
                gathered.push_back(smoothed[i]);
                offPitch = 0;
            }
            continue;
        }
        ++offPitch;
        if (offPitch < hold) {
            if (rising) {
                splitAt(i, i);
            } else {
                gathered.push_back(smoothed[i]);
            }
        } else {
            splitAt(i - static_cast<std::size_t>(hold - 1), i);
        }
    }
    close(n);
    return notes;
}

std::vector<Note> line(const std::vector<double>& pitches, const std::vector<double>& confidences,
                       const std::vector<double>& levels, const std::vector<Note>& engineNotes,
                       const Settings& settings) {
    const std::size_t m = std::min(levels.size(), confidences.size());
    if (m == 0) return engineNotes;
    const double ref = percentile95(levels, m);
    std::vector<double> loud;
    for (std::size_t i = 0; i < m; ++i)
        if (levels[i] >= ref - 30) loud.push_back(confidences[i]);
    if (loud.empty() || median(loud) < settings.fileConfidence) return engineNotes;

    std::vector<Note> notes = segment(pitches, confidences, levels, settings);
    for (Note& note : notes) {
        const Note* best = nullptr;
        double bestOverlap = 0;
        for (const Note& candidate : engineNotes) {
            const double overlap = std::min(note.offset, candidate.offset) - std::max(note.onset, candidate.onset);
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = &candidate;
            }
        }
        if (best != nullptr && isOvertone(note.pitch - best->pitch)) {
            note.pitch = best->pitch;
            note.glide = false;
        }
    }
    return notes;
}

std::vector<Note> glides(const std::vector<Note>& input, const std::vector<double>& pitches,
                         const std::vector<double>& levels) {
    std::vector<Note> notes = input;
    for (Note& note : notes) note.glide = false;
    const std::size_t n = std::min(pitches.size(), levels.size());
    if (notes.size() < 2 || n == 0) return notes;
    const double ref = percentile95(levels, n);

    for (std::size_t k = 1; k < notes.size(); ++k) {
        Note& previous = notes[k - 1];
        Note& current = notes[k];
        const int step = std::abs(current.pitch - previous.pitch);
        if (step < 2 || current.onset - previous.offset > 0.15) continue;
        const auto from = static_cast<int64_t>(previous.onset * 100) + 3;
        const int64_t to = std::min(static_cast<int64_t>(current.onset * 100) + 4, static_cast<int64_t>(n) - 1);
        if (from < 0 || from >= to) continue;
        std::optional<int64_t> leaves;
        for (int64_t f = from; f < to; ++f)
            if (std::abs(pitches[static_cast<std::size_t>(f)] - previous.pitch) > 0.3) {
                leaves = f;
                break;
            }
        if (!leaves) continue;
        const int64_t g = *leaves;
        if (static_cast<double>(to - g) * 0.01 > 0.29) continue;
        bool loudAll = true;
        for (int64_t f = g; f < to; ++f) loudAll = loudAll && levels[static_cast<std::size_t>(f)] >= ref - 40;
        if (!loudAll) continue;
        const double low = std::min(previous.pitch + 0.5, current.pitch - 0.5);
        const double high = std::max(previous.pitch + 0.5, current.pitch - 0.5);
        std::vector<double> between;
        std::set<double> semitones;
        for (int64_t f = g; f < to; ++f) {
            const double pitch = pitches[static_cast<std::size_t>(f)];
            if (pitch > low && pitch < high) {
                between.push_back(pitch);
                semitones.insert(roundHalfEven(pitch));
            }
        }
        if (between.size() <= 3 || semitones.size() <= 3) continue;
        const auto [smallest, largest] = std::minmax_element(between.begin(), between.end());
        if (*largest - *smallest >= (step - 1) * 0.7) {
            previous.offset = static_cast<double>(g) * 0.01;
            current.onset = static_cast<double>(g) * 0.01;
            current.glide = true;
        }
    }
    return notes;
}

}  // namespace tavrel::MonoLine
