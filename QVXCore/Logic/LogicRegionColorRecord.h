#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace LogicRegionColor {

// What a run of Logic's Color Regions by Track Color came to: its presses,
// whether they were seen to land, and what a read-back of the colours found.
struct EveryRegion {
    int64_t matching = 0;               // regions whose strip reads like their track
    int64_t checked = 0;                // regions whose strip was read and compared
    std::vector<int64_t> mismatched;    // tracks with a region of another colour; ascending, once each
    std::optional<std::string> stopped; // the sentence that ended the run early
    int64_t selected = 0;               // regions that read selected before a press of the command
    int64_t presses = 0;                // presses of the colour command
    bool landed = false;                // a press was seen to change the strip colours
    std::optional<int64_t> landedAfterMs;  // from the latest press that landed to the read that showed it
    int64_t mutedSkipped = 0;           // muted regions left out of the comparison
    std::vector<int64_t> unreachable;   // tracks that could not be brought on screen, in the order met
    int64_t unreadable = 0;             // regions whose strip was too narrow or gave no colour
    std::vector<std::string> mismatchDetail;  // at most 6 lines per comparison pass

    // Whether a read-back compared region colours with their tracks at all.
    // Without one nothing above says how the regions look now, and the
    // summary must not claim they were checked.
    bool compared = false;
    // Tracks whose regions were selected but got no press: the command had
    // been pressed for an earlier batch and could not be found again.
    std::vector<int64_t> notPressed;
    // Tracks the run never came to: it ended at its turn limit, or at a
    // mismatch, with these still to do.
    std::vector<int64_t> leftOver;

    // No stop, no mismatch, and no track of the run left without its press.
    bool succeeded() const;

    // The sentence for the user.
    std::string summary() const;

    bool operator==(const EveryRegion&) const = default;
};

}  // namespace LogicRegionColor
}  // namespace tavrel
