#include "QVXCore/Logic/RegionSelection.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace LogicRegionNaming {

using platform::AXElement;
using platform::AXValue;

std::string label(const TrackSet& tracks) {
    if (tracks.size() == 1) return fmt::format("track {}'s", *tracks.begin());
    return fmt::format("{} tracks'", tracks.size());
}

std::string noneInViewMessage(const TrackSet& tracks) { return fmt::format("no region of {} is in view", label(tracks)); }

std::string notReadBackMessage(const TrackSet& tracks) {
    return fmt::format("the selection did not read back as exactly {} regions", label(tracks));
}

std::vector<Region> regionsOfTracks(const std::vector<Region>& regions, const TrackSet& tracks) {
    std::vector<Region> kept;
    for (const auto& region : regions)
        if (tracks.contains(region.trackNumber)) kept.push_back(region);
    return kept;
}

bool selectionIsExactly(const TrackSet& tracks, const std::vector<Region>& regions) {
    bool any = false;
    for (const auto& region : regions) {
        const bool wanted = tracks.contains(region.trackNumber);
        if (region.selected != wanted) return false;
        any = any || wanted;
    }
    return any;
}

bool selectionIsExactlyTrack(int64_t track, const std::vector<Region>& regions) {
    return selectionIsExactly(TrackSet{track}, regions);
}

std::optional<std::string> selectRegions(const TrackSet& tracks, int32_t pid) {
    const auto regions = LogicRegions::readWithElements(pid);
    if (std::ranges::none_of(regions, [&](const auto& entry) { return tracks.contains(entry.first.trackNumber); }))
        return noneInViewMessage(tracks);

    bool waited = false;
    for (const auto& [region, element] : regions) {
        const bool wanted = tracks.contains(region.trackNumber);
        if (region.selected == wanted) continue;
        if (!waited) {
            // The first write changes Logic: the user's hands come first.
            if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
                return std::move(wait.sentence);
            waited = true;
        }
        const auto settable = element.isAttributeSettable("AXSelected");
        if (!settable || !*settable) return std::string(notSettableMessage);
        ActionMarks::Action action;
        (void)element.setAttribute("AXSelected", AXValue(wanted));
    }

    // The first read follows the last write at once; Logic may take a moment.
    for (int read = 0; read < selectionReads; ++read) {
        if (selectionIsExactly(tracks, LogicRegions::read(pid))) return std::nullopt;
        platform::clock().sleep(platform::Seconds(selectionReadPauseSeconds));
    }
    return notReadBackMessage(tracks);
}

std::optional<std::string> selectTrackRegions(int64_t track, int32_t pid) { return selectRegions(TrackSet{track}, pid); }

std::optional<AXElement> findTracksAreaCommand(int32_t pid, const std::vector<std::string>& titles) {
    const auto buttons = TracksAreaMenus::findAnchor(pid);
    for (const auto title : TracksAreaMenus::menuTitles) {
        const auto button = buttons.find(std::string(title));
        if (button == buttons.end()) continue;
        const auto opened = TracksAreaMenus::openContextMenu(button->second, pid);
        if (!opened) continue;
        if (auto item = TracksAreaMenus::matchItem(opened->menu, titles)) return item;
        (void)TracksAreaMenus::cancelMenu(opened->menu, button->second, pid);
    }
    return std::nullopt;
}

void pressTracksAreaCommand(const AXElement& item) {
    ActionMarks::Action action;
    (void)LogicMenu::pressQuickly(item);
}

}  // namespace LogicRegionNaming

namespace LogicRegionColor {

void deselectRegions(int64_t track, int32_t pid) {
    bool waited = false;
    for (const auto& [region, element] : LogicRegions::readWithElements(pid)) {
        if (region.trackNumber != track || !region.selected) continue;
        // Tidying up after a press: done even when the wait ends on Esc.
        if (!waited) (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
        waited = true;
        ActionMarks::Action action;
        (void)element.setAttribute("AXSelected", platform::AXValue(false));
    }
}

}  // namespace LogicRegionColor

}  // namespace tavrel
