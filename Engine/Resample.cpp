#include "Engine/Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace v2m {
namespace {

constexpr double kaiserBeta = 9.0;
constexpr double zeroCrossings = 24.0;
constexpr double cutoffShare = 0.95;

// Zero-order modified Bessel function by its series, q = (x / 2)^2.
double besselI0Series(double q) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 63; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

}  // namespace

std::vector<float> resample(const float* samples, std::size_t count, int32_t fromRate, int32_t toRate) {
    if (fromRate <= 0 || toRate <= 0) throw std::invalid_argument("resample: rates must be positive");
    const double d = std::min(fromRate, toRate) * 0.5 * cutoffShare / fromRate * 2.0;
    const double e = zeroCrossings / d;
    if (fromRate == toRate) return std::vector<float>(samples, samples + count);

    const int64_t g = std::gcd(fromRate, toRate);
    const int64_t phases = toRate / g;  // L
    const int64_t step = fromRate / g;  // M
    const int64_t h = static_cast<int64_t>(std::ceil(e));
    const int64_t taps = 2 * h + 3;

    const double normaliser = besselI0Series(kaiserBeta * kaiserBeta / 4.0);
    std::vector<float> table(static_cast<std::size_t>(phases * taps));
    std::vector<double> row(static_cast<std::size_t>(taps));
    for (int64_t p = 0; p < phases; ++p) {
        double sum = 0.0;
        for (int64_t k = 0; k < taps; ++k) {
            const double v = static_cast<double>(p) / static_cast<double>(phases) - static_cast<double>(k - h - 1);
            double weight = 0.0;
            if (std::abs(v) <= e) {
                const double x = d * v;
                const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double ratio = v / e;
                const double half = kaiserBeta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
                weight = d * sinc * besselI0Series(half * half / 4.0) / normaliser;
            }
            row[static_cast<std::size_t>(k)] = weight;
            sum += weight;
        }
        for (int64_t k = 0; k < taps; ++k)
            table[static_cast<std::size_t>(p * taps + k)] = static_cast<float>(row[static_cast<std::size_t>(k)] / sum);
    }

    const int64_t n = static_cast<int64_t>(count);
    const int64_t outCount = (step + n * phases - 1) / step;
    std::vector<float> out(static_cast<std::size_t>(outCount));
    for (int64_t j = 0; j < outCount; ++j) {
        const int64_t base = (j * step) / phases;
        const int64_t phase = (j * step) % phases;
        const float* weights = table.data() + phase * taps;
        // Input position of tap k is base + k - h - 1; keep those inside [0, n).
        const int64_t first = std::max<int64_t>(0, h + 1 - base);
        const int64_t last = std::min<int64_t>(taps, n - base + h + 1);
        double acc = 0.0;
        for (int64_t k = first; k < last; ++k)
            acc += static_cast<double>(samples[base + k - h - 1]) * static_cast<double>(weights[k]);
        out[static_cast<std::size_t>(j)] = static_cast<float>(acc);
    }
    return out;
}

}  // namespace v2m
