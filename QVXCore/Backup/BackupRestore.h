#pragma once

#include "QVXCore/Backup/BackupFileSystem.h"
#include "QVXCore/Backup/BackupManifest.h"
#include "QVXCore/Backup/BackupTimeline.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A snapshot's manifest turned back into a new folder beside the project:
// assembled in a hidden folder, every fetched file checked against its hash,
// and moved to a free name only when whole. Nothing existing is replaced and
// nothing is written outside that folder.
namespace BackupRestore {

class Failure : public std::exception {
public:
    enum class Case { unsafePath, wrongContents, notAFolder };
    static Failure unsafePath(std::string path) { return Failure(Case::unsafePath, std::move(path)); }
    static Failure wrongContents(std::string path) { return Failure(Case::wrongContents, std::move(path)); }
    static Failure notAFolder() { return Failure(Case::notAFolder, {}); }
    Case kind() const { return case_; }
    const std::string& path() const { return path_; }
    const char* what() const noexcept override;
    bool operator==(const Failure& other) const { return case_ == other.case_ && path_ == other.path_; }

private:
    Failure(Case kind, std::string path) : case_(kind), path_(std::move(path)) {}
    Case case_;
    std::string path_;
};

// Writes the blob of that hash to that file.
using Fetch = std::function<void(const std::string& hash, const std::filesystem::path& file)>;
// The file's digest in the manifest's form.
using HashFile = std::function<std::string(const std::filesystem::path& file)>;
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// Throws Failure, Cancelled, the fetch's own error or std::system_error.
std::filesystem::path restore(const BackupManifest& manifest, const std::filesystem::path& destination,
                              platform::WallTime date, const BackupCalendar& calendar, const Fetch& fetch,
                              const HashFile& hashFile, const Progress& progress = {},
                              const std::function<bool()>& cancelled = {},
                              BackupFileSystem& files = BackupFileSystem::standard());

std::optional<std::vector<std::string>> safeComponents(std::string_view path);
// "Song (backup 2024-05-01 14.30)"; a ".logicx" root loses its extension.
std::string restoredName(std::string_view root, platform::WallTime date, const BackupCalendar& calendar);
// The name, else the name with " 2", " 3"... that nothing is at yet.
std::filesystem::path freeFolder(const std::filesystem::path& folder, const std::string& name,
                                 const BackupFileSystem& files = BackupFileSystem::standard());

}  // namespace BackupRestore
}  // namespace tavrel
