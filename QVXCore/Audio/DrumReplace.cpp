#include "QVXCore/Audio/DrumReplace.h"

#include "QVXCore/Support/EnumCases.h"

#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>

namespace tavrel {

double DrumCharacter::distance(const DrumCharacter& other) const {
    const double d1 = 2 * (std::log(decay + 0.001) - std::log(other.decay + 0.001));
    const double d2 = 4 * (std::log(std::max(1.0, centroid)) - std::log(std::max(1.0, other.centroid)));
    const double d3 = (click - other.click) / 3;
    double sum = d1 * d1 + d2 * d2 + d3 * d3;
    double terms = 3;
    if (pitch && other.pitch) {
        const double p = std::abs(*pitch - *other.pitch);
        const double d4 = p > 12 ? 6 : p * 0.5;
        sum += d4 * d4;
        terms = 4;
    }
    return std::sqrt(sum / terms);
}

void to_json(Json::Value& json, const DrumCharacter& character) {
    json = Json::Value::object();
    json["decay"] = character.decay;
    json["centroid"] = character.centroid;
    json["click"] = character.click;
    Json::setOptional(json, "pitch", character.pitch);
}

void from_json(const Json::Value& json, DrumCharacter& character) {
    if (!json.is_object()) throw Json::Value::type_error::create(302, "a drum character is an object", &json);
    character.decay = json.at("decay").get<double>();
    character.centroid = json.at("centroid").get<double>();
    character.click = json.at("click").get<double>();
    character.pitch = Json::optionalMember<double>(json, "pitch");
}

namespace DrumReplace {

namespace {

struct LaneRow {
    std::string_view raw;
    std::string_view word;
    double low;
    double high;
    std::set<int> notes;
    std::vector<TrackRole> roles;
    float broadband;
    std::optional<std::pair<double, double>> phase;
};

const std::array<LaneRow, Lane::count>& laneTable() {
    static const std::array<LaneRow, Lane::count> table{{
        {"kick", "kick", 30, 150, {35, 36}, {TrackRole::kick}, 0.7f, std::pair(30.0, 150.0)},
        {"snare", "snare", 180, 4000, {37, 38, 40}, {TrackRole::snare, TrackRole::clap}, 1.6f, std::pair(100.0, 400.0)},
        {"clap", "clap", 180, 4000, {39}, {TrackRole::clap, TrackRole::snare}, 1.1f, std::pair(100.0, 400.0)},
        {"hat", "hat", 6000, 16000, {42, 44}, {TrackRole::hat}, 1.8f, std::nullopt},
        {"openHat", "open hat", 6000, 16000, {46}, {TrackRole::openHat, TrackRole::hat}, 2.1f, std::nullopt},
        {"tom", "tom", 70, 600, {41, 43, 45, 47, 48, 50}, {TrackRole::percussion}, 3.0f, std::pair(60.0, 400.0)},
        {"cymbal", "cymbal", 6000, 16000, {49, 51, 52, 53, 55, 57, 59}, {TrackRole::percussion}, 2.1f,
         std::nullopt},
    }};
    return table;
}

const LaneRow& row(Lane lane) { return laneTable()[static_cast<std::size_t>(lane)]; }

std::array<std::string_view, Lane::count> rawValues() {
    std::array<std::string_view, Lane::count> raws;
    for (std::size_t i = 0; i < Lane::count; ++i) raws[i] = laneTable()[i].raw;
    return raws;
}

}  // namespace

std::string_view Lane::rawValue() const { return row(*this).raw; }
std::optional<Lane> Lane::fromRawValue(std::string_view raw) { return EnumCases::fromRaw<Lane>(rawValues(), raw); }
const std::array<Lane, Lane::count>& Lane::allCases() { return EnumCases::all<Lane>(); }

std::optional<Lane> Lane::forNote(int note) {
    for (Lane lane : allCases())
        if (lane.midiNotes().contains(note)) return lane;
    return std::nullopt;
}

std::pair<double, double> Lane::band() const { return {row(*this).low, row(*this).high}; }
const std::set<int>& Lane::midiNotes() const { return row(*this).notes; }
const std::vector<TrackRole>& Lane::roles() const { return row(*this).roles; }
float Lane::broadbandDB() const { return row(*this).broadband; }
std::optional<std::pair<double, double>> Lane::phaseBand() const { return row(*this).phase; }
std::string_view Lane::word() const { return row(*this).word; }

int64_t samplesFor(double seconds, double sampleRate) { return static_cast<int64_t>(seconds * sampleRate); }

std::vector<float> biquad(std::span<const float> samples, bool highPass, double sampleRate, double cutoff) {
    std::vector<float> out(samples.size());
    if (samples.empty()) return out;
    const double w0 = 2 * std::numbers::pi * cutoff / sampleRate;
    const double alpha = std::sin(w0) / 1.4142;
    const double cosine = std::cos(w0);
    const double a0 = 1 + alpha;
    const double b0d = highPass ? (1 + cosine) / 2 : (1 - cosine) / 2;
    const double b1d = highPass ? -(1 + cosine) : 1 - cosine;
    const auto b0 = static_cast<float>(b0d / a0);
    const auto b1 = static_cast<float>(b1d / a0);
    const auto b2 = b0;
    const auto a1 = static_cast<float>(-2 * cosine / a0);
    const auto a2 = static_cast<float>((1 - alpha) / a0);
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const float x = samples[n];
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[n] = y;
    }
    return out;
}

std::vector<float> bandFilter(std::span<const float> samples, double sampleRate, double low, double high) {
    auto out = biquad(samples, true, sampleRate, low);
    if (high < 0.5 * sampleRate * 0.95) out = biquad(out, false, sampleRate, high);
    return out;
}

std::vector<float> laneFilter(std::span<const float> samples, Lane lane, double sampleRate) {
    const auto [low, high] = lane.band();
    return bandFilter(samples, sampleRate, low, high);
}

std::vector<double> energyPrefix(std::span<const float> samples) {
    std::vector<double> prefix(samples.size() + 1, 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i];
        sum += x * x;
        prefix[i + 1] = sum;
    }
    return prefix;
}

