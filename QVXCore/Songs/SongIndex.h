#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Backup/OskivaDrive.h"
#include "QVXCore/Cloud/CloudValues.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Projects/CloudFolders.h"
#include "QVXCore/Projects/ProjectSummary.h"
#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Songs/SongNotesStore.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {
struct SongSidecar;
}

// One row per song across this computer, the cloud folders and accounts and
// the song drive, newest first.
namespace tavrel::SongIndex {

// Lower-cased, cut at spaces, underscores, hyphens and tabs, empty pieces
// dropped, joined by single spaces: "My_Song - Final" gives "my song final".
// Line breaks stay inside their pieces.
std::string normalizedTitle(std::string_view title);
inline std::string titleKey(std::string_view title) { return normalizedTitle(title); }

// Stored as "thisMac", "dropbox", "googleDrive", "oskiva"; also the order
// of a row's places.
enum class Place { thisMac, dropbox, googleDrive, oskiva };
inline constexpr Place allPlaces[] = {Place::thisMac, Place::dropbox, Place::googleDrive, Place::oskiva};
std::string_view rawValue(Place place);
std::optional<Place> placeFromRawValue(std::string_view raw);
// "this Mac", "Dropbox", "Google Drive", "Oskiva".
std::string_view label(Place place);

// What one sidecar says in short.
struct Summary {
    SongNotes::Open open;
    bool hasLyrics = false;
    platform::WallTime modified{};
    bool operator==(const Summary&) const = default;

    static Summary fromSidecar(const SongSidecar& sidecar, platform::WallTime modified);
};

struct Row {
    std::string id;
    std::string title;
    std::optional<DAWKind> daw;
    std::vector<Place> places;
    std::vector<ProjectSummary> projects;
    std::vector<CloudProject> web;
    std::optional<OskivaDrive::Song> oskiva;
    std::optional<platform::WallTime> latest;
    SongNotes::Open openNotes;
    bool hasLyrics = false;
    std::optional<double> tempo;
    std::optional<std::string> key;
    bool operator==(const Row&) const = default;

    // The labels joined by " · ".
    std::string placesText() const;
    bool isIn(std::optional<Place> place) const;
    // The project key of the first project's path.
    std::optional<std::string> projectKey() const;
    SongNotesStore notesStore() const;
};

// "dropbox:" or "googleDrive:" and the project's id.
std::string cloudKey(const CloudProject& project);
// "Logic", "live", "Pro Tools", "protools", … ignoring case; none otherwise.
std::optional<DAWKind> dawKind(std::string_view name);
std::map<Place, std::int64_t> placeCounts(const std::vector<Row>& rows);

// `songProjects` maps a song's id to a project key for songs whose record
// has none; `summaries` are keyed by a project's standardised path or by
// cloudKey.
std::vector<Row> build(const std::vector<ProjectSummary>& projects, const std::vector<CloudFolders::Found>& folders,
                       const std::vector<CloudProject>& cloud, const std::vector<OskivaDrive::Song>& songs,
                       const std::unordered_map<std::string, std::string>& songProjects,
                       const std::unordered_map<std::string, Summary>& summaries);

}  // namespace tavrel::SongIndex
