#pragma once

#include "QVXCore/Support/PlistValue.h"

#include <filesystem>
#include <optional>
#include <vector>

// Reading plug-in bundles' own files; shared by the catalogue's readers.
namespace tavrel::BundleFiles {

// The direct entries of a folder, sorted by path as plain text; empty when
// the folder cannot be listed. Hidden entries are included.
std::vector<std::filesystem::path> list(const std::filesystem::path& folder);

// Whether the entry's extension is exactly `extension` (no dot).
bool hasExtension(const std::filesystem::path& entry, std::string_view extension);

// "Contents/Info.plist" of a bundle when it is a dictionary; none otherwise.
std::optional<Plist::Value> infoDictionary(const std::filesystem::path& bundle);

// The component dictionaries a bundle's "AudioComponents" lists, each with
// its three codes and name (the bundle's stem when it has none); empty when
// the list is missing or holds anything but dictionaries.
struct Declared {
    std::string type, subtype, manufacturer, name;
};
std::vector<Declared> audioComponents(const std::filesystem::path& bundle);

}  // namespace tavrel::BundleFiles
