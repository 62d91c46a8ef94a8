#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What a bounce in place did to one track.
struct BounceStep {
    std::string track;  // the name the caller gave
    bool bounced = false;
    bool nowAudio = false;
    std::vector<std::string> newFiles;  // "<sub-folder>/<file>", ascending
    std::optional<std::string> note;
    // False only when Logic renamed the track and naming it back failed.
    bool nameKept = true;

    BounceStep() = default;
    explicit BounceStep(std::string track) : track(std::move(track)) {}

    bool operator==(const BounceStep&) const = default;
};

}  // namespace tavrel
