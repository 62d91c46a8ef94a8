#pragma once

#include "QVXCore/Logic/RenameExecutor.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// Turns a scan's rows, the names the user typed and the ticked tracks into
// the ordered renames of a run, and finds names that would end up on more
// than one track. Pure: reads nothing from Logic, keeps no state.
//
// Names compare by canonical equivalence and case-sensitively; clashes are
// found on the root-locale lower case.
namespace RenamePlanner {

// One scanned track.
struct Row {
    int trackNumber = 0;
    std::string currentName;
    std::string suggestedName;  // may be empty

    Row() = default;
    Row(int trackNumber, std::string currentName, std::string suggestedName)
        : trackNumber(trackNumber), currentName(std::move(currentName)), suggestedName(std::move(suggestedName)) {}

    bool operator==(const Row& other) const;
};

// Track number → the name the user typed, exactly as typed.
using Edits = std::map<int, std::string>;
// The ticked track numbers.
using Selection = std::set<int>;

// The user's edit trimmed, when that leaves something; else the suggestion
// as it is.
std::string cleanName(const Row& row, const Edits& edits);
// The clean name is not empty and differs from the current name (a change
// of letter case alone counts).
bool willChange(const Row& row, const Edits& edits);
// The ticked rows that change, ascending by track number (stable).
std::vector<RenameRequest> plan(const std::vector<Row>& rows, const Edits& edits, const Selection& selection);
// Each planned name that would name more than one track (ticked or not),
// once, spelled as on the lowest planned track, in that track order.
std::vector<std::string> clashingNames(const std::vector<Row>& rows, const Edits& edits, const Selection& selection);

}  // namespace RenamePlanner
}  // namespace tavrel
