#include "QVXCore/Cleanup/CleanupAnalysis.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Cleanup/CleanupLane.h"
#include "QVXCore/Delivery/BlankStem.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <type_traits>

namespace tavrel::Cleanup {

namespace {

// Halves away from zero.
int64_t roundToInt(double value) { return static_cast<int64_t>(std::llround(value)); }

std::vector<Segment> ofKind(const std::vector<Segment>& segments, SegmentKind kind) {
    std::vector<Segment> result;
    for (const auto& s : segments) {
        if (s.kind == kind) result.push_back(s);
    }
    return result;
}

}  // namespace

std::string_view rawValue(SegmentKind kind) {
    switch (kind) {
    case SegmentKind::phrase: return "phrase";
    case SegmentKind::breath: return "breath";
    case SegmentKind::gap: return "gap";
    }
    return "gap";
}

OrderedJson toJson(const Segment& segment) {
    OrderedJson json = OrderedJson::object();
    json["kind"] = std::string(rawValue(segment.kind));
    json["start"] = segment.start;
    json["end"] = segment.end;
    return json;
}

Segment segmentFromJson(const Json::Value& json) {
    if (!json.is_object()) throw DecodeFailure("A segment is not an object.");
    auto integer = [&](const char* key) {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer()) throw DecodeFailure("A segment lacks its frames.");
        return it->get<int64_t>();
    };
    auto kind = json.find("kind");
    if (kind == json.end() || !kind->is_string()) throw DecodeFailure("A segment lacks its kind.");
    const std::string text = kind->get<std::string>();
    Segment segment;
    if (text == "phrase") segment.kind = SegmentKind::phrase;
    else if (text == "breath") segment.kind = SegmentKind::breath;
    else if (text == "gap") segment.kind = SegmentKind::gap;
    else throw DecodeFailure("Unknown segment kind.");
    segment.start = integer("start");
    segment.end = integer("end");
    return segment;
}

std::vector<Segment> Analysis::phraseSegments() const { return ofKind(segments, SegmentKind::phrase); }
std::vector<Segment> Analysis::breathSegments() const { return ofKind(segments, SegmentKind::breath); }
std::vector<Segment> Analysis::gapSegments() const { return ofKind(segments, SegmentKind::gap); }

std::vector<Segment> Analysis::countedGaps() const {
    std::vector<Segment> result;
    if (!(sampleRate > 0)) return result;
    for (const auto& s : gapSegments()) {
        if (static_cast<double>(s.end - s.start) / sampleRate >= 0.05) result.push_back(s);
    }
    return result;
}

double Analysis::seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0; }

// ---------------------------------------------------------------- flatness

SpectralFlatness::SpectralFlatness(int64_t windowLength) {
    unsigned bits = 0;
    while ((int64_t(1) << bits) < std::max<int64_t>(1, windowLength)) ++bits;
    log2n_ = std::max(4u, bits);
    size_ = 1 << log2n_;
    setup_ = kiss_fftr_alloc(size_, 0, nullptr, nullptr);
    input_.assign(size_, 0.0f);
    bins_.assign(size_ + 2, 0.0f);
}

SpectralFlatness::~SpectralFlatness() { std::free(setup_); }

float SpectralFlatness::measure(const float* mono, int64_t start, int64_t count) {
    if (!setup_ || count <= 8) return 0;
    const int64_t used = std::min<int64_t>(count, size_);
    std::copy(mono + start, mono + start + used, input_.begin());
    std::fill(input_.begin() + used, input_.end(), 0.0f);
    auto* out = reinterpret_cast<kiss_fft_cpx*>(bins_.data());
    kiss_fftr(setup_, input_.data(), out);
    const int h = size_ / 2;
    const int m = h - 2;
    float logSum = 0, sum = 0;
    for (int k = 2; k < h; ++k) {
        // The packed real transform gives twice the plain DFT.
        const float re = 2.0f * out[k].r, im = 2.0f * out[k].i;
        const float p = re * re + im * im + 1e-20f;
        logSum += std::log(p);
        sum += p;
    }
    const float mean = sum / static_cast<float>(m);
    if (!(mean > 0)) return 0;
    return std::exp(logSum / static_cast<float>(m)) / mean;
}

// ---------------------------------------------------------------- phrase levels

namespace PhraseLevels {

namespace {
bool eligible(const Phrase& p) { return p.seconds >= shortestSeconds && p.levelDb > quietestDb; }
double roundTenth(double v) { return std::round(v * 10) / 10; }
}  // namespace

std::optional<double> target(const std::vector<Phrase>& phrases) {
    std::vector<Phrase> counted;
    for (const auto& p : phrases) {
        if (eligible(p)) counted.push_back(p);
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Phrase& a, const Phrase& b) { return a.levelDb < b.levelDb; });
    double total = 0;
    for (const auto& p : counted) total += p.seconds;
    if (counted.empty() || !(total > 0)) return std::nullopt;
    double running = 0;
    for (const auto& p : counted) {
        running += p.seconds;
        if (running >= total / 2) return p.levelDb;
    }
    return counted.back().levelDb;
}

