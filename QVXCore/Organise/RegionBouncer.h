#pragma once

#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Organise/BounceSpec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Printing the regions selected in Logic to audio in place, through File ›
// Bounce › Regions in Place onto a new track: one bounce per call, each step
// read back. Synchronous; nothing here throws.
namespace RegionBouncer {

inline const std::vector<std::string> menuPath{"File", "Bounce", "Regions in Place"};

struct Result {
    bool bounced = false;
    bool halted = false;
    std::optional<std::string> haltReason;
    std::vector<std::string> filesWritten;
    ProjectSafety::ReturnPoint returnPoint;
    std::vector<std::string> settings;   // how the dialog was set, one line each
    std::vector<std::string> inventory;  // every control the dialog showed
    std::vector<std::string> answered;

    std::string summary() const;
};

Result run(const BounceSpec& spec, bool replaceRegions, int32_t pid, double limitSeconds,
           const std::optional<ProjectSafety::ReturnPoint>& passPoint);

// The options the dialog is set to, and the lines that say so.
BounceOptions optionsFor(const BounceSpec& spec, bool replaceRegions);
std::vector<std::string> settingsLines(const BounceSpec& spec, bool replaceRegions,
                                       const std::vector<std::string>& greyed);

}  // namespace RegionBouncer
}  // namespace tavrel
