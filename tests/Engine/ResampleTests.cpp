#include "Engine/Resample.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace tavrel::test::engine {
namespace {

std::vector<float> sine(double frequency, int rate, std::size_t count, double amplitude = 0.5) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    return out;
}

double peakBetween(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<double>(x[i])));
    return peak;
}

TEST(EngineResample, EqualRatesReturnTheInputBitForBit) {
    const std::vector<float> input = {0.25f, -0.0f, std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::quiet_NaN(), 1e30f, -3.5f};
    const std::vector<float> out = v2m::resample(input.data(), input.size(), 48000, 48000);
    ASSERT_EQ(out.size(), input.size());
    EXPECT_EQ(std::memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);
}

TEST(EngineResample, OutputLengthIsTheRoundedUpRatio) {
    struct Case {
        int from, to;
        std::size_t in, out;
    };
    const Case cases[] = {
        {44100, 22050, 0, 0},    {44100, 22050, 1, 1},     {44100, 22050, 2, 1},      {44100, 22050, 1001, 501},
        {22050, 44100, 1, 2},    {22050, 44100, 1001, 2002}, {48000, 44100, 160, 147}, {48000, 44100, 161, 148},
        {44100, 48000, 147, 160}, {8000, 22050, 3, 9},
    };
    for (const Case& c : cases) {
        const std::vector<float> input(c.in, 0.1f);
        EXPECT_EQ(v2m::resample(input.data(), input.size(), c.from, c.to).size(), c.out)
            << c.from << " to " << c.to << ", " << c.in << " samples";
    }
}

TEST(EngineResample, RatesMustBePositive) {
    const float sample = 1.0f;
    for (auto [from, to] : {std::pair{0, 22050}, {-44100, 22050}, {44100, 0}, {44100, -1}, {0, 0}})
        for (std::size_t count : {std::size_t{0}, std::size_t{1}}) {
            try {
                v2m::resample(&sample, count, from, to);
                ADD_FAILURE() << from << " to " << to << " did not throw";
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "resample: rates must be positive");
            }
        }
}

TEST(EngineResample, ConstantStaysConstantAwayFromTheEdgesAndFallsAtThem) {
    for (auto [from, to] : {std::pair{44100, 22050}, {22050, 44100}, {48000, 44100}, {8000, 22050}}) {
        const std::vector<float> input(20000, 0.75f);
        const std::vector<float> out = v2m::resample(input.data(), input.size(), from, to);
        const std::size_t margin = out.size() / 10;
        for (std::size_t j = margin; j < out.size() - margin; ++j)
            ASSERT_NEAR(out[j], 0.75f, 2e-6f) << from << " to " << to << " at " << j;
        // Taps past either end are left out, not made up for by renormalising.
        EXPECT_GT(std::abs(out.front() - 0.75f), 0.01f) << from << " to " << to << ": " << out.front();
        double tail = 0;
        for (std::size_t j = out.size() - 5; j < out.size(); ++j) tail = std::max(tail, std::abs(out[j] - 0.75));
        EXPECT_GT(tail, 0.01) << from << " to " << to;
        EXPECT_GT(out.front(), 0.3f) << from << " to " << to;
    }
}

TEST(EngineResample, KeepsThePassBandAndRemovesWhatWouldAlias) {
    const int from = 44100, to = 22050;
    const auto pass = v2m::resample(sine(1000, from, 44100).data(), 44100, from, to);
    EXPECT_NEAR(peakBetween(pass, 2000, 20000), 0.5, 0.005);
    // 15 kHz is above the new Nyquist frequency: it must not fold back to 7.05 kHz.
    const auto stop = v2m::resample(sine(15000, from, 44100).data(), 44100, from, to);
    EXPECT_LT(peakBetween(stop, 2000, 20000), 1e-4);
    // Upsampling keeps a tone at its frequency: one period of 1 kHz is 44.1 samples.
    const auto up = v2m::resample(sine(1000, to, 22050).data(), 22050, to, from);
    const auto expected = sine(1000, from, 44100);
    for (std::size_t j = 4000; j < 40000; j += 997) EXPECT_NEAR(up[j], expected[j], 0.003) << j;
}

}  // namespace
}  // namespace tavrel::test::engine
