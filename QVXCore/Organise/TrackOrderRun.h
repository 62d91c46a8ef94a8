#pragma once

#include "QVXCore/Organise/TrackMoveSurface.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Puts a DAW's tracks in the wanted order by dragging them one at a time,
// reading the whole order back after each move. Stops at the first move that
// does not land, on Esc, or when done; what moved stays moved, except a move
// that made a track appear or vanish, which is taken back.
namespace TrackOrderRun {

struct Outcome {
    int moved = 0;                       // moves made and read back
    int planned = 0;                     // 0 when the run refused before planning
    std::optional<std::string> problem;  // why it ended early
    bool stopped = false;                // Esc
    std::vector<std::string> finalOrder;  // as the DAW listed them at the end
    double seconds = 0;

    bool isComplete() const { return !problem && !stopped; }
    std::string summary() const;
};

// Called with (moves made, moves planned) before each move and once at the end.
using Progress = std::function<void(int, int)>;

// Each name followed by U+0001 and its occurrence number in list order, so
// that two tracks of one name are two keys.
std::vector<std::string> uniqueKeys(const std::vector<std::string>& names);

// Blocking; off the main thread. The caller clears the Esc stop first.
Outcome run(TrackMoveSurface& surface, const std::vector<std::string>& wanted, const Progress& progress = {});

}  // namespace TrackOrderRun
}  // namespace tavrel
