#pragma once

#include "QVXCore/Audio/SoundItem.h"
#include "QVXCore/Naming/TrackRole.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::SoundRecognizer {

inline constexpr double threshold = 0.5;

// The dense network of "Models/SoundClass.json".
struct Weights {
    struct Layer {
        std::vector<std::vector<double>> W;  // a row per input, an entry per output
        std::vector<double> b;
        std::string act;  // "relu", else softmax
    };
    std::vector<std::string> labels;
    std::vector<double> mean;
    std::vector<double> deviation;  // "std"
    std::vector<Layer> layers;

    // Every key required. None for anything else, and for weights whose
    // sizes do not fit together (a "std" shorter than "mean" or holding 0,
    // a layer without a row for each input or with a row shorter than "b"):
    // those could only be read past their ends or divide by zero.
    static std::optional<Weights> decode(std::string_view bytes);
};

// Read once; nothing kept after a failure, so the next call reads again.
std::shared_ptr<const Weights> weights();
const std::map<std::string, TrackRole>& labelRoles();

using Ranking = std::vector<std::pair<TrackRole, double>>;
// Roles by probability, highest first; none without usable weights or when
// the input does not have the length of "mean".
std::optional<Ranking> classify(const std::vector<float>& soundPrint, bool isLoop, double duration);
// The same with the given weights.
std::optional<Ranking> classify(const Weights& weights, const std::vector<float>& soundPrint, bool isLoop,
                                double duration);
// The item with the role heard (at or above the threshold) and the
// confidence set; unchanged when it has a role, is not audio, or cannot be
// heard.
SoundItem hear(const SoundItem& item, double threshold = SoundRecognizer::threshold);
bool shouldHear(const SoundItem& item);
bool isAvailable();

void resetForTests();

}  // namespace tavrel::SoundRecognizer
