#include "QVXCore/Cleanup/CleanupProcessor.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Cleanup/CleanupLane.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tavrel::Cleanup {

namespace fs = std::filesystem;

namespace {

double dbOf(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200; }
std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

}  // namespace

bool Written::allChecksPass() const {
    if (skipped) return true;
    if (checks.empty()) return false;
    return std::all_of(checks.begin(), checks.end(), [](const StemCheck& c) { return c.passed; });
}

std::optional<fs::path> Written::movedFile(const std::optional<fs::path>& file, const std::string& newName) {
    if (!file) return std::nullopt;
    const fs::path destination = file->parent_path() / (newName + file->extension().string());
    std::error_code error;
    if (destination.lexically_normal() == file->lexically_normal() || fs::equivalent(destination, *file, error)) {
        return file;
    }
    if (!Files::moveNoReplace(*file, destination)) return file;
    return destination;
}

Written Written::renamingFiles(const std::string& baseName) const {
    Written result = *this;
    result.clean = movedFile(clean, baseName);
    result.breaths = movedFile(breaths, baseName + " breaths");
    return result;
}

float Ramp::value(int64_t frame) const {
    const float t = static_cast<float>(frame - start) / static_cast<float>(std::max<int64_t>(end - start, 1));
    if (curve == Curve::linear) return from + t * (to - from);
    const float angle = t * std::numbers::pi_v<float> / 2;
    const float c = std::cos(angle), s = std::sin(angle);
    return std::sqrt(from * from * c * c + to * to * s * s);
}

namespace Processor {

namespace {

float factorFor(double db) { return static_cast<float>(std::pow(10.0, -db / 20)); }

}  // namespace

GainPlan GainPlan::make(const std::vector<Segment>& segments, const Treatment& treatment, Curve curve,
                        const std::vector<double>& phraseGainsDb, double fadeInMs, double fadeOutMs,
                        double sampleRate) {
    GainPlan plan;
    plan.segments = segments;
    plan.rampFrames = std::max<int64_t>(1, static_cast<int64_t>(0.005 * sampleRate));
    plan.fadeInFrames = std::max<int64_t>(0, static_cast<int64_t>(fadeInMs / 1000 * sampleRate));
    plan.fadeOutFrames = std::max<int64_t>(0, static_cast<int64_t>(fadeOutMs / 1000 * sampleRate));
    for (const auto& s : segments) {
        float level = 1;
        if (s.kind == SegmentKind::breath) {
            switch (treatment.breaths.kind) {
            case Breaths::keep: level = 1; break;
            case Breaths::lower: level = factorFor(treatment.breaths.db); break;
            case Breaths::separate:
            case Breaths::remove: level = 0; break;
            }
        } else if (s.kind == SegmentKind::gap) {
            switch (treatment.space.kind) {
            case Space::keep: level = 1; break;
            case Space::lower: level = factorFor(treatment.space.db); break;
            case Space::silence: level = 0; break;
            }
        }
        plan.levels.push_back(level);
    }
    plan.separate = treatment.breaths.kind == Breaths::separate;

    std::vector<std::size_t> phrases;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].kind == SegmentKind::phrase) phrases.push_back(i);
    }
    const bool anyGain = std::any_of(phraseGainsDb.begin(), phraseGainsDb.end(), [](double g) { return g != 0; });
    if (!phrases.empty() && phraseGainsDb.size() == phrases.size() && anyGain) {
        plan.startGains.assign(segments.size(), 0.0);
        plan.endGains.assign(segments.size(), 0.0);
        for (std::size_t k = 0; k < phrases.size(); ++k) {
            plan.startGains[phrases[k]] = plan.endGains[phrases[k]] = phraseGainsDb[k];
        }
        std::size_t y = 0;
        std::optional<double> previous;
        while (y < segments.size()) {
            if (segments[y].kind == SegmentKind::phrase) {
                previous = plan.startGains[y];
                ++y;
                continue;
            }
            std::size_t z = y;
            while (z < segments.size() && segments[z].kind != SegmentKind::phrase) ++z;
            const std::optional<double> next = z < segments.size() ? std::optional(plan.startGains[z]) : std::nullopt;
            const double from = previous ? *previous : next.value_or(0);
            const double to = next ? *next : previous.value_or(0);
            const int64_t runStart = segments[y].start;
            int64_t span = segments[z - 1].end - runStart;
            if (span < 2) span = 1;
            for (std::size_t k = y; k < z; ++k) {
                plan.startGains[k] = from + static_cast<double>(segments[k].start - runStart) * (to - from) / static_cast<double>(span);
                plan.endGains[k] = from + static_cast<double>(segments[k].end - runStart) * (to - from) / static_cast<double>(span);
            }
            y = z;
        }
    }

    plan.startRamps.assign(segments.size(), std::nullopt);
    plan.endRamps.assign(segments.size(), std::nullopt);
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const float a = plan.levels[i], b = plan.levels[i + 1];
        if (a == b) continue;
        const Curve shape = segments[i].kind == SegmentKind::breath || segments[i + 1].kind == SegmentKind::breath
                                ? Curve::linear
                                : curve;
        if (b > a) {
            const int64_t whole = segments[i].end - segments[i].start;
            const int64_t length = std::min(plan.startRamps[i] ? whole / 2 : whole, plan.fadeInFrames);
            if (length > 0) plan.endRamps[i] = Ramp{segments[i].end - length, segments[i].end, a, b, shape};
        } else {
            const int64_t length = std::min((segments[i + 1].end - segments[i + 1].start) / 2, plan.fadeOutFrames);
            if (length > 0) {
                plan.startRamps[i + 1] = Ramp{segments[i + 1].start, segments[i + 1].start + length, a, b, shape};
            }
        }
    }
    return plan;
}

float GainPlan::level(int64_t n, std::size_t s) const {
    if (const auto& r = startRamps[s]; r && n < r->end) return r->value(n);
    if (const auto& r = endRamps[s]; r && n >= r->start) return r->value(n);
    return levels[s];
}

float GainPlan::phraseGain(int64_t n, std::size_t s) const {
    if (startGains.empty()) return 1;
    const Segment& seg = segments[s];
    double db = 0;
    if (seg.kind != SegmentKind::phrase) {
        int64_t length = seg.end - seg.start;
        if (length < 2) length = 1;
        db = startGains[s] + static_cast<double>(n - seg.start) / static_cast<double>(length) * (endGains[s] - startGains[s]);
    } else {
        db = startGains[s];
        if (s > 0 && segments[s - 1].kind == SegmentKind::phrase && endGains[s - 1] != startGains[s] &&
            n < seg.start + rampFrames) {
            db = endGains[s - 1] +
                 (startGains[s] - endGains[s - 1]) * static_cast<double>(n - seg.start) / static_cast<double>(rampFrames);
        }
    }
    return static_cast<float>(std::pow(10.0, db / 20));
}

