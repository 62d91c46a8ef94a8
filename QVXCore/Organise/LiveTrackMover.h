#pragma once

#include "QVXCore/Organise/TrackMoveSurface.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Live's arrangement as a move surface: the top-level tracks from our
// script through the bridge, grabbed by their title bars in Live's standard
// windows; rows come into view and moves are undone through the bridge.
class LiveTrackMover final : public TrackMoveSurface {
public:
    static constexpr std::string_view bundlePrefix = "com.ableton.live";
    static constexpr double ioSeconds = 2;
    static constexpr double turnSeconds = 15;
    static constexpr double showSeconds = 0.5;
    static constexpr int walkDepth = 29;

    struct Unit {
        std::int64_t index = 0;  // in the set, as the bridge gives it
        std::string name;        // as the bridge gives it
        bool operator==(const Unit&) const = default;
    };

    // The running application with `pid`, else the first whose bundle
    // identifier begins "com.ableton.live"; none when Live is not running.
    // `bridgeFolder` is where the script listens (the usual folder unless given).
    static std::unique_ptr<LiveTrackMover> make(std::optional<int32_t> pid = std::nullopt,
                                                std::optional<std::filesystem::path> bridgeFolder = std::nullopt);

    // "12 Kick" reads as "Kick": Live's numbered names without their number.
    static std::string plainName(const std::string& name);

    std::string dawName() const override { return "Live"; }
    std::expected<std::vector<std::string>, std::string> readNames() override;
    std::vector<std::optional<platform::ScreenRect>> rowFrames() override;
    bool reveal(int index) override;
    bool bringToFront() override;
    platform::ScreenPoint dragPoint(bool horizontal, const platform::ScreenRect& frame) override;
    bool undoLast() override;
    int32_t pid() const override { return pid_; }

    const std::vector<Unit>& units() const { return units_; }

private:
    LiveTrackMover(int32_t pid, std::filesystem::path folder) : pid_(pid), folder_(std::move(folder)) {}
    std::optional<std::string> reload();

    const int32_t pid_;
    const std::filesystem::path folder_;
    std::vector<Unit> units_;
};

}  // namespace tavrel