std::vector<double> gains(const std::vector<Phrase>& phrases, double amount, double limit, double fileGainDb,
                          double ceilingDb) {
    std::vector<double> result(phrases.size(), 0.0);
    const auto goal = target(phrases);
    if (!(amount > 0) || !(limit > 0) || !goal) return result;
    amount = std::min(amount, 1.0);
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const Phrase& p = phrases[i];
        if (!eligible(p) || std::fabs(*goal - p.levelDb) > widestCorrectionDb) continue;
        const double move = std::clamp((*goal - p.levelDb) * amount, -limit, limit);
        const double headroom = ceilingDb - (p.peakDb + fileGainDb);
        double g = roundTenth(std::min(move, headroom));
        if (std::fabs(g) < smallestStepDb) g = 0;
        result[i] = g;
    }
    return result;
}

std::optional<double> spread(const std::vector<Phrase>& phrases) {
    const auto goal = target(phrases);
    if (!goal) return std::nullopt;
    double weighted = 0, seconds = 0;
    for (const auto& p : phrases) {
        if (!eligible(p) || std::fabs(p.levelDb - *goal) > widestCorrectionDb) continue;
        weighted += std::fabs(p.levelDb - *goal) * p.seconds;
        seconds += p.seconds;
    }
    if (!(seconds > 0)) return std::nullopt;
    return weighted / seconds;
}

std::vector<std::vector<Piece>> pieces(const std::vector<Segment>& segments, const std::vector<double>& gains,
                                       const std::vector<Span>& spans, double sampleRate, double marginSeconds) {
    std::vector<Segment> phrases = ofKind(segments, SegmentKind::phrase);
    if (phrases.size() != gains.size() || !(sampleRate > 0)) return std::vector<std::vector<Piece>>(spans.size());
    std::vector<Breakpoint> cuts;
    for (std::size_t i = 0; i + 1 < phrases.size(); ++i) {
        if (!(std::fabs(gains[i + 1] - gains[i]) >= smallestStepDb)) continue;
        const Segment& a = phrases[i];
        const Segment& b = phrases[i + 1];
        std::optional<Segment> longest;
        for (const auto& s : segments) {
            if (s.kind != SegmentKind::gap || s.start < a.end || s.end > b.start) continue;
            if (!longest || s.end - s.start > longest->end - longest->start) longest = s;
        }
        const int64_t frame = longest ? (longest->start + longest->end) / 2 : (a.end + b.start) / 2;
        cuts.push_back({frame, gains[i + 1]});
    }
    const auto margin = static_cast<int64_t>(sampleRate * marginSeconds);
    std::vector<std::vector<Piece>> result;
    for (const auto& span : spans) result.push_back(regionPieces(span, cuts, margin, phrases, gains, sampleRate));
    return result;
}

std::vector<Piece> regionPieces(const Span& span, const std::vector<Breakpoint>& cuts, int64_t marginFrames,
                                const std::vector<Segment>& phrases, const std::vector<double>& gains,
                                double sampleRate) {
    std::vector<int64_t> bounds{span.start};
    for (const auto& cut : cuts) {
        if (cut.frame >= span.start + marginFrames && cut.frame <= span.end - marginFrames) bounds.push_back(cut.frame);
    }
    bounds.push_back(span.end);
    std::vector<Piece> result;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const int64_t a = bounds[i], b = bounds[i + 1];
        if (a >= b) continue;
        double gain = 0;
        std::optional<std::size_t> best;
        int64_t bestOverlap = 0;
        for (std::size_t k = 0; k < phrases.size() && k < gains.size(); ++k) {
            const int64_t overlap = std::min(b, phrases[k].end) - std::max(a, phrases[k].start);
            if (overlap > 0 && (!best || overlap > bestOverlap)) {
                best = k;
                bestOverlap = overlap;
            }
        }
        if (!best) {
            int64_t nearest = 0;
            for (std::size_t k = 0; k < phrases.size() && k < gains.size(); ++k) {
                const int64_t distance = std::max<int64_t>(0, std::max(phrases[k].start - b, a - phrases[k].end));
                if (!best || distance < nearest) {
                    best = k;
                    nearest = distance;
                }
            }
        }
        if (best) gain = gains[*best];
        const Piece piece{span.seconds + static_cast<double>(a - span.start) / sampleRate,
                          span.seconds + static_cast<double>(b - span.start) / sampleRate, gain};
        if (!result.empty() && std::fabs(piece.gainDb - result.back().gainDb) < smallestStepDb) {
            result.back().to = piece.to;
        } else {
            result.push_back(piece);
        }
    }
    return result;
}

}  // namespace PhraseLevels