float GainPlan::breathWeight(int64_t n, std::size_t s) const {
    const Segment& seg = segments[s];
    if (seg.kind == SegmentKind::breath) return 1;
    if (s + 1 < segments.size() && segments[s + 1].kind == SegmentKind::breath && fadeInFrames > 0 &&
        n >= seg.end - fadeInFrames) {
        return static_cast<float>(n - (seg.end - fadeInFrames)) / static_cast<float>(fadeInFrames);
    }
    if (s > 0 && segments[s - 1].kind == SegmentKind::breath && fadeOutFrames > 0 && n < seg.start + fadeOutFrames) {
        return 1 - static_cast<float>(n - seg.start) / static_cast<float>(fadeOutFrames);
    }
    return 0;
}

int64_t GainPlan::steadyUntil(int64_t n, std::size_t s) const {
    const Segment& seg = segments[s];
    int64_t limit = s + 1 < segments.size() ? seg.end : std::numeric_limits<int64_t>::max();
    if (const auto& r = startRamps[s]; r && n < r->end) return n;
    if (const auto& r = endRamps[s]) {
        if (n >= r->start) return n;
        limit = std::min(limit, r->start);
    }
    if (!startGains.empty()) {
        if (seg.kind != SegmentKind::phrase) {
            if (startGains[s] != endGains[s]) return n;
        } else if (s > 0 && segments[s - 1].kind == SegmentKind::phrase && endGains[s - 1] != startGains[s]) {
            if (n < seg.start + rampFrames) return n;
        }
    }
    if (separate && seg.kind != SegmentKind::breath) {
        if (s + 1 < segments.size() && segments[s + 1].kind == SegmentKind::breath && fadeInFrames > 0) {
            if (n >= seg.end - fadeInFrames) return n;
            limit = std::min(limit, seg.end - fadeInFrames);
        }
        if (s > 0 && segments[s - 1].kind == SegmentKind::breath && fadeOutFrames > 0 && n < seg.start + fadeOutFrames) {
            return n;
        }
    }
    return std::max(limit, n);
}

void GainPlan::fillWeights(int64_t first, int64_t count, float* clean, float* breath) const {
    if (segments.empty()) {
        std::fill(clean, clean + count, 1.0f);
        std::fill(breath, breath + count, 0.0f);
        return;
    }
    std::size_t s = 0;
    for (int64_t j = 0; j < count;) {
        const int64_t n = first + j;
        while (s + 1 < segments.size() && segments[s].end <= n) ++s;
        const float o = level(n, s);
        const float g = phraseGain(n, s);
        const float c = o * g;
        const float b = separate ? g * breathWeight(n, s) * std::max(0.0f, 1 - o) : 0.0f;
        // Where nothing changes, the weights of this frame hold to the
        // next change.
        const int64_t until = steadyUntil(n, s);
        const int64_t end = until > n ? std::min(count, until - first) : j + 1;
        std::fill(clean + j, clean + end, c);
        std::fill(breath + j, breath + end, b);
        j = end;
    }
}

std::optional<std::vector<float>> GainPlan::phraseGainCurve(int64_t count) const {
    if (startGains.empty() || segments.empty()) return std::nullopt;
    std::vector<float> curve(static_cast<std::size_t>(std::max<int64_t>(0, count)), 1.0f);
    std::size_t s = 0;
    for (int64_t n = 0; n < count;) {
        while (s + 1 < segments.size() && segments[s].end <= n) ++s;
        const Segment& seg = segments[s];
        // A phrase past its ramp, or a stretch between equal gains, keeps
        // one gain.
        int64_t until = n + 1;
        const bool ramped = s > 0 && segments[s - 1].kind == SegmentKind::phrase && endGains[s - 1] != startGains[s];
        if (seg.kind == SegmentKind::phrase ? !ramped || n >= seg.start + rampFrames : startGains[s] == endGains[s]) {
            until = std::max(until, s + 1 < segments.size() ? seg.end : count);
        }
        std::fill(curve.begin() + n, curve.begin() + std::min(count, until), phraseGain(n, s));
        n = std::min(count, until);
    }
    return curve;
}

namespace {

// Frames [from, to) of `file` into `mono`, as Audio::read mixes them; false
// when they do not all read.
bool mixInto(platform::AudioFile& file, int64_t from, int64_t to, float* mono) {
    auto buffer = file.makeBuffer(std::min<int64_t>(131072, to - from));
    if (!buffer || !file.seek(from)) return false;
    const int channels = file.channels();
    const float share = 1.0f / static_cast<float>(channels);
    for (int64_t p = from; p < to;) {
        auto got = file.read(*buffer, std::min(buffer->capacity(), to - p));
        if (!got || *got <= 0) return false;
        float* out = mono + (p - from);
        const float* first = buffer->channel(0);
        for (int64_t j = 0; j < *got; ++j) out[j] = 0.0f + first[j] * share;
        for (int c = 1; c < channels; ++c) {
            const float* x = buffer->channel(c);
            for (int64_t j = 0; j < *got; ++j) out[j] += x[j] * share;
        }
        p += *got;
    }
    return true;
}

// A long file of plain samples, which reads exactly from anywhere, is read
// in stretches side by side. False, and nothing kept, when any stretch
// reads short or fails: the one pass then finds out where it ends.
bool readInStretches(const fs::path& url, platform::AudioFile& file, Audio& audio) {
    constexpr int64_t stretch = 1 << 21;
    // Most of the time goes into taking fresh memory, which spreads well
    // over the processors.
    const int64_t most = std::clamp<int64_t>(std::thread::hardware_concurrency() / 2, 2, 8);
    const auto type = file.format().fileType;
    const bool seekable = (type == platform::AudioFileType::wav || type == platform::AudioFileType::aiff ||
                           type == platform::AudioFileType::caf) && !file.format().isLossy();
    const int64_t count = std::min(most, audio.frames / stretch);
    if (!seekable || count < 2 || std::thread::hardware_concurrency() < 2) return false;
    try {
        audio.mono.resize(static_cast<std::size_t>(audio.frames));
    } catch (const std::exception&) {
        audio.mono = {};
        return false;
    }
    std::vector<char> whole(static_cast<std::size_t>(count), 0);
    auto part = [&](int64_t k) { return audio.frames * k / count; };
    {
        std::vector<std::jthread> threads;
        try {
            for (int64_t k = 1; k < count; ++k) {
                threads.emplace_back([&, k] {
                    auto own = platform::AudioFile::open(url);
                    whole[k] = own && own->length() == audio.frames && own->channels() == file.channels() &&
                               mixInto(*own, part(k), part(k + 1), audio.mono.data() + part(k));
                });
            }
        } catch (const std::system_error&) {
        }
        whole[0] = mixInto(file, 0, part(1), audio.mono.data());
    }
    if (std::all_of(whole.begin(), whole.end(), [](char w) { return w != 0; })) return true;
    audio.mono = {};
    return false;
}

}  // namespace

