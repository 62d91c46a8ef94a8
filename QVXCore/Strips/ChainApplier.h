#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Plugins/ChainPlan.h"
#include "QVXCore/Plugins/PluginControls.h"
#include "QVXCore/Plugins/StudioChains.h"
#include "QVXCore/Strips/ChannelStripFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

// Puts a saved chain onto the track selected in Logic, through Logic's own
// files and menus: the stock plug-ins at the head go into a generated
// channel-strip setting that the strip's Setting menu loads, Audio Units are
// inserted one by one and their controls set in their windows, and stock
// plug-ins after an Audio Unit are written as plug-in settings and chosen in
// their windows. Blocks its caller while Logic answers.
namespace ChainApplier {

// One plug-in handled: its name (a loaded strip's plug-ins joined with
// ", "), its lines and whether it went through.
struct SlotReport {
    std::string plugin;
    std::vector<std::string> results;
    bool ok = false;
    bool operator==(const SlotReport&) const = default;
};

struct Outcome {
    struct Done {
        int track = 0;
        std::vector<SlotReport> slots;  // up to and including the one that stopped the run
        bool operator==(const Done&) const = default;
    };
    struct NeedsConfirmation {
        std::vector<std::string> plugins;
        bool operator==(const NeedsConfirmation&) const = default;
    };
    struct Refused {
        std::string sentence;
        bool operator==(const Refused&) const = default;
    };
    std::variant<Done, NeedsConfirmation, Refused> value;
    // The way back, taken before the first change to the project and
    // carrying that run's changes; none when nothing was changed. Carried,
    // not compared.
    std::optional<ProjectSafety::ReturnPoint> returnPoint;

    static Outcome done(int track, std::vector<SlotReport> slots) { return {Done{track, std::move(slots)}, {}}; }
    static Outcome needsConfirmation(std::vector<std::string> plugins) {
        return {NeedsConfirmation{std::move(plugins)}, {}};
    }
    static Outcome refused(std::string sentence) { return {Refused{std::move(sentence)}, {}}; }

    bool operator==(const Outcome& other) const { return value == other.value; }
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// "~/Music/Audio Music Apps/Plug-In Settings".
std::filesystem::path pluginSettingsFolder();
// folder / stock plug-in / "Tavrel" / "<chain> <step + 1>.pst".
std::filesystem::path settingURL(std::string_view chainName, std::size_t stepIndex, ChannelStripFile::Plugin plugin,
                                 const std::filesystem::path& folder);

// One result per setting, in order: the control its names designate is set,
// or the setting's first name ("?" without one) is not found.
std::vector<PluginControls::Result> applySettings(const std::vector<ParameterSetting>& settings,
                                                  const std::vector<PluginControls::Parameter>& parameters,
                                                  const platform::AXElement& window);

Outcome apply(const StudioChain& chain, const std::vector<ChainPlan::Step>& plan, int32_t pid,
              const ChannelStripFile::Templates& templates, const std::filesystem::path& settingsFolder,
              const std::filesystem::path& pluginSettings, bool confirmed);

}  // namespace ChainApplier
}  // namespace tavrel
