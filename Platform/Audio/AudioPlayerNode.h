#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioNode.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

namespace tavrel::platform {

// Plays scheduled buffers and file segments, each following the one before
// or at its own time on the player's clock (frames since play started).
// Scheduling and play run on the owner's thread; the render thread takes
// the schedule through atomics, never a lock.
class AudioPlayerNode final : public AudioNode {
public:
    static constexpr int maximumScheduled = 64;

    AudioPlayerNode(double sampleRate, int channels);
    ~AudioPlayerNode() override;

    double outputRate() const override { return rate_; }
    int outputChannels() const override { return channels_; }
    int maximumInputs() const override { return 0; }
    AudioStatus render(const RenderContext& when, int frames, AudioChannels output, const PullInput& input) override;

    // False when the buffer is empty, has neither one channel nor the
    // player's count, or the schedule is full.
    bool scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, std::optional<int64_t> at = std::nullopt);
    // Reads `frames` frames of the file from `start` now and schedules them;
    // false when the file cannot be read or is not at the player's rate.
    bool scheduleSegment(const std::filesystem::path& file, int64_t start, int64_t frames,
                         std::optional<int64_t> at = std::nullopt);

    // Starts at the next rendered block.
    void play();
    // Starts at a sample time of a timeline of `at.sampleRate`, taken over
    // to the player's own rate.
    void play(AudioTime at);
    // Starts when the graph renders this host time.
    void play(MonoTime hostTime);
    // Stops and forgets everything scheduled.
    void stop();
    bool isPlaying() const { return playing_.load(std::memory_order_acquire); }
    // The sample time of the player's timeline that play started on, once
    // the render thread knows it.
    std::optional<int64_t> startSampleTime() const;

private:
    enum class Slot : int { free, scheduled, active, done };
    struct Item {
        std::atomic<Slot> state{Slot::free};
        std::shared_ptr<const AudioBuffer> buffer;
        int64_t at = -1;
        uint64_t order = 0;
        int64_t begin = 0;  // on the player's clock, set by the render thread
    };
    enum class StartKind : int { none, now, sample, host };
    void recycle();
    void requestStart(StartKind kind, int64_t value);

    double rate_;
    int channels_;
    std::array<Item, maximumScheduled> items_;
    uint64_t nextOrder_ = 0;             // owner's
    std::atomic<bool> playing_{false};
    std::atomic<int> startKind_{static_cast<int>(StartKind::none)};
    std::atomic<int64_t> startValue_{0};
    std::atomic<uint64_t> startGeneration_{0};
    std::atomic<int64_t> startSample_{INT64_MIN};
    std::atomic<uint64_t> stops_{0};
    std::atomic<uint64_t> stopOrder_{0};  // items scheduled before the last stop are older
    // The render thread's own.
    uint64_t seenGeneration_ = 0;
    uint64_t seenStops_ = 0;
    uint64_t takenOrder_ = 0;
    int64_t queueEnd_ = 0;
    std::array<int, maximumScheduled> active_{};
    int activeCount_ = 0;
};

}  // namespace tavrel::platform