std::optional<Audio> Audio::read(const fs::path& url) {
    auto file = platform::AudioFile::open(url);
    if (!file) return std::nullopt;
    Audio audio;
    audio.frames = file->length();
    audio.rate = file->format().sampleRate;
    if (file->format().bitDepth > 0) audio.bits = file->format().bitDepth;
    const int channels = file->channels();
    if (channels <= 0 || audio.frames < 0) return std::nullopt;
    if (readInStretches(url, *file, audio)) return audio;
    if (file->position() != 0 && !file->seek(0)) return std::nullopt;
    auto buffer = file->makeBuffer(131072);
    if (!buffer) return std::nullopt;
    try {
        audio.mono.reserve(static_cast<std::size_t>(audio.frames));
        while (static_cast<int64_t>(audio.mono.size()) < audio.frames) {
            auto got = file->read(*buffer);
            if (!got) return std::nullopt;
            if (*got <= 0) break;
            const std::size_t at = audio.mono.size();
            const auto count = static_cast<std::size_t>(std::min<int64_t>(*got, audio.frames - static_cast<int64_t>(at)));
            audio.mono.resize(at + count, 0.0f);
            float* mono = audio.mono.data() + at;
            const float share = 1.0f / static_cast<float>(channels);
            const float* first = buffer->channel(0);
            for (std::size_t j = 0; j < count; ++j) mono[j] = 0.0f + first[j] * share;
            for (int c = 1; c < channels; ++c) {
                const float* x = buffer->channel(c);
                for (std::size_t j = 0; j < count; ++j) mono[j] += x[j] * share;
            }
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    return audio;
}

std::vector<float> removeDC(std::vector<float> signal, double sampleRate) {
    const float pole = static_cast<float>(1 - 10 * std::numbers::pi / sampleRate);
    float previousIn = 0, previousOut = 0;
    for (float& x : signal) {
        const float y = x - previousIn + pole * previousOut;
        previousIn = x;
        previousOut = y;
        x = y;
    }
    return signal;
}

namespace {

// The steps of the clean and of the source as compared, around every edit
// point, gathered a stretch of frames at a time.
class EditPoints {
public:
    EditPoints(const GainPlan& plan, double sampleRate) {
        std::set<int64_t> points;
        for (std::size_t i = 1; i < plan.segments.size(); ++i) points.insert(plan.segments[i].start);
        for (const auto* ramps : {&plan.startRamps, &plan.endRamps}) {
            for (const auto& r : *ramps) {
                if (!r) continue;
                points.insert(r->start);
                points.insert(r->end);
            }
        }
        points_.assign(points.begin(), points.end());
        w_ = static_cast<int64_t>(0.001 * sampleRate);
        if (w_ < 3) w_ = 2;
        cleanSteps_.assign(points_.size(), 0);
        sourceSteps_.assign(points_.size(), 0);
    }

    // Frames [from, to) of signals `length` long; stretches come in order.
    // clean(k) and source(k) are asked for k - 1 too.
    template <typename Clean, typename Source>
    void add(int64_t from, int64_t to, int64_t length, const Clean& clean, const Source& source, float gain) {
        while (next_ < points_.size() && points_[next_] + w_ <= from) ++next_;
        for (std::size_t i = next_; i < points_.size() && points_[i] - w_ < to; ++i) {
            const int64_t p = points_[i];
            for (int64_t k = std::max({int64_t{1}, p - w_, from}); k < std::min({length, p + w_, to}); ++k) {
                cleanSteps_[i] = std::max(cleanSteps_[i], std::fabs(clean(k) - clean(k - 1)));
                sourceSteps_[i] = std::max(sourceSteps_[i], std::fabs(source(k) - source(k - 1)) * gain);
            }
        }
    }

    EditSteps result() const {
        EditSteps result;
        result.points = static_cast<int>(points_.size());
        for (std::size_t i = 0; i < points_.size(); ++i) {
            if (cleanSteps_[i] > 0.0001f) {
                result.worstRatio = std::max(result.worstRatio, static_cast<double>(cleanSteps_[i]) /
                                                                    std::max(0.000001, static_cast<double>(sourceSteps_[i])));
            }
        }
        return result;
    }

private:
    std::vector<int64_t> points_;
    int64_t w_ = 2;
    std::vector<float> cleanSteps_, sourceSteps_;
    std::size_t next_ = 0;
};

// The source as compared is `source` times `curve` (when given), frame by
// frame, in floats; read where needed rather than copied.
EditSteps editStepsOf(const float* clean, const float* source, const float* curve, int64_t length,
                      const GainPlan& plan, double gain, double sampleRate) {
    EditPoints points(plan, sampleRate);
    points.add(0, length, length, [&](int64_t k) { return clean[k]; },
               [&](int64_t k) { return curve ? source[k] * curve[k] : source[k]; }, static_cast<float>(gain));
    return points.result();
}

// A file read back a block at a time as one mono signal, mixed as
// Audio::read mixes it; every block is whole but the last.
class MonoBlocks {
public:
    static constexpr int64_t block = 65536;

    static std::optional<MonoBlocks> open(const fs::path& url) {
        auto file = platform::AudioFile::open(url);
        if (!file || file->channels() <= 0 || file->length() < 0) return std::nullopt;
        auto buffer = file->makeBuffer(block);
        if (!buffer) return std::nullopt;
        MonoBlocks blocks(std::move(*file), std::move(*buffer));
        // Plain samples read exactly from anywhere: a second reader takes
        // the second half of each block on a thread of its own.
        const auto type = blocks.file_.format().fileType;
        if ((type == platform::AudioFileType::wav || type == platform::AudioFileType::aiff ||
             type == platform::AudioFileType::caf) &&
            !blocks.file_.format().isLossy() && std::thread::hardware_concurrency() >= 2) {
            auto other = platform::AudioFile::open(url);
            std::optional<platform::AudioBuffer> otherBuffer;
            if (other) otherBuffer = other->makeBuffer(block / 2);
            if (other && otherBuffer && other->length() == blocks.frames_ && other->channels() == blocks.file_.channels()) {
                blocks.helper_ = std::make_unique<Helper>(std::move(*other), std::move(*otherBuffer));
            }
        }
        return blocks;
    }

    int64_t frames() const { return frames_; }
    double rate() const { return file_.format().sampleRate; }
    std::optional<int> bits() const {
        return file_.format().bitDepth > 0 ? std::optional(file_.format().bitDepth) : std::nullopt;
    }

    // The next block into `mono`, empty at the end; false when the file
    // fails to read.
    bool next(std::vector<float>& mono) {
        mono.clear();
        if (helper_ && !ended_ && frames_ - done_ >= block) {
            // Both halves read side by side; a block whose halves do not
            // both read whole is read again here, as one reader would.
            mono.resize(static_cast<std::size_t>(block));
            constexpr int64_t half = block / 2;
            bool whole = false;
            helper_->lane.run([this, &mono, &whole, from = done_ + half] {
                whole = readInto(helper_->file, helper_->buffer, from, half, mono.data() + half);
            });
            const bool firstWhole = readInto(file_, buffer_, done_, half, mono.data());
            helper_->lane.wait();
            if (firstWhole && whole && file_.seek(done_ + block)) {
                done_ += block;
                return true;
            }
            if (!file_.seek(done_)) return false;
            mono.clear();
        }
        return nextInTurn(mono);
    }

private:
    struct Helper {
        Helper(platform::AudioFile f, platform::AudioBuffer b) : file(std::move(f)), buffer(std::move(b)) {}
        platform::AudioFile file;
        platform::AudioBuffer buffer;
        Lane lane;
    };

    MonoBlocks(platform::AudioFile file, platform::AudioBuffer buffer)
        : file_(std::move(file)), buffer_(std::move(buffer)), frames_(file_.length()) {}

    // The first `count` frames of `buffer` mixed into `out`.
    static void mix(const platform::AudioBuffer& buffer, int channels, std::size_t count, float* out) {
        const float share = 1.0f / static_cast<float>(channels);
        const float* first = buffer.channel(0);
        for (std::size_t j = 0; j < count; ++j) out[j] = 0.0f + first[j] * share;
        for (int c = 1; c < channels; ++c) {
            const float* x = buffer.channel(c);
            for (std::size_t j = 0; j < count; ++j) out[j] += x[j] * share;
        }
    }

    // Exactly `count` frames from `from`; false when they do not all read.
    static bool readInto(platform::AudioFile& file, platform::AudioBuffer& buffer, int64_t from, int64_t count,
                         float* out) {
        if (!file.seek(from)) return false;
        for (int64_t done = 0; done < count;) {
            auto got = file.read(buffer, std::min(buffer.capacity(), count - done));
            if (!got || *got <= 0) return false;
            mix(buffer, file.channels(), static_cast<std::size_t>(*got), out + done);
            done += *got;
        }
        return true;
    }

    bool nextInTurn(std::vector<float>& mono) {
        while (!ended_ && done_ < frames_ && static_cast<int64_t>(mono.size()) < block) {
            const int64_t wanted = std::min(block - static_cast<int64_t>(mono.size()), frames_ - done_);
            auto got = file_.read(buffer_, wanted);
            if (!got) return false;
            if (*got <= 0) {
                ended_ = true;  // short of its stated length
                break;
            }
            const std::size_t at = mono.size();
            const auto count = static_cast<std::size_t>(std::min(*got, wanted));
            mono.resize(at + count);
            mix(buffer_, file_.channels(), count, mono.data() + at);
            done_ += static_cast<int64_t>(count);
        }
        return true;
    }

    platform::AudioFile file_;
    platform::AudioBuffer buffer_;
    int64_t frames_ = 0;
    int64_t done_ = 0;
    bool ended_ = false;
    std::unique_ptr<Helper> helper_;  // last, so its thread ends first
};

}  // namespace

EditSteps editSteps(const std::vector<float>& clean, const std::vector<float>& source, const GainPlan& plan,
                    double gain, double sampleRate) {
    const auto length = static_cast<int64_t>(std::min(clean.size(), source.size()));
    return editStepsOf(clean.data(), source.data(), nullptr, length, plan, gain, sampleRate);
}

namespace {

// What the checks gather over the clean (and breaths) file as it is read
// back.
struct Tally {
    float spacePeak = 0;
    int takenOutCount = 0;
    double takenOutLoudest = -200;
    std::vector<double> cleanEnergies, sourceEnergies;  // by phrase
    double breathsLargest = 0;
    float cleanPeak = 0;
    std::optional<EditPoints> editPoints;
};

std::vector<StemCheck> checksOf(const Analysis& analysis, const GainPlan& plan, const Options& options,
                                const Written& written, std::optional<Audio> source, bool sourceFiltered) {
    const StemCheck unreadable{"The clean file reads back", false, "could not be read", false};
    if (!written.clean) return {unreadable};
    // The clean and breaths files are read back a block at a time, never
    // held whole; the source is held as the written copies are compared
    // with it.
    auto clean = MonoBlocks::open(*written.clean);
    std::optional<MonoBlocks> breaths;
    if (written.breaths) breaths = MonoBlocks::open(*written.breaths);
    if (!source) source = Audio::read(analysis.url);
    if (!source || !clean) return {unreadable};
    const int64_t cleanFrames = clean->frames();

    const Treatment& treatment = options.treatment(analysis.kind);
    const double rate = analysis.sampleRate;
    const double g = std::pow(10.0, analysis.gainDb / 20);
    std::vector<float> O = std::move(source->mono);
    if (!sourceFiltered && options.removeDC && std::fabs(analysis.dcOffset) > 0.001) O = removeDC(std::move(O), rate);
    const auto P = plan.phraseGainCurve(analysis.frames);
    // Every comparison stops at the shortest signal it reads.
    int64_t limit = std::min<int64_t>(analysis.frames, static_cast<int64_t>(O.size()));
    if (P) limit = std::min<int64_t>(limit, static_cast<int64_t>(P->size()));
    auto expected = [&](int64_t n) { return static_cast<double>(O[n]) * (P ? (*P)[n] : 1.0f) * g; };

    struct Range {
        int64_t from = 0;
        int64_t to = 0;
    };
    bool spaceCounted = false;
    std::vector<Range> spaces;
    if (treatment.space.kind == Space::silence) {
        const auto shortest = static_cast<int64_t>(0.01 * rate);
        for (const auto& gap : analysis.gapSegments()) {
            const int64_t from = gap.start + plan.fadeOutFrames;
            const int64_t to = gap.end - plan.fadeInFrames;
            if (to - from <= shortest) continue;
            spaceCounted = true;
            spaces.push_back({std::max<int64_t>(0, from), to});
        }
    }

    const int64_t window = std::max<int64_t>(16, std::llround(0.01 * rate));
    const double loud = analysis.referenceDb + analysis.gainDb;
    const double takenOutFloor = std::max(-60.0, loud - 20 + 1);
    std::vector<bool> masked(static_cast<std::size_t>(std::max<int64_t>(0, analysis.frames)), false);
    if (treatment.breaths.kind == Breaths::lower || treatment.breaths.kind == Breaths::remove) {
        const auto& segs = analysis.segments;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].kind != SegmentKind::breath) continue;
            const int64_t from = std::max<int64_t>(0, i > 0 ? segs[i - 1].end - plan.fadeInFrames : segs[i].start);
            const int64_t to = std::min(analysis.frames, segs[i].end + plan.fadeOutFrames);
            for (int64_t n = from; n < to; ++n) masked[n] = true;
        }
    }

    const int64_t edge = std::max(static_cast<int64_t>(0.005 * rate), plan.rampFrames);
    const auto phrases = analysis.phraseSegments();
    std::vector<Range> breathRanges;
    {
        const auto& segs = analysis.segments;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].kind != SegmentKind::breath) continue;
            int64_t from = segs[i].start, to = segs[i].end;
            if (i > 0 && segs[i - 1].kind == SegmentKind::phrase) from = std::max<int64_t>(0, from - plan.fadeInFrames);
            if (i + 1 < segs.size() && segs[i + 1].kind == SegmentKind::phrase) {
                to = std::min(analysis.frames, to + plan.fadeOutFrames);
            }
            breathRanges.push_back({from, to});
        }
    }

    // One pass over the files. A breaths file that fails part way is then
    // taken as never read, as one that does not open is.
    enum class Pass { done, cleanFailed, breathsFailed };
    auto pass = [&](MonoBlocks& cleanFile, MonoBlocks* breathsFile, Tally& tally) {
        tally.cleanEnergies.assign(phrases.size(), 0);
        tally.sourceEnergies.assign(phrases.size(), 0);
        tally.editPoints.emplace(plan, rate);
        std::array<std::vector<float>, 2> cleanBlocks, breathsBlocks;
        std::array<char, 2> cleanRead{}, breathsRead{};
        // Each window of 10 ms stands alone; the one under way.
        int64_t windowStart = 0;
        double windowSum = 0;
        bool windowAny = false;
        auto closeWindow = [&] {
            if (windowAny && windowSum > 0) {
                const double level = 10 * std::log10(windowSum / static_cast<double>(window));
                if (level > takenOutFloor) ++tally.takenOutCount;
                tally.takenOutLoudest = std::max(tally.takenOutLoudest, level);
            }
            windowStart += window;
            windowSum = 0;
            windowAny = false;
        };
        float lastClean = 0;
        std::size_t firstPhrase = 0;
        // Reading each file and the two kinds of sums each on a lane of
        // their own; the lanes finish before what they use goes.
        Lane cleanLane, breathsLane, windowLane, sumsLane;
        auto readAhead = [&](int k) {
            cleanLane.run([&, k] { cleanRead[k] = cleanFile.next(cleanBlocks[k]); });
            if (breathsFile) breathsLane.run([&, k] { breathsRead[k] = breathsFile->next(breathsBlocks[k]); });
        };
        readAhead(0);
        int64_t p = 0;
        for (int k = 0;; k ^= 1) {
            cleanLane.wait();
            breathsLane.wait();
            if (!cleanRead[k]) return Pass::cleanFailed;
            if (breathsFile && !breathsRead[k]) return Pass::breathsFailed;
            const std::vector<float>& Cb = cleanBlocks[k];
            const std::vector<float>& Bb = breathsBlocks[k];
            const auto n = static_cast<int64_t>(Cb.size());
            if (n == 0) break;
            // The last block's sums are done with its buffers before the
            // next block is read into them.
            windowLane.wait();
            sumsLane.wait();
            readAhead(k ^ 1);
            const int64_t end = p + n;
            // The frames every signal reaches.
            const int64_t q = std::min(end, limit);
            const int64_t breathsEnd = breathsFile ? std::min(q, p + static_cast<int64_t>(Bb.size())) : p;
            windowLane.run([&, p, q, breathsEnd, Cb = Cb.data(), Bb = Bb.data()] {
                for (int64_t m = p; m < q;) {
                    const int64_t stop = std::min(q, windowStart + window);
                    for (; m < stop; ++m) {
                        if (masked[m]) continue;
                        windowAny = true;
                        const double b = breathsFile && m < breathsEnd ? Bb[m - p] : 0.0;
                        const double r = expected(m) - Cb[m - p] - b;
                        windowSum += r * r;
                    }
                    if (m == windowStart + window) closeWindow();
                }
            });
            sumsLane.run([&, p, q, end, breathsEnd, Cb = Cb.data(), Bb = Bb.data()] {
                for (int64_t m = p; m < end; ++m) tally.cleanPeak = std::max(tally.cleanPeak, std::fabs(Cb[m - p]));
                for (const Range& space : spaces) {
                    for (int64_t m = std::max(space.from, p); m < std::min(space.to, end); ++m) {
                        tally.spacePeak = std::max(tally.spacePeak, std::fabs(Cb[m - p]));
                    }
                }
                while (firstPhrase < phrases.size() && phrases[firstPhrase].end - edge <= p) ++firstPhrase;
                for (std::size_t i = firstPhrase; i < phrases.size() && phrases[i].start + edge < q; ++i) {
                    if (phrases[i].end - phrases[i].start <= 4 * edge) continue;
                    double ec = tally.cleanEnergies[i], eo = tally.sourceEnergies[i];
                    for (int64_t m = std::max(phrases[i].start + edge, p); m < std::min(phrases[i].end - edge, q); ++m) {
                        ec += static_cast<double>(Cb[m - p]) * Cb[m - p];
                        eo += static_cast<double>(O[m]) * O[m];
                    }
                    tally.cleanEnergies[i] = ec;
                    tally.sourceEnergies[i] = eo;
                }
                if (breathsFile) {
                    for (const Range& range : breathRanges) {
                        for (int64_t m = std::max(range.from, p); m < std::min(range.to, breathsEnd); ++m) {
                            tally.breathsLargest = std::max(tally.breathsLargest,
                                                            std::fabs(static_cast<double>(Cb[m - p]) + Bb[m - p] - expected(m)));
                        }
                    }
                }
            });
            auto C = [&](int64_t m) { return m >= p ? Cb[m - p] : lastClean; };
            tally.editPoints->add(p, q, limit, C,
                                  [&](int64_t m) { return P ? O[m] * (*P)[m] : O[m]; }, static_cast<float>(g));
            lastClean = Cb.back();
            p = end;
        }
        windowLane.wait();
        sumsLane.wait();
        if (windowStart < std::min(p, limit)) closeWindow();
        return Pass::done;
    };

    Tally tally;
    Pass outcome = pass(*clean, breaths ? &*breaths : nullptr, tally);
    if (outcome == Pass::breathsFailed) {
        breaths.reset();
        clean = MonoBlocks::open(*written.clean);
        if (!clean) return {unreadable};
        tally = Tally{};
        outcome = pass(*clean, nullptr, tally);
    }
    if (outcome != Pass::done) return {unreadable};

    std::vector<StemCheck> result;
    result.push_back({"Same length as the original (still lines up)", cleanFrames == source->frames,
                      fmt::format("{} of {} frames", cleanFrames, source->frames), false});
    result.push_back({"Same sample rate and bit depth", clean->rate() == source->rate && clean->bits() == source->bits,
                      fmt::format("{} Hz, {}", static_cast<int64_t>(clean->rate()),
                                  clean->bits() ? fmt::format("{}-bit", *clean->bits()) : std::string("float")),
                      false});
    if (spaceCounted) {
        result.push_back({"The space is silent", tally.spacePeak <= 0.00001f,
                          fmt::format("loudest sample in the space {:.1f} dBFS", dbOf(tally.spacePeak)), false});
    }

    {
        const int count = tally.takenOutCount;
        const double loudest = tally.takenOutLoudest;
        const double margin = loud - loudest;
        StemCheck check{"Only quiet sound taken out", true, "nothing taken out", false};
        if (loudest <= -199) {
            check.passed = count == 0;
        } else if (count > 0) {
            check.passed = false;
            check.detail = fmt::format("{} × 10 ms taken out within 20 dB of the loud parts — the loudest {}", count,
                                       margin >= 0.5 ? fmt::format("{:.0f} dB under them", margin) : "as loud as them");
        } else {
            check.detail = fmt::format("the loudest 10 ms taken out is {:.0f} dB under the loud parts", margin);
        }
        result.push_back(check);
    }

    const bool anyPhraseGain =
        std::any_of(analysis.phraseGainsDb.begin(), analysis.phraseGainsDb.end(), [](double v) { return v != 0; });
    bool phraseCheckMade = false;
    {
        double sourceEnergy = 0, worst = 0;
        for (std::size_t k = 0; k < phrases.size(); ++k) {
            if (phrases[k].end - phrases[k].start <= 4 * edge) continue;
            const double ec = tally.cleanEnergies[k], eo = tally.sourceEnergies[k];
            sourceEnergy += eo;
            if (ec > 0 && eo > 0) {
                const double gk = k < analysis.phraseGainsDb.size() ? analysis.phraseGainsDb[k] : 0;
                worst = std::max(worst, std::fabs(10 * std::log10(ec / eo) - analysis.gainDb - gk));
            }
        }
        if (!phrases.empty() && sourceEnergy > 0) {
            phraseCheckMade = true;
            result.push_back({anyPhraseGain ? "Each phrase moved by its own gain, nothing else"
                                            : "Phrases untouched but for the gain",
                              worst < 0.1,
                              fmt::format("furthest phrase off by {:.2f} dB; stem gain {:.2f} dB", worst, analysis.gainDb),
                              false});
        }
    }

    if (anyPhraseGain) {
        if (const auto before = PhraseLevels::spread(analysis.phraseLevels)) {
            auto moved = analysis.phraseLevels;
            int count = 0;
            double largest = 0;
            for (std::size_t i = 0; i < moved.size() && i < analysis.phraseGainsDb.size(); ++i) {
                moved[i].levelDb += analysis.phraseGainsDb[i];
                moved[i].peakDb += analysis.phraseGainsDb[i];
            }
            for (double v : analysis.phraseGainsDb) {
                if (v == 0) continue;
                ++count;
                largest = std::max(largest, std::fabs(v));
            }
            const double after = PhraseLevels::spread(moved).value_or(*before);
            result.push_back({"Phrases closer in level", *before > after,
                              fmt::format("spread {:.1f} → {:.1f} dB; {} phrase(s) moved, at most {:.1f} dB", *before,
                                          after, count, largest),
                              false});
        }
    }

    {
        const EditSteps steps = tally.editPoints->result();
        result.push_back({"No clicks where the level changes", steps.worstRatio <= 1.25,
                          steps.points > 0 ? fmt::format("{} edit point(s); worst step {:.2f}× the original's",
                                                         steps.points, steps.worstRatio)
                                           : std::string("the level never changes"),
                          false});
    }

    if (breaths) {
        result.push_back({"Clean vocal and breaths add up to the original", tally.breathsLargest <= 0.0002,
                          fmt::format("largest difference {:.1f} dBFS", dbOf(tally.breathsLargest)), false});
        result.push_back({"The breath file lines up", breaths->frames() == source->frames,
                          fmt::format("{} frames", breaths->frames()), false});
    }

    const double cleanPeakDb = dbOf(tally.cleanPeak);
    if (std::any_of(analysis.phraseGainsDb.begin(), analysis.phraseGainsDb.end(), [](double v) { return v > 0; })) {
        result.push_back({"Raised phrases stay at or below -1 dBFS", cleanPeakDb <= -0.9,
                          fmt::format("{:.1f} dBFS", cleanPeakDb), false});
    }

    if (treatment.gain.kind != GainTarget::off && phraseCheckMade && analysis.activeRmsDb >= -45) {
        if (treatment.gain.kind == GainTarget::rms && !analysis.gainLimitedByPeak && analysis.gainDb < 19.99) {
            const double reached = analysis.activeRmsDb + analysis.gainDb;
            result.push_back({fmt::format("Phrases average {:.0f} dBFS", treatment.gain.db),
                              std::fabs(reached - treatment.gain.db) < 0.3, fmt::format("{:.1f} dBFS", reached), false});
        } else {
            result.push_back({"The peak stays at or below -1 dBFS", cleanPeakDb <= -0.9,
                              fmt::format("{:.1f} dBFS", cleanPeakDb), false});
        }
    }
    return result;
}

}  // namespace

