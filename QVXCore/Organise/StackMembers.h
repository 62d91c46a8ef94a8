#pragma once

#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Logic/LiveTrack.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

class TrackListSurface;

// Which tracks sit in each of Logic's track stacks. Logic numbers every track
// in one sequence, a stack's row first and its members right after it, and a
// shut stack hides its members' rows: the numbers missing after a shut stack
// are its members (the gap rule). Every way of reading leaves the stacks as
// it found them when it succeeds. No state; no Esc check.
namespace StackMembers {

// Stack number to its members, ascending; an empty stack maps to an empty list.
using Map = std::map<int, std::vector<int>>;

struct Result {
    Map members;
    std::optional<std::string> problem;  // a sentence; none on success
    bool ok() const { return !problem.has_value(); }
    bool operator==(const Result&) const = default;
};

// From a scan's parent links; a member of an inner stack is a member of every
// stack around it. No drive at all.
Map fromTracks(const std::vector<LiveTrack>& tracks);

// From Logic's track list: all stacks at once with one Option-click when that
// works, else stack by stack. `lastTrackNumber` ends the members of a shut
// stack that is the list's last row (0 gives it none).
Result read(TrackListSurface& surface, int lastTrackNumber);
// None when this way cannot answer (a stack is shut, there is none, or the
// Option-click does not shut them all).
std::optional<Result> readAllAtOnce(TrackListSurface& surface, int lastTrackNumber);
Result readOneByOne(TrackListSurface& surface, int lastTrackNumber);

std::vector<ListRow> stackRows(const std::vector<ListRow>& rows);
// Shut test against the list the rows belong to: folderOpen when known, else
// a gap after the row (or being the last row).
bool readsShut(const ListRow& row, const std::vector<ListRow>& list);
std::vector<ListRow> shutStacks(const std::vector<ListRow>& rows, const std::vector<ListRow>& list);
std::vector<int> numbers(const std::vector<ListRow>& rows);
std::vector<int> numbers(const std::vector<LiveTrack>& tracks);
// The members of the shut stack at `index` of `list` by the gap rule.
std::vector<int> gapMembers(const std::vector<ListRow>& list, std::size_t index, int lastTrackNumber);

struct ShutRead {
    std::vector<ListRow> rows;
    std::set<int> shut;
};
// The whole list and the numbers of its stacks that read shut.
ShutRead readShut(TrackListSurface& surface);

}  // namespace StackMembers
}  // namespace tavrel
