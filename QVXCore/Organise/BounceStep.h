#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// What a bounce in place did to one track.
struct BounceStep {
    explicit BounceStep(std::string track) : track(std::move(track)) {}

    std::string track;  // as the caller named it
    bool bounced = false;   // OK was pressed and the dialog went away
    bool nowAudio = false;  // Logic counts the track as audio now
    // The audio files the bounce added, relative to the project
    // ("Audio Files/Pad#01.wav"), sorted.
    std::vector<std::string> newFiles;
    std::optional<std::string> note;
    bool nameKept = true;  // false only when renaming back failed

    bool operator==(const BounceStep&) const = default;
};

}  // namespace tavrel