// ---------------------------------------------------------------- segmentation

namespace Analyzer {

int64_t hopFor(double sampleRate) { return std::max<int64_t>(16, roundToInt(windowSeconds * sampleRate)); }

float percentile(const std::vector<float>& sorted, double q) {
    const auto n = static_cast<int64_t>(sorted.size());
    const auto index = std::min<int64_t>(n - 1, static_cast<int64_t>(static_cast<double>(n) * q));
    return sorted[static_cast<std::size_t>(std::max<int64_t>(0, index))];
}

Threshold threshold(Sensitivity sensitivity, float floorDb, float referenceDb) {
    float above = 12, below = 32;
    double gap = 0.25;
    switch (sensitivity) {
    case Sensitivity::gentle: above = 8, below = 40, gap = 0.4; break;
    case Sensitivity::normal: break;
    case Sensitivity::tight: above = 16, below = 26, gap = 0.15; break;
    }
    Threshold t;
    t.minimumGapSeconds = gap;
    t.floorIsNoise = floorDb <= referenceDb - 30;
    t.thresholdDb = t.floorIsNoise ? std::min(std::max(floorDb + above, referenceDb - below), referenceDb - 20) : -60.0f;
    return t;
}

std::vector<Range> runs(const std::vector<bool>& flags) {
    std::vector<Range> result;
    int64_t start = -1;
    for (int64_t i = 0; i < static_cast<int64_t>(flags.size()); ++i) {
        if (flags[i] && start < 0) start = i;
        if (!flags[i] && start >= 0) {
            result.emplace_back(start, i);
            start = -1;
        }
    }
    if (start >= 0) result.emplace_back(start, static_cast<int64_t>(flags.size()));
    return result;
}

std::vector<Range> normalise(std::vector<Range> ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::vector<Range> result;
    for (const auto& r : ranges) {
        if (r.first >= r.second) continue;
        if (!result.empty() && r.first <= result.back().second) {
            result.back().second = std::max(result.back().second, r.second);
        } else {
            result.push_back(r);
        }
    }
    return result;
}

std::vector<Range> subtract(const std::vector<Range>& breaths, const std::vector<Range>& phrases) {
    std::vector<Range> result;
    for (const auto& breath : breaths) {
        std::vector<Range> pieces{breath};
        for (const auto& [ps, pe] : phrases) {
            std::vector<Range> next;
            for (const auto& [b, c] : pieces) {
                if (b >= pe || ps >= c) {
                    next.emplace_back(b, c);
                    continue;
                }
                if (b < ps) next.emplace_back(b, ps);
                if (pe < c) next.emplace_back(pe, c);
            }
            pieces = std::move(next);
        }
        result.insert(result.end(), pieces.begin(), pieces.end());
    }
    return result;
}

std::vector<Segment> segments(const std::vector<Range>& phrases, const std::vector<Range>& breaths, int64_t frames) {
    std::vector<Segment> all;
    for (const auto& [s, e] : phrases) all.push_back({SegmentKind::phrase, s, e});
    for (const auto& [s, e] : breaths) all.push_back({SegmentKind::breath, s, e});
    std::stable_sort(all.begin(), all.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    std::vector<Segment> result;
    int64_t cursor = 0;
    for (const auto& entry : all) {
        const int64_t d = std::max(entry.start, cursor);
        if (d >= entry.end) continue;
        if (cursor < entry.start) result.push_back({SegmentKind::gap, cursor, entry.start});
        result.push_back({entry.kind, d, entry.end});
        cursor = entry.end;
    }
    if (cursor < frames) result.push_back({SegmentKind::gap, cursor, frames});
    return result;
}

namespace {

struct BreathTest {
    const SegmentationInput& in;
    float referenceDb;
    double windowSeconds;
    SpectralFlatness& flatness;

    int64_t frames() const { return static_cast<int64_t>(in.mono.size()); }

    int64_t noisyCount(const Range& run) const {
        int64_t count = 0;
        for (int64_t i = run.first; i < run.second; ++i) {
            const Window& w = in.windows[i];
            if (w.zcr >= 0.12f) {
                ++count;
                continue;
            }
            const int64_t start = i * in.hop;
            const int64_t length = std::min(in.hop, frames() - start);
            if (length > 0 && flatness.measure(in.mono.data(), start, length) >= 0.3f) ++count;
        }
        return count;
    }

    bool operator()(const Range& run) const {
        if (in.kind != Kind::vocal) return false;
        const double duration = static_cast<double>(run.second - run.first) * windowSeconds;
        if (duration < 0.1 || duration > 1.0) return false;
        float loudest = -200;
        for (int64_t i = run.first; i < run.second; ++i) loudest = std::max(loudest, in.windows[i].db);
        if (loudest > referenceDb - 10) return false;
        const int64_t n = run.second - run.first;
        return static_cast<double>(noisyCount(run)) / static_cast<double>(std::max<int64_t>(1, n)) >= 0.8;
    }
};

}  // namespace

Segmentation segment(const SegmentationInput& in) {
    Segmentation out;
    const auto& windows = in.windows;
    const auto n = static_cast<int64_t>(windows.size());
    const auto frames = static_cast<int64_t>(in.mono.size());
    std::vector<float> sorted;
    sorted.reserve(windows.size());
    for (const auto& w : windows) sorted.push_back(w.db);
    std::sort(sorted.begin(), sorted.end());
    out.floorDb = std::max(-110.0f, percentile(sorted, 0.1));
    std::vector<float> loud;
    for (float level : sorted) {
        if (level >= out.floorDb + 6) loud.push_back(level);
    }
    out.referenceDb = loud.empty() ? percentile(sorted, 0.95) : percentile(loud, 0.95);
    out.threshold = threshold(in.sensitivity, out.floorDb, out.referenceDb);
    const float t = out.threshold.thresholdDb;

    std::vector<bool> active(windows.size(), false);
    bool previous = false;
    for (int64_t i = 0; i < n; ++i) {
        const float applicable = previous ? t - 4 : t;
        previous = windows[i].db >= applicable;
        active[i] = previous;
    }

    const double sw = static_cast<double>(in.hop) / in.sampleRate;
    SpectralFlatness flatness(in.hop);
    const BreathTest isBreath{in, out.referenceDb, sw, flatness};

    std::vector<Range> candidates;
    for (const auto& run : runs(active)) {
        if (isBreath(run)) out.breathRuns.push_back(run);
        else candidates.push_back(run);
    }
    if (in.kind == Kind::vocal) {
        std::vector<bool> flagged(windows.size(), false);
        for (int64_t i = 0; i < n; ++i) flagged[i] = !active[i] && windows[i].db >= out.floorDb + 6;
        for (const auto& run : runs(flagged)) {
            if (isBreath(run)) out.breathRuns.push_back(run);
        }
    }

    const int64_t minimumGap = roundToInt(out.threshold.minimumGapSeconds / sw);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Range& a, const Range& b) { return a.first < b.first; });
    std::vector<Range> merged;
    for (const auto& [s, e] : candidates) {
        if (merged.empty()) {
            merged.emplace_back(s, e);
            continue;
        }
        auto& [ls, le] = merged.back();
        if (s - le >= minimumGap) {
            merged.emplace_back(s, e);
            continue;
        }
        const bool breathBetween = std::any_of(out.breathRuns.begin(), out.breathRuns.end(), [&](const Range& b) {
            return le <= b.first && b.second <= s;
        });
        if (breathBetween) merged.emplace_back(s, e);
        else le = e;
    }

