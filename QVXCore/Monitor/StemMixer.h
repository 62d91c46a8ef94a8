#pragma once

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioMixerNode.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioPlayerNode.h"
#include "QVXCore/Monitor/MonitorAudioUnit.h"
#include "QVXCore/Monitor/StemFiles.h"
#include "QVXCore/Monitor/StemStream.h"

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrel {

// Plays every stem of a folder together, sample-aligned: one player per
// stem into a submix, then the monitor node, then the engine's main mixer.
// Folders of eight stems or more start from half a second read ahead per
// stem and stream the rest. Can also render offline. Owner's thread only.
class StemMixer {
public:
    // Set before mixers are made: a silent mixer renders but is not heard.
    static inline std::atomic<bool> silent{false};
    static inline std::atomic<bool> readAhead{true};
    static constexpr std::size_t readAheadMinimum = 8;
    static constexpr double headSeconds = 0.5;
    static constexpr double baseLead = 0.08;
    // Heads read at once.
    static constexpr std::size_t headReaders = 8;

    using Made = std::expected<std::unique_ptr<StemMixer>, std::string>;
    // Fails with the first file that cannot be opened.
    static Made make(const std::vector<std::filesystem::path>& urls);
    ~StemMixer();
    StemMixer(const StemMixer&) = delete;
    StemMixer& operator=(const StemMixer&) = delete;

    // Schedules every stem from `seconds` and starts; fails when the output
    // cannot start.
    std::expected<void, std::string> play(double seconds);
    void stop();
    // The position heard now.
    double position() const;
    void setLevels(std::span<const float> levels);
    bool isSlow() const;
    int64_t skippedChunks() const;
    double outputLatency() const;
    platform::AudioNode& outputNode();

    // 0.08 s plus 0.8 ms a stem on an internal drive, else 4 ms, at most 0.6 s.
    static double lead(const std::vector<std::filesystem::path>& urls);
    static double lead(std::size_t count, std::optional<bool> internal);
    // Whether the file lies on a drive that is not removable; none when
    // that cannot be told.
    static std::optional<bool> isInternal(const std::filesystem::path& path);

    // Stops the output and renders by hand from then on.
    std::expected<void, std::string> enableOfflineRendering(int maximumFrameCount);
    // None when no buffer can be had; shorter than asked when rendering stops.
    std::expected<std::optional<platform::AudioBuffer>, std::string> renderOffline(int64_t frameCount);

    // Called on the output's thread when the device changes under it.
    void setOnConfigurationChange(std::function<void()> changed);
    // Stops the output device (the engine's stop); play starts it again.
    void stopEngine();
    bool isEngineRunning() const { return output_ != nullptr; }

    platform::AudioEngine& engine() { return *engine_; }
    platform::AudioMixerNode& submix() { return *submix_; }
    const std::vector<std::shared_ptr<platform::AudioPlayerNode>>& players() const { return players_; }
    bool isPlaying() const { return isPlaying_; }
    double duration() const { return duration_; }
    double startSeconds() const { return startSeconds_; }
    const std::shared_ptr<MonitorAudioUnit>& monitor() const { return monitor_; }
    double lastRead() const { return lastRead_; }
    std::optional<int64_t> startSample() const { return startSample_; }
    double startLead() const { return startLead_; }
    bool isOffline() const { return offline_; }
    const std::shared_ptr<StemStream>& stream() const { return stream_; }

private:
    StemMixer() = default;
    std::vector<std::shared_ptr<const platform::AudioBuffer>> readHeads();

    std::unique_ptr<platform::AudioEngine> engine_;
    std::shared_ptr<platform::AudioMixerNode> submix_;
    std::vector<std::shared_ptr<platform::AudioPlayerNode>> players_;
    std::vector<std::shared_ptr<StemFile>> files_;
    double startSeconds_ = 0;
    bool isPlaying_ = false;
    double duration_ = 0;
    std::shared_ptr<MonitorAudioUnit> monitor_;
    double lastRead_ = 0;
    std::shared_ptr<StemStream> stream_;
    std::optional<int64_t> startSample_;
    double startLead_ = baseLead;
    bool offline_ = false;
    std::unique_ptr<platform::AudioOutputSession> output_;
    // Set on the owner's thread, called on the output's.
    struct ChangeHandler {
        std::mutex mutex;
        std::function<void()> handler;
    };
    std::shared_ptr<ChangeHandler> changed_ = std::make_shared<ChangeHandler>();
};

}  // namespace tavrel