double windowRMS(int64_t start, int64_t length, std::span<const double> prefix) {
    if (length <= 0 || prefix.empty()) return 0;
    const auto last = static_cast<int64_t>(prefix.size()) - 1;
    const int64_t begin = std::clamp<int64_t>(start, 0, last);
    const int64_t end = std::clamp<int64_t>(start + length, 0, last);
    const double energy = prefix[static_cast<std::size_t>(end)] - prefix[static_cast<std::size_t>(begin)];
    return std::sqrt(std::max(0.0, energy) / static_cast<double>(length));
}

std::vector<float> rmsCurve(int64_t from, int64_t to, int64_t hop, std::span<const double> prefix, int64_t length) {
    std::vector<float> curve;
    if (hop <= 0) return curve;
    for (int64_t start = from; start < to; start += hop)
        curve.push_back(static_cast<float>(windowRMS(start, length, prefix)));
    return curve;
}

std::vector<float> envelope(std::span<const float> samples, int64_t start, int64_t count, double sampleRate) {
    std::vector<float> out;
    if (count <= 0) return out;
    out.resize(static_cast<std::size_t>(count));
    const double keep = std::exp(-1.0 / (0.1 * sampleRate));
    const auto size = static_cast<int64_t>(samples.size());
    double ms = 0, held = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = start + i;
        const double x = at >= 0 && at < size ? samples[static_cast<std::size_t>(at)] : 0.0;
        ms += (x * x - ms) * (1 - keep);
        held = std::max(held, ms);
        out[static_cast<std::size_t>(i)] = static_cast<float>(std::sqrt(held));
    }
    return out;
}

float envelopeLevel(std::span<const float> samples, int64_t start, int64_t count, double sampleRate) {
    auto values = envelope(samples, start, count, sampleRate);
    return values.empty() ? 0.0f : values.back();
}

int64_t onsetPick(int64_t from, int64_t to, int64_t length, std::span<const double> prefix) {
    const int64_t sampleCount = prefix.empty() ? 0 : static_cast<int64_t>(prefix.size()) - 1;
    const int64_t low = std::max<int64_t>(0, from);
    const int64_t high = std::min(to, sampleCount - 1);
    if (low > high) return std::clamp<int64_t>(low, 0, std::max<int64_t>(0, sampleCount - 1));
    int64_t best = low;
    double bestRise = -std::numeric_limits<double>::infinity();
    for (int64_t i = low; i <= high; ++i) {
        const double rise = windowRMS(i, length, prefix) - windowRMS(i - length, length, prefix);
        if (rise > bestRise) {
            bestRise = rise;
            best = i;
        }
    }
    return best;
}

