#include "QVXCore/Audio/KeyModel.h"

#include "Platform/Audio/SampleRateConverter.h"
#include "Platform/ML/OnnxModel.h"
#include "QVXCore/Audio/AudioToMIDI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>

namespace tavrel::KeyModel {

namespace fs = std::filesystem;

namespace {

struct Cache {
    std::mutex lock;
    std::shared_ptr<platform::ML::Model> model;
};

Cache& cache() {
    static Cache shared;
    return shared;
}

std::optional<fs::path> modelFile() {
    if (const char* named = std::getenv("QVX_SKEY_MODEL")) return fs::path(named);
    auto resources = AudioToMIDI::resourcesFolder();
    if (!resources) return std::nullopt;
    std::error_code ec;
    const fs::path file = *resources / "SKey.onnx";
    if (!fs::exists(file, ec)) return std::nullopt;
    return file;
}

std::shared_ptr<platform::ML::Model> model() {
    Cache& shared = cache();
    std::lock_guard guard(shared.lock);
    if (shared.model) return shared.model;
    auto file = modelFile();
    auto runtime = AudioToMIDI::runtimeLibrary();
    if (!file || !runtime) return nullptr;
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return nullptr;
    auto loaded = platform::ML::Model::load(*runtime, *file);
    if (!loaded) return nullptr;
    shared.model = *loaded;
    return shared.model;
}

float largestMagnitude(const std::vector<float>& samples) {
    float largest = 0;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    return largest;
}

std::optional<std::vector<float>> resample(const std::vector<float>& samples, double rate) {
    const auto count = static_cast<int64_t>(samples.size());
    const auto capacity = static_cast<int64_t>(std::trunc(static_cast<double>(count) * sampleRate / rate)) + 1024;
    auto converter = platform::SampleRateConverter::make(rate, sampleRate, 1, std::min<int64_t>(capacity, 1 << 16));
    auto input = platform::AudioBuffer::make(1, count);
    if (!converter || !input) return std::nullopt;
    std::copy(samples.begin(), samples.end(), input->channel(0));
    input->setFrameLength(count);
    std::vector<float> output;
    output.reserve(static_cast<std::size_t>(capacity));
    const auto sink = [&](const platform::AudioBuffer& buffer) {
        const int64_t room = capacity - static_cast<int64_t>(output.size());
        const int64_t taken = std::min(room, buffer.frameLength());
        output.insert(output.end(), buffer.channel(0), buffer.channel(0) + taken);
        return true;
    };
    if (!converter->process(*input, sink) || !converter->finish(sink) || output.empty()) return std::nullopt;
    return output;
}

}  // namespace

const std::array<std::pair<int, bool>, 24> keyClasses = [] {
    std::array<std::pair<int, bool>, 24> classes{};
    for (int c = 0; c < 12; ++c) classes[static_cast<std::size_t>(c)] = {(c + 9) % 12, false};
    for (int c = 12; c < 24; ++c) classes[static_cast<std::size_t>(c)] = {(c - 1) % 12, true};
    return classes;
}();

bool isAvailable() { return model() != nullptr; }

void resetForTests() {
    std::lock_guard guard(cache().lock);
    cache().model.reset();
}

std::optional<std::vector<float>> loadSignal(const fs::path& file, double maxSeconds) {
    auto audio = AudioToMIDI::readMono(file, maxSeconds);
    if (!audio || audio->samples.empty() || audio->sampleRate <= 0) return std::nullopt;
    if (audio->sampleRate == static_cast<int>(sampleRate)) return std::move(audio->samples);
    return resample(audio->samples, audio->sampleRate);
}

std::vector<float> looped(const std::vector<float>& samples, std::size_t length) {
    std::vector<float> out;
    if (samples.empty()) return out;
    out.reserve(length);
    while (out.size() < length) {
        const std::size_t take = std::min(samples.size(), length - out.size());
        out.insert(out.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return out;
}

void accumulate(std::vector<float>& mix, const fs::path& file, double maxSeconds) {
    auto x = loadSignal(file, maxSeconds);
    if (!x || x->size() < static_cast<std::size_t>(sampleRate)) return;
    const float largest = largestMagnitude(*x);
    if (!(largest > 1e-4f)) return;
    if (x->size() < shortest) *x = looped(*x, shortest);
    if (mix.size() < x->size()) mix.resize(x->size(), 0.0f);
    for (std::size_t i = 0; i < x->size(); ++i) mix[i] += (*x)[i] / largest;
}

std::vector<float> trimTrailingZeros(std::vector<float> mix) {
    if (mix.size() <= shortest || mix.back() != 0.0f) return mix;
    std::size_t end = mix.size();
    while (end > shortest && mix[end - 1] == 0.0f) --end;
    mix.resize(end);
    return mix;
}

std::optional<std::vector<double>> probabilities(const std::vector<float>& mix) {
    if (mix.size() < static_cast<std::size_t>(sampleRate)) return std::nullopt;
    const float largest = largestMagnitude(mix);
    if (!(largest > 1e-4f)) return std::nullopt;
    auto loaded = model();
    if (!loaded) return std::nullopt;
    platform::ML::Tensor input;
    if (mix.size() < shortest)
        input.values = looped(mix, shortest);
    else
        input.values.assign(mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(std::min(mix.size(), longest)));
    const float kept = largestMagnitude(input.values);
    for (float& s : input.values) s /= kept;
    input.shape = {1, static_cast<int64_t>(input.values.size())};
    auto output = loaded->run("audio", input, "keys");
    if (!output || output->values.size() != 24) return std::nullopt;
    return std::vector<double>(output->values.begin(), output->values.end());
}

std::optional<MusicAnalysis::Key> key(const std::vector<double>& scores) {
    if (scores.size() != 24) return std::nullopt;
    // A model that answers NaN or infinities has no order to read.
    if (!std::ranges::all_of(scores, [](double s) { return std::isfinite(s); })) return std::nullopt;
    std::array<int, 24> order{};
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&](int a, int b) {
        return scores[static_cast<std::size_t>(a)] > scores[static_cast<std::size_t>(b)];
    });
    const auto best = static_cast<std::size_t>(order[0]), second = static_cast<std::size_t>(order[1]);
    return MusicAnalysis::Key(keyClasses[best].first, keyClasses[best].second, scores[best],
                              scores[best] - scores[second], keyClasses[second].first, keyClasses[second].second);
}

}  // namespace tavrel::KeyModel
