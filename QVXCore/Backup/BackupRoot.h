#pragma once

#include "QVXCore/Backup/BackupFileSystem.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// What a backup covers: the project item the user chose, the folder whose
// whole contents are backed up, and the DAW that made it.
struct BackupRoot {
    // Stored and sent as "logic", "ableton", "protools", "other".
    enum class DAW { logic, ableton, protools, other };
    enum class Refusal { tooBroad, looseSession, notAFolder };

    std::filesystem::path project;
    std::filesystem::path folder;
    DAW daw = DAW::other;

    bool operator==(const BackupRoot&) const = default;

    // The folder's last component: the manifest's root.
    std::string name() const;
    // The backed-up folder is the Logic package itself.
    bool isPackage() const;

    static BackupRoot plain(const std::filesystem::path& folder);
    // By extension: "logicx"/"logic", "als", "ptx"/"ptf"/"pts"; never other.
    static std::optional<DAW> dawOf(const std::filesystem::path& item);
    static std::optional<BackupRoot> locate(const std::filesystem::path& item, DAW daw, const BackupFileSystem& files);
    static bool looksLikeProjectFolder(const std::filesystem::path& folder, DAW daw, std::string_view projectName,
                                       const BackupFileSystem& files);
    static bool hasSubfolder(const std::filesystem::path& folder, std::string_view name, const BackupFileSystem& files);
    static bool isProjectEntry(const std::filesystem::path& item, const BackupFileSystem& files);
    static std::string normalizedPath(const std::filesystem::path& path);
    // Home, its big folders, a volume, a system folder or anything holding
    // the home folder, also reached through a link.
    static bool isTooBroad(const std::filesystem::path& folder, const std::filesystem::path& home,
                           const BackupFileSystem& files);
    static std::optional<BackupRoot> locateNarrow(const std::filesystem::path& item, const BackupFileSystem& files,
                                                  const std::filesystem::path& home);
    static std::expected<BackupRoot, Refusal> resolve(const std::filesystem::path& item,
                                                      const std::filesystem::path& home,
                                                      const BackupFileSystem& files);
};

std::string_view rawValue(BackupRoot::DAW daw);
std::optional<BackupRoot::DAW> backupDAWFromRawValue(std::string_view raw);
// What the backup page shows for a refusal.
std::string_view sentence(BackupRoot::Refusal refusal);

}  // namespace tavrel
