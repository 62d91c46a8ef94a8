#pragma once

#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Audio/SoundClassifier.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What a track is by listening: the sound classifier's labels where they name
// a role, and the spectrum where they only say "percussion".
class AudioRoleAnalyzer {
public:
    struct Options {
        double maxSeconds = 20;            // most seconds measured
        double silenceThresholdDb = -50;   // below this a file is silent; also where sound starts
        double classifierWaitSeconds = 120;  // longest wait for the classifier, on the injected clock
    };

    // Centroid (Hz), zero crossings per sample, peak (dBFS), whole length (s).
    struct SignalFeatures {
        double centroid = 0;
        double zeroCrossingRate = 0;
        double peakDb = -120;
        double duration = 0;
    };

    // Sums each label's confidences over the counted windows. Windows whose
    // best label is "silence" do not count; the first 12 labels of a window
    // do. `onEnough` is called once, outside the lock, at the 80th window.
    class ResultCollector {
    public:
        void receive(const SoundClassifier::Window& window);
        // Each label's mean over the counted windows, highest first, the
        // first `count`; empty when no window counted.
        std::vector<AudioAnalysis::Label> topLabels(std::size_t count) const;
        int windows() const;
        void setOnEnough(std::function<void()> action);

    private:
        mutable std::mutex lock_;
        std::map<std::string, double> totals_;
        int windows_ = 0;
        std::function<void()> onEnough_;
    };

    Options options;
    // The classifier asked; the process-wide one unless given.
    std::shared_ptr<SoundClassifier> classifier = SoundClassifier::current();

    // Never raises: a missing or unreadable file, silence and a classifier
    // that says nothing are all reported inside the result. Blocks until the
    // classifier finishes, at most `classifierWaitSeconds`.
    AudioAnalysis analyze(const std::filesystem::path& file) const;

    // The file's features from its first loud second, at most `maxSeconds`;
    // the audio layer's sentence when it cannot be read.
    static std::expected<SignalFeatures, std::string> readSignal(const std::filesystem::path& file, double maxSeconds,
                                                                 double thresholdDb);
    // Magnitude-weighted mean frequency over 2048-sample frames; 0 when
    // shorter than one frame.
    static double spectralCentroid(const std::vector<float>& mono, double sampleRate);
    // The classifier's six best labels; empty without a classifier.
    std::vector<AudioAnalysis::Label> classify(const std::filesystem::path& file) const;
    // The role the labels and measurements make.
    static AudioAnalysis decide(const std::vector<AudioAnalysis::Label>& labels, const SignalFeatures& features);

    static const std::map<std::string, TrackRole>& labelRoles();
    static bool isVague(const std::string& label);
};

}  // namespace tavrel
