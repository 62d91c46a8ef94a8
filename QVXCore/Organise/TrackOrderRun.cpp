#include "QVXCore/Organise/TrackOrderRun.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Organise/SlowDrag.h"
#include "QVXCore/Organise/TrackOrdering.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace tavrel::TrackOrderRun {

namespace {

std::vector<std::string> namesOrNone(TrackMoveSurface& surface) {
    auto names = surface.readNames();
    return names ? std::move(*names) : std::vector<std::string>{};
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::ranges::sort(names);
    return names;
}

}  // namespace

std::string Outcome::summary() const {
    if (stopped) return fmt::format("Stopped after {} of {} move(s); what moved stays where it is.", moved, planned);
    if (problem) return fmt::format("Ordered {} of {} \u2014 then {}", moved, planned, *problem);
    if (planned == 0) return "Already in order.";
    return fmt::format("Put in order: {} track(s) moved.", moved);
}

std::vector<std::string> uniqueKeys(const std::vector<std::string>& names) {
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names) keys.push_back(fmt::format("{}\u0001{}", name, ++seen[name]));
    return keys;
}

Outcome run(TrackMoveSurface& surface, const std::vector<std::string>& wanted, const Progress& progress) {
    // The run is a drive: its reads are not cut short by the Esc that stops it.
    DriveStop::Drive drive;
    const auto start = platform::clock().monotonicNow();
    Outcome outcome;
    const std::string daw = surface.dawName();
    const auto finish = [&] {
        outcome.finalOrder = namesOrNone(surface);
        outcome.seconds = std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
        return outcome;
    };
    const auto report = [&](int done, int all) {
        if (progress) progress(done, all);
    };

    const auto read = surface.readNames();
    if (!read) {
        outcome.problem = fmt::format("{} couldn't be read: {}", daw, read.error());
        return finish();
    }
    if (sorted(*read) != sorted(wanted)) {
        outcome.problem = fmt::format("the tracks in {} changed since they were read. Read the session again.", daw);
        return finish();
    }
    auto current = uniqueKeys(*read);
    const auto plan = TrackOrdering::moves(current, uniqueKeys(wanted));
    outcome.planned = static_cast<int>(plan.size());

    if (!surface.bringToFront()) {
        outcome.problem = fmt::format("{} couldn't be brought to the front.", daw);
        return finish();
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const int done = static_cast<int>(i);
        const auto& move = plan[i];
        report(done, outcome.planned);
        if (DriveStop::wasPressed()) {
            outcome.stopped = true;
            outcome.moved = done;
            return finish();
        }
        const auto expected = TrackOrdering::apply(current, move);
        const int from = static_cast<int>(std::ranges::find(current, move.key) - current.begin());
        int to = 0;
        bool toEnd = true;
        if (move.before)
            if (const auto at = std::ranges::find(current, *move.before); at != current.end()) {
                to = static_cast<int>(at - current.begin());
                toEnd = false;
            }
        if (auto failed = SlowDrag::move(from, to, toEnd, static_cast<int>(current.size()), surface)) {
            if (DriveStop::wasPressed())
                outcome.stopped = true;
            else
                outcome.problem = std::move(*failed);
            outcome.moved = done;
            return finish();
        }
        const auto after = namesOrNone(surface);
        if (uniqueKeys(after) == expected) {
            current = expected;
            continue;
        }
        // A track that appeared or vanished (dropped into a folder, say) is
        // taken back; a track one place off stays for the user to see.
        const bool undone = after.size() != current.size() && surface.undoLast();
        outcome.problem = fmt::format("a move didn't land where it should{}. The order is as it is now.",
                                      undone ? " (taken back)" : "");
        outcome.moved = done;
        return finish();
    }
    report(outcome.planned, outcome.planned);
    outcome.moved = outcome.planned;
    return finish();
}

}  // namespace tavrel::TrackOrderRun
