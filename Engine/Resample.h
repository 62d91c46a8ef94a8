// Rational polyphase resampling with a Kaiser-windowed sinc filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace v2m {

// Converts mono samples from one positive rate to another. Throws
// std::invalid_argument "resample: rates must be positive".
std::vector<float> resample(const float* samples, std::size_t count, int32_t fromRate, int32_t toRate);

}  // namespace v2m
