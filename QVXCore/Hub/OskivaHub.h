#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Json.h"

namespace tavrel {

struct SoundItem;

// The hub the maker's plug-ins reach: its folder and files, the proof of the
// handshake, the catalogue of the user's sounds and its search.
namespace OskivaHub {

// The value of "hello", of "hub" in the acceptance and of the catalogue's "version".
inline constexpr std::int64_t version = 1;
// Bytes a peer may send without a line feed: 1 MiB less one.
inline constexpr std::size_t lineLimit = 1'048'575;
inline constexpr std::size_t readChunk = 65'536;

// TAVREL_HUB_DIR when set and not empty, else $XDG_DATA_HOME/Tavrel/hub.
std::filesystem::path directory();
std::filesystem::path socketPath(const std::filesystem::path& folder);  // "hub.sock"
std::filesystem::path tokenPath(const std::filesystem::path& folder);   // "hub.token"
std::filesystem::path catalogURL(const std::filesystem::path& folder);  // "catalog.json"
std::string proof(std::string_view token, std::string_view nonce);

// MARK: Values read from messages

// Any JSON number, a boolean as 1 or 0; else none.
std::optional<double> number(const Json::Value& message, std::string_view key);
// A JSON number that is exactly a whole number fitting 64 bits.
std::optional<std::int64_t> integer(const Json::Value& message, std::string_view key);
std::optional<std::int64_t> integerValue(const Json::Value& value);
std::optional<std::string> text(const Json::Value& message, std::string_view key);
std::optional<bool> boolean(const Json::Value& message, std::string_view key);

// "2025-03-01T18:04:09Z": UTC, whole seconds (a fraction is dropped).
std::string isoDate(platform::WallTime time);
// Only that form; a fraction or another zone reads as none.
std::optional<platform::WallTime> readISODate(std::string_view text);

// MARK: Catalogue

struct Entry {
    std::string name;
    std::string path;
    std::string kind;    // "one_shot" or "loop"
    std::string role;    // the role's raw value
    std::string family;  // its family's raw value
    std::optional<std::string> key;  // "F# minor": sharps, then "major" or "minor"
    std::optional<std::int64_t> tempo;
    std::optional<double> seconds;

    // The entry's object in "catalog.json" and in a "search" reply.
    Json::Value jsonObject() const;
    bool operator==(const Entry&) const = default;
};

struct Catalog {
    std::int64_t version = OskivaHub::version;
    std::string writtenBy = "Tavrel";
    platform::WallTime writtenAt{};
    std::vector<Entry> entries;
    bool operator==(const Catalog&) const = default;
};

// One-shots and loops of the library, in its order.
std::vector<Entry> entries(const std::vector<SoundItem>& sounds);
// Writes "catalog.json" atomically (making the folder 0700 when missing).
bool writeCatalog(const std::vector<Entry>& entries, const std::filesystem::path& folder);
std::optional<Catalog> readCatalog(const std::filesystem::path& folder);
// The catalogue's own JSON reading, for any bytes.
std::optional<Catalog> decodeCatalog(std::string_view bytes);

// Entries in catalogue order whose kind and family equal the given ones
// (when given and not empty) and whose name and role hold every word of the
// text; a limit below 1 gives none.
std::vector<Entry> search(const std::vector<Entry>& entries, const std::optional<std::string>& text,
                          const std::optional<std::string>& kind, const std::optional<std::string>& family,
                          std::int64_t limit);
bool matches(const Entry& entry, const std::optional<std::string>& kind, const std::optional<std::string>& family,
             const std::vector<std::string>& words);

}  // namespace OskivaHub

}  // namespace tavrel
