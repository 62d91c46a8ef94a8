#pragma once

#include "QVXCore/Audio/MusicalKey.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"
#include "Platform/System/Clock.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// What kind of sound a library item is. Stored as its raw value.
enum class SoundKind { oneShot, loop, midi, preset };
std::string_view rawValue(SoundKind kind);
std::optional<SoundKind> soundKindFromRawValue(std::string_view raw);
const std::vector<SoundKind>& allSoundKinds();
void to_json(Json::Value& json, SoundKind kind);
void from_json(const Json::Value& json, SoundKind& kind);

// One sound of the user's library; its identity is its path.
struct SoundItem {
    std::string path;
    std::string name;           // the file name without its extension
    std::string fileExtension;  // lower case
    std::string pack;
    SoundKind kind = SoundKind::oneShot;
    TrackRole role = TrackRole::unknown;
    std::optional<int> tempo;
    std::optional<std::string> key;  // as written in the name
    std::optional<double> duration;  // seconds, audio only
    std::optional<bool> roleHeard;   // true when listening set the role; never false
    std::optional<double> heardConfidence;
    int64_t bytes = 0;
    platform::WallTime modified{};

    SoundItem() = default;
    SoundItem(std::string path, std::string name, std::string fileExtension, std::string pack, SoundKind kind,
              TrackRole role, std::optional<int> tempo, std::optional<std::string> key,
              std::optional<double> duration, int64_t bytes, platform::WallTime modified);

    const std::string& id() const { return path; }
    std::filesystem::path url() const { return path; }
    std::optional<MusicalKey> musicalKey() const;

    bool operator==(const SoundItem&) const = default;
};

// Keys in field order; absent optionals left out. A missing required key,
// or a kind or role that is not a raw value, throws (the whole document
// fails). `modified` is seconds since 2001.
void to_json(Json::Value& json, const SoundItem& item);
void from_json(const Json::Value& json, SoundItem& item);
// The object's text with its keys in field order.
std::string encodeItem(const SoundItem& item);

namespace SoundLibraryIndexer {
const std::set<std::string>& audioExtensions();
const std::set<std::string>& midiExtensions();
// Extension to the label shown for the format.
const std::map<std::string, std::string>& presetFormats();
// Folders that are never entered and never become items.
const std::set<std::string>& packageExtensions();
// One-shot or loop, from the words of the folders and name, else from a
// tempo in the name and a length of at least 1.5 seconds.
SoundKind audioKind(std::string_view name, const std::vector<std::string>& folders, std::optional<int> tempo,
                    std::optional<double> duration);
}  // namespace SoundLibraryIndexer

}  // namespace tavrel

template <>
struct std::hash<tavrel::SoundItem> {
    std::size_t operator()(const tavrel::SoundItem& item) const noexcept;
};
