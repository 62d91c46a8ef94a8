#include "QVXCore/Logic/RegionColourOneByOne.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/LogicTrackColorPalette.h"
#include "QVXCore/Logic/RegionSelection.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Logic/Verify.h"

namespace tavrel::LogicRegionColor {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

// The waits for stillness end with a sentence that begins so; any other
// message of a selection is Logic's refusal.
constexpr std::string_view stopPrefix = "Stopped: ";
bool isStop(const std::string& message) { return message.starts_with(stopPrefix); }

bool same(const RGB& a, const RGB& b) { return LogicTrackColor::distance(a, b) <= oneTrackTolerance; }

std::vector<std::string> texts(const std::vector<RGB>& colours) {
    std::vector<std::string> out;
    for (const auto& colour : colours) out.push_back(LogicTrackColor::hex(colour));
    return out;
}

// Some region's colour moved beyond the tolerance, counting the same regions.
bool changed(const std::vector<RGB>& before, const std::vector<RGB>& now) {
    if (now.empty() || now.size() != before.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!same(before[i], now[i])) return true;
    return false;
}

// "Stopped: you pressed Esc." reads "you pressed Esc" after ", then stopped: ".
std::string stopClause(std::string sentence) {
    if (sentence.starts_with(stopPrefix)) sentence.erase(0, stopPrefix.size());
    if (sentence.ends_with('.')) sentence.pop_back();
    return sentence;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    switch (outcome.kind) {
        case Outcome::Kind::coloured:
            return out << "coloured(" << outcome.count << ")";
        case Outcome::Kind::notSelectable:
            return out << "notSelectable(" << outcome.message << ")";
        case Outcome::Kind::mismatch:
            return out << "mismatch(" << outcome.track << " vs " << fmt::format("{}", fmt::join(outcome.regions, ", "))
                       << ")";
        case Outcome::Kind::noneInView:
            return out << "noneInView";
        case Outcome::Kind::commandNotFound:
            return out << "commandNotFound";
        case Outcome::Kind::stopped:
            return out << "stopped(" << outcome.message << ")";
    }
    return out;
}

RegionColours readRegionColours(int64_t track, int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return {};
    std::optional<platform::ScreenRect> rowFrame;
    for (const auto& row : TrackSelection::trackHeaders(*header)) {
        if (row.number != track) continue;
        rowFrame = AXSafe::frame(row.element);
        break;
    }
    if (!rowFrame) return {};
    const auto pixels = LogicTrackColor::capture(pid);
    if (!pixels) return {};

    RegionColours colours;
    colours.track = trackColour(*rowFrame, *pixels);
    for (const auto& [region, element] : LogicRegions::readWithElements(pid)) {
        if (region.trackNumber != track) continue;
        const auto frame = AXSafe::frame(element);
        if (!frame) continue;
        if (const auto colour = stripColour(*frame, *pixels)) colours.regions.push_back(*colour);
    }
    return colours;
}

Outcome colourTrack(int64_t track, int32_t pid) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    const auto regions = LogicRegions::read(pid);
    if (std::ranges::none_of(regions, [&](const auto& region) { return region.trackNumber == track; }))
        return Outcome::noneInView();

    if (auto message = LogicRegionNaming::selectTrackRegions(track, pid)) {
        if (isStop(*message)) return Outcome::stopped(std::move(*message));
        return Outcome::notSelectable(std::move(*message));
    }
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return Outcome::stopped(std::move(wait.sentence));
    const auto item = LogicRegionNaming::findTracksAreaCommand(pid, LogicRegionNaming::colouringTitles);
    if (!item) return Outcome::commandNotFound();

    const auto before = readRegionColours(track, pid).regions;
    LogicRegionNaming::pressTracksAreaCommand(*item);

    // Seeing the change is only a cue to go on; the check below decides.
    for (int read = 0; read < changeReads; ++read) {
        pause(oneTrackPauseSeconds);
        if (changed(before, readRegionColours(track, pid).regions)) break;
    }

    // A selected region shows the selection, not its colour.
    deselectRegions(track, pid);

    auto remembered = Outcome::mismatch("-", {});
    for (int read = 0; read < checkReads; ++read) {
        pause(oneTrackPauseSeconds);
        const auto now = readRegionColours(track, pid);
        if (!now.track || now.regions.empty()) continue;
        if (std::ranges::all_of(now.regions, [&](const RGB& colour) { return same(colour, *now.track); }))
            return Outcome::coloured(static_cast<int64_t>(now.regions.size()));
        remembered = Outcome::mismatch(LogicTrackColor::hex(*now.track), texts(now.regions));
    }
    return remembered;
}

TracksColoured colourTracks(const std::vector<int64_t>& tracks, int32_t pid) {
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    TracksColoured result;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto track = tracks[i];
        const auto userStop = [&](const std::string& sentence) {
            result.stopped = stopClause(sentence);
            result.notColoured.assign(tracks.begin() + static_cast<std::ptrdiff_t>(i), tracks.end());
            return result;
        };
        if (DriveStop::isPressed()) return userStop(std::string(DriveStop::message));

        const auto outcome = colourTrack(track, pid);
        switch (outcome.kind) {
            case Outcome::Kind::coloured:
                result.regionsColoured += outcome.count;
                ++result.tracksColoured;
                break;
            case Outcome::Kind::noneInView:
                ++result.tracksWithoutRegions;
                break;
            case Outcome::Kind::notSelectable:
                result.stopped = fmt::format("track {}: {}", track, outcome.message);
                return result;
            case Outcome::Kind::mismatch:
                result.stopped = fmt::format("track {}'s regions read {} against the track's {}", track,
                                             fmt::join(outcome.regions, ", "), outcome.track);
                return result;
            case Outcome::Kind::commandNotFound:
                result.stopped = fmt::format("Logic's Functions menu has no \"{}\"", commandTitle);
                return result;
            case Outcome::Kind::stopped:
                return userStop(outcome.message);
        }
    }
    return result;
}

std::string colourTracksSummary(const TracksColoured& result) {
    std::string text = fmt::format("Coloured {} region(s) on {} track(s) like their track", result.regionsColoured,
                                   result.tracksColoured);
    if (Verify::isOn()) text += ", each read back";
    if (result.tracksWithoutRegions > 0)
        text += fmt::format("; {} track(s) had no region in view", result.tracksWithoutRegions);
    if (result.stopped) {
        text += ", then stopped: " + *result.stopped;
        if (!result.notColoured.empty())
            text += fmt::format("; {} {} not coloured", result.notColoured.size() == 1 ? "track" : "tracks",
                                fmt::join(result.notColoured, ", "));
    }
    return text + ".";
}

}  // namespace tavrel::LogicRegionColor
