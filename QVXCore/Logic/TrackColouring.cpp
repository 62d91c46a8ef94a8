#include "QVXCore/Logic/LogicTrackColor.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tavrel::LogicTrackColor {

namespace {

using platform::ScreenPoint;
using platform::ScreenRect;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

platform::MonoTime now() { return platform::clock().monotonicNow(); }

ScreenPoint centreOf(const ScreenRect& rect) {
    return {rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2};
}

// Tracks of one screen that want the same swatch, clicked together.
struct Group {
    int index = 0;
    std::vector<PlanEntry> tracks;
    std::set<int> numbers() const {
        std::set<int> out;
        for (const auto& t : tracks) out.insert(t.number);
        return out;
    }
};

std::string joined(const std::set<int>& numbers) {
    std::string out;
    for (int n : numbers) {
        if (!out.empty()) out += ", ";
        out += std::to_string(n);
    }
    return out;
}

// The group's own entries of a read, a track that the read does not hold
// counting as read as nothing: a read-back that saw none of the group must
// never pass for one that saw the colour.
ColoursRead forGroup(const Group& group, const ColoursRead& read) {
    ColoursRead out;
    for (const auto& track : group.tracks) {
        const auto found = read.find(track.number);
        out[track.number] = found == read.end() ? std::nullopt : found->second;
    }
    return out;
}

std::optional<RGB> colourOf(int number, const ColoursRead& colours) {
    const auto found = colours.find(number);
    return found == colours.end() ? std::nullopt : found->second;
}

void leave(std::vector<LeftAlone>* leftAlone, const PlanEntry& track, LeftAlone::Why why) {
    if (leftAlone) leftAlone->push_back({track.number, track.name, why});
}

}  // namespace

// --- Reading rows and colours ---------------------------------------------------

Rows readRows(int32_t pid) {
    Rows rows;
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return rows;
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return rows;
    const auto windowFrame = AXSafe::frame(*window);
    if (!windowFrame) return rows;

    // Logic holds a few rows beyond the visible part of the list, some of
    // them still inside the window: their pixels are whatever covers them
    // (the toolbar, the footer), so only rows in the visible part count.
    std::optional<platform::ScreenRect> visiblePart;
    if (const auto parent = AXSafe::attribute(*header, "AXParent")) {
        const auto* area = parent->as<platform::AXElement>();
        if (area && *area && AXSafe::string(*area, "AXRole") == "AXScrollArea") visiblePart = AXSafe::frame(*area);
    }

    for (const auto& row : TrackSelection::trackHeaders(*header)) {
        const auto frame = AXSafe::frame(row.element);
        if (!frame) continue;
        const auto point = clickPoint(*frame);
        if (!windowFrame->contains(point) || (visiblePart && !visiblePart->contains(point))) continue;
        // The name as the scan reads it, so that an unchanged track compares equal.
        auto name = TrackRowParser::quotedName(AXSafe::string(row.element, "AXDescription")).value_or("");
        rows[row.number] = RowOnScreen{std::move(name), *frame};
    }
    return rows;
}

ColoursRead readBack(const std::map<int, int>& wanted, const Swatches& swatches, int32_t pid) {
    ColoursRead result;
    for (int attempt = 0; attempt < readBackTries; ++attempt) {
        if (attempt > 0) pause(readBackPauseSeconds);
        const auto pixels = capture(pid);
        if (!pixels) continue;
        const auto rows = readRows(pid);
        for (const auto& [number, index] : wanted) {
            const auto row = rows.find(number);
            result[number] = row == rows.end()
                                 ? std::nullopt
                                 : pixels->dominantColourNear(clickPoint(row->second.frame), rowSampleRadius);
        }
        const bool allRead = std::ranges::all_of(
            wanted, [&](const auto& entry) { return readsAs(entry.first, entry.second, result, swatches); });
        if (allRead) break;
    }
    return result;
}

// --- Deciding after a click -------------------------------------------------------

bool readsAs(int number, int index, const ColoursRead& read, const Swatches& swatches) {
    const auto colour = colourOf(number, read);
    return colour && swatchIndex(*colour, swatches) == index;
}

bool sameColour(int number, const ColoursRead& read, const ColoursRead& before, const Swatches& swatches) {
    const auto now = colourOf(number, read);
    const auto then = colourOf(number, before);
    if (!now || !then) return false;
    const auto nowIndex = swatchIndex(*now, swatches);
    const auto thenIndex = swatchIndex(*then, swatches);
    if (nowIndex && thenIndex) return *nowIndex == *thenIndex;
    return std::abs(now->r - then->r) < sameColourSpread && std::abs(now->g - then->g) < sameColourSpread &&
           std::abs(now->b - then->b) < sameColourSpread;
}

