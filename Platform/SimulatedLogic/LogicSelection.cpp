// Logic's own track selection commands: Edit › Select Tracks picks the
// tracks of a kind a moment after it is pressed; Deselect All clears.

#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform::simlogic {

namespace {

bool picks(const Track& track, const std::string& kind) {
    if (track.isStack) return false;
    if (kind == "Unused") return track.regions.empty();
    if (kind == "Audio") return track.kind == TrackKind::audio;
    if (kind == "Instrument") return track.kind == TrackKind::instrument;
    return false;
}

}  // namespace

AXError Host::pressSelectTracks(const std::string& kind) {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    if (selectTracksDelay.count() <= 0) {
        applySelectTracks(kind);
        return AXError::success;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(selectTracksDelay, [weak, kind] {
        if (auto host = weak.lock()) host->applySelectTracks(kind);
    });
    return AXError::success;
}

void Host::applySelectTracks(const std::string& kind) {
    Lock lock(mutex);
    for (int id : model.order()) {
        auto* track = model.find(id);
        track->selected = picks(*track, kind);
    }
    followTrackSelection();
    refresh();
}

void Host::deselectAll() {
    Lock lock(mutex);
    for (int id : model.order()) {
        auto* track = model.find(id);
        track->selected = false;
        for (auto& region : track->regions) region.selected = false;
    }
    refresh();
}

}  // namespace tavrel::platform::simlogic
