#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Songs/SplitSheet.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The records of the maker's song drive: songs, their numbered versions,
// files and listens, and the bytes used against the quota.
namespace tavrel::OskivaDrive {

// Where a song's files are kept. Stored as "oskiva", "dropbox", "googleDrive".
enum class Storage { oskiva, dropbox, googleDrive };
std::string_view rawValue(Storage storage);
std::optional<Storage> storageFromRawValue(std::string_view raw);
// "Oskiva", "Dropbox", "Google Drive".
std::string_view title(Storage storage);

// A file of a song version on the maker's drive.
struct File {
    // Stored as "stem", "master", "other".
    enum class Kind { stem, master, other };

    std::string name;
    std::string hash;  // equal texts, equal content
    std::int64_t bytes = 0;
    Kind kind = Kind::other;
    std::optional<std::string> cloudPath;
    bool operator==(const File&) const = default;
};

std::string_view rawValue(File::Kind kind);
std::optional<File::Kind> fileKindFromRawValue(std::string_view raw);

struct Listen {
    std::string who;
    std::int64_t times = 0;
    platform::WallTime last{};
    bool operator==(const Listen&) const = default;
};

struct Version {
    std::string id;
    std::int64_t number = 0;
    platform::WallTime made{};
    std::vector<File> files;
    std::vector<Listen> listens;
    std::int64_t toDo = 0;
    std::optional<std::string> from;
    bool operator==(const Version&) const = default;
};

struct Song {
    std::string id;
    std::string title;
    std::string daw;  // "web" for a song from the web
    std::optional<double> tempo;
    std::optional<std::string> key;
    Storage storage = Storage::oskiva;
    std::vector<std::string> people;
    std::vector<Version> versions;
    std::optional<platform::WallTime> projectKept;
    std::optional<platform::WallTime> updated;
    SongNotes::Open openNotes;
    bool hasLyrics = false;
    std::optional<std::string> projectKey;
    std::optional<SplitSheet::Summary> split;
    bool operator==(const Song&) const = default;

    bool isWeb() const { return daw == "web"; }
    std::string dawLabel() const { return isWeb() ? std::string() : daw; }
    // The highest number; the first of equal numbers.
    const Version* latestVersion() const;
    // The newest version numbered below the given one.
    const Version* versionBefore(const Version& version) const;
};

struct Usage {
    std::int64_t bytes = 0;
    std::int64_t quota = 0;
    bool operator==(const Usage&) const = default;
};

struct Listing {
    std::vector<Song> songs;
    Usage usage;
    bool operator==(const Listing&) const = default;
};

struct StoredBytes {
    std::int64_t stored = 0;  // each distinct content once
    std::int64_t saved = 0;   // what repeats of a content did not cost
    bool operator==(const StoredBytes&) const = default;
};
StoredBytes storedBytes(const std::vector<Song>& songs);

// JSON. Reading throws SongJson::DecodeError where a record fails (and with
// it every record that holds it); lenient keys take their fallbacks.
// "created_at", "project_kept" and "updated_at" are seconds since 1970; a
// listen's "last" is seconds since 2001, as the other stored dates.
Json::Value toJSON(const File& file);
File fileFromJSON(const Json::Value& json);
Json::Value toJSON(const Listen& listen);
Listen listenFromJSON(const Json::Value& json);
Json::Value toJSON(const Version& version);
Version versionFromJSON(const Json::Value& json);
Json::Value toJSON(const Song& song);
Song songFromJSON(const Json::Value& json);
Json::Value toJSON(const Usage& usage);
Usage usageFromJSON(const Json::Value& json);
Json::Value toJSON(const Listing& listing);
Listing listingFromJSON(const Json::Value& json);

// What changed between the files of two versions, by name key and hash.
struct Change {
    std::vector<std::string> changed;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> same;
    bool operator==(const Change&) const = default;

    static Change between(const std::vector<File>& older, const std::vector<File>& newer);
    // `same` is not looked at.
    bool isEmpty() const { return changed.empty() && added.empty() && removed.empty(); }
};

// The name without its extension, lower-cased, cut at spaces, underscores
// and hyphens, joined by single spaces: "LEAD--VOX.aif" gives "lead vox".
std::string nameKey(std::string_view name);

}  // namespace tavrel::OskivaDrive
