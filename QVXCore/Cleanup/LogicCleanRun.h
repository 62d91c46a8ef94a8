#pragma once

#include "QVXCore/Cleanup/CleanupOptions.h"
#include "QVXCore/Cleanup/CleanupProcessor.h"
#include "QVXCore/Cleanup/LogicCleanTracks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::LogicCleanTracks {

// Cleaning whole Logic tracks without touching their own audio: each track
// is bounced to a new "<name> clean" track, the bounced file cleaned and put
// in its place, the breaths given a "<name> breaths" track when set apart,
// and the source muted; and taking that back. Synchronous; nothing throws.

struct Track {
    int number = 0;
    std::string name;
    Cleanup::Kind kind = Cleanup::Kind::vocal;
    bool operator==(const Track& other) const {
        return number == other.number && name == other.name && kind == other.kind;
    }
};

struct Step {
    std::string track;
    std::optional<std::string> cleanTrack;
    std::optional<std::string> breathTrack;
    bool muted = false;
    std::optional<Cleanup::Written> written;
    std::optional<std::string> note;
    bool operator==(const Step&) const = default;
};

struct Result {
    std::vector<Step> steps;
    std::optional<std::string> stoppedAt;
    std::filesystem::path originals;
};

inline constexpr std::string_view cleanSuffix = " clean";
inline constexpr std::string_view breathsSuffix = " breaths";
inline constexpr double bounceLimitSeconds = 300;

// Renders the track into a new track of exactly `newName` with Bounce
// Tracks in Place; the one file it wrote, or why not.
std::pair<std::optional<std::filesystem::path>, std::optional<std::string>> bounceToNewTrack(
    const std::string& track, const std::string& newName, int32_t pid, const std::filesystem::path& project);

Result run(const std::vector<Track>& tracks, const Cleanup::Options& options, int32_t pid,
           const std::filesystem::path& originals);

// None when everything was taken back; else the sentence of the first failure.
std::optional<std::string> takeBack(const Result& result, int32_t pid);
std::optional<std::string> deleteTrack(const std::string& name, int32_t pid);

// "a (x); b (y)" for the checks that failed.
std::string failingChecks(const std::vector<StemCheck>& checks);

}  // namespace tavrel::LogicCleanTracks
