#include "QVXCore/Audio/AudioRoleAnalyzer.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/System/Clock.h"

#include <fmt/format.h>
#include <kiss_fft.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <set>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr int windowsEnough = 80;
constexpr std::size_t labelsPerWindow = 12;
constexpr std::size_t labelsKept = 6;
constexpr double deciding = 0.15;
constexpr int centroidFrame = 2048;
constexpr double pollSeconds = 0.05;

std::mutex currentLock;
std::shared_ptr<SoundClassifier>& currentClassifier() {
    static std::shared_ptr<SoundClassifier> shared;
    return shared;
}

// The wording the system gives an error of our own domain without a sentence.
std::string plainError(int code) { return fmt::format("The operation couldn\u2019t be completed. (QVX error {}.)", code); }

// The frame where the file stops being silent, to the second; 0 when it
// never does or cannot be read.
int64_t firstSoundFrame(platform::AudioFile& file, double thresholdDb) {
    const auto threshold = static_cast<float>(std::pow(10.0, thresholdDb / 20));
    const auto block = static_cast<int64_t>(file.sampleRate());
    auto buffer = block > 0 ? file.makeBuffer(block) : std::nullopt;
    if (!buffer || !file.seek(0)) return 0;
    int64_t position = 0;
    while (position < file.length()) {
        auto got = file.read(*buffer, block);
        if (!got || *got == 0) return 0;
        for (int c = 0; c < buffer->channels(); ++c) {
            const float* samples = buffer->channel(c);
            float loudest = 0;
            for (int64_t i = 0; i < *got; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
            if (loudest > threshold) return position;
        }
        position += *got;
    }
    return 0;
}

AudioAnalysis unknownWith(std::string evidence) {
    AudioAnalysis result;
    result.evidence.push_back(std::move(evidence));
    return result;
}

}  // namespace

std::shared_ptr<SoundClassifier> SoundClassifier::current() {
    std::lock_guard guard(currentLock);
    return currentClassifier();
}

void SoundClassifier::setCurrent(std::shared_ptr<SoundClassifier> classifier) {
    std::lock_guard guard(currentLock);
    currentClassifier() = std::move(classifier);
}

const std::map<std::string, TrackRole>& AudioRoleAnalyzer::labelRoles() {
    static const std::map<std::string, TrackRole> table = [] {
        std::map<std::string, TrackRole> roles;
        auto add = [&](std::initializer_list<const char*> labels, TrackRole role) {
            for (const char* label : labels) roles.emplace(label, role);
        };
        add({"bass_drum"}, TrackRole::kick);
        add({"snare_drum"}, TrackRole::snare);
        add({"hi_hat"}, TrackRole::hat);
        add({"clapping"}, TrackRole::clap);
        add({"cymbal", "tabla", "cowbell", "mallet_percussion"}, TrackRole::percussion);
        add({"bass_guitar", "double_bass"}, TrackRole::bass);
        add({"electric_guitar", "acoustic_guitar", "guitar", "guitar_strum", "guitar_tapping",
             "steel_guitar_slide_guitar", "plucked_string_instrument", "banjo", "mandolin"},
            TrackRole::guitar);
        add({"piano", "electric_piano", "harpsichord", "organ", "hammond_organ", "electronic_organ", "accordion",
             "keyboard_musical"},
            TrackRole::keys);
        add({"synthesizer"}, TrackRole::synth);
        add({"singing"}, TrackRole::vocalLead);
        add({"choir_singing"}, TrackRole::vocalBacking);
        add({"saxophone", "brass_instrument", "french_horn"}, TrackRole::brass);
        add({"cello", "bowed_string_instrument", "harp"}, TrackRole::strings);
        add({"bell", "church_bell", "singing_bowl", "marimba_xylophone"}, TrackRole::bell);
        return roles;
    }();
    return table;
}

bool AudioRoleAnalyzer::isVague(const std::string& label) {
    return label == "drum" || label == "drum_kit" || label == "percussion" || label == "music";
}

void AudioRoleAnalyzer::ResultCollector::receive(const SoundClassifier::Window& window) {
    if (!window.empty() && window.front().identifier == "silence") return;
    std::function<void()> enough;
    {
        std::lock_guard guard(lock_);
        ++windows_;
        for (std::size_t i = 0; i < window.size() && i < labelsPerWindow; ++i)
            totals_[window[i].identifier] += window[i].confidence;
        if (windows_ == windowsEnough) enough = onEnough_;
    }
    if (enough) enough();
}

