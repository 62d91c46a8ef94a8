#pragma once

#include "QVXCore/Organise/TrackMoveSurface.h"
#include "QVXCore/ProTools/ProTools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// Pro Tools' Mix window as a move surface: the top-level tracks from the
// scripting client, grabbed by the name buttons of their strips.
class ProToolsTrackMover final : public TrackMoveSurface {
public:
    static constexpr std::string_view bundleIdentifier = "com.avid.ProTools";
    static constexpr int walkDepth = 23;
    static constexpr double mixOpenSeconds = 1;
    static constexpr double scrollSettleSeconds = 0.3;

    // None when Pro Tools is not running.
    static std::unique_ptr<ProToolsTrackMover> make(std::shared_ptr<ProTools> pt);

    std::string dawName() const override { return "Pro Tools"; }
    std::expected<std::vector<std::string>, std::string> readNames() override;
    std::vector<std::optional<platform::ScreenRect>> rowFrames() override;
    // Opens the Mix window (Window › Mix) when no strip shows, and asks it to
    // scroll a strip that is out of sight into view.
    bool reveal(int index) override;
    bool bringToFront() override;
    platform::ScreenPoint dragPoint(bool horizontal, const platform::ScreenRect& frame) override;
    bool undoLast() override { return false; }
    int32_t pid() const override { return pid_; }

private:
    ProToolsTrackMover(int32_t pid, std::shared_ptr<ProTools> pt) : pid_(pid), pt_(std::move(pt)) {}

    const int32_t pid_;
    std::shared_ptr<ProTools> pt_;
    std::vector<std::string> names_;
};

// Brings an application forward: unhides it when asked, activates it and
// checks up to 20 times, 0.1 s apart, that it is the front one.
bool activateAndWait(int32_t pid, bool unhide);

}  // namespace tavrel
