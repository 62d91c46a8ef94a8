#pragma once

#include "QVXCore/Plugins/InstalledAudioUnits.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One plug-in as the user knows it: one name from one maker, every format
// and bundle it is installed in folded together.
struct CatalogPlugin {
    enum class Kind { effect, instrument, midiEffect, other };
    static constexpr std::array allKinds{Kind::effect, Kind::instrument, Kind::midiEffect, Kind::other};

    // Declared in the order formats are listed and compared.
    enum class Format { logic, audioUnit, vst3, vst, clap };
    static constexpr std::array allFormats{Format::logic, Format::audioUnit, Format::vst3, Format::vst, Format::clap};

    std::string name;  // without a channel-configuration suffix
    std::optional<std::string> maker;
    Kind kind = Kind::effect;
    std::set<Format> formats;
    std::vector<std::string> categories;  // Logic's
    std::optional<std::string> guessedCategory;
    std::vector<InstalledAudioUnits::Component> components;  // parallel to variants
    std::vector<std::string> variants;                       // Audio Unit names, suffix kept
    std::vector<std::filesystem::path> bundles;
    std::optional<std::string> makerFromFiles;  // from copyright or identifier only

    CatalogPlugin() = default;
    CatalogPlugin(std::string name, std::optional<std::string> maker, Kind kind, std::set<Format> formats,
                  std::vector<std::string> categories = {}, std::optional<std::string> guessedCategory = std::nullopt);

    // "normalised maker|normalised name".
    static std::string key(const std::optional<std::string>& maker, std::string_view name);
    std::string id() const { return key(maker, name); }

    std::vector<std::string> shownCategories() const;
    bool loadsInLogic() const;
    // Names to look for in Logic's plug-in menu, best first.
    std::vector<std::string> logicMenuNames() const;
    // Stereo, then 0->2, then m->s, then 2->2; else the first.
    static std::optional<std::string> preferredVariant(const std::vector<std::string>& variants);

    Json::Value toJson() const;
    // None when a required key is missing or of another type, or a kind or
    // format is unknown.
    static std::optional<CatalogPlugin> fromJson(const Json::Value& json);

    bool operator==(const CatalogPlugin&) const = default;
};

struct CatalogPluginHash {
    std::size_t operator()(const CatalogPlugin& plugin) const;
};

std::string_view rawValue(CatalogPlugin::Kind kind);
std::optional<CatalogPlugin::Kind> kindFromRawValue(std::string_view raw);
std::string_view rawValue(CatalogPlugin::Format format);
std::optional<CatalogPlugin::Format> formatFromRawValue(std::string_view raw);
// "logic", "au", "vst3", "vst", "clap".
std::string_view label(CatalogPlugin::Format format);

}  // namespace tavrel