std::vector<AudioAnalysis::Label> AudioRoleAnalyzer::ResultCollector::topLabels(std::size_t count) const {
    std::lock_guard guard(lock_);
    std::vector<AudioAnalysis::Label> labels;
    if (windows_ == 0) return labels;
    for (const auto& [label, total] : totals_) labels.push_back({label, total / windows_});
    // Equal scores keep the labels' alphabetical order, so a result repeats.
    std::ranges::stable_sort(labels, std::ranges::greater{}, &AudioAnalysis::Label::score);
    if (labels.size() > count) labels.resize(count);
    return labels;
}

int AudioRoleAnalyzer::ResultCollector::windows() const {
    std::lock_guard guard(lock_);
    return windows_;
}

void AudioRoleAnalyzer::ResultCollector::setOnEnough(std::function<void()> action) {
    std::lock_guard guard(lock_);
    onEnough_ = std::move(action);
}

double AudioRoleAnalyzer::spectralCentroid(const std::vector<float>& mono, double sampleRate) {
    if (mono.size() < centroidFrame) return 0;
    std::unique_ptr<kiss_fft_state, decltype(&std::free)> fft(kiss_fft_alloc(centroidFrame, 0, nullptr, nullptr),
                                                              &std::free);
    if (!fft) return 0;
    std::vector<float> hann(centroidFrame);
    for (int n = 0; n < centroidFrame; ++n)
        hann[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 * (1 - std::cos(2 * std::numbers::pi * n / centroidFrame)));
    std::vector<kiss_fft_cpx> in(centroidFrame), out(centroidFrame);
    double weighted = 0, total = 0;
    for (std::size_t offset = 0; offset + centroidFrame <= mono.size(); offset += centroidFrame) {
        for (std::size_t n = 0; n < centroidFrame; ++n) in[n] = {mono[offset + n] * hann[n], 0.0f};
        kiss_fft(fft.get(), in.data(), out.data());
        for (int k = 1; k < centroidFrame / 2; ++k) {
            const double magnitude = std::hypot(out[static_cast<std::size_t>(k)].r, out[static_cast<std::size_t>(k)].i);
            weighted += k * sampleRate / centroidFrame * magnitude;
            total += magnitude;
        }
    }
    return total > 0 ? weighted / total : 0;
}

std::expected<AudioRoleAnalyzer::SignalFeatures, std::string> AudioRoleAnalyzer::readSignal(const fs::path& path,
                                                                                            double maxSeconds,
                                                                                            double thresholdDb) {
    auto file = platform::AudioFile::open(path);
    if (!file) return std::unexpected(file.error().message);
    const double rate = file->sampleRate();
    SignalFeatures features;
    features.duration = rate > 0 ? static_cast<double>(file->length()) / rate : 0;

    const int64_t start = firstSoundFrame(*file, thresholdDb);
    if (auto moved = file->seek(start); !moved) return std::unexpected(moved.error().message);
    const double wanted = std::min(maxSeconds * rate, static_cast<double>(file->length() - start));
    const auto frames = static_cast<int64_t>(
        std::clamp(std::trunc(wanted), 0.0, static_cast<double>(std::numeric_limits<uint32_t>::max())));
    if (frames <= 1024) return features;  // too little to measure: peak -120
    auto buffer = file->makeBuffer(frames);
    if (!buffer) return std::unexpected(plainError(1));

    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(frames));
    while (static_cast<int64_t>(mono.size()) < frames) {
        auto got = file->read(*buffer, frames - static_cast<int64_t>(mono.size()));
        if (!got) return std::unexpected(got.error().message);
        if (*got == 0) break;
        const int channels = buffer->channels();
        for (int64_t i = 0; i < *got; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += buffer->channel(c)[i];
            mono.push_back(channels >= 2 ? sum / static_cast<float>(channels) : sum);
        }
    }
    const auto n = mono.size();
    if (n <= 1024) return features;

    float peak = 0;
    for (float s : mono) peak = std::max(peak, std::fabs(s));
    features.peakDb = peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -120;
    std::size_t crossings = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if ((mono[i] >= 0) != (mono[i + 1] >= 0)) ++crossings;
    features.zeroCrossingRate = static_cast<double>(crossings) / static_cast<double>(n);
    features.centroid = spectralCentroid(mono, rate);
    return features;
}

