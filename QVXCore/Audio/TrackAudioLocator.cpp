#include "QVXCore/Audio/TrackAudioLocator.h"

#include "QVXCore/Logic/LogicRegions.h"

namespace tavrel::TrackAudioLocator {

std::map<int, std::set<std::string>> regionsByTrack(int32_t pid) {
    std::map<int, std::set<std::string>> byTrack;
    for (auto& region : LogicRegions::read(pid)) byTrack[static_cast<int>(region.trackNumber)].insert(region.name);
    return byTrack;
}

}  // namespace tavrel::TrackAudioLocator
