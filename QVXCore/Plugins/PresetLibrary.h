#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Plugins/InstalledAudioUnits.h"
#include "QVXCore/Plugins/LogicPreset.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// The preset index: the presets lying in Logic's, Live's and Pro Tools'
// folders as `LogicPreset` entries. Keeps nothing between calls and reports
// nothing: what cannot be read gives no entry.
namespace PresetLibrary {

// Logic's five preset folders.
struct Roots {
    std::filesystem::path userSettings;        // channel strips (".cst") in target folders
    std::filesystem::path userPatches;         // ".patch" packages in target folders
    std::filesystem::path factorySettings;     // Logic's own channel strips
    std::filesystem::path userPluginSettings;  // ".pst", a folder per plug-in
    std::filesystem::path userAUPresets;       // ".aupreset", a folder per maker, then per plug-in

    // The two last default to "Plug-In Settings" and "AU Presets" beside `userSettings`.
    Roots(std::filesystem::path userSettings, std::filesystem::path userPatches, std::filesystem::path factorySettings,
          std::optional<std::filesystem::path> userPluginSettings = {},
          std::optional<std::filesystem::path> userAUPresets = {});
    // Under the home folder's "Music/Audio Music Apps", the factory strips in
    // "/Library/Application Support/Logic/Channel Strip Settings", Audio Unit
    // presets in "Library/Audio/Presets"; made afresh on every call.
    static Roots standard();

    bool operator==(const Roots&) const = default;
};

// A file found by a walk, with its path components below the walked root (its own name last).
using Found = std::pair<std::filesystem::path, std::vector<std::string>>;

// Every item under the root (its links resolved) whose lower-cased extension
// is wanted, in the file system's order; hidden items are skipped and
// ".patch" packages are listed but never entered.
std::vector<Found> files(const std::filesystem::path& root, const std::set<std::string>& extensions);

std::vector<LogicPreset> stripSettingEntries(const std::vector<Found>& found, bool isUser);
std::vector<LogicPreset> patchEntries(const std::vector<Found>& found);
std::vector<LogicPreset> pluginSettingEntries(const std::vector<Found>& found);
std::vector<LogicPreset> audioUnitPresetEntries(const std::vector<Found>& found, const InstalledAudioUnits& installed);
// None when the file lies less than two folders deep.
std::optional<LogicPreset> audioUnitPresetEntry(const Found& found, const InstalledAudioUnits& installed);
// The first ".cst" directly inside a patch package.
std::optional<std::filesystem::path> patchStripFile(const std::filesystem::path& patch);
// A number's low 32 bits as four Mac OS Roman characters.
std::string fourCharCode(std::int64_t value);

// Logic's user presets, sorted, then (when asked) its factory strips,
// sorted on their own. The plug-ins of user strips and patches are read
// with the contents reader's index of the plug-in settings folders (its
// standard ones unless given). Without installed units the component
// folders are scanned.
std::vector<LogicPreset> scan(const Roots& roots, bool includeFactory,
                              const std::optional<InstalledAudioUnits>& installed = std::nullopt,
                              const std::optional<std::vector<std::filesystem::path>>& settingsFolders = std::nullopt);

// By target raw text, then folders joined with "/", then lower-cased name.
bool precedes(const LogicPreset& a, const LogicPreset& b);
// Stable: ties keep their order.
void sortPresets(std::vector<LogicPreset>& presets);

// Live's user presets: racks (".adg") as channel strips, device presets
// (".adv") as plug-in presets; sorted.
std::vector<LogicPreset> scanLive(const std::filesystem::path& presetsFolder);
std::optional<LogicPreset> liveEntry(const Found& found);

// Pro Tools' track presets (for buses; Avid's own folders left out), then
// its plug-in settings; each part sorted.
std::vector<LogicPreset> scanProTools(const std::filesystem::path& documentsFolder);
std::vector<LogicPreset> trackPresetEntries(const std::vector<Found>& found);
std::vector<LogicPreset> proToolsPluginSettingEntries(const std::vector<Found>& found);

using CreationDate = std::function<std::optional<platform::WallTime>(const LogicPreset&)>;
// Drops files named "#…" and presets installed in bulk: three or more
// created within a second of each other's second. Input order kept.
std::vector<LogicPreset> withoutBulkInstalls(const std::vector<LogicPreset>& presets, const CreationDate& date);
// The same, each file dated by `creationDate`.
std::vector<LogicPreset> withoutBulkInstalls(const std::vector<LogicPreset>& presets);
// The file system's birth time of the item; none where it records none.
std::optional<platform::WallTime> creationDate(const std::filesystem::path& file);

}  // namespace PresetLibrary
}  // namespace tavrel
