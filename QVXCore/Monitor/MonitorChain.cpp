#include "QVXCore/Monitor/MonitorChain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrel {

Biquad::Biquad(Kind kind, double frequency, double sampleRate) {
    const double w0 = 2 * std::numbers::pi * frequency / sampleRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / 1.4142135623730951;
    const double a0 = 1 + alpha;
    switch (kind) {
    case Kind::lowPass:
        b0 = (1 - c) / 2 / a0;
        b1 = (1 - c) / a0;
        b2 = b0;
        break;
    case Kind::highPass:
        b0 = (1 + c) / 2 / a0;
        b1 = -(1 + c) / a0;
        b2 = b0;
        break;
    case Kind::allPass:
        b0 = (1 - alpha) / a0;
        b1 = -2 * c / a0;
        b2 = 1;
        break;
    }
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
}

bool Biquad::stateIsFinite() const {
    return std::isfinite(z1L) && std::isfinite(z2L) && std::isfinite(z1R) && std::isfinite(z2R);
}

namespace {

// Where each split's sections start: two low-passes, two high-passes, then
// one all-pass for every higher crossover.
constexpr std::array<int, 4> splitStart{0, 7, 13, 18};
constexpr int sectionCount = 22;

constexpr std::array<double, 4> matrixOf(MonitorChain::Channel channel) {
    using C = MonitorChain::Channel;
    switch (channel) {
    case C::stereo: return {1, 0, 0, 1};
    case C::left: return {1, 0, 1, 0};
    case C::right: return {0, 1, 0, 1};
    case C::mid: return {0.5, 0.5, 0.5, 0.5};
    case C::side: return {0.5, -0.5, 0.5, -0.5};
    case C::swap: return {0, 1, 1, 0};
    }
    return {1, 0, 0, 1};
}

double finiteOrZero(float sample) { return std::isfinite(sample) ? static_cast<double>(sample) : 0.0; }

}  // namespace

MonitorChain::MonitorChain(double sampleRate)
    : sampleRate_(sampleRate),
      scope_(std::make_unique<std::atomic<float>[]>(scopeLength)),
      glide_(std::exp(-1.0 / (0.01 * sampleRate))) {
    for (int i = 0; i < scopeLength; ++i) scope_[static_cast<std::size_t>(i)].store(0, std::memory_order_relaxed);
    filters_.reserve(sectionCount);
    for (std::size_t i = 0; i < crossovers.size(); ++i) {
        const double f = crossovers[i];
        filters_.emplace_back(Biquad::Kind::lowPass, f, sampleRate);
        filters_.emplace_back(Biquad::Kind::lowPass, f, sampleRate);
        filters_.emplace_back(Biquad::Kind::highPass, f, sampleRate);
        filters_.emplace_back(Biquad::Kind::highPass, f, sampleRate);
        for (std::size_t j = i + 1; j < crossovers.size(); ++j)
            filters_.emplace_back(Biquad::Kind::allPass, crossovers[j], sampleRate);
    }
}

MonitorChain::Targets MonitorChain::targets() const {
    const int64_t mask = soloMask();
    Targets t{};
    t.dry = mask == 0 ? 1.0 : 0.0;
    for (int k = 0; k < 5; ++k) t.gains[static_cast<std::size_t>(k)] = (mask >> k) & 1 ? 1.0 : 0.0;
    t.matrix = matrixOf(channel());
    return t;
}

void MonitorChain::snap() {
    const Targets t = targets();
    dry_ = t.dry;
    gains_ = t.gains;
    matrix_ = t.matrix;
}

template <bool Left>
void MonitorChain::split(double x, std::array<double, 5>& band) {
    auto run = [](Biquad& section, double sample) {
        if constexpr (Left) return section.processLeft(sample);
        else return section.processRight(sample);
    };
    double rest = x;
    for (int i = 0; i < 4; ++i) {
        Biquad* s = filters_.data() + splitStart[static_cast<std::size_t>(i)];
        double low = run(s[1], run(s[0], rest));
        const double high = run(s[3], run(s[2], rest));
        if (i < 3) {
            for (int a = 0; a < 3 - i; ++a) low = run(s[4 + a], low);
            band[static_cast<std::size_t>(i)] = low;
            rest = high;
        } else {
            band[3] = low;
            band[4] = high;
        }
    }
}

void MonitorChain::resetBrokenSections() {
    for (auto& section : filters_)
        if (!section.stateIsFinite()) section.reset();
}

void MonitorChain::process(float* left, float* right, int64_t count) {
    const Targets t = targets();
    const double g = glide_;
    const double step = 1 - g;
    const bool mono = left == right;
    float peakL = 0, peakR = 0;
    int write = scopeWrite_.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < count; ++i) {
        dry_ = dry_ * g + t.dry * step;
        for (std::size_t k = 0; k < 5; ++k) gains_[k] = gains_[k] * g + t.gains[k] * step;
        for (std::size_t k = 0; k < 4; ++k) matrix_[k] = matrix_[k] * g + t.matrix[k] * step;

        // A non-finite sample would stay in the filters' state for good.
        const double l = finiteOrZero(left[i]);
        const double r = finiteOrZero(right[i]);
        double outL = l, outR = r;
        if (t.dry < 1 || dry_ < 0.99999) {
            std::array<double, 5> bandL, bandR;
            split<true>(l, bandL);
            split<false>(r, bandR);
            double sumL = 0, sumR = 0;
            for (std::size_t k = 0; k < 5; ++k) {
                sumL += gains_[k] * bandL[k];
                sumR += gains_[k] * bandR[k];
            }
            if (!std::isfinite(sumL) || !std::isfinite(sumR)) {
                resetBrokenSections();
                sumL = sumR = 0;
            }
            outL = dry_ * l + sumL;
            outR = dry_ * r + sumR;
        }
        const float mixedL = static_cast<float>(matrix_[0] * outL + matrix_[1] * outR);
        const float mixedR = static_cast<float>(matrix_[2] * outL + matrix_[3] * outR);
        left[i] = mixedL;
        if (!mono) right[i] = mixedR;
        scope_[static_cast<std::size_t>(write)].store((mixedL + mixedR) * 0.5f, std::memory_order_relaxed);
        write = (write + 1) % scopeLength;
        peakL = std::max(peakL, std::fabs(mixedL));
        peakR = std::max(peakR, std::fabs(mixedR));
    }
    scopeWrite_.store(write, std::memory_order_release);
    peakLeft_.store(peakL, std::memory_order_relaxed);
    peakRight_.store(peakR, std::memory_order_relaxed);
}

std::vector<float> MonitorChain::scopeInOrder() const {
    const int start = scopeWrite();
    std::vector<float> samples(scopeLength);
    for (int j = 0; j < scopeLength; ++j) samples[static_cast<std::size_t>(j)] = scopeSample((start + j) % scopeLength);
    return samples;
}

std::string_view rawValue(MonitorChain::Channel channel) {
    using C = MonitorChain::Channel;
    switch (channel) {
    case C::stereo: return "stereo";
    case C::left: return "left";
    case C::right: return "right";
    case C::mid: return "mid";
    case C::side: return "side";
    case C::swap: return "swap";
    }
    return "stereo";
}

std::optional<MonitorChain::Channel> channelFromRawValue(std::string_view raw) {
    for (auto channel : MonitorChain::allChannels)
        if (rawValue(channel) == raw) return channel;
    return std::nullopt;
}

}  // namespace tavrel
