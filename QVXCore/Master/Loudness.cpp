#include "QVXCore/Master/Loudness.h"

#include "Platform/Audio/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavrel::Loudness {

namespace {

constexpr long long chunkFrames = 65536;

// Eight lanes so the compiler keeps the reductions in vector registers.
float maxMagnitude(const float* x, std::size_t n) {
    float lanes[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int l = 0; l < 8; ++l) lanes[l] = std::max(lanes[l], std::fabs(x[i + l]));
    float m = 0;
    for (float lane : lanes) m = std::max(m, lane);
    for (; i < n; ++i) m = std::max(m, std::fabs(x[i]));
    return m;
}

float sumOfSquares(const float* x, std::size_t n) {
    float lanes[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int l = 0; l < 8; ++l) lanes[l] += x[i + l] * x[i + l];
    float s = 0;
    for (float lane : lanes) s += lane;
    for (; i < n; ++i) s += x[i] * x[i];
    return s;
}

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1;; ++k) {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
        if (!(term > sum * 1e-12)) break;
    }
    return sum;
}

double decibels(double linear) {
    return linear > 0 ? 20 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

}  // namespace

std::array<double, 10> KWeighting::coefficients(double fs) {
    std::array<double, 10> c{};
    {
        const double K = std::tan(5284.078578647628 / fs);
        const double Q = 0.7071752369554196, Vh = 1.5848647011308556, Vb = 1.2587209302325617;
        const double a0 = 1 + K / Q + K * K;
        c[0] = (Vh + Vb * K / Q + K * K) / a0;
        c[1] = 2 * (K * K - Vh) / a0;
        c[2] = (Vh - Vb * K / Q + K * K) / a0;
        c[3] = 2 * (K * K - 1) / a0;
        c[4] = (1 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan(119.8061151453059 / fs);
        const double Q = 0.5003270373238773;
        const double a0 = 1 + K / Q + K * K;
        c[5] = 1;
        c[6] = -2;
        c[7] = 1;
        c[8] = 2 * (K * K - 1) / a0;
        c[9] = (1 - K / Q + K * K) / a0;
    }
    return c;
}

KWeighting::KWeighting(double sampleRate) : setup_(coefficients(sampleRate)) {}

void KWeighting::process(const float* in, float* out, std::size_t count) {
    const auto& c = setup_;
    double x1 = delay_[0], x2 = delay_[1], y1 = delay_[2], y2 = delay_[3], z1 = delay_[4], z2 = delay_[5];
    for (std::size_t i = 0; i < count; ++i) {
        const double x = in[i];
        const double y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
        const double z = c[5] * y + c[6] * y1 + c[7] * y2 - c[8] * z1 - c[9] * z2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        z2 = z1;
        z1 = z;
        out[i] = static_cast<float>(z);
    }
    delay_ = {x1, x2, y1, y2, z1, z2};
}

TruePeak TruePeak::make(double fs) {
    TruePeak tp;
    tp.factor = fs < 88200 ? 4 : fs < 176400 ? 2 : 1;
    if (tp.factor == 1) return tp;
    const int n = 32 * tp.factor;
    const double centre = (n - 1) / 2.0;
    const double i0beta = besselI0(8);
    std::vector<double> taps(n);
    for (int i = 0; i < n; ++i) {
        const double t = (i - centre) / tp.factor;
        const double sinc = t == 0 ? 1 : std::sin(M_PI * t) / (M_PI * t);
        const double r = (i - centre) / centre;
        taps[i] = sinc * besselI0(8 * std::sqrt(std::max(0.0, 1 - r * r))) / i0beta;
    }
    for (int p = 0; p < tp.factor; ++p) {
        double sum = 0;
        for (int k = 0; k < 32; ++k) sum += taps[p + k * tp.factor];
        std::array<float, 32> phase{};
        for (int k = 0; k < 32; ++k) phase[31 - k] = static_cast<float>(taps[p + k * tp.factor] / sum);
        tp.phases.push_back(phase);
    }
    tp.history.assign(31, 0.0f);
    return tp;
}

void TruePeak::process(const float* x, std::size_t count) {
    if (factor < 2 || count == 0) return;
    extended_.resize(history.size() + count);
    std::copy(history.begin(), history.end(), extended_.begin());
    std::memcpy(extended_.data() + history.size(), x, count * sizeof(float));
    const float* e = extended_.data();
    // With a full history every output has its 32 inputs; a short history
    // (never the case after creation) would shift the window.
    const std::size_t outputs = extended_.size() >= 32 ? std::min(count, extended_.size() - 31) : 0;
    for (const auto& phase : phases) {
        float lanes[8] = {};
        std::size_t m = 0;
        for (; m + 8 <= outputs; m += 8) {
            float acc[8] = {};
            for (int k = 0; k < 32; ++k)
                for (int l = 0; l < 8; ++l) acc[l] += e[m + l + k] * phase[k];
            for (int l = 0; l < 8; ++l) lanes[l] = std::max(lanes[l], std::fabs(acc[l]));
        }
        float best = 0;
        for (float lane : lanes) best = std::max(best, lane);
        for (; m < outputs; ++m) {
            float acc = 0;
            for (int k = 0; k < 32; ++k) acc += e[m + k] * phase[k];
            best = std::max(best, std::fabs(acc));
        }
        peak = std::max(peak, best);
    }
    const std::size_t keep = std::min<std::size_t>(31, extended_.size());
    history.assign(extended_.end() - keep, extended_.end());
}

Accumulator::Accumulator(int channelCount_, double sampleRate_)
    : channelCount(std::max(0, channelCount_)), sampleRate(sampleRate_), weights(channelCount, 1.0) {
    const double rounded = std::round(0.1 * sampleRate);
    blockLength = rounded < 2 ? 1 : static_cast<long>(rounded);
    for (int ch = 0; ch < channelCount; ++ch) {
        weightingFilters.emplace_back(sampleRate);
        truePeaks.push_back(TruePeak::make(sampleRate));
    }
    scratch_.resize(channelCount);
}

void Accumulator::add(std::span<const std::span<const float>> channels) {
    if (channels.empty() || channelCount == 0) return;
    std::size_t n = channels[0].size();
    for (const auto& c : channels) n = std::min(n, c.size());
    if (n == 0 || static_cast<int>(channels.size()) < channelCount) return;

    for (int ch = 0; ch < channelCount; ++ch) {
        const float* x = channels[ch].data();
        peakLinear = std::max(peakLinear, maxMagnitude(x, n));
        truePeaks[ch].process(x, n);
        scratch_[ch].resize(n);
        weightingFilters[ch].process(x, scratch_[ch].data(), n);
    }
    std::size_t offset = 0;
    while (offset < n) {
        const std::size_t take = std::min<std::size_t>(n - offset, blockLength - blockFill);
        for (int ch = 0; ch < channelCount; ++ch)
            blockSum += weights[ch] * static_cast<double>(sumOfSquares(scratch_[ch].data() + offset, take));
        blockFill += static_cast<long>(take);
        offset += take;
        if (blockFill == blockLength) {
            blocks.push_back(blockSum);
            blockSum = 0;
            blockFill = 0;
        }
    }
    frameCount += static_cast<long long>(n);
}

LoudnessReading Accumulator::finish() const {
    LoudnessReading reading;
    reading.integrated = gatedLoudness(blocks, blockLength);
    float tp = 0;
    for (const auto& t : truePeaks) tp = std::max(tp, t.peak);
    reading.truePeak = decibels(std::max(peakLinear, tp));
    reading.samplePeak = decibels(peakLinear);
    reading.seconds = sampleRate > 0 ? static_cast<double>(frameCount) / sampleRate : 0;
    return reading;
}

std::optional<double> gatedLoudness(const std::vector<double>& s, long blockLength) {
    if (s.size() < 4 || blockLength <= 0) return std::nullopt;
    const auto loudness = [](double z) { return 10 * std::log10(z) - 0.691; };
    std::vector<double> kept;
    for (std::size_t j = 0; j + 3 < s.size(); ++j) {
        const double z = (s[j] + s[j + 1] + s[j + 2] + s[j + 3]) / (4.0 * blockLength);
        if (z > 0 && loudness(z) > -70) kept.push_back(z);
    }
    if (kept.empty()) return std::nullopt;
    double sum = 0;
    for (double z : kept) sum += z;
    const double gate = loudness(sum / kept.size()) - 10;
    double gatedSum = 0;
    std::size_t gatedCount = 0;
    for (double z : kept)
        if (loudness(z) > gate) {
            gatedSum += z;
            ++gatedCount;
        }
    if (gatedCount == 0) return std::nullopt;
    return loudness(gatedSum / gatedCount);
}

std::optional<LoudnessReading> measure(const std::filesystem::path& url) {
    auto file = platform::AudioFile::open(url);
    if (!file) return std::nullopt;
    if (file->channels() <= 0 || !(file->sampleRate() > 0)) return std::nullopt;
    auto buffer = file->makeBuffer(chunkFrames);
    if (!buffer) return std::nullopt;
    Accumulator accumulator(file->channels(), file->sampleRate());
    std::vector<std::span<const float>> spans(file->channels());
    while (file->position() < file->length()) {
        const auto got = file->read(*buffer);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        for (int ch = 0; ch < file->channels(); ++ch)
            spans[ch] = {buffer->channel(ch), static_cast<std::size_t>(buffer->frameLength())};
        accumulator.add(spans);
    }
    return accumulator.finish();
}

LoudnessReading measureChannels(const std::vector<std::vector<float>>& channels, double sampleRate) {
    Accumulator accumulator(static_cast<int>(channels.size()), sampleRate);
    if (channels.empty()) return accumulator.finish();
    std::size_t length = channels[0].size();
    for (const auto& c : channels) length = std::min(length, c.size());
    std::vector<std::span<const float>> spans(channels.size());
    for (std::size_t offset = 0; offset < length; offset += chunkFrames) {
        const std::size_t n = std::min<std::size_t>(chunkFrames, length - offset);
        for (std::size_t ch = 0; ch < channels.size(); ++ch) spans[ch] = {channels[ch].data() + offset, n};
        accumulator.add(spans);
    }
    return accumulator.finish();
}

}  // namespace tavrel::Loudness

