#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Geometry.h"
#include "QVXCore/Cleanup/CleanupAnalysis.h"
#include "QVXCore/Projects/LogicArrangement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Evening out the phrases of a take inside Logic: the plan cuts the track's
// regions at the phrase edges and gives each piece its gain, from the
// analysis and the saved arrangement without touching Logic; apply carries
// it out through Logic's own menus and the Region inspector, checking every
// cut and gain on screen. Nothing here throws.
namespace PhraseGainWriter {

struct RegionPlan {
    double start = 0;    // on the timeline, seconds
    double seconds = 0;  // its length
    int index = 0;       // among all the track's regions, by start
    std::vector<Cleanup::PhraseLevels::Piece> pieces;
    bool operator==(const RegionPlan&) const = default;
};

struct Plan {
    int trackNumber = 0;
    double tempo = 0;
    int regionCount = 0;  // regions of the track the saved project has
    std::vector<RegionPlan> regions;
    bool operator==(const Plan&) const = default;
};

// Exactly one of the two is present.
struct Planned {
    std::optional<Plan> plan;
    std::optional<std::string> why;
};
Planned plan(const Cleanup::Analysis& analysis, const std::filesystem::path& take, int trackNumber,
             const LogicArrangement& arrangement);

int cutCount(const Plan& plan);
int gainCount(const Plan& plan);
std::optional<std::pair<double, double>> gainRange(const Plan& plan);

inline constexpr double pieceMarginSeconds = 0.01;

// --- Carrying a plan out --------------------------------------------------------

struct Outcome {
    int cutsMade = 0;
    int gainsSet = 0;
    std::vector<std::string> steps;  // "cut at 1.250 s", "1.25 s: 0.2 → 1.3 dB"
    std::optional<std::string> stoppedAt;
    // Logic's Undo title after each verified cut and gain, oldest first: what
    // takes the run back (LogicCleanupDriver::undoSteps).
    std::vector<std::string> undoSteps;
    bool operator==(const Outcome&) const = default;
};

using Progress = std::function<void(const std::string&)>;
Outcome apply(const Plan& plan, int32_t pid, const Progress& progress = {});

// Selects that region and only it; whether it reads so.
bool selectAlone(const platform::AXElement& region, int32_t pid);
// Exactly one region selected, lying at the frame's left edge when given.
bool isSelectedAlone(int32_t pid, const std::optional<platform::AXRect>& frame);

}  // namespace PhraseGainWriter
}  // namespace tavrel
