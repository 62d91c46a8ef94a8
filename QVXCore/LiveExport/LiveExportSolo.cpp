#include "QVXCore/LiveExport/LiveExportEnvironment.h"

namespace tavrel {

std::vector<AbletonBridge::Track> LiveExportEnvironment::soloTracks(const std::vector<AbletonBridge::Track>& tracks) {
    std::vector<AbletonBridge::Track> failed;
    for (const auto& track : tracks) {
        // Released at the end of each pass, giving the bridge turn back.
        auto bridge = AbletonBridge::connect(AbletonBridge::directory(), ioTimeout, turnTimeout);
        if (!bridge) {
            failed.push_back(track);
            continue;
        }
        try {
            const auto soloed = (*bridge)->setSolo(track.index, track.name, true);
            if (!soloed || !*soloed) failed.push_back(track);
        } catch (const AbletonBridge::EncodingError&) {
            failed.push_back(track);
        }
    }
    return failed;
}

void LiveExportEnvironment::restoreLoop(const std::optional<AbletonBridge::Loop>& loop) {
    if (!loop) return;
    auto bridge = AbletonBridge::connect(AbletonBridge::directory(), ioTimeout, turnTimeout);
    if (!bridge) return;
    try {
        (void)(*bridge)->setLoop(loop->start, loop->length, loop->on);
    } catch (const AbletonBridge::EncodingError&) {
        // A loop JSON cannot carry was never Live's; nothing to put back.
    }
}

}  // namespace tavrel
