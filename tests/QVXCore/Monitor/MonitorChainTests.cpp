#include "QVXCore/Monitor/MonitorChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

using namespace tavrel;
using Channel = MonitorChain::Channel;

namespace {

constexpr double rate = 48000;

MonitorChain& settled(MonitorChain& chain, Channel channel, int64_t mask) {
    chain.setChannel(channel);
    chain.setSoloMask(mask);
    chain.snap();
    return chain;
}

std::vector<float> sine(double frequency, int64_t frames, double amplitude = 1.0, int64_t from = 0) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(from + i) / rate));
    return out;
}

// The sine's amplitude in `y` by a least-squares fit of sin and cos at `frequency`.
double amplitudeAt(const std::vector<float>& y, double frequency, int64_t from) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(from + static_cast<int64_t>(i)) / rate;
        const double s = std::sin(phase), c = std::cos(phase);
        ss += s * s, cc += c * c, sc += s * c, ys += y[i] * s, yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::hypot(a, b);
}

// Runs a mono sine through both sides and gives the gain in dB once settled.
double gainInDecibels(int64_t mask, double frequency) {
    MonitorChain chain(rate);
    settled(chain, Channel::stereo, mask);
    const int64_t settle = 48000, measure = 24000;
    auto input = sine(frequency, settle + measure);
    auto right = input;
    chain.process(input.data(), right.data(), settle + measure);
    const std::vector<float> tail(input.begin() + settle, input.end());
    return 20 * std::log10(amplitudeAt(tail, frequency, settle));
}

}  // namespace

TEST(MonitorChainTest, StereoWithNothingSoloedIsBitExact) {
    MonitorChain chain(rate);
    chain.snap();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-4, 4);
    std::vector<float> left(4096), right(4096);
    for (auto& s : left) s = any(random);
    for (auto& s : right) s = any(random);
    left[10] = 1e-40f;  // subnormal
    right[11] = -0.0f;
    auto outL = left, outR = right;
    for (int block = 0; block < 8; ++block) chain.process(outL.data() + block * 512, outR.data() + block * 512, 512);
    EXPECT_EQ(0, std::memcmp(outL.data(), left.data(), left.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(outR.data(), right.data(), right.size() * sizeof(float)));
}

TEST(MonitorChainTest, ChannelModesGiveTheirMatricesOnceSettled) {
    struct Case {
        Channel channel;
        double m0, m1, m2, m3;
    };
    const Case cases[] = {
        {Channel::stereo, 1, 0, 0, 1}, {Channel::left, 1, 0, 1, 0},       {Channel::right, 0, 1, 0, 1},
        {Channel::mid, .5, .5, .5, .5}, {Channel::side, .5, -.5, .5, -.5}, {Channel::swap, 0, 1, 1, 0},
    };
    const int64_t frames = 9600;  // twenty time constants
    const auto left = sine(440, frames, 0.8);
    const auto right = sine(1250, frames, 0.3);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.channel)));
        MonitorChain chain(rate);
        chain.snap();
        chain.setChannel(c.channel);  // glides from stereo
        auto outL = left, outR = right;
        chain.process(outL.data(), outR.data(), frames);
        for (int64_t i = frames - 256; i < frames; ++i) {
            const auto k = static_cast<std::size_t>(i);
            EXPECT_NEAR(outL[k], c.m0 * left[k] + c.m1 * right[k], 1e-6);
            EXPECT_NEAR(outR[k], c.m2 * left[k] + c.m3 * right[k], 1e-6);
        }
    }
    EXPECT_EQ(channelFromRawValue("swap"), Channel::swap);
    EXPECT_EQ(channelFromRawValue("Swap"), std::nullopt);
}

