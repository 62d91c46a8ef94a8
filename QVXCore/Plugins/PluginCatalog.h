#pragma once

#include "QVXCore/Plugins/CatalogPlugin.h"
#include "QVXCore/Plugins/InstalledAudioUnits.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrel {

// The catalogue of installed plug-ins, from bundle files only: nothing is
// loaded and the system's component registry is never asked.
namespace PluginCatalog {

// --- Names ---

// Lower-cased, only letters, marks and digits kept.
std::string normalized(std::string_view text);
// Without a trailing " (m)", " (s)", " (m->s)", " (2->6)", " (stereo)"...
std::string baseName(std::string_view text);
// Later repeats removed.
std::vector<std::string> uniqued(const std::vector<std::string>& texts);
// By name as the file browser orders names, then by maker (absent first); stable.
void sortByName(std::vector<CatalogPlugin>& plugins);
// "Maker: Name" into its parts; no maker without ": ".
std::pair<std::optional<std::string>, std::string> splitMakerName(std::string_view text);

// --- Where to look ---

struct Roots {
    std::vector<std::filesystem::path> components;
    std::vector<std::filesystem::path> vst3;
    std::vector<std::filesystem::path> vst;
    std::vector<std::filesystem::path> clap;
    std::optional<std::filesystem::path> tags;

    // The system's folders, then the user's, for every format; Logic's tags.
    static Roots standard();
};

// --- Category keywords ---

struct KeywordRow {
    std::string_view category;
    std::vector<std::string_view> keywords;
};
const std::vector<KeywordRow>& effectKeywords();
const std::vector<KeywordRow>& instrumentKeywords();

std::optional<std::string> guessCategory(std::string_view name, CatalogPlugin::Kind kind);
bool looksLikeInstrument(std::string_view name);

// --- Readers ---

struct UnitEntry {
    InstalledAudioUnits::Component component;
    std::string fullName;  // "Maker: Name (s)" as the bundle lists it
    std::filesystem::path bundle;
    bool operator==(const UnitEntry&) const = default;
};

struct BundleEntry {
    std::string name;
    CatalogPlugin::Format format = CatalogPlugin::Format::vst3;
    std::optional<std::string> maker;
    std::optional<CatalogPlugin::Kind> kind;
    std::filesystem::path bundle;
    std::optional<std::string> plistMaker;
    bool operator==(const BundleEntry&) const = default;
};

struct ModuleInfo {
    std::optional<std::string> name;
    std::optional<std::string> vendor;
    std::optional<CatalogPlugin::Kind> kind;
    bool operator==(const ModuleInfo&) const = default;
};

std::vector<UnitEntry> readComponents(const std::vector<std::filesystem::path>& folders);
std::vector<BundleEntry> readBundles(const Roots& roots);
std::optional<ModuleInfo> readModuleInfo(const std::filesystem::path& bundle);
// The same from the bytes of a "moduleinfo.json".
std::optional<ModuleInfo> moduleInfo(std::string_view bytes);

using TagTable = std::unordered_map<InstalledAudioUnits::Component, std::vector<std::string>,
                                    InstalledAudioUnits::ComponentHash>;
// "61756678-566f7831-41636d65.tagset" is (aufx, Vox1, Acme).
std::optional<InstalledAudioUnits::Component> tagComponent(std::string_view fileName);
TagTable readTags(const std::filesystem::path& folder);
// The sorted, non-blank tags of one tag file's bytes; none when unusable.
std::optional<std::vector<std::string>> tagsInFile(std::string_view bytes);

std::optional<std::string> makerFromBundle(const std::filesystem::path& bundle);
std::optional<std::string> makerFromCopyright(std::string_view text);
std::optional<std::string> makerFromIdentifier(std::string_view identifier, std::string_view bundleName);

// --- The catalogue ---

std::vector<CatalogPlugin> merge(const std::vector<UnitEntry>& units, const std::vector<BundleEntry>& bundles,
                                 const TagTable& tags, const std::vector<CatalogPlugin>& stock);
std::vector<CatalogPlugin> scan(const Roots& roots, bool includeStock);

}  // namespace PluginCatalog

// Logic's own plug-ins and categories.
namespace LogicStock {

struct Row {
    std::string_view category;
    std::vector<std::string_view> plugins;
};
const std::vector<Row>& effects();      // categories in alphabetical order
const std::vector<Row>& instruments();
const std::vector<std::string_view>& midiEffects();

// One record per name: effects, instruments, then MIDI effects, by "Logic".
std::vector<CatalogPlugin> plugins();

}  // namespace LogicStock
}  // namespace tavrel
