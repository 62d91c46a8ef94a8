#include "QVXCore/Audio/SoundPrint.h"

#include "QVXCore/Audio/AnalysisModels.h"
#include "QVXCore/Audio/MonoLine.h"

#include <algorithm>
#include <limits>

namespace tavrel::SoundPrint {

namespace {

AnalysisModel& slot() {
    static AnalysisModel model("SoundPrint.onnx");
    return model;
}

}  // namespace

std::shared_ptr<platform::ML::Model> model() { return slot().get(); }

void resetForTests() { slot().resetForTests(); }

std::vector<std::size_t> windowStarts(std::size_t samples) {
    const std::size_t length = std::max(samples, window);
    std::vector<std::size_t> starts;
    for (std::size_t start = 0; start + window <= length; start += hop) starts.push_back(start);
    if (starts.size() <= windowLimit) return starts;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < windowLimit; ++i) kept.push_back(starts[(starts.size() - 1) * i / (windowLimit - 1)]);
    return kept;
}

std::optional<std::vector<float>> features(const std::vector<float>& samples, int sampleRate) {
    auto loaded = model();
    if (!loaded) return std::nullopt;
    auto audio = MonoLine::resampleTo16k(samples, sampleRate);
    if (!audio) return std::nullopt;
    if (audio->size() < window) audio->resize(window, 0.0f);

    const auto starts = windowStarts(audio->size());
    platform::ML::Tensor input;
    input.shape = {static_cast<int64_t>(starts.size()), static_cast<int64_t>(window)};
    input.values.reserve(starts.size() * window);
    for (std::size_t start : starts)
        input.values.insert(input.values.end(), audio->begin() + static_cast<std::ptrdiff_t>(start),
                            audio->begin() + static_cast<std::ptrdiff_t>(start + window));
    auto output = loaded->run("audioSamples", input, "features");
    if (!output || output->values.size() != starts.size() * outputWidth) return std::nullopt;
    if (output->shape.empty() || output->shape.back() != static_cast<int64_t>(outputWidth)) return std::nullopt;

    std::vector<float> sums(outputWidth, 0.0f);
    std::vector<float> maxima(outputWidth, -std::numeric_limits<float>::infinity());
    const auto count = static_cast<float>(starts.size());
    for (std::size_t w = 0; w < starts.size(); ++w) {
        const float* row = output->values.data() + w * outputWidth;
        for (std::size_t k = 0; k < outputWidth; ++k) {
            sums[k] += row[k] / count;
            if (row[k] >= maxima[k]) maxima[k] = row[k];
        }
    }
    sums.insert(sums.end(), maxima.begin(), maxima.end());
    return sums;
}

}  // namespace tavrel::SoundPrint
