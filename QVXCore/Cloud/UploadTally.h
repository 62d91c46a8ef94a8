#pragma once

#include "Platform/System/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The progress of one multi-file upload and its one-line text
// ("12.4 MB of 80 MB · 1.2 MB/s · about 1 min left"). Reads no clock: every
// time-dependent question takes "now".
class UploadTally {
public:
    static constexpr double window = 5;  // seconds of samples behind the rate

    UploadTally(std::int64_t total, int fileCount, platform::WallTime started);

    // `sent` is the running total, not an increment; it never moves back and
    // never passes the total.
    void record(std::int64_t sent, platform::WallTime now);

    std::optional<double> rate(platform::WallTime now) const;  // bytes per second
    double fraction() const;
    std::optional<double> secondsLeft(platform::WallTime now) const;
    std::string line(platform::WallTime now) const;

    static std::string bytesText(std::int64_t bytes);
    static std::string timeLeftText(double seconds);

    std::int64_t total() const { return total_; }
    std::int64_t sent() const { return sent_; }
    int fileCount() const { return fileCount_; }
    platform::WallTime started() const { return started_; }
    int filesDone = 0;

    bool operator==(const UploadTally&) const = default;

private:
    struct Sample {
        platform::WallTime at;
        std::int64_t sent = 0;
        bool operator==(const Sample&) const = default;
    };
    std::int64_t total_;
    platform::WallTime started_;
    std::int64_t sent_ = 0;
    int fileCount_;
    std::vector<Sample> samples_;
};

}  // namespace tavrel
