#pragma once

#include "QVXCore/Plugins/InstalledAudioUnits.h"
#include "QVXCore/Plugins/PluginParameters.h"
#include "QVXCore/Strips/ChannelStripFile.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tavrel {

// A plug-in of another maker that can do a slot's job, with its settings.
struct PluginChoice {
    AudioUnitRef plugin;
    std::vector<ParameterSetting> settings;
    bool isEngineers = false;  // the recipe's own plug-in; planning ignores it
    bool verified = false;     // only verified choices are planned
    bool operator==(const PluginChoice&) const = default;
};

struct ChainSlot {
    ChannelStripFile::Slot stock;
    std::vector<PluginChoice> choices;  // best first
    bool operator==(const ChainSlot&) const = default;
};

// What is installed, and which of it the examined projects use.
struct PluginAvailability {
    std::vector<std::string> installed;  // installed names
    std::set<std::string> used;

    // Uses Logic marked missing, and uses of components not installed, add nothing.
    static PluginAvailability gather(const InstalledAudioUnits& units,
                                     const std::vector<std::filesystem::path>& projects);
    bool isInstalled(const AudioUnitRef& plugin) const;
    bool isUsed(const AudioUnitRef& plugin) const;
};

struct ChainPlan {
    using Logic = ChannelStripFile::Slot;
    using Step = std::variant<Logic, PluginChoice>;
    std::vector<Step> steps;  // one per slot

    // Without availability every step is stock. A used choice beats an
    // earlier one that is only installed; installed ones count only when
    // allowed.
    static ChainPlan make(const std::vector<ChainSlot>& slots, const std::optional<PluginAvailability>& availability,
                          bool allowInstalled);
    bool usesPlugins() const;
    // The stock steps before the first plug-in step.
    std::vector<ChannelStripFile::Slot> stockSlots() const;

    bool operator==(const ChainPlan&) const = default;
};

}  // namespace tavrel