std::vector<StemCheck> checks(const Analysis& analysis, const GainPlan& plan, const Options& options,
                              const Written& written) {
    try {
        return checksOf(analysis, plan, options, written, std::nullopt, false);
    } catch (const std::exception&) {  // signals too long to hold
        return {StemCheck{"The clean file reads back", false, "could not be read", false}};
    }
}

std::vector<std::string> changes(const Analysis& analysis, const Treatment& treatment, bool breathsWritten,
                                 bool foldedToMono, bool removedDC) {
    std::vector<std::string> lines;
    if (treatment.space.kind != Space::keep) {
        const std::size_t n = analysis.countedGaps().size();
        if (n > 0) {
            if (treatment.space.kind == Space::silence) lines.push_back(fmt::format("{} space{} silenced", n, plural(n)));
            else lines.push_back(fmt::format("{} space{} lowered {} dB", n, plural(n), static_cast<int64_t>(treatment.space.db)));
        } else {
            lines.push_back(analysis.floorIsNoise ? "no space to clean" : "plays throughout — no space to clean");
        }
    }
    if (const std::size_t n = analysis.breathSegments().size(); n > 0) {
        const std::string head = fmt::format("{} breath{}", n, plural(n));
        switch (treatment.breaths.kind) {
        case Breaths::keep: lines.push_back(head + " kept"); break;
        case Breaths::remove: lines.push_back(head + " removed"); break;
        case Breaths::separate:
            if (breathsWritten) lines.push_back(head + " moved to their own file");
            break;
        case Breaths::lower:
            lines.push_back(fmt::format("{} lowered {} dB", head, static_cast<int64_t>(treatment.breaths.db)));
            break;
        }
    }
    if (treatment.gain.kind != GainTarget::off && analysis.activeRmsDb < -45 && analysis.activeRmsDb > -199) {
        lines.push_back(fmt::format("too quiet to level ({:.0f} dBFS) — left at its own level", analysis.activeRmsDb));
    } else if (std::fabs(analysis.gainDb) >= 0.05) {
        std::string line = "level " + signedDbText(analysis.gainDb, 1);
        if (analysis.gainLimitedByPeak) line += " (held back so the peak stays at \u22121 dBFS)";
        else if (analysis.gainDb >= 19.99) line += " (the most it raises a stem)";
        lines.push_back(line);
    }
    std::vector<double> moved;
    for (double v : analysis.phraseGainsDb) {
        if (v != 0) moved.push_back(v);
    }
    if (!moved.empty()) {
        const auto [low, high] = std::minmax_element(moved.begin(), moved.end());
        lines.push_back(fmt::format("{} phrase{} evened out, {} to {}", moved.size(), plural(moved.size()),
                                    signedDbText(*low, 1), signedDbText(*high, 1)));
    }
    if (foldedToMono) lines.push_back("written as mono — the two sides were the same");
    if (removedDC) lines.push_back(fmt::format("DC offset {:.3f} removed", analysis.dcOffset));
    if (lines.empty()) lines.push_back("nothing needed changing");
    return lines;
}