AfterClick afterClick(int index, const ColoursRead& read, const ColoursRead& before, const Swatches& swatches) {
    std::vector<int> mismatched;  // the map keeps numbers ascending
    for (const auto& [number, colour] : read)
        if (!colour || swatchIndex(*colour, swatches) != index) mismatched.push_back(number);
    if (mismatched.empty()) return AfterClick::done();
    const bool nothingVisibleChanged =
        std::ranges::all_of(mismatched, [&](int number) { return sameColour(number, read, before, swatches); });
    if (nothingVisibleChanged) return AfterClick::clickAgain();
    return AfterClick::stop(mismatched.front());
}

std::string readBackMessage(const std::vector<PlanEntry>& group, int index, const ColoursRead& read,
                            const Swatches& swatches, int clicks) {
    if (group.empty()) return {};
    const auto off = std::ranges::find_if(
        group, [&](const PlanEntry& track) { return !readsAs(track.number, index, read, swatches); });
    const auto& track = off == group.end() ? group.front() : *off;

    const auto swatch = swatchWithIndex(index, swatches);
    const auto expected = swatch ? hex(swatch->rgb) : std::to_string(index);
    const auto colour = colourOf(track.number, read);
    const auto actual = colour ? hex(*colour) : std::string("nothing");
    const auto ending = clicks < 2 ? std::string(".") : fmt::format(", after {} clicks.", clicks);
    return fmt::format("Track {} \"{}\" did not read back as {} (it reads {}){}", track.number, track.name, expected,
                       actual, ending);
}

// --- Clicking ---------------------------------------------------------------------

std::optional<std::string> selectAndClick(const std::set<int>& numbers, int index, int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header || !TrackSelection::select(numbers, *header)) return std::string(notSelectedReason);

    const auto palette = readPalette(pid);
    if (!palette.window) return std::string(windowDidNotOpenReason);
    const auto swatch = swatchWithIndex(index, palette.swatches);
    if (!swatch) {
        closePalette(*palette.window);
        return std::string(swatchUnreadReason);
    }
    if (clickInLogic(pid, centreOf(swatch->frame))) {
        pause(afterSwatchClickSeconds);
        closePalette(*palette.window);
        return std::nullopt;
    }
    closePalette(*palette.window);
    return std::string(notOnTopReason);
}

void selectLowestAlone(const std::vector<int>& numbers, int32_t pid) {
    if (numbers.size() < 2) return;
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return;
    (void)TrackSelection::select({*std::ranges::min_element(numbers)}, *header);
    pause(selectionPutBackSeconds);
}

// --- The run ----------------------------------------------------------------------

