#include "QVXCore/Organise/LiveTrackMover.h"

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Organise/ProToolsTrackMover.h"
#include "QVXCore/Support/Text.h"

#include <functional>
#include <map>

namespace tavrel {

using platform::AXElement;
using platform::ScreenPoint;
using platform::ScreenRect;

namespace {

ScreenPoint centre(const ScreenRect& r) { return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2}; }

}  // namespace

std::unique_ptr<LiveTrackMover> LiveTrackMover::make(std::optional<int32_t> pid,
                                                    std::optional<std::filesystem::path> bridgeFolder) {
    const auto apps = platform::workspace().runningApplications();
    std::optional<int32_t> found;
    if (pid && std::ranges::any_of(apps, [&](const auto& app) { return app.pid == *pid; })) found = pid;
    if (!found)
        for (const auto& app : apps)
            if (app.bundleIdentifier && app.bundleIdentifier->starts_with(bundlePrefix)) {
                found = app.pid;
                break;
            }
    if (!found) return nullptr;
    return std::unique_ptr<LiveTrackMover>(
        new LiveTrackMover(*found, bridgeFolder.value_or(AbletonBridge::directory())));
}

std::string LiveTrackMover::plainName(const std::string& name) {
    static const Text::Regex numbered("^\\d+ ", false);
    const auto match = numbered.search(name);
    if (!match || match->begin != 0) return name;
    return name.substr(match->end);
}

std::optional<std::string> LiveTrackMover::reload() {
    auto bridge = AbletonBridge::connect(folder_, ioSeconds, turnSeconds);
    if (!bridge) return bridge.error().description();
    auto tracks = (*bridge)->tracks();
    if (!tracks) return tracks.error().description();
    units_.clear();
    for (const auto& track : *tracks)
        if (!track.group) units_.push_back({track.index, track.name});
    return std::nullopt;
}

std::expected<std::vector<std::string>, std::string> LiveTrackMover::readNames() {
    if (auto failed = reload()) return std::unexpected(*failed);
    std::vector<std::string> names;
    for (const auto& unit : units_) names.push_back(plainName(unit.name));
    return names;
}

std::vector<std::optional<ScreenRect>> LiveTrackMover::rowFrames() {
    reload();
    auto app = AXSafe::application(pid_);
    std::vector<ScreenRect> windows;
    std::map<std::string, ScreenRect> bars;
    for (const auto& window : AXSafe::windows(app)) {
        if (AXSafe::string(window, "AXSubrole") != "AXStandardWindow") continue;
        if (const auto frame = AXSafe::frame(window)) windows.push_back(*frame);
        std::function<void(const AXElement&, int)> walk = [&](const AXElement& element, int depth) {
            if (AXSafe::string(element, "AXDescription") == "Track Title Bar") {
                const auto value = AXSafe::string(element, "AXValue");
                const auto frame = AXSafe::frame(element);
                if (value && !value->empty() && frame) bars[*value] = *frame;
            }
            if (depth >= walkDepth) return;
            for (const auto& child : AXSafe::children(element)) walk(child, depth + 1);
        };
        walk(window, 0);
    }
    std::vector<std::optional<ScreenRect>> frames;
    for (const auto& unit : units_) {
        const auto found = bars.find(unit.name);
        const bool inside = found != bars.end() && std::ranges::any_of(windows, [&](const ScreenRect& w) {
                                return w.contains(centre(found->second));
                            });
        frames.push_back(inside ? std::optional(found->second) : std::nullopt);
    }
    return frames;
}

bool LiveTrackMover::reveal(int index) {
    reload();
    if (index < 0 || index >= static_cast<int>(units_.size())) return false;
    const auto at = static_cast<std::size_t>(index);
    if (rowFrames()[at]) return true;
    {
        auto bridge = AbletonBridge::connect(folder_, ioSeconds, turnSeconds);
        if (!bridge || !(*bridge)->showTrack(units_[at].index, units_[at].name)) return false;
    }
    platform::clock().sleep(platform::Seconds(showSeconds));
    const auto frames = rowFrames();
    return at < frames.size() && frames[at];
}

bool LiveTrackMover::bringToFront() { return activateAndWait(pid_, false); }

ScreenPoint LiveTrackMover::dragPoint(bool, const ScreenRect& frame) { return centre(frame); }

bool LiveTrackMover::undoLast() {
    auto bridge = AbletonBridge::connect(folder_, ioSeconds, turnSeconds);
    if (!bridge) return false;
    const auto undone = (*bridge)->undo();
    return undone && *undone;
}

}  // namespace tavrel
