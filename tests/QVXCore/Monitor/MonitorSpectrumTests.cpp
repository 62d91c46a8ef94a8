#include "QVXCore/Monitor/MonitorSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using namespace tavrel;

namespace {

constexpr int n = MonitorSpectrum::blockLength;

// Doubled magnitudes of a plain DFT of the Hann-windowed block.
std::vector<double> plainMagnitudes(const std::vector<float>& x) {
    std::vector<double> m(n / 2);
    for (int k = 1; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        for (int t = 0; t < n; ++t) {
            const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * t / n));
            sum += x[static_cast<std::size_t>(t)] * w * std::polar(1.0, -2 * std::numbers::pi * k * t / n);
        }
        m[static_cast<std::size_t>(k)] = 2 * std::abs(sum);
    }
    return m;
}

}  // namespace

TEST(MonitorSpectrumTest, RefusesOtherLengthsAndSingleColumns) {
    struct Case {
        std::size_t samples;
        int count;
    };
    for (const auto& c : {Case{4095, 150}, Case{4097, 150}, Case{4096, 1}, Case{0, 150}}) {
        const std::vector<float> samples(c.samples, 0.5f);
        EXPECT_TRUE(MonitorSpectrum::levels(samples, c.count, 48000).empty()) << c.samples << " " << c.count;
    }
    EXPECT_EQ(MonitorSpectrum::levels(std::vector<float>(4096), 2, 48000).size(), 2u);
}

TEST(MonitorSpectrumTest, SilenceReadsTheFloor) {
    for (float level : MonitorSpectrum::levels(std::vector<float>(4096), 150, 48000)) EXPECT_FLOAT_EQ(level, -140.0f);
}

TEST(MonitorSpectrumTest, AFullScaleSineOnABinCentreReadsZeroDecibels) {
    const double width = 48000.0 / n;
    const int bin = 171;  // about 2 kHz
    std::vector<float> sine(n);
    for (int t = 0; t < n; ++t) sine[static_cast<std::size_t>(t)] = static_cast<float>(std::sin(2 * std::numbers::pi * bin * t / n));
    const int count = 150;
    const auto levels = MonitorSpectrum::levels(sine, count, 48000);
    ASSERT_EQ(levels.size(), 150u);
    // The column whose bins hold the sine's: wide here, so the largest bin counts.
    const double s = std::log(1000.0) / (count - 1);
    int column = -1;
    for (int g = 1; g < count - 1; ++g) {
        const double c = 20 * std::exp(g * s);
        const double lo = std::sqrt(c * 20 * std::exp((g - 1) * s)), hi = std::sqrt(c * 20 * std::exp((g + 1) * s));
        if (lo <= bin * width && bin * width <= hi) column = g;
    }
    ASSERT_GE(column, 0);
    EXPECT_NEAR(levels[static_cast<std::size_t>(column)], 0.0, 0.1);
    EXPECT_LT(*std::min_element(levels.begin(), levels.begin() + 60), -60.0f);  // far below, little leaks
}

TEST(MonitorSpectrumTest, ColumnsAgreeWithAPlainDFT) {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 0.2f);
    std::vector<float> x(n);
    for (auto& v : x) v = noise(random);
    for (int t = 0; t < n; ++t) x[static_cast<std::size_t>(t)] += 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 61.3 * t / 48000));
    const auto m = plainMagnitudes(x);
    for (const int count : {2, 40, 150, 600}) {
        SCOPED_TRACE(count);
        const auto levels = MonitorSpectrum::levels(x, count, 48000);
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(count));
        const double width = 48000.0 / n, s = std::log(1000.0) / (count - 1);
        for (int g = 0; g < count; ++g) {
            const double c = 20 * std::exp(g * s);
            const double lo = g == 0 ? c : std::sqrt(c * 20 * std::exp((g - 1) * s));
            const double hi = g == count - 1 ? c : std::sqrt(c * 20 * std::exp((g + 1) * s));
            double value;
            if (hi - lo > width) {
                const int first = std::max(1, static_cast<int>(std::ceil(lo / width)));
                const int last = std::min(2047, static_cast<int>(std::floor(hi / width)));
                value = 0;
                if (last >= first) for (int k = first; k <= last; ++k) value = std::max(value, m[static_cast<std::size_t>(k)]);
                else value = m[static_cast<std::size_t>(std::clamp(static_cast<int>(std::lround(c / width)), 1, 2047))];
            } else {
                const double p = c / width;
                const int i = std::clamp(static_cast<int>(p), 1, 2046);
                value = m[static_cast<std::size_t>(i)] * (1 - (p - i)) + m[static_cast<std::size_t>(i) + 1] * (p - i);
            }
            const double expected = 20 * std::log10(std::max(1e-7, value / 2048));
            ASSERT_NEAR(levels[static_cast<std::size_t>(g)], expected, 0.01) << "column " << g;
        }
    }
}
