#include "QVXCore/Cleanup/LogicRegionGain.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXBudget.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TracksAreaMenus.h"

#include <fmt/format.h>

#include <cmath>

namespace tavrel {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

}  // namespace

std::optional<std::string> LogicSplit::atPlayhead(int32_t pid) {
    const auto buttons = TracksAreaMenus::findAnchor(pid);
    const auto edit = buttons.find("Edit");
    std::optional<TracksAreaMenus::OpenedMenu> opened;
    if (edit != buttons.end()) opened = TracksAreaMenus::openContextMenu(edit->second, pid);
    if (!opened) return "The Tracks area's Edit menu did not open.";
    const auto item = TracksAreaMenus::itemAtPath(opened->menu, {"Split", "Regions at Playhead"});
    if (!item) {
        TracksAreaMenus::cancelMenu(opened->menu, edit->second, pid);
        return "Edit \u203A Split \u203A Regions at Playhead was not found.";
    }
    if (AXSafe::boolean(*item, "AXEnabled") == true) {
        item->performAction("AXPress");
        pause(settleSeconds);
        return std::nullopt;
    }
    TracksAreaMenus::cancelMenu(opened->menu, edit->second, pid);
    return "Regions at Playhead is greyed out.";
}

namespace LogicRegionGain {

namespace {

constexpr int labelSearchDepth = 18;
constexpr int sliderWalkDepth = 20;
constexpr int sliderWalkCap = 40000;

struct SliderWalk {
    platform::AXRect label;
    int visited = 0;
    std::optional<AXElement> best;
    double bestLeft = 0;
};

void walk(const AXElement& element, int depth, SliderWalk& search) {
    if (depth > sliderWalkDepth || search.visited > sliderWalkCap - 1) return;
    ++search.visited;
    if (AXSafe::string(element, "AXRole") == "AXSlider") {
        if (const auto frame = AXSafe::frame(element)) {
            const double middle = frame->minY() + frame->size.height / 2;
            const double labelMiddle = search.label.minY() + search.label.size.height / 2;
            const double left = frame->minX();
            if (std::fabs(middle - labelMiddle) < sameRowPoints && left >= search.label.maxX() - leftSlackPoints &&
                left < search.label.maxX() + reachPoints && (!search.best || left < search.bestLeft)) {
                search.best = element;
                search.bestLeft = left;
            }
        }
    }
    for (const auto& child : AXSafe::children(element)) walk(child, depth + 1, search);
}

std::string labelText(const DialogControl& control) {
    if (control.title) return *control.title;
    if (control.desc) return *control.desc;
    if (control.value) return *control.value;
    return {};
}

}  // namespace

std::optional<AXElement> gainSliderBelow(const AXElement& window) {
    std::vector<CollectedControl> controls;
    AXBudget budget{platform::clock().deadlineAfter(platform::Seconds(LogicDialog::walkSeconds)), sliderWalkCap};
    LogicDialog::collectControls(window, "0", 0, labelSearchDepth, LogicDialog::controlRoles(), controls, budget);
    for (const auto& [element, control] : controls) {
        if (labelText(control) != "Gain:") continue;
        const auto frame = AXSafe::frame(element);
        if (!frame) continue;
        SliderWalk search{*frame, 0, std::nullopt, 0};
        walk(window, 0, search);
        if (search.best) return search.best;
    }
    return std::nullopt;
}

std::optional<AXElement> gainSlider(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    return gainSliderBelow(*window);
}

std::optional<double> read(int32_t pid) {
    const auto slider = gainSlider(pid);
    if (!slider) return std::nullopt;
    if (auto value = AXSafe::number(*slider)) return *value;
    return std::nullopt;
}

std::optional<std::string> set(int32_t pid, double db) {
    const auto slider = gainSlider(pid);
    if (!slider) return "The Region inspector's Gain was not found \u2014 show the inspector (I).";
    (void)slider->setAttribute("AXValue", platform::AXValue(db));
    pause(setSettleSeconds);
    if (const auto value = AXSafe::number(*slider); value && std::fabs(*value - db) <= tolerance) return std::nullopt;
    const auto again = AXSafe::number(*slider);
    return fmt::format("Region gain did not take {:.1f} dB (it reads {}).", db,
                       again ? fmt::format("{:.1f}", *again) : std::string("nothing"));
}

bool toggleInspector(int32_t pid) { return LogicMenu::press({"View", "Inspector"}, pid).wasPressed(); }

}  // namespace LogicRegionGain
}  // namespace tavrel
