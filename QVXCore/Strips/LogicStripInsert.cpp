#include "QVXCore/Strips/LogicStripInsert.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

using LogicStrip::Change;
using platform::AXElement;
using platform::AXRect;

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

double midY(const AXRect& rect) { return rect.minY() + rect.size.height / 2; }

// The two strips differ only in which button they start from and how they
// word what went wrong.
struct Target {
    bool output = false;
    std::optional<AXElement> button(const AXElement& window) const {
        return output ? LogicMixer::outputSettingButton(window) : ChannelStripPresets::settingButton(window);
    }
    std::string notShown() const {
        return output ? "The output strip is not in the inspector."
                      : "The selected track's channel strip is not in the inspector.";
    }
    std::string noSlot() const {
        return output ? "The output strip has no empty effect slot." : "The strip has no empty effect slot.";
    }
    std::string unclicked(const FolderExpander::ClickResult& click) const {
        return fmt::format("{}{}.",
                           output ? "The output strip's empty slot could not be clicked: "
                                  : "The empty slot could not be clicked: ",
                           click.description());
    }
    std::string notInMenu(std::string_view name, const std::optional<std::string>& maker) const {
        if (output || !maker) return fmt::format("{} is not in Logic's plug-in menu.", name);
        return fmt::format("{} is not in Logic's plug-in menu under {}.", name, *maker);
    }
    std::string readsOther(std::string_view name, const std::vector<std::string>& names) const {
        if (output) return fmt::format("After choosing {}, the output strip reads {}.", name, fmt::join(names, ", "));
        return fmt::format("After choosing {}, the strip reads {} \u2014 not it as the next plug-in.", name,
                           fmt::join(names, ", "));
    }
};

// Whether the bottom name N stands for the requested name.
bool standsFor(std::string_view requested, std::string_view shown, bool allowFolded) {
    if (requested.starts_with(shown)) return true;
    if (shown.starts_with(Text::prefixCharacters(requested, 10))) return true;
    if (!allowFolded) return false;
    const auto folded = PluginCatalog::normalized(shown);
    return Text::characterCount(folded) >= 4 && PluginCatalog::normalized(requested).starts_with(folded);
}

std::optional<AXElement> waitForWindow(const AXElement& application, const std::vector<AXElement>& before, int looks,
                                       bool lookFirst) {
    if (lookFirst)
        if (auto window = LogicStrip::newDialog(AXSafe::windows(application), before)) return window;
    for (int k = 0; k < looks; ++k) {
        pause(0.2);
        if (auto window = LogicStrip::newDialog(AXSafe::windows(application), before)) return window;
    }
    return std::nullopt;
}

LogicMixer::Insertion insertInto(const Target& target, std::string_view name,
                                 const std::optional<std::string>& manufacturer, int32_t pid) {
    const auto application = AXSafe::application(pid);
    const auto window = AXSafe::mainWindow(application);
    if (!window) return {Change::refused(target.notShown()), std::nullopt};
    const auto button = target.button(*window);
    const auto buttonFrame = button ? AXSafe::frame(*button) : std::nullopt;
    if (!buttonFrame) return {Change::refused(target.notShown()), std::nullopt};

    const auto list = LogicStrip::controls(*window, *buttonFrame);
    const auto before = LogicStrip::pluginNames(list);
    const auto empty = LogicStrip::effectSlots(list);
    if (empty.empty()) return {Change::refused(target.noSlot()), std::nullopt};
    const auto slot = empty.front().element;

    const auto windowsBefore = AXSafe::windows(AXSafe::application(pid));
    auto click = FolderExpander::ClickResult::refused("");
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) pause(0.6);
        click = FolderExpander::click(slot, pid, false);
        if (click.wasClicked()) break;
    }
    if (!click.wasClicked()) return {Change::refused(target.unclicked(click)), std::nullopt};

    std::optional<AXElement> menu;
    for (int look = 0; look < 12 && !menu; ++look) {
        pause(0.15);
        menu = ChannelStripPresets::openMenu(*window);
    }
    if (!menu) return {Change::refused("The plug-in menu did not open."), std::nullopt};

    const auto entry = LogicStrip::findPluginItem(name, manufacturer, *menu);
    if (!entry) {
        ChannelStripPresets::closeMenu(*menu);
        return {Change::refused(target.notInMenu(name, manufacturer)), std::nullopt};
    }
    AXSafe::perform(LogicStrip::channelFormatItem(*entry), "AXPress", 0.5f);

    auto names = LogicStrip::pluginNames(LogicStrip::controls(*window, *buttonFrame));
    for (int read = 0; read < 20 && names.size() == before.size(); ++read) {
        pause(0.15);
        names = LogicStrip::pluginNames(LogicStrip::controls(*window, *buttonFrame));
    }
    if (names.size() != before.size() + 1 || !standsFor(name, names.back(), !target.output))
        return {Change::refused(target.readsOther(name, names)), std::nullopt};
    const std::string shown = names.back();

    auto pluginWindow = waitForWindow(application, windowsBefore, 10, true);
    if (!pluginWindow) {
        const auto now = LogicStrip::controls(*window, *buttonFrame);
        std::optional<AXRect> row;
        for (const auto& control : now)
            if (control.role == "AXGroup" && control.desc == shown) row = control.frame;
        if (row) {
            const auto open = std::ranges::find_if(now, [&](const LogicStrip::Control& c) {
                return c.desc == "open" && std::abs(midY(c.frame) - midY(*row)) < 4;
            });
            if (open != now.end()) {
                open->element.performAction("AXPress");
                pluginWindow = waitForWindow(application, windowsBefore, 15, false);
            }
        }
    }
    return {Change::done(shown), pluginWindow};
}

}  // namespace

namespace LogicMixer {

Insertion insertPlugin(std::string_view name, const std::optional<std::string>& manufacturer, int32_t pid) {
    return insertInto(Target{false}, name, manufacturer, pid);
}

Insertion insertOutputPlugin(std::string_view name, const std::optional<std::string>& manufacturer, int32_t pid) {
    return insertInto(Target{true}, name, manufacturer, pid);
}

std::optional<AXElement> outputSettingButton(const AXElement& window) {
    if (auto pair = ChannelStripPresets::settingButtonPair(window)) return pair->second;
    return std::nullopt;
}

std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> readOutputStrip(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    const auto button = outputSettingButton(*window);
    const auto frame = button ? AXSafe::frame(*button) : std::nullopt;
    if (!frame) return std::nullopt;
    return std::pair{LogicStrip::pluginNames(LogicStrip::controls(*window, *frame)),
                     LogicStrip::textsBelow(*window, *frame)};
}

}  // namespace LogicMixer

namespace PluginWindows {

void pressControl(const AXElement& window) {
    const auto buttons = ChannelStripPresets::collect(window, 4000, LogicStrip::isCloseButton);
    if (buttons.empty()) return;
    buttons.front().performAction("AXPress");
    pause(0.4);
}

}  // namespace PluginWindows
}  // namespace tavrel
