#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavrel {

// One second-order section with separate state for the two sides
// (transposed direct form II, Butterworth Q).
class Biquad {
public:
    enum class Kind { lowPass, highPass, allPass };
    Biquad(Kind kind, double frequency, double sampleRate);

    double processLeft(double x) { return step(x, z1L, z2L); }
    double processRight(double x) { return step(x, z1R, z2R); }
    // A section whose state stopped being finite starts again from silence.
    bool stateIsFinite() const;
    void reset() { z1L = z2L = z1R = z2R = 0; }

    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1L = 0, z2L = 0, z1R = 0, z2R = 0;

private:
    double step(double x, double& z1, double& z2) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The listening chain: six channel modes, solo of five bands, every change
// glided over 10 ms, per-block peaks and a mono scope. `process` runs on the
// render thread; the settings are written and the meters read from the main
// thread, all through atomics.
class MonitorChain {
public:
    enum class Channel { stereo, left, right, mid, side, swap };
    static constexpr std::array<Channel, 6> allChannels{Channel::stereo, Channel::left, Channel::right,
                                                        Channel::mid,    Channel::side, Channel::swap};

    struct Band {
        std::string_view name;
        double low;
        double high;
    };
    static constexpr std::array<Band, 5> bands{{{"sub", 20, 60},
                                                {"low", 60, 240},
                                                {"low mid", 240, 900},
                                                {"high mid", 900, 5000},
                                                {"high", 5000, 20000}}};
    static constexpr std::array<double, 4> crossovers{60, 240, 900, 5000};
    static constexpr int scopeLength = 4096;

    explicit MonitorChain(double sampleRate);
    MonitorChain(const MonitorChain&) = delete;
    MonitorChain& operator=(const MonitorChain&) = delete;

    Channel channel() const { return channel_.load(std::memory_order_relaxed); }
    void setChannel(Channel channel) { channel_.store(channel, std::memory_order_relaxed); }
    int64_t soloMask() const { return soloMask_.load(std::memory_order_relaxed); }
    void setSoloMask(int64_t mask) { soloMask_.store(mask, std::memory_order_relaxed); }

    double sampleRate() const { return sampleRate_; }
    float peakLeft() const { return peakLeft_.load(std::memory_order_relaxed); }
    float peakRight() const { return peakRight_.load(std::memory_order_relaxed); }
    // Where the next scope sample goes; the oldest sample sits there.
    int scopeWrite() const { return scopeWrite_.load(std::memory_order_acquire); }
    float scopeSample(int index) const { return scope_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed); }
    // The scope oldest first, read from `scopeWrite` once.
    std::vector<float> scopeInOrder() const;

    // Processes `count` frames in place; `left` and `right` may be one buffer.
    void process(float* left, float* right, int64_t count);
    // Takes the targets of the current settings at once, without a glide.
    void snap();

    const std::vector<Biquad>& filters() const { return filters_; }

private:
    struct Targets {
        double dry;
        std::array<double, 5> gains;
        std::array<double, 4> matrix;
    };
    Targets targets() const;
    // Splits one sample of one side into the five bands.
    template <bool Left>
    void split(double x, std::array<double, 5>& band);
    void resetBrokenSections();

    std::atomic<Channel> channel_{Channel::stereo};
    std::atomic<int64_t> soloMask_{0};
    double sampleRate_;
    std::atomic<float> peakLeft_{0};
    std::atomic<float> peakRight_{0};
    std::unique_ptr<std::atomic<float>[]> scope_;
    std::atomic<int> scopeWrite_{0};
    std::vector<Biquad> filters_;
    std::array<double, 5> gains_{};
    double dry_ = 1;
    std::array<double, 4> matrix_{1, 0, 0, 1};
    double glide_;
};

std::string_view rawValue(MonitorChain::Channel channel);
std::optional<MonitorChain::Channel> channelFromRawValue(std::string_view raw);

}  // namespace tavrel
