#include "QVXCore/Monitor/MonitorSpectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace tavrel::MonitorSpectrum {

namespace {

constexpr int binCount = blockLength / 2;  // 2048: bin 0 (DC with Nyquist) is never read
constexpr double lnLow = 2.995732273553991;    // ln 20
constexpr double lnHigh = 9.903487552536127;   // ln 20000

}  // namespace

std::vector<float> levels(std::span<const float> samples, int count, double sampleRate) {
    if (samples.size() != static_cast<std::size_t>(blockLength) || count < 2) return {};
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return {};
    std::unique_ptr<kiss_fftr_state, decltype(&std::free)> fft(kiss_fftr_alloc(blockLength, 0, nullptr, nullptr),
                                                               &std::free);
    if (!fft) return {};

    std::vector<kiss_fft_scalar> windowed(blockLength);
    for (int n = 0; n < blockLength; ++n) {
        const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * n / blockLength));
        windowed[static_cast<std::size_t>(n)] = static_cast<float>(samples[static_cast<std::size_t>(n)] * w);
    }
    std::vector<kiss_fft_cpx> bins(blockLength / 2 + 1);
    kiss_fftr(fft.get(), windowed.data(), bins.data());
    // Doubled: the scale the levels are defined on, where a full-scale sine
    // on a bin centre reads 2048.
    std::vector<float> magnitude(binCount);
    for (int k = 1; k < binCount; ++k) {
        const auto& b = bins[static_cast<std::size_t>(k)];
        magnitude[static_cast<std::size_t>(k)] = 2 * std::hypot(b.r, b.i);
    }

    const double width = sampleRate / blockLength;
    const double s = (lnHigh - lnLow) / (count - 1);
    auto centreOf = [&](int g) { return std::exp(lnLow + g * s); };
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int g = 0; g < count; ++g) {
        const double c = centreOf(g);
        const double lo = g == 0 ? c : std::sqrt(c * centreOf(g - 1));
        const double hi = g == count - 1 ? c : std::sqrt(c * centreOf(g + 1));
        float value = 0;
        if (hi - lo > width) {
            const int first = std::max(1, static_cast<int>(std::ceil(lo / width)));
            const int last = std::min(binCount - 1, static_cast<int>(std::floor(hi / width)));
            if (last >= first) {
                value = *std::max_element(magnitude.begin() + first, magnitude.begin() + last + 1);
            } else {
                const int nearest = std::clamp(static_cast<int>(std::round(c / width)), 1, binCount - 1);
                value = magnitude[static_cast<std::size_t>(nearest)];
            }
        } else {
            const double p = c / width;
            const int i = std::clamp(static_cast<int>(p), 1, binCount - 2);
            const float f = static_cast<float>(p - i);
            value = magnitude[static_cast<std::size_t>(i)] * (1 - f) + magnitude[static_cast<std::size_t>(i) + 1] * f;
        }
        out[static_cast<std::size_t>(g)] = static_cast<float>(20 * std::log10(std::max(1e-7, value / 2048.0)));
    }
    return out;
}

}  // namespace tavrel::MonitorSpectrum
