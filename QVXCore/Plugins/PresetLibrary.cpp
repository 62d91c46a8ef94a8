#include "QVXCore/Plugins/PresetLibrary.h"

#include "QVXCore/Plugins/PresetContents.h"
#include "QVXCore/Plugins/PresetFiles.h"
#include "QVXCore/Strips/AUPresets.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/PlistValue.h"
#include "QVXCore/Support/Text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace tavrel::PresetLibrary {

namespace fs = std::filesystem;
using Target = LogicPreset::Target;
using Kind = LogicPreset::Kind;

namespace {

// Channel strips are a few kilobytes; anything near this is not one.
constexpr std::uintmax_t stripFileLimit = std::uintmax_t(64) << 20;

std::string lowerExtension(const fs::path& path) {
    const std::string extension = path.extension().string();
    return Text::lowercased(extension.empty() ? extension : extension.substr(1));
}

std::string stem(const std::vector<std::string>& components) { return fs::path(components.back()).stem().string(); }

std::vector<std::string> between(const std::vector<std::string>& components, std::size_t first) {
    return {components.begin() + static_cast<std::ptrdiff_t>(first), components.end() - 1};
}

std::vector<LogicPreset> targetFolderEntries(const std::vector<Found>& found, Kind kind, bool isUser) {
    std::vector<LogicPreset> out;
    for (const auto& [url, components] : found) {
        if (components.size() < 2) continue;
        const auto target = Target::fromFolderName(components.front());
        if (!target) continue;
        out.emplace_back(url, stem(components), kind, *target, between(components, 1), isUser);
    }
    return out;
}

// The file's bytes given to the contents reader; the entry is left as it is when they cannot be read.
void readPlugins(LogicPreset& preset, const PresetContents::IdentifierIndex& index,
                 const InstalledAudioUnits& installed) {
    const auto file = preset.kind == Kind::patch ? patchStripFile(preset.url) : std::optional<fs::path>(preset.url);
    if (!file) return;
    const auto bytes = Files::read(*file, stripFileLimit);
    if (!bytes) return;
    for (auto& plugin : PresetContents::plugins(*bytes, index, &installed)) {
        preset.plugins.push_back(std::move(plugin.name));
        preset.slotNames.push_back(std::move(plugin.slotName));
    }
}

std::vector<std::string> allFolders(const std::vector<std::string>& components) {
    return {components.begin(), components.end() - 1};
}

LogicPreset otherDAWEntry(const Found& found, Kind kind, Target target, DAWKind daw) {
    LogicPreset preset(found.first, stem(found.second), kind, target, allFolders(found.second), true);
    preset.daw = daw;
    return preset;
}

}  // namespace

Roots::Roots(fs::path userSettings, fs::path userPatches, fs::path factorySettings,
             std::optional<fs::path> userPluginSettings, std::optional<fs::path> userAUPresets)
    : userSettings(std::move(userSettings)),
      userPatches(std::move(userPatches)),
      factorySettings(std::move(factorySettings)) {
    const fs::path beside = this->userSettings.parent_path();
    this->userPluginSettings = userPluginSettings.value_or(beside / "Plug-In Settings");
    this->userAUPresets = userAUPresets.value_or(beside / "AU Presets");
}

Roots Roots::standard() {
    const fs::path apps = Places::inHome("Music/Audio Music Apps");
    return Roots(apps / "Channel Strip Settings", apps / "Patches",
                 "/Library/Application Support/Logic/Channel Strip Settings", apps / "Plug-In Settings",
                 Places::inHome("Library/Audio/Presets"));
}

std::vector<Found> files(const fs::path& root, const std::set<std::string>& extensions) {
    std::error_code error;
    const fs::path resolved = fs::canonical(root, error);
    if (error) return {};
    std::vector<Found> out;
    PresetFiles::walk(resolved, false,
                      [&](const fs::directory_entry& item, const std::vector<std::string>& components) {
                          const std::string extension = lowerExtension(item.path());
                          if (extensions.contains(extension)) out.emplace_back(item.path(), components);
                          return extension == "patch" ? PresetFiles::Walk::skipInside : PresetFiles::Walk::goOn;
                      });
    return out;
}

std::vector<LogicPreset> stripSettingEntries(const std::vector<Found>& found, bool isUser) {
    return targetFolderEntries(found, Kind::channelStrip, isUser);
}

std::vector<LogicPreset> patchEntries(const std::vector<Found>& found) {
    return targetFolderEntries(found, Kind::patch, true);
}