    const int64_t shortest = std::max<int64_t>(1, roundToInt(0.04 / sw));
    std::vector<Range> phrases;
    for (const auto& [s, e] : merged) {
        if (e - s < shortest && in.kind == Kind::vocal) {
            float loudest = -200;
            bool any = false;
            for (int64_t i = s; i < e && i < n; ++i) {
                loudest = std::max(loudest, windows[i].db);
                any = true;
            }
            if (!any ? !(out.referenceDb - 20 < -200) : !(loudest > out.referenceDb - 20)) continue;
        }
        phrases.emplace_back(s, e);
    }

    const auto preRoll = static_cast<int64_t>(in.preMs / 1000 * in.sampleRate);
    const auto tail = static_cast<int64_t>(in.tailMs.value_or(in.postMs) / 1000 * in.sampleRate);
    std::vector<Range> phraseFrames, breathFrames;
    for (const auto& [s, e] : phrases) {
        phraseFrames.emplace_back(std::max<int64_t>(0, s * in.hop - preRoll), std::min(frames, e * in.hop + tail));
    }
    for (const auto& [s, e] : out.breathRuns) breathFrames.emplace_back(s * in.hop, std::min(frames, e * in.hop));
    out.phraseFrames = normalise(std::move(phraseFrames));
    const auto breaths = subtract(normalise(std::move(breathFrames)), out.phraseFrames);
    out.segments = segments(out.phraseFrames, breaths, frames);
    return out;
}

std::vector<float> envelope(const std::vector<Window>& windows) {
    const auto n = static_cast<int64_t>(windows.size());
    const int64_t points = std::min<int64_t>(n, envelopePoints);
    std::vector<float> result;
    result.reserve(points);
    for (int64_t i = 0; i < points; ++i) {
        const int64_t from = i * n / points;
        const int64_t to = std::min(n, std::max((i + 1) * n / points, from + 1));
        float loudest = -200;
        bool any = false;
        for (int64_t k = from; k < to; ++k) {
            loudest = any ? std::max(loudest, windows[k].db) : windows[k].db;
            any = true;
        }
        result.push_back(any ? loudest : -200.0f);
    }
    return result;
}

