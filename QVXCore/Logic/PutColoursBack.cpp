#include "QVXCore/Logic/LogicTrackColor.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/Verify.h"

#include <algorithm>
#include <utility>

namespace tavrel::LogicTrackColor {

Outcome putBack(const std::vector<Change>& changes, int32_t pid, const Note& note,
                std::shared_ptr<TrackListSurface> list) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    std::vector<Change> toUndo;
    std::ranges::copy_if(changes, std::back_inserter(toUndo),
                         [](const Change& c) { return c.before && *c.before != c.after; });
    if (toUndo.empty()) return Outcome::coloured({});

    // Tracks may have moved since the colouring: find each by its name in a
    // fresh read of the whole list, stacks opened, hidden tracks left hidden.
    auto surface = list ? list : std::make_shared<AXTrackListSurface>(pid);
    const auto read = TrackListReader::read(*surface, true, false, TrackListReader::Limits{120, 1000, 150});
    // An Esc during the read is a stop, not a list without those names.
    if (read.aborted && DriveStop::isPressed())
        return Outcome::stopped({}, std::string(stoppedNothingPutBack), {}, Verify::isOn());
    const auto numbers = TrackListReader::numbersByUniqueName(read.aborted ? std::vector<ListRow>{} : read.rows);

    std::vector<PlanEntry> plan;
    std::vector<LeftAlone> leftAlone;
    for (const auto& change : toUndo) {
        if (const auto found = numbers.find(change.name); found != numbers.end()) {
            plan.push_back({found->second, change.name, *change.before});
            continue;
        }
        if (note) note(change.number, notFoundByNameNote(change.name));
        leftAlone.push_back({change.number, change.name, LeftAlone::Why::notFoundByName});
    }
    if (plan.empty()) return Outcome::refused(std::string(noneFoundByName));

    (void)LogicFront::bringForward(pid, LogicFront::defaultLimitSeconds);
    // The run reaches tracks through a surface of its own (the given one in tests).
    auto owned = list ? std::make_unique<Reach>(std::move(list)) : std::make_unique<Reach>(pid);
    Reach& reach = *owned;
    const bool checked = Verify::isOn();

    const int lowest = std::ranges::min(plan, {}, &PlanEntry::number).number;
    const auto swatches = palette(lowest, reach, pid);
    if (!swatches) {
        finish(pid, reach);
        return Outcome::refused(swatches.error() + std::string(nothingPutBack));
    }

    std::vector<Change> recorded;
    const auto message = applyPlan(plan, *swatches, reach, pid, note, recorded, false, &leftAlone);
    if (message) {
        forgetPalette();
        std::ranges::stable_sort(recorded, {}, &Change::number);
        finish(pid, reach);
        return Outcome::stopped(std::move(recorded), *message + std::string(restLeftAlone), std::move(leftAlone),
                                checked);
    }

    // What the earlier colouring left under each number (the first change
    // of a number counts): the colour a track showed before this put-back.
    std::map<int, int> earlierAfters;
    for (const auto& change : changes) earlierAfters.try_emplace(change.number, change.after);

    std::vector<Change> done;
    for (const auto& change : recorded) {
        const auto earlier = earlierAfters.find(change.number);
        done.push_back({change.number, change.name,
                        earlier == earlierAfters.end() ? std::nullopt : std::optional<int>(earlier->second),
                        change.after});
    }
    std::ranges::stable_sort(done, {}, &Change::number);
    finish(pid, reach);
    return Outcome::coloured(std::move(done), std::move(leftAlone), checked);
}

}  // namespace tavrel::LogicTrackColor