std::vector<LogicPreset> pluginSettingEntries(const std::vector<Found>& found) {
    std::vector<LogicPreset> out;
    for (const auto& [url, components] : found) {
        if (components.size() < 2) continue;
        LogicPreset preset(url, stem(components), Kind::pluginPreset, Target::track, between(components, 1), true);
        preset.plugin = LogicStrip::PluginRef{components.front(), std::nullopt};
        preset.plugins = {components.front()};
        preset.forAnyStrip = true;
        out.push_back(std::move(preset));
    }
    return out;
}

std::string fourCharCode(std::int64_t value) {
    const Plist::Value low(static_cast<std::int64_t>(static_cast<std::uint32_t>(value)));
    return AUPresets::fourCharCode(&low).value_or("");
}

std::optional<LogicPreset> audioUnitPresetEntry(const Found& found, const InstalledAudioUnits& installed) {
    const auto& [url, components] = found;
    if (components.size() < 3) return std::nullopt;
    LogicStrip::PluginRef plugin{components[1], components[0]};
    bool instrument = false;
    const auto bytes = Files::read(url, stripFileLimit);
    const auto list = bytes ? Plist::Value::read(*bytes) : std::nullopt;
    if (list && list->dictionary()) {
        std::array<std::optional<std::int64_t>, 3> codes;
        const char* keys[] = {"type", "subtype", "manufacturer"};
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const auto* stored = list->find(keys[i]);
            if (stored && std::holds_alternative<std::int64_t>(stored->storage())) codes[i] = stored->integer();
        }
        if (codes[0] && codes[1] && codes[2]) {
            const InstalledAudioUnits::Component component{fourCharCode(*codes[0]), fourCharCode(*codes[1]),
                                                           fourCharCode(*codes[2])};
            instrument = component.type == "aumu";
            if (installed.count() > 0)
                if (const auto name = installed.name(component))
                    plugin = LogicStrip::PluginRef::fromComponentName(*name);
        }
    }
    LogicPreset preset(url, stem(components), Kind::pluginPreset, instrument ? Target::instrument : Target::track,
                       between(components, 2), true);
    preset.plugins = {plugin.name};
    preset.plugin = std::move(plugin);
    preset.forAnyStrip = !instrument;
    return preset;
}

std::vector<LogicPreset> audioUnitPresetEntries(const std::vector<Found>& found, const InstalledAudioUnits& installed) {
    std::vector<LogicPreset> out;
    for (const auto& item : found)
        if (auto preset = audioUnitPresetEntry(item, installed)) out.push_back(std::move(*preset));
    return out;
}

std::optional<fs::path> patchStripFile(const fs::path& patch) {
    std::error_code error;
    for (fs::directory_iterator items(patch, error); !error && items != fs::directory_iterator();
         items.increment(error))
        if (items->path().extension() == ".cst") return items->path();
    return std::nullopt;
}

std::vector<LogicPreset> scan(const Roots& roots, bool includeFactory, const std::optional<InstalledAudioUnits>& given,
                              const std::optional<std::vector<fs::path>>& settingsFolders) {
    const InstalledAudioUnits installed = given ? *given : InstalledAudioUnits::scan(InstalledAudioUnits::folders());
    const auto index =
        PresetContents::identifierIndex(settingsFolders ? *settingsFolders : PresetContents::settingsFolders());
    auto user = stripSettingEntries(files(roots.userSettings, {"cst"}), true);
    auto patches = patchEntries(files(roots.userPatches, {"patch"}));
    user.insert(user.end(), std::make_move_iterator(patches.begin()), std::make_move_iterator(patches.end()));
    for (auto& preset : user) readPlugins(preset, index, installed);
    for (auto& preset : pluginSettingEntries(files(roots.userPluginSettings, {"pst"})))
        user.push_back(std::move(preset));
    for (auto& preset : audioUnitPresetEntries(files(roots.userAUPresets, {"aupreset"}), installed))
        user.push_back(std::move(preset));
    sortPresets(user);
    if (includeFactory) {
        auto factory = stripSettingEntries(files(roots.factorySettings, {"cst"}), false);
        sortPresets(factory);
        user.insert(user.end(), std::make_move_iterator(factory.begin()), std::make_move_iterator(factory.end()));
    }
    return user;
}

