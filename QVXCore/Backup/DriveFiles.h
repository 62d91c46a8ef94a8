#pragma once

#include "QVXCore/Backup/BackupFileSystem.h"
#include "QVXCore/Backup/OskivaDrive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Work stopped because its caller asked it to.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("Stopped.") {}
};

// Plain file operations of the drive features.
namespace DriveFiles {

struct Part {
    std::int64_t number = 0;  // from 1
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool operator==(const Part&) const = default;
};

// The chunk size the backup page hashes with.
inline constexpr std::size_t digestChunk = std::size_t(4) << 20;
// The upload part size when the service names none.
inline constexpr std::int64_t defaultPartSize = std::int64_t(32) << 20;

std::vector<Part> parts(std::int64_t fileSize, std::int64_t partSize);

// SHA-256 of the whole file, read `chunkSize` bytes at a time into one reused
// buffer. Opens without following a link and reads only a regular file.
// Throws Cancelled when `cancelled` says so (asked before every read that may
// give data), std::system_error when the file cannot be opened or read.
std::string fileDigest(const std::filesystem::path& file, std::size_t chunkSize = digestChunk,
                       const std::function<bool()>& cancelled = {});

// SHA-256 of the standardised path without trailing "/".
std::string projectKey(const std::filesystem::path& path);

const std::set<std::string>& audioExtensions();
bool isAudio(const std::filesystem::path& file);
// Sorted by name as the file browser sorts.
std::vector<std::filesystem::path> audioFiles(const std::optional<std::filesystem::path>& folder,
                                              const BackupFileSystem& files = BackupFileSystem::standard());
std::int64_t fileSize(const std::filesystem::path& file, const BackupFileSystem& files = BackupFileSystem::standard());
bool isInside(const std::optional<std::filesystem::path>& folder, const std::string& path);
OskivaDrive::File::Kind kind(const std::filesystem::path& file, const std::optional<std::filesystem::path>& stems,
                             const std::optional<std::filesystem::path>& masters,
                             const std::vector<std::filesystem::path>& masterFiles);
std::vector<std::pair<std::filesystem::path, OskivaDrive::File::Kind>> collect(
    const std::optional<std::filesystem::path>& stems, const std::optional<std::filesystem::path>& masters,
    const std::vector<std::filesystem::path>& masterFiles, const std::vector<std::filesystem::path>& further,
    const BackupFileSystem& files = BackupFileSystem::standard());

}  // namespace DriveFiles
}  // namespace tavrel
