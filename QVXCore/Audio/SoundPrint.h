#pragma once

#include "Platform/ML/OnnxModel.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tavrel::SoundPrint {

inline constexpr int modelRate = 16000;
inline constexpr std::size_t window = 15600;
inline constexpr std::size_t hop = 7800;
inline constexpr std::size_t windowLimit = 40;
inline constexpr std::size_t outputWidth = 512;

// "Models/SoundPrint.onnx", loaded once; none (and tried again next time)
// when it is missing or does not load.
std::shared_ptr<platform::ML::Model> model();
// Where the windows start for this many samples at 16 kHz (padded to one
// window), at most 40 of them spread evenly.
std::vector<std::size_t> windowStarts(std::size_t samples);
// 512 means and 512 maxima of the model's features over the windows; none
// when any step fails.
std::optional<std::vector<float>> features(const std::vector<float>& samples, int sampleRate);

void resetForTests();

}  // namespace tavrel::SoundPrint