namespace {

std::string capitalisedFirst(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

fs::path hiddenBeside(const fs::path& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return target.parent_path() /
           fmt::format(".{}.{:016x}.part{}", target.stem().string(), random(), target.extension().string());
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return fs::weakly_canonical(a, error).lexically_normal() == fs::weakly_canonical(b, error).lexically_normal();
}

struct Failure {
    std::string why;
};

// Starts the disk on a file's written pages while more are written, so the
// flush at its close finds little left to do.
class Writeback {
public:
    explicit Writeback(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Writeback() {
        if (fd_ >= 0) ::close(fd_);
    }
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;
    void start() const {
        if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

private:
    int fd_;
};

}  // namespace

Written write(const Analysis& analysis, const Options& options, const fs::path& folder) {
    Written result;
    result.source = analysis.url;
    result.gainDb = analysis.gainDb;
    if (analysis.blank && options.skipSilent) {
        result.skipped = capitalisedFirst(analysis.blankReason.value_or("nothing on it")) + " — not written.";
        return result;
    }
    const Treatment& treatment = options.treatment(analysis.kind);
    const fs::path cleanPath = folder / analysis.url.filename();
    const fs::path breathsPath =
        folder / (analysis.url.stem().string() + " breaths" + analysis.url.extension().string());
    const GainPlan plan = GainPlan::make(analysis.segments, treatment, options.fades.curve, analysis.phraseGainsDb,
                                         options.fades.inMs, options.fades.outMs, analysis.sampleRate);
    const bool wantBreaths = plan.separate && !analysis.breathSegments().empty();
    const float stemGain = static_cast<float>(std::pow(10.0, analysis.gainDb / 20));
    const bool fold = options.monoWhenIdentical && analysis.identicalChannels;
    const bool dc = options.removeDC && std::fabs(analysis.dcOffset) > 0.001;

    std::vector<fs::path> partFiles;
    std::optional<Audio> sourceMono;
    try {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw Failure{error.message()};
        // The analysed file itself is only ever read.
        if (sameFile(cleanPath, analysis.url) || (wantBreaths && sameFile(breathsPath, analysis.url))) {
            throw Failure{"the clean copy would replace the recording it is made from."};
        }
        auto source = platform::AudioFile::open(analysis.url);
        if (!source) throw Failure{source.error().message};
        platform::AudioFormat format = source->format();
        if (fold) format.channels = 1;
        const fs::path cleanPart = hiddenBeside(cleanPath);
        partFiles.push_back(cleanPart);
        auto cleanWriter = platform::AudioFileWriter::create(cleanPart, format);
        if (!cleanWriter) throw Failure{cleanWriter.error().message};
        std::optional<platform::AudioFileWriter> breathsWriter;
        fs::path breathsPart;
        if (wantBreaths) {
            breathsPart = hiddenBeside(breathsPath);
            partFiles.push_back(breathsPart);
            auto created = platform::AudioFileWriter::create(breathsPart, format);
            if (!created) throw Failure{created.error().message};
            breathsWriter.emplace(std::move(*created));
        }
        const Writeback cleanWriteback(cleanPart);
        const std::optional<Writeback> breathsWriteback =
            wantBreaths ? std::optional<Writeback>(std::in_place, breathsPart) : std::nullopt;
        // Three things at once: the next block is read while this one is
        // weighed, and the two files take the last one each on a thread of
        // their own.
        constexpr int64_t block = 262144;
        std::array<std::optional<platform::AudioBuffer>, 2> inputs, cleanBuffers, breathsBuffers;
        for (int k = 0; k < 2; ++k) {
            inputs[k] = source->makeBuffer(block);
            cleanBuffers[k] = platform::AudioBuffer::make(format.channels, block);
            breathsBuffers[k] = platform::AudioBuffer::make(format.channels, block);
            if (!inputs[k] || !cleanBuffers[k] || !breathsBuffers[k]) throw Failure{"There is not enough memory to write it."};
        }
        const int sourceChannels = source->channels();
        // The source as the checks compare it: mono, after the same DC removal.
        sourceMono.emplace();
        sourceMono->frames = source->length();
        sourceMono->rate = source->format().sampleRate;
        if (source->format().bitDepth > 0) sourceMono->bits = source->format().bitDepth;
        try {
            sourceMono->mono.reserve(static_cast<std::size_t>(std::max<int64_t>(0, sourceMono->frames)));
        } catch (const std::exception&) {
            sourceMono.reset();  // the checks read it again, or say it cannot be held
        }
        std::vector<float> previousIn(sourceChannels, 0), previousOut(sourceChannels, 0);
        std::vector<float> cleanWeights(block), breathWeights(block);
        const float pole = static_cast<float>(1 - 10 * std::numbers::pi / analysis.sampleRate);
        // Each lane's result is read only after waiting for it. The lanes
        // are declared after all they use, so they finish first.
        std::optional<platform::AudioResult<int64_t>> readResult;
        std::optional<platform::AudioResult<void>> cleanResult, breathsResult;
        Lane reading, monoLane, cleanLane, breathsLane;
        auto readBlock = [&](int k, int64_t from) {
            reading.run([&, k, from] { readResult = source->read(*inputs[k], std::min(block, analysis.frames - from)); });
        };
        auto finishLanes = [&] {
            monoLane.wait();
            cleanLane.wait();
            breathsLane.wait();
            if (cleanResult && !*cleanResult) throw Failure{cleanResult->error().message};
            if (breathsResult && !*breathsResult) throw Failure{breathsResult->error().message};
        };
        // The block, weighed, into `buffer`.
        auto weigh = [&](const platform::AudioBuffer& input, int64_t n, const std::vector<float>& weights,
                         platform::AudioBuffer& buffer) {
            for (int c = 0; c < format.channels; ++c) {
                const float* src = input.channel(std::min(c, sourceChannels - 1));
                float* out = buffer.channel(c);
                for (int64_t j = 0; j < n; ++j) out[j] = src[j] * weights[j] * stemGain;
            }
            buffer.setFrameLength(n);
        };
        // This block is weighed while the last one is written, and the next
        // one read; the mono for the checks and each file on a lane of its
        // own.
        if (analysis.frames > 0) readBlock(0, 0);
        for (int64_t p = 0, k = 0; p < analysis.frames; k ^= 1) {
            reading.wait();
            auto got = std::move(*readResult);
            if (!got) throw Failure{got.error().message};
            const int64_t n = *got;
            if (n <= 0) break;
            monoLane.wait();  // the last block's input may now be read into
            if (p + n < analysis.frames) readBlock(static_cast<int>(k ^ 1), p + n);
            platform::AudioBuffer& input = *inputs[k];
            platform::AudioBuffer& cleanBuffer = *cleanBuffers[k];
            platform::AudioBuffer& breathsBuffer = *breathsBuffers[k];
            plan.fillWeights(p, n, cleanWeights.data(), breathWeights.data());
            if (dc) {
                for (int c = 0; c < sourceChannels; ++c) {
                    float* x = input.channel(c);
                    float in = previousIn[c], out = previousOut[c];
                    for (int64_t j = 0; j < n; ++j) {
                        const float y = x[j] - in + pole * out;
                        in = x[j];
                        out = y;
                        x[j] = y;
                    }
                    previousIn[c] = in;
                    previousOut[c] = out;
                }
            }
            weigh(input, n, cleanWeights, cleanBuffer);
            if (breathsWriter) weigh(input, n, breathWeights, breathsBuffer);
            finishLanes();
            monoLane.run([&sourceMono, in = &input, n, sourceChannels] {
                if (!sourceMono || sourceMono->mono.size() + static_cast<std::size_t>(n) > sourceMono->mono.capacity()) return;
                const std::size_t at = sourceMono->mono.size();
                sourceMono->mono.resize(at + static_cast<std::size_t>(n));
                float* mono = sourceMono->mono.data() + at;
                const float share = 1.0f / static_cast<float>(sourceChannels);
                const float* first = in->channel(0);
                for (int64_t j = 0; j < n; ++j) mono[j] = 0.0f + first[j] * share;
                for (int c = 1; c < sourceChannels; ++c) {
                    const float* x = in->channel(c);
                    for (int64_t j = 0; j < n; ++j) mono[j] += x[j] * share;
                }
            });
            cleanLane.run([&cleanResult, &cleanWriter, &cleanWriteback, out = &cleanBuffer] {
                cleanResult = cleanWriter->write(*out);
                cleanWriteback.start();
            });
            if (breathsWriter) {
                breathsLane.run([&breathsResult, &breathsWriter, &breathsWriteback, out = &breathsBuffer] {
                    breathsResult = breathsWriter->write(*out);
                    breathsWriteback->start();
                });
            }
            p += n;
        }
        finishLanes();
        // Both files reach the disk at once.
        if (breathsWriter) breathsLane.run([&] { breathsResult = breathsWriter->close(); });
        cleanResult = cleanWriter->close();
        finishLanes();
        // Whole files only take their names.
        fs::rename(cleanPart, cleanPath, error);
        if (error) throw Failure{error.message()};
        partFiles.erase(partFiles.begin());
        if (breathsWriter) {
            fs::rename(breathsPart, breathsPath, error);
            if (error) throw Failure{error.message()};
            partFiles.clear();
        }
        Files::syncFolder(folder);
    } catch (const Failure& failure) {
        for (const auto& part : partFiles) {
            std::error_code ignored;
            fs::remove(part, ignored);
        }
        result.skipped = "Could not be written: " + failure.why;
        return result;
    }
    result.clean = cleanPath;
    if (wantBreaths) result.breaths = breathsPath;
    result.changes = changes(analysis, treatment, wantBreaths, fold, dc);
    // A source that read short is read again whole for the checks.
    if (sourceMono && static_cast<int64_t>(sourceMono->mono.size()) != sourceMono->frames) sourceMono.reset();
    try {
        result.checks = checksOf(analysis, plan, options, result, std::move(sourceMono), dc);
    } catch (const std::exception&) {  // signals too long to hold
        result.checks = {StemCheck{"The clean file reads back", false, "could not be read", false}};
    }
    return result;
}

}  // namespace Processor

}  // namespace tavrel::Cleanup