std::optional<int64_t> loudestWindow(int64_t from, int64_t to, int64_t step, std::span<const double> prefix,
                                     int64_t length) {
    if (step <= 0) return std::nullopt;
    std::optional<int64_t> best;
    double bestLevel = 0;
    for (int64_t start = from; start < to; start += step) {
        const double level = windowRMS(start, length, prefix);
        if (!best || level > bestLevel) {
            best = start;
            bestLevel = level;
        }
    }
    return best;
}

std::optional<Strike> strike(std::span<const float> samples, Lane lane, double sampleRate) {
    const auto filtered = laneFilter(samples, lane, sampleRate);
    const auto prefix = energyPrefix(filtered);
    const int64_t win = std::max<int64_t>(1, samplesFor(0.005, sampleRate));
    const int64_t step = std::max<int64_t>(1, win / 5);
    const auto peak = loudestWindow(0, static_cast<int64_t>(samples.size()), step, prefix, win);
    if (!peak || !(windowRMS(*peak, win, prefix) > 0)) return std::nullopt;
    Strike result;
    result.onset = onsetPick(-win, *peak, win, prefix);
    const int64_t count = samplesFor(longestWindowSeconds, sampleRate);
    result.envelope = envelope(filtered, result.onset, count, sampleRate);
    if (result.envelope.empty() || !(result.envelope.back() > 0)) return std::nullopt;
    result.level = envelopeLevel(samples, result.onset, count, sampleRate);
    return result;
}

std::optional<StrikeLevel> strikeLevel(std::span<const float> samples, Lane lane, double sampleRate) {
    auto struck = strike(samples, lane, sampleRate);
    if (!struck) return std::nullopt;
    return StrikeLevel{struck->onset, struck->envelope.back(), static_cast<int64_t>(struck->envelope.size())};
}

namespace {

using FFT = std::unique_ptr<kiss_fft_state, decltype(&std::free)>;

FFT makeFFT(std::size_t size, bool inverse) {
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return FFT(nullptr, &std::free);
    return FFT(kiss_fft_alloc(static_cast<int>(size), inverse ? 1 : 0, nullptr, nullptr), &std::free);
}

std::size_t powerOfTwoAtLeast(std::size_t n) {
    std::size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

}  // namespace

Spectrum spectrum(std::span<const float> samples, std::size_t minimumSize, bool lengthOnly, double sampleRate) {
    const std::size_t count = samples.size();
    const std::size_t target = lengthOnly ? count : std::max(count, minimumSize);
    const std::size_t size = powerOfTwoAtLeast(target);
    Spectrum result;
    auto fft = makeFFT(size, false);
    if (!fft) return result;
    std::vector<kiss_fft_cpx> in(size, kiss_fft_cpx{0, 0}), out(size);
    for (std::size_t i = 0; i < count; ++i) {
        const double w =
            count == 1 ? 1.0
                       : 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count - 1));
        in[i].r = samples[i] * static_cast<float>(w);
    }
    kiss_fft(fft.get(), in.data(), out.data());
    const std::size_t bins = size / 2 + 1;
    result.frequencies.resize(bins);
    result.powers.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        result.frequencies[k] = static_cast<double>(k) * sampleRate / static_cast<double>(size);
        const double re = out[k].r, im = out[k].i;
        result.powers[k] = re * re + im * im;
    }
    return result;
}

std::vector<float> hilbert(std::span<const float> samples) {
    const std::size_t count = samples.size();
    if (count == 0) return {};
    if (count == 1) return {0.0f};
    const std::size_t size = powerOfTwoAtLeast(2 * count);
    auto forward = makeFFT(size, false);
    auto inverse = makeFFT(size, true);
    if (!forward || !inverse) return std::vector<float>(count, 0.0f);
    std::vector<kiss_fft_cpx> time(size, kiss_fft_cpx{0, 0}), bins(size);
    for (std::size_t i = 0; i < count; ++i) time[i].r = samples[i];
    kiss_fft(forward.get(), time.data(), bins.data());
    for (std::size_t k = 1; k < size / 2; ++k) {
        bins[k].r *= 2;
        bins[k].i *= 2;
    }
    for (std::size_t k = size / 2 + 1; k < size; ++k) bins[k] = kiss_fft_cpx{0, 0};
    kiss_fft(inverse.get(), bins.data(), time.data());
    std::vector<float> out(count);
    const auto scale = static_cast<float>(size);
    for (std::size_t i = 0; i < count; ++i) out[i] = time[i].i / scale;
    return out;
}

}  // namespace DrumReplace
}  // namespace tavrel
