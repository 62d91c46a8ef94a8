#include "QVXCore/Logic/RegionColourCheck.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>

namespace tavrel::LogicRegionColor {

using platform::ScreenRect;

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

void deselectAll(int32_t pid) {
    ActionMarks::Action action;
    (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
}

// The visible part of the track list: the scroll area around the header,
// when it is one.
std::optional<ScreenRect> visibleArea(const platform::AXElement& header) {
    const auto parent = AXSafe::attribute(header, "AXParent");
    const auto* area = parent ? parent->as<platform::AXElement>() : nullptr;
    if (!area || !*area || AXSafe::string(*area, "AXRole") != "AXScrollArea") return std::nullopt;
    return AXSafe::frame(*area);
}

}  // namespace

std::optional<RGB> stripColourBefore(std::optional<double> nextStart, const ScreenRect& frame,
                                     const WindowPixels& pixels) {
    double left = frame.minX() + stripInset;
    double right = std::min(frame.maxX(), nextStart.value_or(std::numeric_limits<double>::infinity())) - stripInset;
    const double width = right - left;
    if (!(width >= narrowestStrip)) return std::nullopt;
    if (width > widestFullStrip) {
        left += wideStripShare * width;
        right -= wideStripShare * width;
    }
    return pixels.dominantColour(ScreenRect{{left, frame.minY() + stripInset}, {right - left, 1}});
}

std::optional<RGB> stripColour(const ScreenRect& frame, const WindowPixels& pixels) {
    return stripColourBefore(std::nullopt, frame, pixels);
}

std::optional<RGB> trackColour(const ScreenRect& rowFrame, const WindowPixels& pixels) {
    return pixels.dominantColourNear({rowFrame.minX() + headerSampleInset, rowFrame.minY() + rowFrame.size.height / 2},
                                     headerSampleRadius);
}

std::vector<RGB> stripColours(int32_t pid) {
    const auto pixels = LogicTrackColor::capture(pid);
    if (!pixels) return {};
    std::vector<RGB> colours;
    for (const auto& [region, element] : LogicRegions::readWithElements(pid)) {
        const auto frame = AXSafe::frame(element);
        if (!frame) continue;
        if (const auto colour = stripColour(*frame, *pixels)) colours.push_back(*colour);
    }
    return colours;
}

std::vector<RGB> steadyStripColours(int32_t pid) {
    auto previous = stripColours(pid);
    for (int read = 0; read < steadyReads; ++read) {
        pause(steadyPauseSeconds);
        auto next = stripColours(pid);
        if (next == previous) return next;
        previous = std::move(next);
    }
    return previous;
}

bool pressAndWait(int32_t pid, EveryRegion& record) {
    auto& clock = platform::clock();
    const auto baseline = steadyStripColours(pid);
    bool pressed = false;
    for (int attempt = 0; attempt < pressAttempts; ++attempt) {
        if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) {
            record.stopped = std::move(wait.sentence);
            return pressed;
        }
        const auto item = LogicRegionNaming::findTracksAreaCommand(pid, LogicRegionNaming::colouringTitles);
        if (!item) {
            // Pressed before in this run: the caller decides what a batch
            // without its press means.
            if (record.presses > 0) return pressed;
            deselectAll(pid);
            record.stopped = std::string(commandMissingSentence);
            return false;
        }
        LogicRegionNaming::pressTracksAreaCommand(*item);
        ++record.presses;
        pressed = true;
        const auto pressedAt = clock.monotonicNow();

        for (int read = 0; read < landingReads; ++read) {
            pause(landingPauseSeconds);
            // Another count (no capture, a region gone) is a change too.
            if (stripColours(pid) == baseline) continue;
            record.landedAfterMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicNow() - pressedAt).count();
            (void)steadyStripColours(pid);
            record.landed = true;
            return true;
        }
        // Nothing selected: a second press would colour nothing either.
        const auto regions = LogicRegions::read(pid);
        if (std::ranges::none_of(regions, &LogicRegions::Region::selected)) return true;
    }
    return pressed;
}