TEST(MonitorChainTest, ASwitchGlidesAboutSixtyThreePercentInTenMilliseconds) {
    MonitorChain chain(rate);
    chain.snap();
    chain.setChannel(Channel::swap);
    std::vector<float> left(480, 1.0f), right(480, 0.0f);
    chain.process(left.data(), right.data(), 480);
    EXPECT_LT(right[0], 0.01f);  // no jump
    EXPECT_NEAR(right[479], 1 - std::exp(-1.0), 0.005);
    EXPECT_NEAR(left[479], std::exp(-1.0), 0.005);
}

TEST(MonitorChainTest, AllFiveBandsSoloedAreFlatFrom20HzTo20kHz) {
    for (int step = 0; step <= 30; ++step) {
        const double frequency = 20 * std::pow(1000.0, step / 30.0);
        SCOPED_TRACE(frequency);
        EXPECT_NEAR(gainInDecibels(0b11111, frequency), 0.0, 0.1);
    }
}

TEST(MonitorChainTest, HighMidAloneKeeps2kHzAndLowers50Hz) {
    EXPECT_NEAR(gainInDecibels(0b01000, 2000), 0.0, 1.0);
    EXPECT_LE(gainInDecibels(0b01000, 50), -40.0);
}

TEST(MonitorChainTest, MaskWithoutBandBitsFadesToSilence) {
    MonitorChain chain(rate);
    chain.snap();
    chain.setSoloMask(int64_t{1} << 7);
    auto left = sine(440, 9600), right = left;
    chain.process(left.data(), right.data(), 9600);
    EXPECT_LT(std::fabs(left.back()), 1e-5f);
    auto more = sine(440, 512, 1.0, 9600), moreRight = more;
    chain.process(more.data(), moreRight.data(), 512);
    EXPECT_LT(chain.peakLeft(), 1e-5f);
}

TEST(MonitorChainTest, ScopeHoldsTheLast4096SamplesOldestAtScopeWrite) {
    MonitorChain chain(rate);
    chain.snap();
    std::vector<float> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1);
    auto left = ramp, right = ramp;
    chain.process(left.data(), right.data(), 3000);
    chain.process(left.data() + 3000, right.data() + 3000, 2000);
    EXPECT_EQ(chain.scopeWrite(), 5000 % 4096);
    EXPECT_EQ(chain.scopeSample(chain.scopeWrite()), 905.0f);
    const auto ordered = chain.scopeInOrder();
    ASSERT_EQ(ordered.size(), 4096u);
    for (std::size_t j = 0; j < ordered.size(); ++j) ASSERT_EQ(ordered[j], static_cast<float>(905 + j));
}

TEST(MonitorChainTest, PeaksArePerBlock) {
    MonitorChain chain(rate);
    chain.snap();
    std::vector<float> left{0.5f, -0.9f}, right{0.25f, 0.1f};
    chain.process(left.data(), right.data(), 2);
    EXPECT_EQ(chain.peakLeft(), 0.9f);
    EXPECT_EQ(chain.peakRight(), 0.25f);
    std::vector<float> quiet(2, 0.0f), quietRight(2, 0.0f);
    chain.process(quiet.data(), quietRight.data(), 2);
    EXPECT_EQ(chain.peakLeft(), 0.0f);
    chain.process(left.data(), right.data(), 2);
    chain.process(nullptr, nullptr, 0);
    EXPECT_EQ(chain.peakLeft(), 0.0f);
    EXPECT_EQ(chain.peakRight(), 0.0f);
}

// One NaN used to stay in the band filters' state for good.
TEST(MonitorChainTest, ANonFiniteSampleLeavesLaterBlocksFinite) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        MonitorChain chain(rate);
        settled(chain, Channel::stereo, 0b00100);
        auto left = sine(440, 512), right = left;
        left[100] = bad;
        right[200] = -bad;
        chain.process(left.data(), right.data(), 512);
        for (int block = 1; block < 6; ++block) {
            auto l = sine(440, 512, 0.5, block * 512), r = l;
            chain.process(l.data(), r.data(), 512);
            for (std::size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "block " << block << " frame " << i;
            }
            EXPECT_GT(chain.peakLeft(), 0.1f);  // the band still plays
        }
    }
}
