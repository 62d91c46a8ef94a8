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

// Waves plug-in states of a Logic preset written as Waves preset files (".xps").
namespace WavesPresets {

struct Preset {
    std::string plugin;  // as found, unescaped
    std::string subComponent;
    std::string version;
    std::string genericType;
    std::string file;  // the whole .xps text
    std::vector<std::string> parameters;
    bool operator==(const Preset&) const = default;
};

struct Written {
    std::string plugin;
    std::filesystem::path url;
    bool operator==(const Written&) const = default;
};

// "/Users/Shared/Waves/Plug-In Settings".
const std::filesystem::path& settingsFolder();
std::vector<Preset> presets(std::string_view bytes, std::string_view name);
// One "Waves_XPst" chunk; none when a required part is missing.
std::optional<Preset> preset(std::string_view chunk, std::string_view name);
// Into root/"<plugin> User Presets", never replacing a file.
std::expected<std::vector<Written>, std::error_code> write(const std::vector<Preset>& presets, std::string_view name,
                                                           const std::filesystem::path& root);

}  // namespace WavesPresets
}  // namespace tavrel
