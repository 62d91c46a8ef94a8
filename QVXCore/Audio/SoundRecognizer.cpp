#include "QVXCore/Audio/SoundRecognizer.h"

#include "QVXCore/Audio/AudioToMIDI.h"
#include "QVXCore/Audio/SoundPrint.h"
#include "QVXCore/Support/Files.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tavrel::SoundRecognizer {

namespace {

constexpr std::uintmax_t weightsLimit = 512u << 20;

struct Slot {
    std::mutex lock;
    std::shared_ptr<const Weights> weights;
};

Slot& slot() {
    static Slot shared;
    return shared;
}

template <class T>
bool read(const Json::Value& object, const char* key, T& out) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    out = it->template get<T>();
    return true;
}

// Each layer has a row for every one of its inputs, no row used is shorter
// than its outputs, and the standardisation divides by no zero.
bool sizesFit(const Weights& weights) {
    const std::size_t inputs = weights.mean.size();
    if (weights.deviation.size() < inputs) return false;
    for (std::size_t j = 0; j < inputs; ++j)
        if (weights.deviation[j] == 0 || !std::isfinite(weights.deviation[j])) return false;
    std::size_t width = inputs;
    for (const auto& layer : weights.layers) {
        if (layer.W.size() < width) return false;
        for (std::size_t j = 0; j < width; ++j)
            if (layer.W[j].size() < layer.b.size()) return false;
        width = layer.b.size();
    }
    return true;
}

}  // namespace

std::optional<Weights> Weights::decode(std::string_view bytes) {
    auto json = Json::parse(bytes);
    if (!json || !json->is_object()) return std::nullopt;
    Weights weights;
    try {
        Json::Value layers;
        if (!read(*json, "labels", weights.labels) || !read(*json, "mean", weights.mean) ||
            !read(*json, "std", weights.deviation) || !read(*json, "layers", layers) || !layers.is_array())
            return std::nullopt;
        for (const auto& entry : layers) {
            if (!entry.is_object()) return std::nullopt;
            Layer layer;
            if (!read(entry, "W", layer.W) || !read(entry, "b", layer.b) || !read(entry, "act", layer.act))
                return std::nullopt;
            weights.layers.push_back(std::move(layer));
        }
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    if (!sizesFit(weights)) return std::nullopt;
    return weights;
}

std::shared_ptr<const Weights> weights() {
    Slot& shared = slot();
    std::lock_guard guard(shared.lock);
    if (shared.weights) return shared.weights;
    auto resources = AudioToMIDI::resourcesFolder();
    if (!resources) return nullptr;
    auto bytes = Files::read(*resources / "Models" / "SoundClass.json", weightsLimit);
    if (!bytes) return nullptr;
    auto decoded = Weights::decode(*bytes);
    if (!decoded) return nullptr;
    shared.weights = std::make_shared<const Weights>(std::move(*decoded));
    return shared.weights;
}

void resetForTests() {
    std::lock_guard guard(slot().lock);
    slot().weights.reset();
}

const std::map<std::string, TrackRole>& labelRoles() {
    static const std::map<std::string, TrackRole> roles = {
        {"kick", TrackRole::kick},       {"snare", TrackRole::snare},     {"clap", TrackRole::clap},
        {"hat", TrackRole::hat},         {"open_hat", TrackRole::openHat}, {"perc", TrackRole::percussion},
        {"drums", TrackRole::drums},     {"bass", TrackRole::bass},       {"guitar", TrackRole::guitar},
        {"keys", TrackRole::keys},       {"synth", TrackRole::synth},     {"pad", TrackRole::pad},
        {"strings", TrackRole::strings}, {"brass", TrackRole::brass},     {"vocal", TrackRole::vocalLead},
        {"fx", TrackRole::fx},
    };
    return roles;
}

std::optional<Ranking> classify(const std::vector<float>& soundPrint, bool isLoop, double duration) {
    auto net = weights();
    if (!net) return std::nullopt;
    return classify(*net, soundPrint, isLoop, duration);
}

std::optional<Ranking> classify(const Weights& weights, const std::vector<float>& soundPrint, bool isLoop,
                                double duration) {
    const Weights* net = &weights;
    std::vector<double> x(soundPrint.begin(), soundPrint.end());
    x.push_back(isLoop ? 1.0 : 0.0);
    x.push_back(std::log(std::max(0.05, duration)));
    if (x.size() != net->mean.size()) return std::nullopt;
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = (x[j] - net->mean[j]) / net->deviation[j];

    for (const auto& layer : net->layers) {
        std::vector<double> y = layer.b;
        for (std::size_t j = 0; j < x.size(); ++j) {
            if (x[j] == 0) continue;
            const auto& row = layer.W[j];
            for (std::size_t i = 0; i < y.size(); ++i) y[i] += x[j] * row[i];
        }
        if (layer.act == "relu") {
            for (double& value : y) value = std::max(value, 0.0);
        } else if (!y.empty()) {
            const double largest = *std::max_element(y.begin(), y.end());
            double sum = 0;
            for (double& value : y) sum += (value = std::exp(value - largest));
            for (double& value : y) value /= sum;
        }
        x = std::move(y);
    }

    Ranking ranking;
    const auto& roles = labelRoles();
    for (std::size_t i = 0; i < std::min(net->labels.size(), x.size()); ++i)
        if (auto role = roles.find(net->labels[i]); role != roles.end()) ranking.emplace_back(role->second, x[i]);
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return ranking;
}

SoundItem hear(const SoundItem& item, double threshold) {
    if (item.role != TrackRole::unknown) return item;
    if (item.kind == SoundKind::midi || item.kind == SoundKind::preset) return item;
    auto audio = AudioToMIDI::readMono(item.path, 300);
    if (!audio || audio->sampleRate <= 0) return item;
    auto print = SoundPrint::features(audio->samples, audio->sampleRate);
    if (!print) return item;
    const double duration = item.duration.value_or(static_cast<double>(audio->samples.size()) / audio->sampleRate);
    auto ranking = classify(*print, item.kind == SoundKind::loop, duration);
    if (!ranking || ranking->empty()) return item;
    SoundItem heard = item;
    const auto [role, probability] = ranking->front();
    heard.heardConfidence = probability;
    if (probability >= threshold) {
        heard.role = role;
        heard.roleHeard = true;
    }
    return heard;
}

bool shouldHear(const SoundItem& item) {
    return item.role == TrackRole::unknown && !item.heardConfidence &&
           (item.kind == SoundKind::oneShot || item.kind == SoundKind::loop);
}

bool isAvailable() { return weights() != nullptr && SoundPrint::model() != nullptr; }

}  // namespace tavrel::SoundRecognizer