std::vector<AudioAnalysis::Label> AudioRoleAnalyzer::classify(const fs::path& file) const {
    if (!classifier) return {};
    struct Progress {
        std::atomic<bool> done{false};
        std::atomic<bool> enough{false};
    };
    auto progress = std::make_shared<Progress>();
    auto collector = std::make_shared<ResultCollector>();
    collector->setOnEnough([progress] { progress->enough = true; });
    auto analysis = classifier->start(
        file, [collector](const SoundClassifier::Window& window) { collector->receive(window); },
        [progress] { progress->done = true; });
    if (!analysis) return {};

    // The classifier is cancelled from here, never from inside its own
    // callback, and never waited on past the deadline.
    platform::Clock& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(options.classifierWaitSeconds));
    bool cancelled = false;
    while (!progress->done) {
        if (progress->enough && !cancelled) {
            analysis->cancel();
            cancelled = true;
        }
        if (clock.monotonicNow() >= deadline) {
            if (!cancelled) analysis->cancel();
            break;
        }
        clock.sleep(platform::Seconds(pollSeconds));
    }
    return collector->topLabels(labelsKept);
}

AudioAnalysis AudioRoleAnalyzer::decide(const std::vector<AudioAnalysis::Label>& labels,
                                        const SignalFeatures& features) {
    AudioAnalysis result;
    result.labels = labels;
    result.spectralCentroidHz = features.centroid;
    result.zeroCrossingRate = features.zeroCrossingRate;
    result.peakDb = features.peakDb;
    result.durationSeconds = features.duration;
    for (std::size_t i = 0; i < labels.size() && i < 3; ++i)
        result.evidence.push_back(fmt::format("{} {:.2f}", labels[i].label, labels[i].score));
    result.evidence.push_back(fmt::format("centroid {:.0f} Hz, ZCR {:.3f}, peak {:.0f} dB", features.centroid,
                                          features.zeroCrossingRate, features.peakDb));
    if (labels.empty()) {
        result.evidence.emplace_back("the sound classifier returned nothing");
        return result;
    }
    const auto& roles = labelRoles();
    for (const auto& label : labels) {
        auto found = roles.find(label.label);
        if (found == roles.end() || isVague(label.label)) continue;
        if (label.score >= deciding) {
            result.role = found->second;
            result.confidence = std::min(0.95, 0.55 + 0.4 * label.score);
            return result;
        }
        break;
    }
    auto vague = std::ranges::find_if(labels, [](const auto& label) { return isVague(label.label); });
    if (vague != labels.end() && vague->score >= deciding) {
        const double centroid = features.centroid;
        if (centroid < 300)
            result.role = TrackRole::kick;
        else if (centroid > 5000 && features.zeroCrossingRate > 0.15)
            result.role = TrackRole::hat;
        else if (centroid < 2500)
            result.role = TrackRole::snare;
        else
            result.role = TrackRole::percussion;
        result.confidence = std::min(0.95, 0.45 + 0.25 * vague->score);
        result.evidence.emplace_back("classifier said percussion without saying which; the spectrum decided");
        return result;
    }
    result.evidence.emplace_back("nothing the classifier recognised maps to a track role");
    return result;
}

AudioAnalysis AudioRoleAnalyzer::analyze(const fs::path& file) const {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        AudioAnalysis missing = unknownWith("audio file not found");
        missing.error = "missing file";
        return missing;
    }
    auto features = readSignal(file, options.maxSeconds, options.silenceThresholdDb);
    if (!features) {
        AudioAnalysis unreadable = unknownWith("could not read the audio");
        unreadable.error = features.error();
        return unreadable;
    }
    if (features->peakDb < options.silenceThresholdDb) {
        AudioAnalysis silent = unknownWith(fmt::format("silent (peak {:.0f} dB) \u2014 nothing to identify", features->peakDb));
        silent.peakDb = features->peakDb;
        silent.durationSeconds = features->duration;
        return silent;
    }
    return decide(classify(file), *features);
}

}  // namespace tavrel
