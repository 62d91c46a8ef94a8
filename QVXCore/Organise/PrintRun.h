#pragma once

#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Organise/BounceScope.h"
#include "QVXCore/Organise/BounceSpec.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Printing to audio in place as a run of its own: save, then the effects of
// the audio tracks and the instrument tracks, or the regions selected in
// Logic. Works only through the export environment.
namespace PrintRun {

// Raw values are the case names.
enum class Step { save, printMIDI, printEffects, printRegions };
inline constexpr std::array<Step, 4> allSteps{Step::save, Step::printMIDI, Step::printEffects, Step::printRegions};
std::string_view rawValue(Step step);
std::optional<Step> stepFromRawValue(std::string_view raw);
// "save", "midi → audio", "effects → audio", "selected regions".
std::string_view label(Step step);

struct Plan {
    bool printMIDI = false;
    bool printEffects = false;
    // The instrument print's settings; also the region print's, and the
    // source of the effects print's region options and length.
    BounceSpec midi;
    bool effectsAutomation = false;
    BounceScope scope = BounceScope::tracks;
    bool replaceRegions = false;

    bool choosesNothing() const { return scope == BounceScope::tracks && !printMIDI && !printEffects; }
};

struct Outcome {
    std::map<Step, ExportRun::Status> statuses;  // every step
    std::optional<Step> stoppedAt;
    // Per print that succeeded: the track names, or the new files' names.
    std::map<Step, std::vector<std::string>> printed;
    std::vector<std::string> filesWritten;  // also from a print that then failed

    std::string summary() const;
};

using StatusCallback = std::function<void(Step, const ExportRun::Status&)>;

// Synchronous; the callback hears every change on the calling thread.
Outcome run(const Plan& plan, ExportRun::Environment& environment, const StatusCallback& onStatus);

namespace Sentences {
inline constexpr std::string_view nothingChosen = "Nothing was chosen to print.";
inline constexpr std::string_view noProject = "Logic has no project open.";
inline constexpr std::string_view saveFailed = "Logic did not confirm the save, so nothing was printed.";
inline constexpr std::string_view saved = "Saved. This is the version to go back to.";
inline constexpr std::string_view byRegions = "By regions: the regions selected in Logic.";
inline constexpr std::string_view notChosen = "Not chosen.";
inline constexpr std::string_view notRun = "Not run \u2014 an earlier step stopped.";
inline constexpr std::string_view nothingNeeded = "Nothing needed printing.";
}  // namespace Sentences

}  // namespace PrintRun
}  // namespace tavrel
