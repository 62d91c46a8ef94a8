#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// One track handed to the suggestion engine.
struct TrackInput {
    std::int64_t trackNumber = 0;  // the DAW's number; keys the audio and decision tables
    std::string currentName;
    bool isFolder = false;  // carried for callers; the engine does not read it
    std::vector<std::string> regionNames;  // in the order the caller read them
    bool writtenByApp = false;  // the current name is one we wrote earlier

    // Field by field; texts under canonical equivalence.
    friend bool operator==(const TrackInput& a, const TrackInput& b);
};

}  // namespace tavrel
