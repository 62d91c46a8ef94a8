#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Projects/CloudService.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace tavrel {

// One project of the library: a Logic bundle, a Live set or a Pro Tools
// session, as found on disk. A plain value; every field may be changed.
struct ProjectSummary {
    std::filesystem::path url;  // as found, not standardised
    std::string name;           // last component of url without its extension
    platform::WallTime modified{};
    std::optional<int64_t> trackCount;
    std::optional<double> tempo;
    std::optional<std::string> key;
    std::optional<int64_t> audioFileCount;
    std::optional<std::string> lastSavedFrom;
    std::optional<int64_t> projectDataBytes;
    DAWKind daw = DAWKind::logic;
    // Set afterwards, only for a project whose files are in a cloud folder
    // and not on this computer.
    std::optional<CloudFolders::Service> onlineIn;

    ProjectSummary() = default;
    ProjectSummary(std::filesystem::path url, std::string name, platform::WallTime modified,
                   std::optional<int64_t> trackCount, std::optional<double> tempo, std::optional<std::string> key,
                   std::optional<int64_t> audioFileCount, std::optional<std::string> lastSavedFrom,
                   std::optional<int64_t> projectDataBytes, DAWKind daw)
        : url(std::move(url)),
          name(std::move(name)),
          modified(modified),
          trackCount(trackCount),
          tempo(tempo),
          key(std::move(key)),
          audioFileCount(audioFileCount),
          lastSavedFrom(std::move(lastSavedFrom)),
          projectDataBytes(projectDataBytes),
          daw(daw) {}

    bool operator==(const ProjectSummary&) const = default;

    // Lists and selections know a summary by its path.
    std::string id() const { return url.string(); }

    // "12 tracks · 120 bpm · C minor · 32 audio files", each part only when
    // known, the audio files only when there are any; "" when none is.
    std::string detailLine() const;
};

// The stored form: an object keyed by the field names, absent fields left
// out, "url" a file URL, "modified" seconds since 2001. "url", "name",
// "modified" and "daw" are required; decoding throws
// nlohmann::json::exception when one is missing or any member has the wrong
// type (numbers must be finite).
void to_json(Json::Value& json, const ProjectSummary& summary);
void from_json(const Json::Value& json, ProjectSummary& summary);

}  // namespace tavrel