Gain gain(const GainTarget& target, bool hasActive, double activeDb, double peakDb) {
    double g = 0;
    switch (target.kind) {
    case GainTarget::rms:
        g = hasActive && activeDb >= quietestActiveDb ? target.db - activeDb : 0;
        g = std::clamp(g, -30.0, largestBoostDb);
        break;
    case GainTarget::peak:
        g = activeDb >= quietestActiveDb ? target.db - peakDb : 0;
        g = std::clamp(g, -30.0, largestBoostDb);
        break;
    case GainTarget::off: break;
    }
    if (peakDb + g > -1) return Gain{-1 - peakDb, true};
    return Gain{g, false};
}

namespace {

// What one stretch of a file gives, frames [from, to) from a block boundary
// on, measured block by block exactly as a single pass over the whole file
// would: the windows that start in it go straight to the shared tables; the
// part of a window begun before `from` is kept apart, to be added after the
// part before it.
struct Stretch {
    int64_t from = 0;
    int64_t to = 0;
    bool whole = false;  // every frame read
    bool hasHead = false;
    double headSquares = 0, headSum = 0;
    float headPeak = 0;
    std::vector<double> pieceSums;  // each window piece's mono sum, in order
    float peak = 0;
    float largestDifference = 0;
    // Clipped frames: the run at the start, the runs counted from a clean
    // start, and the run at the end.
    int64_t leadingRun = 0;
    int clippedRuns = 0;
    int64_t currentRun = 0;
};

struct Tables {
    int64_t length = 0;
    int channels = 0;
    int64_t hop = 480;
    std::vector<float>& mono;
    std::vector<double>& meanSquares;
    std::vector<double>& monoSums;
    std::vector<float>& windowPeaks;
};

void measure(platform::AudioFile& file, const Tables& t, Stretch& out) {
    const int channels = t.channels;
    const int64_t hop = t.hop;
    std::array<std::optional<platform::AudioBuffer>, 2> buffers{file.makeBuffer(readBlockFrames),
                                                                 file.makeBuffer(readBlockFrames)};
    if (!buffers[0] || !buffers[1]) return;
    if (out.from > 0 && !file.seek(out.from)) return;
    const float inverseChannels = 1.0f / static_cast<float>(channels);
    const int64_t headWindow = out.from % hop != 0 ? out.from / hop : -1;
    bool leading = true;
    std::vector<const float*> channelData(channels);
    std::vector<float> frameMax(static_cast<std::size_t>(readBlockFrames));
    // The next block is read while this one is measured.
    std::optional<platform::AudioResult<int64_t>> readResult;
    Lane reading;
    auto readBlock = [&](int k, int64_t from) {
        reading.run([&, k, from] { readResult = file.read(*buffers[k], std::min(readBlockFrames, out.to - from)); });
    };
    readBlock(0, out.from);
    int64_t p = out.from;
    for (int k = 0; p < out.to; k ^= 1) {
        reading.wait();
        const auto read = std::move(*readResult);
        if (!read || *read <= 0) break;
        const int64_t count = *read;
        if (p + count < out.to) readBlock(k ^ 1, p + count);
        for (int c = 0; c < channels; ++c) channelData[c] = buffers[k]->channel(c);
        float blockLargest = 0;
        // One window's stretch of the block at a time.
        for (int64_t j0 = 0; j0 < count;) {
            const int64_t w = (p + j0) / hop;
            const int64_t j1 = std::min(count, (w + 1) * hop - p);
            const bool head = w == headWindow;
            float peak = head ? out.headPeak : t.windowPeaks[w];
            double windowSquares = 0, windowSum = 0;
            float* monoOut = t.mono.data() + p;
            float* frameLargest = frameMax.data();
            // The frame sums, with the channel count known to the compiler
            // for the usual mono and stereo files.
            auto frames = [&]<int Fixed>(std::integral_constant<int, Fixed>) {
                const int count = Fixed > 0 ? Fixed : channels;
                float windowPeak = peak;
                // Two running sums each, even and odd frames, so the adds
                // do not wait on one another; both in 64-bit.
                double squaresSum[2] = {0, 0}, monoSum[2] = {0, 0};
                float pieceLargest = 0;
                auto frame = [&](int64_t j, double& squaresTo, double& monoTo) {
                    float sum = 0, squares = 0, largest = 0;
                    for (int c = 0; c < count; ++c) {
                        const float x = channelData[c][j];
                        sum += x;
                        squares += x * x;
                        const float a = std::fabs(x);
                        largest = a > largest ? a : largest;
                    }
                    frameLargest[j] = largest;
                    pieceLargest = largest > pieceLargest ? largest : pieceLargest;
                    const float m = sum * inverseChannels;
                    monoOut[j] = m;
                    squaresTo += static_cast<double>(squares * inverseChannels);
                    monoTo += m;
                };
                // Even frames to the first sums, odd to the second, in
                // pairs so the sums stay in registers.
                int64_t j = j0;
                if (j < j1 && (j & 1)) frame(j++, squaresSum[1], monoSum[1]);
                double evenSquares = squaresSum[0], oddSquares = squaresSum[1];
                double evenMono = monoSum[0], oddMono = monoSum[1];
                for (; j + 1 < j1; j += 2) {
                    frame(j, evenSquares, evenMono);
                    frame(j + 1, oddSquares, oddMono);
                }
                if (j < j1) frame(j, evenSquares, evenMono);
                squaresSum[0] = evenSquares, squaresSum[1] = oddSquares;
                monoSum[0] = evenMono, monoSum[1] = oddMono;
                peak = pieceLargest > windowPeak ? pieceLargest : windowPeak;
                blockLargest = pieceLargest > blockLargest ? pieceLargest : blockLargest;
                windowSquares = squaresSum[0] + squaresSum[1];
                windowSum = monoSum[0] + monoSum[1];
            };
            if (channels == 1) frames(std::integral_constant<int, 1>{});
            else if (channels == 2) frames(std::integral_constant<int, 2>{});
            else frames(std::integral_constant<int, 0>{});
            if (head) {
                out.hasHead = true;
                out.headPeak = peak;
                out.headSquares += windowSquares;
                out.headSum += windowSum;
            } else {
                t.windowPeaks[w] = peak;
                t.meanSquares[w] += windowSquares;
                t.monoSums[w] += windowSum;
            }
            out.pieceSums.push_back(windowSum);
            out.peak = std::max(out.peak, peak);
            j0 = j1;
        }
        // Only whether the first two channels ever differ by 1e-6 counts.
        if (channels >= 2 && !(out.largestDifference >= 1e-6f)) {
            const float* a = channelData[0];
            const float* b = channelData[1];
            for (int64_t j0 = 0; j0 < count && !(out.largestDifference >= 1e-6f); j0 += 4096) {
                float largest[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                const int64_t j1 = std::min(count, j0 + 4096);
                int64_t j = j0;
                for (; j + 8 <= j1; j += 8) {
                    for (int u = 0; u < 8; ++u) {
                        const float d = std::fabs(a[j + u] - b[j + u]);
                        largest[u] = d > largest[u] ? d : largest[u];
                    }
                }
                for (; j < j1; ++j) {
                    const float d = std::fabs(a[j] - b[j]);
                    largest[0] = d > largest[0] ? d : largest[0];
                }
                for (float l : largest) out.largestDifference = std::max(out.largestDifference, l);
            }
        }
        // A block without a loud enough frame only ends a run.
        if (blockLargest < 0.999f) {
            if (count > 0) out.currentRun = 0;
            leading = false;
        } else {
            for (int64_t j = 0; j < count; ++j) {
                if (frameMax[j] >= 0.999f) {
                    if (++out.currentRun == 3) ++out.clippedRuns;
                    if (leading) ++out.leadingRun;
                } else {
                    out.currentRun = 0;
                    leading = false;
                }
            }
        }
        p += count;
    }
    out.whole = p == out.to;
}

// Stretches of about this many blocks each go to a thread of their own.
constexpr int64_t stretchBlocks = 32;

}  // namespace

std::optional<Analysis> analyze(const std::filesystem::path& url, Kind kind, const Treatment& treatment,
                                const Fades& fades) {
    return analyze(url, kind, treatment, fades, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
}

std::optional<Analysis> analyze(const std::filesystem::path& url, Kind kind, const Treatment& treatment,
                                const Fades& fades, int threads) {
    auto file = platform::AudioFile::open(url);
    if (!file) return std::nullopt;
    const double rate = file->sampleRate();
    const int channels = file->channels();
    const int64_t length = file->length();
    if (length < 1 || channels <= 0 || !(rate > 0)) return std::nullopt;

    const int64_t hop = hopFor(rate);
    const int64_t n = (length + hop - 1) / hop;
    std::vector<float> mono;
    std::vector<double> meanSquares, monoSums;
    std::vector<float> windowPeaks;
    try {
        mono.assign(static_cast<std::size_t>(length), 0.0f);
        meanSquares.assign(n, 0.0);
        monoSums.assign(n, 0.0);
        windowPeaks.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const Tables tables{length, channels, hop, mono, meanSquares, monoSums, windowPeaks};

    // Plain samples can be read from anywhere exactly: long files are
    // measured in stretches side by side. Any stretch that reads short
    // sends the whole file through one pass, as its end is then unknown.
    const auto type = file->format().fileType;
    const bool seekable = (type == platform::AudioFileType::wav || type == platform::AudioFileType::aiff ||
                           type == platform::AudioFileType::caf) && !file->format().isLossy();
    const int64_t stretchFrames = stretchBlocks * readBlockFrames;
    const int64_t wanted = seekable && hop <= readBlockFrames ? (length + stretchFrames - 1) / stretchFrames : 1;
    const int64_t workers = std::max(1, threads);
    std::vector<Stretch> stretches;
    if (wanted > 1 && workers > 1) {
        const int64_t count = std::min(wanted, workers);
        for (int64_t k = 0; k < count; ++k) {
            Stretch s;
            s.from = (length / readBlockFrames) * k / count * readBlockFrames;
            s.to = k + 1 == count ? length : (length / readBlockFrames) * (k + 1) / count * readBlockFrames;
            if (s.to > s.from) stretches.push_back(std::move(s));
        }
        std::vector<std::thread> threads;
        bool failed = false;
        try {
            for (std::size_t k = 1; k < stretches.size(); ++k) {
                threads.emplace_back([&, k] {
                    auto own = platform::AudioFile::open(url);
                    if (own && own->length() == length && own->channels() == channels) measure(*own, tables, stretches[k]);
                });
            }
        } catch (const std::system_error&) {
            failed = true;
        }
        measure(*file, tables, stretches[0]);
        for (auto& thread : threads) thread.join();
        failed = failed || std::any_of(stretches.begin(), stretches.end(), [](const Stretch& s) { return !s.whole; });
        if (failed) {
            stretches.clear();
            std::fill(mono.begin(), mono.end(), 0.0f);
            std::fill(meanSquares.begin(), meanSquares.end(), 0.0);
            std::fill(monoSums.begin(), monoSums.end(), 0.0);
            std::fill(windowPeaks.begin(), windowPeaks.end(), 0.0f);
            if (!file->seek(0)) return std::nullopt;
        }
    }
    if (stretches.empty()) {
        stretches.emplace_back();
        stretches[0].to = length;
        measure(*file, tables, stretches[0]);
    }

    // The stretches put together in file order, as one pass would have.
    float filePeak = 0, largestDifference = 0;
    double fileMonoSum = 0;
    int clippedRuns = 0;
    int64_t currentRun = 0;
    for (const Stretch& s : stretches) {
        if (s.hasHead) {
            const int64_t w = s.from / hop;
            meanSquares[w] += s.headSquares;
            monoSums[w] += s.headSum;
            windowPeaks[w] = s.headPeak > windowPeaks[w] ? s.headPeak : windowPeaks[w];
        }
        for (double sum : s.pieceSums) fileMonoSum += sum;
        filePeak = std::max(filePeak, s.peak);
        largestDifference = std::max(largestDifference, s.largestDifference);
        const int64_t frames = s.to - s.from;
        const bool joins = currentRun < 3 && currentRun + s.leadingRun >= 3;
        if (s.leadingRun == frames) {
            clippedRuns += joins ? 1 : 0;
            currentRun += frames;
        } else {
            clippedRuns += s.clippedRuns - (s.leadingRun >= 3 ? 1 : 0) + (joins ? 1 : 0);
            currentRun = s.currentRun;
        }
    }

    // Each window on its own, so side by side too.
    std::vector<Window> windows(n);
    auto measureWindows = [&](int64_t first, int64_t last) {
        for (int64_t i = first; i < last; ++i) {
            const int64_t from = i * hop;
            const int64_t to = std::min(length, (i + 1) * hop);
            const int64_t frames = to - from;
            const double mean = meanSquares[i] / static_cast<double>(frames);
            windows[i].db = mean > 0 ? static_cast<float>(10 * std::log10(mean)) : -200.0f;
            int crossings = 0;  // a window is far shorter than 2^31 frames
            const float* m = mono.data();
            for (int64_t k = from; k + 1 < to; ++k) {
                const int here = m[k] >= 0.0f, next = m[k + 1] >= 0.0f;
                crossings += here ^ next;
            }
            windows[i].zcr = static_cast<float>(crossings) / static_cast<float>(std::max<int64_t>(1, frames - 1));
        }
    };
    {
        const int64_t parts = stretches.size() > 1 ? static_cast<int64_t>(stretches.size()) : 1;
        std::vector<std::thread> threads;
        int64_t done = 0;
        try {
            for (int64_t k = 1; k < parts; ++k) {
                const int64_t first = n * k / parts, last = n * (k + 1) / parts;
                threads.emplace_back(measureWindows, first, last);
            }
            done = n / parts;
        } catch (const std::system_error&) {
            done = n * static_cast<int64_t>(threads.size() + 1) / parts;
            measureWindows(done, n);  // what no thread took
            done = n / parts;
        }
        measureWindows(0, done);
        for (auto& thread : threads) thread.join();
    }

    Analysis a;
    a.url = url;
    a.kind = kind;
    a.frames = length;
    a.sampleRate = rate;
    a.channels = channels;
    a.peakDb = filePeak > 0 ? static_cast<float>(20 * std::log10(filePeak)) : -200.0;
    a.identicalChannels = channels >= 2 && largestDifference < 1e-6f;
    a.envelope = envelope(windows);
    a.clippedRuns = clippedRuns;

    if (a.peakDb < -70) {
        a.segments = {Segment{SegmentKind::gap, 0, length}};
        a.noiseFloorDb = a.peakDb;
        a.referenceDb = a.peakDb;
        a.thresholdDb = 0;
        a.dcOffset = fileMonoSum / static_cast<double>(length);
        a.silent = true;
        a.blank = true;
        a.blankReason = "nothing on it";
        return a;
    }

    std::vector<float> levels;
    levels.reserve(windows.size());
    for (const auto& w : windows) levels.push_back(w.db);
    const auto verdict = BlankStem::verdict(levels, a.peakDb);

    const Segmentation seg = segment(SegmentationInput{windows, mono, hop, rate, kind, treatment.sensitivity,
                                                       treatment.tailMs, fades.preMs, fades.postMs});
    a.segments = seg.segments;
    a.noiseFloorDb = seg.floorDb;
    a.referenceDb = seg.referenceDb;
    a.floorIsNoise = seg.threshold.floorIsNoise;
    a.thresholdDb = seg.threshold.thresholdDb;

    std::vector<int64_t> audible;
    for (int64_t i = 0; i < n; ++i) {
        if (windows[i].db > -100) audible.push_back(i);
    }
    if (a.floorIsNoise && audible.size() >= 50) {
        std::stable_sort(audible.begin(), audible.end(),
                         [&](int64_t x, int64_t y) { return windows[x].db < windows[y].db; });
        double sum = 0;
        int64_t frames = 0;
        for (std::size_t k = 0; k < audible.size() / 5; ++k) {
            const int64_t i = audible[k];
            sum += monoSums[i];
            frames += std::min(length, (i + 1) * hop) - i * hop;
        }
        a.dcOffset = sum / static_cast<double>(std::max<int64_t>(1, frames));
    } else {
        a.dcOffset = fileMonoSum / static_cast<double>(length);
    }

    double energy = 0;
    int64_t activeFrames = 0;
    for (const auto& [from, to] : seg.phraseFrames) {
        const int64_t first = from / hop;
        const int64_t last = std::max(first, (to - 1) / hop);
        for (int64_t i = first; i <= last && i < n; ++i) {
            activeFrames += std::min(length, (i + 1) * hop) - i * hop;
            energy += meanSquares[i];
        }
    }
    a.activeRmsDb = energy > 0 ? 10 * std::log10(energy / static_cast<double>(std::max<int64_t>(1, activeFrames))) : -200;
    const Gain g = gain(treatment.gain, activeFrames > 0, a.activeRmsDb, a.peakDb);
    a.gainDb = g.db;
    a.gainLimitedByPeak = g.limitedByPeak;

    float loudestBreath = -200;
    for (const auto& [s, e] : seg.breathRuns) {
        float loudest = -200;
        for (int64_t i = s; i < e && i < n; ++i) loudest = std::max(loudest, windows[i].db);
        loudestBreath = std::max(loudestBreath, loudest);
    }
    if (!seg.breathRuns.empty()) a.breathPeakDb = loudestBreath;

    a.blank = verdict.kind != BlankStem::Verdict::Kind::playing;
    a.blankReason = BlankStem::reason(verdict);

    for (const auto& s : a.phraseSegments()) {
        const int64_t f = s.start / hop;
        const int64_t l = std::min(n - 1, std::max(f, (s.end - 1) / hop));
        float loudest = -200;
        float peak = 0;
        for (int64_t i = f; i <= l; ++i) {
            loudest = std::max(loudest, windows[i].db);
            peak = std::max(peak, windowPeaks[i]);
        }
        double sum = 0;
        int64_t count = 0;
        for (int64_t i = f; i <= l; ++i) {
            if (windows[i].db < loudest - 20) continue;
            const int64_t frames = std::min(length, (i + 1) * hop) - i * hop;
            sum += meanSquares[i] / static_cast<double>(std::max<int64_t>(1, frames));
            ++count;
        }
        const double mean = count > 0 ? sum / static_cast<double>(count) : 0;
        a.phraseLevels.push_back({mean > 0 ? 10 * std::log10(mean) : -200.0,
                                  peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -200.0,
                                  static_cast<double>(s.end - s.start) / rate});
    }
    a.phraseGainsDb = PhraseLevels::gains(a.phraseLevels, treatment.evenPhrases.value_or(0),
                                          treatment.phraseLimitDb.value_or(Treatment::defaultPhraseLimitDb),
                                          a.gainDb, -1);
    return a;
}

}  // namespace Analyzer

}  // namespace tavrel::Cleanup