bool precedes(const LogicPreset& a, const LogicPreset& b) {
    // UTF-8 bytes of normalised texts order as their scalar values.
    if (a.target != b.target) return a.target.rawValue() < b.target.rawValue();
    const auto joined = [](const LogicPreset& preset) {
        std::string out;
        for (std::size_t i = 0; i < preset.folders.size(); ++i) out += (i == 0 ? "" : "/") + preset.folders[i];
        return Text::nfc(out);
    };
    const std::string foldersA = joined(a), foldersB = joined(b);
    if (foldersA != foldersB) return foldersA < foldersB;
    return Text::nfc(Text::lowercased(a.name)) < Text::nfc(Text::lowercased(b.name));
}

void sortPresets(std::vector<LogicPreset>& presets) { std::ranges::stable_sort(presets, precedes); }

std::optional<LogicPreset> liveEntry(const Found& found) {
    const auto& components = found.second;
    if (components.size() < 2) return std::nullopt;
    const Kind kind = lowerExtension(found.first) == "adg" ? Kind::channelStrip : Kind::pluginPreset;
    const Target target =
        Text::lowercased(components.front()).starts_with("instrument") ? Target::instrument : Target::track;
    return otherDAWEntry(found, kind, target, DAWKind::ableton);
}

std::vector<LogicPreset> scanLive(const fs::path& presetsFolder) {
    std::vector<LogicPreset> out;
    for (const auto& found : files(presetsFolder, {"adg", "adv"}))
        if (auto preset = liveEntry(found)) out.push_back(std::move(*preset));
    sortPresets(out);
    return out;
}

std::vector<LogicPreset> trackPresetEntries(const std::vector<Found>& found) {
    std::vector<LogicPreset> out;
    for (const auto& item : found) {
        if (item.second.size() < 2) continue;
        const std::string first = Text::lowercased(item.second.front());
        if (first == "avid" || first == "pro tools | carbon") continue;  // Avid's own
        out.push_back(otherDAWEntry(item, Kind::channelStrip, Target::bus, DAWKind::proTools));
    }
    return out;
}

std::vector<LogicPreset> proToolsPluginSettingEntries(const std::vector<Found>& found) {
    std::vector<LogicPreset> out;
    for (const auto& item : found) {
        if (item.second.size() < 2) continue;
        auto preset = otherDAWEntry(item, Kind::pluginPreset, Target::track, DAWKind::proTools);
        preset.plugins = {item.second.front()};
        preset.forAnyStrip = true;
        out.push_back(std::move(preset));
    }
    return out;
}

std::vector<LogicPreset> scanProTools(const fs::path& documentsFolder) {
    auto out = trackPresetEntries(files(documentsFolder / "Track Presets", {"ptxp"}));
    sortPresets(out);
    auto settings = proToolsPluginSettingEntries(files(documentsFolder / "Plug-In Settings", {"tfx"}));
    sortPresets(settings);
    out.insert(out.end(), std::make_move_iterator(settings.begin()), std::make_move_iterator(settings.end()));
    return out;
}

std::vector<LogicPreset> withoutBulkInstalls(const std::vector<LogicPreset>& presets, const CreationDate& date) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    std::vector<std::optional<std::int64_t>> created;
    std::map<std::int64_t, int> perSecond;
    for (const auto& preset : presets) {
        const auto when = date(preset);
        // Whole seconds, the fraction dropped towards zero.
        created.push_back(when ? std::optional(duration_cast<seconds>(when->time_since_epoch()).count())
                               : std::nullopt);
        if (created.back()) ++perSecond[*created.back()];
    }
    const auto count = [&](std::int64_t second) {
        const auto it = perSecond.find(second);
        return it == perSecond.end() ? 0 : it->second;
    };
    std::vector<LogicPreset> out;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].url.filename().string().starts_with('#')) continue;
        const auto second = created[i];
        if (second && count(*second - 1) + count(*second) + count(*second + 1) >= 3) continue;
        out.push_back(presets[i]);
    }
    return out;
}

std::vector<LogicPreset> withoutBulkInstalls(const std::vector<LogicPreset>& presets) {
    return withoutBulkInstalls(presets, [](const LogicPreset& preset) { return creationDate(preset.url); });
}

std::optional<platform::WallTime> creationDate(const fs::path& file) {
    struct statx info {};
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) != 0)
        return std::nullopt;
    if (!(info.stx_mask & STATX_BTIME)) return std::nullopt;
    const auto since = std::chrono::seconds(info.stx_btime.tv_sec) + std::chrono::nanoseconds(info.stx_btime.tv_nsec);
    return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(since));
}

}  // namespace tavrel::PresetLibrary
