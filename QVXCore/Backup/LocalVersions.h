#pragma once

#include "QVXCore/Backup/BackupFileSystem.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Export/ExportHistory.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A song's bounces and exports on this computer, found by folders and names
// alone, newest first. Nothing is changed.
namespace tavrel::LocalVersions {

struct Version {
    // Stored as "bounce", "export".
    enum class Source { bounce, exported };

    std::filesystem::path url;
    platform::WallTime made;
    Source source = Source::bounce;
    bool playable = true;  // false only for an export's folder
    std::int64_t bytes = 0;

    bool operator==(const Version&) const = default;
    std::string path() const;  // the identity
    std::string name() const;
    std::string title() const;
};

std::string_view rawValue(Version::Source source);
std::optional<Version::Source> sourceFromRawValue(std::string_view raw);

std::vector<Version> versions(const std::filesystem::path& project, DAWKind daw,
                              const std::vector<ExportHistory::Entry>& history, const std::filesystem::path& home,
                              const BackupFileSystem& files = BackupFileSystem::standard());
std::vector<Version> allVersions(const std::vector<std::pair<std::filesystem::path, DAWKind>>& projects,
                                 const std::vector<ExportHistory::Entry>& history, const std::filesystem::path& home,
                                 const BackupFileSystem& files = BackupFileSystem::standard());
// The file is named after the project: the same title, or the title followed
// by anything that is not a letter or a number.
bool matches(std::string_view fileName, std::string_view projectName);
// The audio files directly in the folder, hidden ones left out, in listing order.
std::vector<std::filesystem::path> audioFiles(const std::filesystem::path& folder,
                                              const BackupFileSystem& files = BackupFileSystem::standard());

}  // namespace tavrel::LocalVersions
