#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Projects/ProjectSummary.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What the library shows of a project without opening it in its DAW.
// A plain value.
struct ProjectPreview {
    // How many audio file names were judged to be one role.
    struct RoleCount {
        TrackRole role = TrackRole::unknown;
        int64_t count = 0;
        bool operator==(const RoleCount&) const = default;
    };

    ProjectSummary summary;
    std::optional<std::filesystem::path> windowImageURL;
    std::optional<platform::WallTime> windowImageCaptured;
    std::vector<std::string> audioFileNames;  // last path components, in the project's order
    std::vector<RoleCount> roleCounts;        // largest count first
    int64_t unclassifiedAudioFiles = 0;
    int64_t alternativeCount = 0;
    std::vector<std::string> notes;  // finished sentences, in order

    bool hasWindowImage() const { return windowImageURL.has_value(); }
    bool operator==(const ProjectPreview&) const = default;
};

}  // namespace tavrel
