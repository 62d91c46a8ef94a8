#pragma once

#include "QVXCore/Strips/AUPresets.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavrel {

// Audio Unit states of JUCE plug-ins carried over to Pro Tools as plug-in
// settings files (".tfx").
namespace ProToolsPresets {

struct Preset {
    std::string plugin;  // label: the preset's name, else the subtype code
    std::string manufacturer;
    std::string product;
    std::string file;  // the whole .tfx
    bool operator==(const Preset&) const = default;
};

struct Written {
    std::string plugin;
    std::filesystem::path url;
    bool operator==(const Written&) const = default;
};

// "~/Documents/Pro Tools/Plug-In Settings", made on first use.
const std::filesystem::path& userFolder();

// One preset for each JUCE plug-in state in a Logic setting file's bytes.
std::vector<Preset> presets(std::string_view bytes);
// None unless the state holds "jucePluginState" as data.
std::optional<Preset> preset(const AUPresets::State& state);
// None unless all three codes are four bytes.
std::optional<Preset> settingsFile(std::string_view state, std::string_view manufacturer, std::string_view product,
                                   std::string_view label, std::string_view type = "jcaa");
// The folder under `root` that already holds a .tfx of the same plug-in
// (bytes 8 to 15 are its manufacturer and product codes).
std::optional<std::filesystem::path> existingFolder(const Preset& preset, const std::filesystem::path& root);
// Each preset into its plug-in's folder, never replacing a file; the first
// error ends the call.
std::expected<std::vector<Written>, std::error_code> write(const std::vector<Preset>& presets, std::string_view name,
                                                           const std::filesystem::path& root);

}  // namespace ProToolsPresets
}  // namespace tavrel
