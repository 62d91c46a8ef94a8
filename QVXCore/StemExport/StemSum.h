#pragma once

#include "QVXCore/StemExport/StemFile.h"

#include <filesystem>
#include <optional>
#include <vector>

// Whether a set of stems, played together, gives back the mix: the stems are
// summed and both are cut into windows whose levels are compared. Every file
// streams through in blocks, so long stems never load whole.
namespace tavrel::StemSum {

// A window is within when the stems' level is this close to the mix's.
inline constexpr double toleranceDb = 1.5;
// The furthest window must stay below this.
inline constexpr double worstLimitDb = 6;
// The share of windows that must be within.
inline constexpr double withinShare = 0.95;

struct Result {
    int windows = 0;      // windows where the mix is above the floor
    int within = 0;       // of those, within the tolerance
    double worstDb = 0;   // stems minus mix in the furthest window
    double worstAt = 0;   // that window's start, seconds

    bool operator==(const Result&) const = default;
};

// Levels of the summed files, one a window, in dBFS.
struct Levels {
    std::vector<double> windows;
    double sampleRate = 0;
};

// None when the list is empty, a file cannot be read, or the files are not
// all at one sample rate.
std::optional<Levels> levels(const std::vector<std::filesystem::path>& files, double windowSeconds);

// Window by window over the windows both have, counting those where the mix
// is above the floor.
Result compareLevels(const std::vector<double>& mix, const std::vector<double>& stems, double windowSeconds,
                     double floorDb);

// None when there are no stems, a file cannot be read, or the stems are not
// at the mix's sample rate.
std::optional<Result> compare(const std::vector<std::filesystem::path>& stems, const std::filesystem::path& mix,
                              double windowSeconds, double floorDb);

// "The stems add up to the mix", a warning.
StemCheck check(const Result& result);

// Windows where the mix has sound (above −50 dBFS) and the stems none (below
// −70 dBFS); 0 when nothing can be compared.
int gapWindows(const std::vector<std::filesystem::path>& stems, const std::filesystem::path& mix,
               double windowSeconds);

// At least three stems, every one nearly the same signal as the first.
bool allSameSound(const std::vector<std::filesystem::path>& stems);
// "Each stem holds its own sound", failed, when they all hold the same sound.
std::optional<StemCheck> sameSoundCheck(const std::vector<std::filesystem::path>& stems);

}  // namespace tavrel::StemSum