namespace tavrel {

namespace {

Json::Value peakJson(double db) { return std::isfinite(db) ? Json::Value(db) : Json::Value(nullptr); }

// A required peak: a number, or null for −∞; none for anything else.
std::optional<double> peakFrom(const Json::Value& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end()) return std::nullopt;
    if (it->is_null()) return -std::numeric_limits<double>::infinity();
    if (!it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

Json::Value LoudnessReading::toJson() const {
    Json::Value json = Json::Value::object();
    Json::setOptional(json, "integrated", integrated);
    json["truePeak"] = peakJson(truePeak);
    json["samplePeak"] = peakJson(samplePeak);
    json["seconds"] = seconds;
    return json;
}

std::optional<LoudnessReading> LoudnessReading::fromJson(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    LoudnessReading reading;
    if (const auto integrated = json.find("integrated"); integrated != json.end() && !integrated->is_null()) {
        if (!integrated->is_number()) return std::nullopt;
        reading.integrated = integrated->get<double>();
    }
    const auto truePeak = peakFrom(json, "truePeak");
    const auto samplePeak = peakFrom(json, "samplePeak");
    const auto seconds = json.find("seconds");
    if (!truePeak || !samplePeak || seconds == json.end() || !seconds->is_number()) return std::nullopt;
    reading.truePeak = *truePeak;
    reading.samplePeak = *samplePeak;
    reading.seconds = seconds->get<double>();
    return reading;
}

}  // namespace tavrel