std::optional<std::string> applyPlan(const std::vector<PlanEntry>& plan, const Swatches& swatches, Reach& reach,
                                     int32_t pid, const Note& note, std::vector<Change>& changes, bool recordBefore,
                                     std::vector<LeftAlone>* leftAlone) {
    auto tell = [&](int number, const std::string& text) {
        if (note) note(number, text);
    };

    std::vector<PlanEntry> remaining = plan;
    std::ranges::stable_sort(remaining, {}, &PlanEntry::number);

    for (int turn = 0; turn < maxTurns && !remaining.empty(); ++turn) {
        if (DriveStop::isPressed()) return std::string(DriveStop::message);

        const auto first = remaining.front();
        auto start = now();
        const bool onScreen = bringOnScreen(first.number, reach);
        Stopwatch::record(bringOnScreenStep, start);
        if (!onScreen) {
            tell(first.number, notOnScreenNote(first.number));
            leave(leftAlone, first, LeftAlone::Why::notOnScreen);
            remaining.erase(remaining.begin());
            continue;
        }

        start = now();
        const auto rows = readRows(pid);
        Stopwatch::record(readRowsStep, start);

        std::vector<PlanEntry> batch;
        for (const auto& track : remaining)
            if (rows.contains(track.number)) batch.push_back(track);
        if (batch.empty()) {
            tell(first.number, notOnScreenNote(first.number));
            leave(leftAlone, first, LeftAlone::Why::notOnScreen);
            remaining.erase(remaining.begin());
            continue;
        }
        std::erase_if(remaining, [&](const PlanEntry& track) { return rows.contains(track.number); });

        std::erase_if(batch, [&](const PlanEntry& track) {
            if (rows.at(track.number).name == track.name) return false;
            tell(track.number, renamedNote(track.number));
            leave(leftAlone, track, LeftAlone::Why::renamed);
            return true;
        });
        if (batch.empty()) continue;

        start = now();
        const auto pixels = capture(pid);
        Stopwatch::record(captureBeforeStep, start);
        if (!pixels) {
            for (const auto& track : batch) leave(leftAlone, track, LeftAlone::Why::notCaptured);
            continue;
        }

        ColoursRead beforeColours;
        std::map<int, int> beforeIndex;
        for (const auto& track : batch) {
            const auto colour = pixels->dominantColourNear(clickPoint(rows.at(track.number).frame), rowSampleRadius);
            beforeColours[track.number] = colour;
            if (!colour) continue;
            if (const auto nearest = nearestSwatch(*colour, swatches);
                nearest && distance(*colour, nearest->rgb) <= nearDistance)
                beforeIndex[track.number] = nearest->index;
        }
        auto beforeOf = [&](int number) -> std::optional<int> {
            const auto found = beforeIndex.find(number);
            return found == beforeIndex.end() ? std::nullopt : std::optional<int>(found->second);
        };

        // Tracks already showing their colour are recorded and not clicked.
        std::vector<Group> queue;
        for (const auto& track : batch) {
            if (beforeOf(track.number) == track.index) {
                changes.push_back({track.number, track.name, track.index, track.index});
                continue;
            }
            auto group = std::ranges::find(queue, track.index, &Group::index);
            if (group == queue.end())
                queue.push_back({track.index, {track}});
            else
                group->tracks.push_back(track);
        }
        // Groups were made in batch order, so they already go by their first track.

        auto record = [&](const Group& group) {
            for (const auto& track : group.tracks)
                changes.push_back(
                    {track.number, track.name, recordBefore ? beforeOf(track.number) : std::nullopt, group.index});
        };

        std::map<int, int> clicks;
        while (!queue.empty()) {
            std::vector<Group> pass, behind;
            if (eachColour()) {
                pass.push_back(queue.front());
                behind.assign(queue.begin() + 1, queue.end());
            } else {
                pass = std::move(queue);
            }
            queue.clear();
            for (const auto& group : pass) ++clicks[group.index];

            for (const auto& group : pass) {
                if (DriveStop::isPressed()) return std::string(DriveStop::message);
                start = now();
                const auto reason = selectAndClick(group.numbers(), group.index, pid);
                Stopwatch::record(clickStep, start);
                if (reason) return fmt::format("Tracks {}: {}.", joined(group.numbers()), *reason);
            }

            if (!Verify::isOn()) {
                for (const auto& group : pass) record(group);
                queue = std::move(behind);
                continue;
            }

            std::map<int, int> wanted;
            std::vector<int> wantedNumbers;
            for (const auto& group : pass)
                for (const auto& track : group.tracks) {
                    wanted[track.number] = group.index;
                    wantedNumbers.push_back(track.number);
                }
            start = now();
            selectLowestAlone(wantedNumbers, pid);
            Stopwatch::record(selectionPutBackStep, start);
            start = now();
            const auto read = readBack(wanted, swatches, pid);
            Stopwatch::record(readBackStep, start);

            std::vector<Group> retry;
            for (const auto& group : pass) {
                const auto decision =
                    afterClick(group.index, forGroup(group, read), forGroup(group, beforeColours), swatches);
                if (decision.kind == AfterClick::Kind::done) {
                    record(group);
                } else if (decision.kind == AfterClick::Kind::clickAgain && clicks[group.index] < maxClicks &&
                           !DriveStop::isPressed()) {
                    retry.push_back(group);
                } else {
                    return readBackMessage(group.tracks, group.index, read, swatches, clicks[group.index]);
                }
            }
            queue = std::move(retry);
            queue.insert(queue.end(), behind.begin(), behind.end());
        }
    }

    // Tracks still waiting when the turns ran out were never looked at.
    for (const auto& track : remaining) leave(leftAlone, track, LeftAlone::Why::outOfTurns);
    return std::nullopt;
}

Outcome colour(const std::vector<Target>& tracks, int32_t pid, bool clearSelection, const Note& note,
               std::shared_ptr<TrackListSurface> list) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    // The run reaches tracks through a surface of its own, so no row cached
    // by an earlier read can stand in for what Logic shows now.
    if (tracks.empty()) return Outcome::refused(std::string(noTracksMessage));

    (void)LogicFront::bringForward(pid, LogicFront::defaultLimitSeconds);
    auto reach = list ? std::make_unique<Reach>(std::move(list)) : std::make_unique<Reach>(pid);
    const bool checked = Verify::isOn();

    const int lowest = std::ranges::min(tracks, {}, &Target::number).number;
    const auto swatches = palette(lowest, *reach, pid);
    if (!swatches) {
        finish(pid, *reach, clearSelection);
        return Outcome::refused(swatches.error() + std::string(nothingColoured));
    }

    std::vector<PlanEntry> plan;
    for (const auto& track : tracks)
        if (const auto swatch = swatchFor(track.colour, *swatches))
            plan.push_back({track.number, track.name, swatch->index});

    std::vector<Change> changes;
    std::vector<LeftAlone> leftAlone;
    auto message = applyPlan(plan, *swatches, *reach, pid, note, changes, true, &leftAlone);
    std::ranges::stable_sort(changes, {}, &Change::number);

    if (message) {
        if (DriveStop::isPressed() && *message != DriveStop::message) *message = std::string(escStepPrefix) + *message;
        forgetPalette();
        finish(pid, *reach, clearSelection);
        return Outcome::stopped(std::move(changes), *message + std::string(restLeftAlone), std::move(leftAlone),
                                checked);
    }
    finish(pid, *reach, clearSelection);
    return Outcome::coloured(std::move(changes), std::move(leftAlone), checked);
}

}  // namespace tavrel::LogicTrackColor
