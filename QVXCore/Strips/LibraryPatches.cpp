// Library patches, plug-in settings and the wait for a setting's plug-ins.

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripInsert.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel {

namespace {

using ChannelStripPresets::Outcome;
using LogicStrip::Change;
using platform::AXElement;
using platform::AXRect;

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

const std::vector<std::string> libraryPath = {"View", "Library"};

std::optional<AXElement> libraryBrowser(const AXElement& window) {
    const auto found = ChannelStripPresets::collect(window, ChannelStripPresets::columnBudget, LogicStrip::isLibraryBrowser);
    if (found.empty()) return std::nullopt;
    return found.front();
}

bool inView(const AXElement& entry, const AXElement& browser) {
    const auto frame = AXSafe::frame(entry);
    const auto area = AXSafe::frame(browser);
    if (!frame || !area) return false;
    const double x = frame->minX() + frame->size.width / 2, y = frame->minY() + frame->size.height / 2;
    return x >= area->minX() - 1 && x <= area->maxX() + 1 && y >= area->minY() - 1 && y <= area->maxY() + 1;
}

// Every plug-in read has a slot name it begins or that begins it.
bool matchesSlotNames(const std::vector<std::string>& plugins, const std::vector<std::string>& slotNames) {
    for (const auto& plugin : plugins) {
        const bool match = std::ranges::any_of(slotNames, [&](const std::string& slot) {
            return slot.starts_with(plugin) || plugin.starts_with(slot);
        });
        if (!match) return false;
    }
    return true;
}

}  // namespace

namespace LogicStrip {

std::optional<std::vector<std::string>> waitForPlugins(const std::vector<std::string>& expected,
                                                       const std::vector<std::string>& before, int32_t pid) {
    std::optional<std::vector<std::string>> previous;
    for (int k = 0; k < 27; ++k) {
        if (k > 0) pause(0.3);
        const auto reading = read(pid);
        auto current = reading ? reading->plugins : std::vector<std::string>{};
        if (holdsPlugins(current, expected, before)) {
            if (!expected.empty()) return current;
            if (previous && *previous == current) return current;
        }
        previous = std::move(current);
    }
    return std::nullopt;
}

void revealInLibrary(const AXElement& entry, const AXElement& browser, bool firstStep) {
    if (inView(entry, browser)) return;
    entry.performAction("AXScrollToVisible");
    pause(0.3);
    if (inView(entry, browser) || !firstStep) return;
    AXElement current = entry;
    for (int k = 0; k < 6; ++k) {
        if (AXSafe::string(current, "AXRole") == "AXScrollArea") {
            const auto bar = AXSafe::attribute(current, "AXVerticalScrollBar");
            if (const auto* element = bar ? bar->as<AXElement>() : nullptr; element && *element) {
                (void)AXSafe::setValue(*element, 0);
                pause(0.3);
                return;
            }
        }
        const auto parent = AXSafe::attribute(current, "AXParent");
        const auto* above = parent ? parent->as<AXElement>() : nullptr;
        if (!above || !*above) return;
        current = *above;
    }
}

Outcome loadLibraryPatch(const LogicPreset& preset, int32_t pid, bool confirmed) {
    if (preset.kind != LogicPreset::Kind::patch) return Outcome::refused(preset.name + " is not a patch.");
    if (!LogicFront::bringForward(pid, 4.0)) return Outcome::refused("Logic could not be brought to the front.");
    const auto start = read(pid);
    if (!start) return Outcome::refused("Select one track or bus in Logic, with the inspector showing.");
    if (start->kind && *start->kind != preset.target)
        return Outcome::refused(fmt::format("{} is for {}; the selected track is one of the {}.", preset.name,
                                            ChannelStripPresets::kindWords(preset.target),
                                            ChannelStripPresets::kindWords(*start->kind)));
    if (!start->plugins.empty() && !confirmed) return Outcome::needsConfirmation(start->plugins);

    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return Outcome::refused("Logic's window was not found.");
    const bool wasShowing = libraryBrowser(*window).has_value();
    if (!wasShowing) {
        if (!LogicMenu::press(libraryPath, pid).wasPressed())
            return Outcome::refused("View \u203A Library could not be chosen.");
        pause(1.0);
    }
    // From here every answer leaves the Library as it was found.
    const auto answer = [&](Outcome outcome) {
        if (!wasShowing) (void)LogicMenu::press(libraryPath, pid);
        return outcome;
    };
    const auto browser = libraryBrowser(*window);
    if (!browser) return answer(Outcome::refused("Logic's Library did not show."));

    std::vector<std::string> path{"User Patches"};
    path.insert(path.end(), preset.folders.begin(), preset.folders.end());
    path.push_back(preset.name);
    std::vector<std::string> lines;
    for (std::size_t k = 1; k <= path.size(); ++k) {
        const auto& title = path[k - 1];
        const auto entries = ChannelStripPresets::collect(*browser, ChannelStripPresets::columnBudget,
                                                          [&](const AXElement& e) { return isStaticText(e, title); });
        if (entries.empty()) return answer(Outcome::refused(fmt::format("Step {} is not in Logic's Library.", k)));
        if (entries.size() > 1)
            return answer(Outcome::refused(fmt::format("Step {} is in the Library {} times.", k, entries.size())));
        revealInLibrary(entries.front(), *browser, k == 1);
        const auto click = FolderExpander::click(entries.front(), pid, false);
        if (!click.wasClicked())
            return answer(Outcome::refused(
                fmt::format("Step {} of the Library could not be clicked: {}.", k, click.description())));
        lines.push_back(fmt::format("step {} clicked", k));
        pause(0.8);
    }
    setLastLibrarySteps(std::move(lines));

    // Logic may fill the strip in stages: only a change read three times
    // alike is the patch. A patch whose plug-ins are known never comes out
    // as an empty strip.
    std::optional<std::vector<std::string>> previous;
    int equalInARow = 0;
    std::optional<std::vector<std::string>> accepted;
    for (int k = 0; k < 30 && !accepted; ++k) {
        if (k > 0) pause(0.3);
        const auto reading = read(pid);
        if (!reading) {
            equalInARow = 0;
            previous.reset();
            continue;
        }
        equalInARow = previous && *previous == reading->plugins ? equalInARow + 1 : 0;
        previous = reading->plugins;
        const bool changed = reading->plugins != start->plugins;
        if (!changed || equalInARow < 2) continue;
        if (!preset.slotNames.empty() && reading->plugins.empty()) continue;
        if (!preset.slotNames.empty() && !matchesSlotNames(reading->plugins, preset.slotNames)) break;
        accepted = reading->plugins;
    }
    if (!accepted) {
        const auto last = read(pid);
        const std::string shown =
            last && !last->plugins.empty() ? fmt::format("{}", fmt::join(last->plugins, ", ")) : std::string("nothing");
        return answer(Outcome::refused(
            fmt::format("Logic's Library was clicked, but the strip did not change to the patch ({}).", shown)));
    }
    return answer(Outcome::loaded(start->track, *accepted));
}

}  // namespace LogicStrip

namespace PluginWindows {

Change chooseSetting(std::string_view setting, const std::vector<std::string>& folders, const AXElement& window) {
    const auto popups = ChannelStripPresets::collect(
        window, 4000, [](const AXElement& e) { return AXSafe::string(e, "AXRole") == "AXPopUpButton"; });
    if (popups.empty()) return Change::refused("The plug-in's settings menu was not found.");
    const auto popup = popups.front();
    AXSafe::perform(popup, "AXPress", 0.5f);

    std::optional<AXElement> menu;
    for (int look = 0; look < 10 && !menu; ++look) {
        pause(0.15);
        for (const auto& child : AXSafe::children(popup))
            if (AXSafe::string(child, "AXRole") == "AXMenu") {
                menu = child;
                break;
            }
        if (!menu) menu = ChannelStripPresets::openMenu(window);
    }
    if (!menu) return Change::refused("The plug-in's settings menu did not open.");

    std::vector<std::string> path = folders;
    path.emplace_back(setting);
    auto items = ChannelStripPresets::menuItems(*menu, path);
    if (items.empty() && !folders.empty()) items = ChannelStripPresets::menuItems(*menu, {std::string(setting)});
    if (items.size() != 1) {
        ChannelStripPresets::closeMenu(*menu);
        if (items.empty()) return Change::refused(fmt::format("{} is not in the plug-in's settings.", setting));
        return Change::refused(fmt::format("{} is in the plug-in's settings {} times.", setting, items.size()));
    }
    AXSafe::perform(items.front(), "AXPress", 0.5f);
    auto value = AXSafe::string(popup, "AXValue");
    for (int k = 0; k < 10 && value != setting; ++k) {
        pause(0.15);
        value = AXSafe::string(popup, "AXValue");
    }
    if (value == setting) return Change::done(std::string(setting));
    return Change::refused(fmt::format("The plug-in shows \"{}\", not {}.", value.value_or("nothing"), setting));
}

}  // namespace PluginWindows

namespace LogicMixer {

Change insertPluginWithSetting(std::string_view name, const std::optional<std::string>& manufacturer,
                               const std::optional<std::string>& setting, const std::vector<std::string>& folders,
                               int32_t pid) {
    if (!LogicFront::bringForward(pid, 4.0)) return Change::refused("Logic could not be brought to the front.");
    auto inserted = insertPlugin(name, manufacturer, pid);
    if (!inserted.change.isDone()) return inserted.change;
    if (!setting) {
        if (inserted.window) PluginWindows::pressControl(*inserted.window);
        return inserted.change;
    }
    if (!inserted.window)
        return Change::refused(fmt::format("{} was inserted, but its window did not open to choose {}.", name, *setting));
    auto chosen = PluginWindows::chooseSetting(*setting, folders, *inserted.window);
    PluginWindows::pressControl(*inserted.window);
    return chosen;
}

}  // namespace LogicMixer
}  // namespace tavrel
