#include "QVXCore/Cleanup/LogicCleanTracks.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Cleanup/LogicCleanupDriver.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/EmptyTracks.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"

#include <algorithm>

namespace tavrel::LogicCleanTracks {

using platform::AXElement;

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

std::optional<AXElement> findMute(const AXElement& row) {
    return AXSearch::firstMatching(row, muteSearchCap, platform::clock().deadlineAfter(platform::Seconds(muteSearchSeconds)),
                                   muteSearchLevels, [](const AXElement& element) {
                                       const auto role = AXSafe::string(element, "AXRole");
                                       return (role == "AXCheckBox" || role == "AXButton") &&
                                              AXSafe::string(element, "AXDescription") == "Mute";
                                   });
}

// Whether the Mute reads as the wanted state now: the value read directly.
bool readsAs(const AXElement& row, bool muted) {
    const auto mute = findMute(row);
    if (!mute) return false;
    const auto value = mute->copyAttribute("AXValue");
    if (!value) return false;
    const auto* number = value->as<double>();
    return number && (*number != 0) == muted;
}

bool readBack(const AXElement& row, bool muted) {
    for (int read = 0; read < muteReadBacks; ++read) {
        pause(muteReadBackSeconds);
        if (readsAs(row, muted)) return true;
    }
    return false;
}

}  // namespace

std::vector<ListRow> readAll(TrackListSurface& surface) {
    auto result = TrackListReader::read(surface, false, false, TrackListReader::Limits{120, 1000, 150});
    if (result.aborted) return {};
    return std::move(result.rows);
}

std::vector<ListRow> readAll(int32_t pid) {
    AXTrackListSurface surface(pid);
    return readAll(surface);
}

std::vector<ListRow> rowsNamed(const std::vector<ListRow>& rows, const std::string& name) {
    std::vector<ListRow> named;
    for (const auto& row : rows)
        if (row.name == name) named.push_back(row);
    return named;
}

std::optional<int> selectAlone(const std::string& name, int32_t pid) {
    AXTrackListSurface surface(pid);
    const auto named = rowsNamed(readAll(surface), name);
    if (named.size() != 1) return std::nullopt;
    const int number = named.front().number;
    if (!EmptyTracks::bringOnScreen({number}, surface)) return std::nullopt;
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header || !TrackSelection::select({number}, *header)) return std::nullopt;
    return number;
}

void clearCaches() { FolderMemory::forgetAll(); }

bool setMute(int number, bool muted, int32_t pid, TrackListSurface* given) {
    std::optional<AXTrackListSurface> own;
    if (!given) own.emplace(pid);
    TrackListSurface& surface = given ? *given : *own;
    if (!LogicCleanupDriver::scrollToTrack(number, surface) && !EmptyTracks::bringOnScreen({number}, surface))
        return false;

    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return false;
    std::optional<AXElement> row;
    for (const auto& entry : TrackSelection::trackHeaders(*header))
        if (entry.number == number) row = entry.element;
    if (!row) return false;

    if (const auto mute = findMute(*row)) {
        if (const auto value = AXSafe::number(*mute); value && (*value != 0) == muted) return true;
    }
    clearCaches();
    const auto mute = findMute(*row);
    if (!mute) return false;
    // The read-back decides, not the press's answer.
    (void)AXSafe::perform(*mute, "AXPress", mutePressTimeout);
    if (readBack(*row, muted)) return true;

    // A Mute deaf to the accessibility press may still follow the pointer.
    if (const auto frame = AXSafe::frame(*mute)) {
        (void)LogicTrackColor::clickInLogic(
            pid, {frame->minX() + frame->size.width / 2, frame->minY() + frame->size.height / 2});
        if (readBack(*row, muted)) return true;
    }
    return false;
}

}  // namespace tavrel::LogicCleanTracks
