#include "QVXCore/Organise/ProToolsTrackMover.h"

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicMenu.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tavrel {

using platform::AXElement;
using platform::ScreenPoint;
using platform::ScreenRect;

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

ScreenPoint centre(const ScreenRect& r) { return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2}; }

std::optional<platform::RunningApplication> running(int32_t pid) {
    for (auto& app : platform::workspace().runningApplications())
        if (app.pid == pid) return app;
    return std::nullopt;
}

std::optional<int32_t> frontPid() {
    for (const auto& app : platform::workspace().runningApplications())
        if (app.active) return app.pid;
    return std::nullopt;
}

// The name buttons of the Mix windows by name (a later one wins), and the
// Mix windows' frames.
struct MixScan {
    std::map<std::string, ScreenRect> buttons;
    std::map<std::string, AXElement> elements;
    std::vector<ScreenRect> windows;

    bool shows(const ScreenRect& frame) const {
        const auto c = centre(frame);
        return std::ranges::any_of(windows, [&](const ScreenRect& w) { return w.contains(c); });
    }
};

MixScan scanMix(int32_t pid) {
    MixScan scan;
    const auto app = AXSafe::application(pid);
    for (const auto& window : AXSafe::windows(app)) {
        const auto title = AXSafe::string(window, "AXTitle");
        if (!title || !title->starts_with("Mix")) continue;
        if (const auto frame = AXSafe::frame(window)) scan.windows.push_back(*frame);
        std::function<void(const AXElement&, int)> walk = [&](const AXElement& element, int depth) {
            if (AXSafe::string(element, "AXRole") == "AXPopUpButton" &&
                AXSafe::string(element, "AXDescription").value_or("").find("Track name") != std::string::npos) {
                const auto value = AXSafe::string(element, "AXValue");
                const auto frame = AXSafe::frame(element);
                if (value && !value->empty() && frame) {
                    scan.buttons[*value] = *frame;
                    scan.elements[*value] = element;
                }
            }
            if (depth >= ProToolsTrackMover::walkDepth) return;
            for (const auto& child : AXSafe::children(element)) walk(child, depth + 1);
        };
        walk(window, 0);
    }
    return scan;
}

}  // namespace

bool activateAndWait(int32_t pid, bool unhide) {
    const auto app = running(pid);
    if (!app) return false;
    if (unhide && app->hidden) platform::workspace().setHidden(pid, false);
    platform::workspace().activate(pid);
    for (int check = 0; check < 20; ++check) {
        if (frontPid() == pid) return true;
        pause(0.1);
    }
    return false;
}

std::unique_ptr<ProToolsTrackMover> ProToolsTrackMover::make(std::shared_ptr<ProTools> pt) {
    for (const auto& app : platform::workspace().runningApplications())
        if (app.bundleIdentifier == bundleIdentifier)
            return std::unique_ptr<ProToolsTrackMover>(new ProToolsTrackMover(app.pid, std::move(pt)));
    return nullptr;
}

std::expected<std::vector<std::string>, std::string> ProToolsTrackMover::readNames() {
    auto tracks = pt_->tracks();
    if (!tracks) return std::unexpected(tracks.error().description());
    names_.clear();
    for (const auto& track : *tracks)
        if (!track.parentFolder) names_.push_back(track.name);
    return names_;
}

std::vector<std::optional<ScreenRect>> ProToolsTrackMover::rowFrames() {
    const auto scan = scanMix(pid_);
    std::vector<std::optional<ScreenRect>> frames;
    for (const auto& name : names_) {
        const auto found = scan.buttons.find(name);
        frames.push_back(found != scan.buttons.end() && scan.shows(found->second) ? std::optional(found->second)
                                                                                   : std::nullopt);
    }
    return frames;
}

bool ProToolsTrackMover::reveal(int index) {
    if (!readNames()) return false;
    auto frames = rowFrames();
    if (std::ranges::none_of(frames, [](const auto& f) { return f.has_value(); })) {
        LogicMenu::press({"Window", "Mix"}, pid_);
        pause(mixOpenSeconds);
        frames = rowFrames();
    }
    if (index < 0 || index >= static_cast<int>(frames.size())) return false;
    // In a session wider than the window the strip may be scrolled away: ask
    // the Mix window to show it, as Pro Tools does for a track picked in a list.
    // A strip at the edge of what shows is brought to the middle too, so a
    // drag toward that edge can pass it.
    std::vector<int> showing;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i]) showing.push_back(static_cast<int>(i));
    const bool atEdge = showing.size() >= 3 && (showing.front() == index || showing.back() == index);
    if (!frames[static_cast<std::size_t>(index)] || atEdge) {
        const auto scan = scanMix(pid_);
        if (const auto found = scan.elements.find(names_[static_cast<std::size_t>(index)]); found != scan.elements.end()) {
            AXSafe::perform(found->second, "AXScrollToVisible", AXSafe::applicationTimeoutSeconds);
            pause(scrollSettleSeconds);
            frames = rowFrames();
        }
    }
    return index >= 0 && index < static_cast<int>(frames.size()) && frames[static_cast<std::size_t>(index)];
}

bool ProToolsTrackMover::bringToFront() { return activateAndWait(pid_, true); }

ScreenPoint ProToolsTrackMover::dragPoint(bool, const ScreenRect& frame) { return centre(frame); }

}  // namespace tavrel
