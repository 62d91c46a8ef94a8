#pragma once

#include "QVXCore/Plugins/InstalledAudioUnits.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

// Which plug-ins a Logic channel-strip file (".cst") holds, in stored order,
// under names a user knows. Logic's own plug-ins are stored by a short name
// and an identifier; the identifiers are named after the plug-in folders of
// Logic's plug-in settings, whose ".pst" files carry them.
namespace PresetContents {

struct Plugin {
    std::string name;
    std::optional<InstalledAudioUnits::Component> component;  // Audio Units only
    std::string slotName;                                     // the first 10 characters of a name

    bool operator==(const Plugin&) const = default;
};
struct PluginHash {
    std::size_t operator()(const Plugin& plugin) const;
};

using IdentifierIndex = std::unordered_map<std::uint32_t, std::string>;

// Logic's short names with the names Logic shows ("Comp" → "Compressor").
const std::unordered_map<std::string, std::string>& shortNames();

// "/Library/Application Support/Logic/Plug-In Settings", then the user's own.
std::vector<std::filesystem::path> settingsFolders();

// Plug-in identifiers named after the folder whose ".pst" files carry them.
// An earlier folder's name is never replaced. Three bad headers give up on
// a plug-in's folder. Never fails.
IdentifierIndex identifierIndex(const std::vector<std::filesystem::path>& folders);

// The plug-ins in a channel-strip file's bytes: Logic's own in file order,
// then the Audio Units; repeats dropped. Never fails.
std::vector<Plugin> plugins(std::string_view bytes, const IdentifierIndex& index,
                            const InstalledAudioUnits* installed = nullptr);

// "Maker: Name" → "Name"; a name with nothing after a first ": " is kept whole.
std::string withoutMaker(std::string_view fullName);

}  // namespace PresetContents
}  // namespace tavrel
