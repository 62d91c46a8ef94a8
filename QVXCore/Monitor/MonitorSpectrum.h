#pragma once

#include <span>
#include <vector>

// Band levels in dB of the last 4096 scope samples, on a logarithmic axis
// from 20 Hz to 20 kHz.
namespace tavrel::MonitorSpectrum {

constexpr int blockLength = 4096;

// `count` levels, lowest band first; empty unless there are exactly 4096
// samples and at least two bands, or when the transform cannot be made.
std::vector<float> levels(std::span<const float> samples, int count, double sampleRate);

}  // namespace tavrel::MonitorSpectrum
