#pragma once

// Drum sounds made on the spot: clicks, decaying tones and noise bursts.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace tavrel::test::drums {

// A tone of `hz` decaying with time constant `decay` seconds.
inline std::vector<float> tone(double rate, double hz, double seconds, double decay, float amplitude = 1.0f) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<float>(amplitude * std::exp(-t / decay) * std::sin(2 * std::numbers::pi * hz * t));
    }
    return out;
}

// White noise decaying with time constant `decay` seconds.
inline std::vector<float> noise(double rate, double seconds, double decay, float amplitude = 1.0f,
                                unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::exp(-static_cast<double>(i) / rate / decay)) * uniform(generator);
    return out;
}

inline std::vector<float> silence(double rate, double seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.0f);
}

// Adds `sound` × gain into `into` from `at` on, cut at the end.
inline void mix(std::vector<float>& into, std::span<const float> sound, int64_t at, float gain = 1.0f) {
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const int64_t to = at + static_cast<int64_t>(i);
        if (to >= 0 && to < static_cast<int64_t>(into.size())) into[static_cast<std::size_t>(to)] += gain * sound[i];
    }
}

inline float peakOf(std::span<const float> samples, std::size_t begin = 0, std::size_t end = SIZE_MAX) {
    float peak = 0;
    for (std::size_t i = begin; i < std::min(end, samples.size()); ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

}  // namespace tavrel::test::drums