void checkAgainstTracks(const std::optional<TrackSet>& tracks, int32_t pid, EveryRegion& record) {
    const auto header = TrackSelection::tracksHeader(pid);
    const auto pixels = header ? LogicTrackColor::capture(pid) : std::nullopt;
    if (!header || !pixels) {
        record.stopped = std::string(windowUnreadableSentence);
        return;
    }

    // Logic holds a few rows beyond those on screen; their pixels belong to
    // whatever is drawn there, so their tracks' regions are not compared.
    const auto shown = visibleArea(*header);
    std::map<int64_t, RGB> trackColours;
    for (const auto& row : TrackSelection::trackHeaders(*header)) {
        const auto frame = AXSafe::frame(row.element);
        if (!frame) continue;
        const double middle = frame->minY() + frame->size.height / 2;
        if (shown && (middle < shown->minY() || middle > shown->maxY())) continue;
        if (const auto colour = trackColour(*frame, *pixels)) trackColours[row.number] = *colour;
    }

    const auto regions = LogicRegions::readWithElements(pid);
    std::vector<std::optional<ScreenRect>> frames;
    std::map<int64_t, std::vector<double>> starts;
    for (const auto& [region, element] : regions) {
        frames.push_back(AXSafe::frame(element));
        if (frames.back()) starts[region.trackNumber].push_back(frames.back()->minX());
    }

    std::set<int64_t> mismatched;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const auto& region = regions[i].first;
        if (tracks && !tracks->contains(region.trackNumber)) continue;
        if (region.muted) {
            ++record.mutedSkipped;
            continue;
        }
        // A selected region's strip shows the selection, not its colour.
        if (region.selected) continue;
        const auto track = trackColours.find(region.trackNumber);
        const auto& frame = frames[i];
        if (track == trackColours.end() || !frame) continue;

        std::optional<double> nextStart;
        for (const double start : starts[region.trackNumber])
            if (start > frame->minX() + nextRegionSlack && (!nextStart || start < *nextStart)) nextStart = start;
        const auto colour = stripColourBefore(nextStart, *frame, *pixels);
        if (!colour) {
            ++record.unreadable;
            continue;
        }
        ++record.checked;
        if (LogicTrackColor::distance(*colour, track->second) <= matchDistance) {
            ++record.matching;
            continue;
        }
        mismatched.insert(region.trackNumber);
        if (record.mismatchDetail.size() < detailLinesPerPass)
            record.mismatchDetail.push_back(fmt::format(
                "track {}: strip {}, region {} at x{} w{}", region.trackNumber, LogicTrackColor::hex(track->second),
                LogicTrackColor::hex(*colour), static_cast<int64_t>(frame->minX()),
                static_cast<int64_t>(frame->size.width)));
    }
    record.mismatched.assign(mismatched.begin(), mismatched.end());
}

void readBack(const std::optional<TrackSet>& tracks, int32_t pid, EveryRegion& record) {
    clearSelection(pid);
    const std::set<int64_t> earlier(record.mismatched.begin(), record.mismatched.end());

    EveryRegion pass;
    for (int comparison = 0; comparison < comparisons; ++comparison) {
        if (comparison > 0) pause(comparisonPauseSeconds);
        pass = EveryRegion{};
        checkAgainstTracks(tracks, pid, pass);
        if (pass.stopped) {
            record.stopped = std::move(pass.stopped);
            return;
        }
        // Logic may still be redrawing: only a mismatch is worth another look.
        if (pass.mismatched.empty()) break;
    }

    record.checked += pass.checked;
    record.matching += pass.matching;
    record.unreadable += pass.unreadable;
    record.mutedSkipped += pass.mutedSkipped;
    record.mismatchDetail.insert(record.mismatchDetail.end(), pass.mismatchDetail.begin(), pass.mismatchDetail.end());
    std::set<int64_t> all = earlier;
    all.insert(pass.mismatched.begin(), pass.mismatched.end());
    record.mismatched.assign(all.begin(), all.end());
    record.compared = true;
}

void clearSelection(int32_t pid) {
    // Tidying up: done even when the wait ends on Esc.
    (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    if (const auto header = TrackSelection::tracksHeader(pid)) (void)TrackSelection::select({}, *header);
    deselectAll(pid);
    pause(clearSelectionPauseSeconds);
}

}  // namespace tavrel::LogicRegionColor
