#include "QVXCore/Strips/ChainApplier.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Strips/LogicStripReader.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel::ChainApplier {

namespace {

namespace fs = std::filesystem;
using ChannelStripFile::Kind;
using CSPOutcome = ChannelStripPresets::Outcome;

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

std::string couldNotWrite(const StudioChain& chain, std::string_view error) {
    return fmt::format("{} could not be written: {}", chain.name, error);
}

// Loads a written strip, taking the way back first: this is the run's first
// change to the project. Done carries the loaded plug-ins as one report.
Outcome load(const StudioChain& strip, Kind kind, const fs::path& settingsFolder, int32_t pid, bool confirmed,
             std::optional<ProjectSafety::ReturnPoint>& point) {
    auto before = ProjectSafety::makeReturnPoint(pid, false);
    const auto loaded = ChannelStripPresets::apply(strip.preset(kind, settingsFolder), pid, confirmed);
    if (const auto* l = std::get_if<CSPOutcome::Loaded>(&loaded.value)) {
        before.addStep(ProjectSafety::readUndoTitle(pid));
        point = std::move(before);
        return Outcome::done(l->track, {{fmt::format("{}", fmt::join(l->plugins, ", ")), {}, true}});
    }
    if (const auto* n = std::get_if<CSPOutcome::NeedsConfirmation>(&loaded.value))
        return Outcome::needsConfirmation(n->plugins);
    return Outcome::refused(std::get<CSPOutcome::Refused>(loaded.value).sentence);
}

std::vector<std::string> lines(const std::vector<PluginControls::Result>& results) {
    std::vector<std::string> out;
    for (const auto& result : results) out.push_back(result.text());
    return out;
}

// The report of an insert that failed or opened no window; none when the
// window is there.
std::optional<SlotReport> insertFailure(std::string_view name, const LogicMixer::Insertion& inserted) {
    if (!inserted.change.isDone()) return SlotReport{std::string(name), {inserted.change.sentence}, false};
    if (!inserted.window)
        return SlotReport{std::string(name), {inserted.change.sentence + " inserted; its window did not open"}, false};
    return std::nullopt;
}

SlotReport applyPlugin(const PluginChoice& choice, int32_t pid, ProjectSafety::ReturnPoint& point) {
    const auto& name = choice.plugin.name;
    const auto inserted = LogicMixer::insertPlugin(name, choice.plugin.maker, pid);
    if (inserted.change.isDone()) point.addStep(ProjectSafety::readUndoTitle(pid));
    if (auto failed = insertFailure(name, inserted)) return *failed;
    const auto& window = *inserted.window;
    if (!PluginControls::showControls(window)) {
        PluginWindows::pressControl(window);
        return {name, {"its window did not switch to Controls"}, false};
    }
    const auto results = applySettings(choice.settings, PluginControls::read(window), window);
    const bool ok = std::ranges::all_of(results, &PluginControls::Result::isSet);
    if (ok) {
        const auto close = ChannelStripPresets::collect(window, 4000, LogicStrip::isCloseButton);
        if (!close.empty()) {
            close.front().performAction("AXPress");
            pause(0.4);
        }
    } else {
        PluginWindows::pressControl(window);
    }
    return {name, lines(results), ok};
}

SlotReport applyStockAfter(const StudioChain& chain, std::size_t index, const ChannelStripFile::Slot& slot,
                           const ChannelStripFile::Templates& templates, const fs::path& pluginSettings, int32_t pid,
                           ProjectSafety::ReturnPoint& point) {
    const std::string display(ChannelStripFile::displayName(slot.plugin));
    const auto url = settingURL(chain.name, index, slot.plugin, pluginSettings);
    const auto bytes = ChannelStripFile::pluginSetting(slot.plugin, slot.values, templates.slots);
    if (!bytes) return {display, {"its setting could not be written: " + bytes.error().description()}, false};
    if (auto written = Files::writeAtomically(url, *bytes); !written)
        return {display, {"its setting could not be written: " + written.error()}, false};

    const auto inserted = LogicMixer::insertPlugin(display, std::nullopt, pid);
    if (inserted.change.isDone()) point.addStep(ProjectSafety::readUndoTitle(pid));
    if (auto failed = insertFailure(display, inserted)) return *failed;
    const auto chosen =
        PluginWindows::chooseSetting(url.stem().string(), {std::string(StudioChains::folder)}, *inserted.window);
    if (chosen.isDone()) point.addStep(ProjectSafety::readUndoTitle(pid));
    PluginWindows::pressControl(*inserted.window);
    return {display, {chosen.sentence}, chosen.isDone()};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (const auto* d = std::get_if<Outcome::Done>(&outcome.value)) {
        out << "done(track " << d->track;
        for (const auto& slot : d->slots)
            out << fmt::format("; {} {} [{}]", slot.plugin, slot.ok ? "ok" : "not ok", fmt::join(slot.results, " | "));
        return out << ")";
    }
    if (const auto* n = std::get_if<Outcome::NeedsConfirmation>(&outcome.value))
        return out << fmt::format("needsConfirmation({})", fmt::join(n->plugins, ", "));
    return out << "refused(\"" << std::get<Outcome::Refused>(outcome.value).sentence << "\")";
}

fs::path pluginSettingsFolder() { return Places::home() / "Music/Audio Music Apps/Plug-In Settings"; }

fs::path settingURL(std::string_view chainName, std::size_t stepIndex, ChannelStripFile::Plugin plugin,
                    const fs::path& folder) {
    return folder / std::string(ChannelStripFile::displayName(plugin)) / std::string(StudioChains::folder) /
           fmt::format("{} {}.pst", chainName, stepIndex + 1);
}

std::vector<PluginControls::Result> applySettings(const std::vector<ParameterSetting>& settings,
                                                  const std::vector<PluginControls::Parameter>& parameters,
                                                  const platform::AXElement& window) {
    std::vector<std::string> names;
    for (const auto& parameter : parameters) names.push_back(parameter.name);
    std::vector<PluginControls::Result> results;
    for (const auto& setting : settings) {
        const auto found = PluginParameterNames::index(setting.names, names);
        if (!found) {
            results.push_back(PluginControls::Result::missing(setting.names.empty() ? "?" : setting.names.front()));
            continue;
        }
        const auto& parameter = parameters[*found];
        results.push_back(
            PluginControls::set(setting.value, parameter.name, parameter.kind, parameter.element, window));
    }
    return results;
}

Outcome apply(const StudioChain& chain, const std::vector<ChainPlan::Step>& plan, int32_t pid,
              const ChannelStripFile::Templates& templates, const fs::path& settingsFolder,
              const fs::path& pluginSettings, bool confirmed) {
    const bool hasPlugins =
        std::ranges::any_of(plan, [](const ChainPlan::Step& s) { return std::holds_alternative<PluginChoice>(s); });
    std::optional<ProjectSafety::ReturnPoint> point;

    if (!hasPlugins) {
        // The kind loaded is written too, also when the chain names no kind:
        // a stale file from an earlier run must not stand in for it.
        const Kind kind = chain.kinds.empty() ? Kind::audioTrack : chain.kinds.front();
        auto kinds = chain.kinds;
        if (kinds.empty()) kinds.push_back(kind);
        for (const Kind k : kinds)
            if (auto written = chain.write(k, settingsFolder, templates); !written)
                return Outcome::refused(couldNotWrite(chain, written.error()));
        auto outcome = load(chain, kind, settingsFolder, pid, confirmed, point);
        outcome.returnPoint = std::move(point);
        return outcome;
    }

    if (!LogicFront::bringForward(pid, 4.0)) return Outcome::refused("Logic could not be brought to the front.");
    const auto reading = LogicStrip::read(pid);
    const Kind kind = reading && reading->kind == LogicPreset::Target::bus ? Kind::aux : Kind::audioTrack;

    ChainPlan leading{plan};
    StudioChain start;
    start.name = chain.name + " (start)";
    start.use = chain.use;
    start.after = chain.after;
    start.award = chain.award;
    start.source = chain.source;
    start.url = chain.url;
    start.slots = leading.stockSlots();
    start.kinds = {kind};
    if (auto written = start.write(kind, settingsFolder, templates); !written)
        return Outcome::refused(couldNotWrite(chain, written.error()));

    auto outcome = load(start, kind, settingsFolder, pid, confirmed, point);
    auto* done = std::get_if<Outcome::Done>(&outcome.value);
    if (!done) return outcome;

    done->slots.clear();
    for (const auto& slot : start.slots)
        done->slots.push_back({std::string(ChannelStripFile::displayName(slot.plugin)), {"in the loaded setting"}, true});
    for (std::size_t index = start.slots.size(); index < plan.size(); ++index) {
        const auto& step = plan[index];
        SlotReport report =
            std::holds_alternative<PluginChoice>(step)
                ? applyPlugin(std::get<PluginChoice>(step), pid, *point)
                : applyStockAfter(chain, index, std::get<ChainPlan::Logic>(step), templates, pluginSettings, pid,
                                  *point);
        const bool ok = report.ok;
        done->slots.push_back(std::move(report));
        if (!ok) break;
    }
    outcome.returnPoint = std::move(point);
    return outcome;
}

}  // namespace tavrel::ChainApplier
