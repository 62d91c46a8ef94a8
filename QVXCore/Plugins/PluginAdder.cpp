#include "QVXCore/Plugins/PluginAdder.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Strips/LogicStripReader.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel::PluginAdder {

namespace {

const std::vector<std::string> inspectorPath = {"View", "Inspector"};

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (const auto* added = std::get_if<Outcome::Added>(&outcome.value))
        return out << fmt::format("added(track {}, {}, [{}])", added->track, added->plugin,
                                  fmt::join(added->plugins, ", "));
    return out << "refused(" << std::get<Outcome::Refused>(outcome.value).sentence << ")";
}

std::optional<std::string> refusal(const CatalogPlugin& plugin) {
    if (!plugin.loadsInLogic()) {
        std::vector<std::string> labels;
        for (const auto format : CatalogPlugin::allFormats)
            if (plugin.formats.contains(format)) labels.push_back(Text::uppercased(label(format)));
        return fmt::format("{} is {} only \u2014 Logic loads Audio Units.", plugin.name, fmt::join(labels, ", "));
    }
    switch (plugin.kind) {
        case CatalogPlugin::Kind::effect: return std::nullopt;
        case CatalogPlugin::Kind::instrument:
            return plugin.name +
                   " is an instrument: it goes in an instrument track's instrument slot, which is not done from here "
                   "yet.";
        case CatalogPlugin::Kind::midiEffect:
            return plugin.name + " is a MIDI effect: MIDI effect slots are not done from here yet.";
        case CatalogPlugin::Kind::other: return plugin.name + " is not an effect or an instrument.";
    }
    return std::nullopt;
}

std::pair<Outcome, std::optional<platform::AXElement>> addWithWindow(const CatalogPlugin& plugin, int32_t pid) {
    if (auto why = refusal(plugin)) return {Outcome::refused(std::move(*why)), std::nullopt};
    if (!LogicFront::bringForward(pid, 4.0)) return {Outcome::refused("Logic could not be brought to the front."), std::nullopt};

    bool opened = false;
    auto reading = LogicStrip::readSelected(pid);
    if (!reading) {
        const auto header = TrackSelection::tracksHeader(pid);
        const auto selected = header ? TrackSelection::selectedNumbers(*header) : TrackSelection::Selection{};
        if (selected.empty()) return {Outcome::refused("Select a track or bus in Logic first."), std::nullopt};
        if (selected.size() > 1)
            return {Outcome::refused(fmt::format("Select one track or bus in Logic, not {}.", selected.size())),
                    std::nullopt};
        if (!LogicMenu::press(inspectorPath, pid).wasPressed())
            return {Outcome::refused("View \u203A Inspector could not be chosen."), std::nullopt};
        for (int look = 0; look < 10 && !reading; ++look) {
            platform::clock().sleep(platform::Seconds{0.2});
            reading = LogicStrip::readSelected(pid);
        }
        if (!reading) {
            (void)LogicMenu::press(inspectorPath, pid);
            return {Outcome::refused("The selected track's channel strip did not show in Logic's inspector."),
                    std::nullopt};
        }
        opened = true;
    }
    const auto refuse = [&](std::string sentence) -> std::pair<Outcome, std::optional<platform::AXElement>> {
        if (opened) (void)LogicMenu::press(inspectorPath, pid);
        return {Outcome::refused(std::move(sentence)), std::nullopt};
    };

    // Logic files its own plug-ins by category, never under a maker.
    const std::optional<std::string> maker =
        plugin.formats.contains(CatalogPlugin::Format::logic) ? std::nullopt : plugin.maker;
    std::string last;
    for (const auto& name : plugin.logicMenuNames()) {
        auto inserted = LogicMixer::insertPlugin(name, maker, pid);
        if (inserted.change.isDone()) {
            const auto after = LogicStrip::readSelected(pid);
            return {Outcome::added(reading->track, inserted.change.sentence,
                                   after ? after->plugins : std::vector<std::string>{}),
                    inserted.window};
        }
        if (inserted.change.sentence.find("not in Logic's plug-in menu") == std::string::npos)
            return refuse(inserted.change.sentence);
        last = inserted.change.sentence;
    }
    return refuse(last);
}

Outcome add(const CatalogPlugin& plugin, int32_t pid) { return addWithWindow(plugin, pid).first; }

}  // namespace tavrel::PluginAdder
