#pragma once

#include "QVXCore/Plugins/CatalogPlugin.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A folder of makers' product pictures with one JSON line for each
// ("catalog.jsonl"), matched to catalogued plug-ins by maker and name. Only
// read: other tools fill it.
struct PluginLooksCatalog {
    struct Entry {
        std::string maker;
        std::string product;  // may be empty
        std::optional<std::string> page;
        std::filesystem::path file;
        std::vector<std::string> installed;  // plug-in names the product installs as

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;                               // file order
    std::map<std::string, std::vector<Entry>> byMaker;        // by maker key, file order
    std::map<std::string, Entry> byInstalled;                 // by normalised installed name

    // The picture folder's "catalog".
    static std::filesystem::path folder();
    // Never fails: an unreadable file gives an empty catalogue, bad lines are skipped.
    static PluginLooksCatalog load(const std::filesystem::path& folder);
    // Entries of one "catalog.jsonl" text; `folder` holds the files it names.
    static std::vector<Entry> parse(std::string_view text, const std::filesystem::path& folder);
    static PluginLooksCatalog init(std::vector<Entry> entries);

    // The normalised maker, through the alias table.
    static std::string makerKey(std::string_view maker);
    // Lower-cased runs of letters and numbers, stop words dropped; repeats kept.
    static std::vector<std::string> tokens(std::string_view text);
    // Pieces between white space, normalised; empty ones and stop words dropped.
    static std::vector<std::string> words(std::string_view text);
    static bool isStopWord(std::string_view word);
    static bool isGenericFirstWord(std::string_view word);

    static std::optional<Entry> match(const CatalogPlugin& plugin, const PluginLooksCatalog& catalog);
    std::optional<Entry> match(const CatalogPlugin& plugin) const { return match(plugin, *this); }

    bool operator==(const PluginLooksCatalog&) const = default;
};

}  // namespace tavrel
