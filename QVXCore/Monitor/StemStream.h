#pragma once

#include "Platform/Audio/AudioPlayerNode.h"
#include "QVXCore/Monitor/StemFiles.h"
#include "QVXCore/Support/SerialQueue.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavrel {

// Feeds the players of a large stem folder from disk while they play: every
// 100 ms each lane is topped up, in one-second chunks at exact times of its
// player's timeline, to six seconds ahead of its play head. A lane that has
// fallen behind jumps ahead (the stems stay in time) and the jump is counted.
class StemStream : public std::enable_shared_from_this<StemStream> {
public:
    struct Lane {
        std::shared_ptr<platform::AudioPlayerNode> player;
        std::shared_ptr<StemFile> file;
        double rate = 0;           // the file's, and its player's timeline
        int64_t filePosition = 0;  // the next frame to read
        int64_t timeline = 0;      // where the next chunk goes on the player's timeline
    };
    static constexpr double interval = 0.1;
    // Lanes refilled at once.
    static constexpr std::size_t workers = 8;

    static std::shared_ptr<StemStream> make(std::vector<Lane> lanes);
    ~StemStream();
    StemStream(const StemStream&) = delete;
    StemStream& operator=(const StemStream&) = delete;

    // Ticks now and then every 100 ms on "brisolt.stem-stream", on the
    // injected clock when it schedules jobs.
    void start();
    // Returns once no tick runs, and none comes after.
    void stop();
    // Refills every lane, a bounded number at once.
    void tick();
    int64_t skipped() const;
    // The lanes as they stand; for tests, when no tick runs.
    const std::vector<Lane>& lanes() const { return lanes_; }

private:
    explicit StemStream(std::vector<Lane> lanes);
    void refill(Lane& lane);
    void arm();
    void fire();

    std::vector<Lane> lanes_;
    SerialQueue queue_{"brisolt.stem-stream"};
    mutable std::mutex lock_;
    int64_t skipped_ = 0;
    std::mutex timerMutex_;
    bool running_ = false;
    std::optional<uint64_t> job_;
    std::condition_variable_any wake_;
    std::jthread realTimer_;
};

}  // namespace tavrel
