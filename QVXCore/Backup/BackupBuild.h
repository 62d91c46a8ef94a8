#pragma once

#include "QVXCore/Backup/BackupManifest.h"
#include "QVXCore/Backup/BackupRoot.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One project folder walked into a backup snapshot: the manifest, its
// canonical bytes and digest, what was left out and how many files were read.
struct BackupBuild {
    struct Skipped {
        // Stored as the case names.
        enum class Why { tooBig, link, unreadable };
        std::string path;  // "." for the project folder itself
        std::int64_t bytes = 0;
        Why why = Why::unreadable;
        bool operator==(const Skipped&) const = default;
    };

    class Failure : public std::exception {
    public:
        enum class Case { tooManyFiles, manifestTooBig, notAFolder };
        static Failure tooManyFiles(std::int64_t count) { return Failure(Case::tooManyFiles, count); }
        static Failure manifestTooBig(std::int64_t bytes) { return Failure(Case::manifestTooBig, bytes); }
        static Failure notAFolder() { return Failure(Case::notAFolder, 0); }
        Case kind() const { return case_; }
        std::int64_t value() const { return value_; }
        const char* what() const noexcept override;
        bool operator==(const Failure& other) const { return case_ == other.case_ && value_ == other.value_; }

    private:
        Failure(Case kind, std::int64_t value) : case_(kind), value_(value) {}
        Case case_;
        std::int64_t value_;
    };

    using Digest = std::function<std::string(const std::filesystem::path&)>;
    using CancelCheck = std::function<bool()>;

    static constexpr std::int64_t maxFiles = 50'000;
    static constexpr std::int64_t maxManifestBytes = 20'971'520;
    static constexpr std::int64_t maxFileBytes = std::int64_t(4) << 30;

    BackupRoot root;
    BackupManifest manifest;
    std::string json;
    std::string hash;
    std::vector<Skipped> skipped;
    std::int64_t read = 0;

    // Walks the root's folder; `cache` is replaced by the new cache only when
    // the build succeeds. Throws Failure or Cancelled.
    static BackupBuild build(const BackupRoot& root, BackupHashCache& cache, const Digest& digest,
                             const CancelCheck& cancelled, std::int64_t sizeLimit,
                             const BackupFileSystem& files = BackupFileSystem::standard());
    // The build of the backup page: whole-file digests in 4 MiB chunks, the
    // 4 GiB limit.
    static BackupBuild build(const BackupRoot& root, BackupHashCache& cache, const CancelCheck& cancelled = {});

    static bool isExcluded(std::string_view path, bool folder, BackupRoot::DAW daw);
    static bool changeMatters(const std::vector<std::filesystem::path>& changed, const std::filesystem::path& folder,
                              BackupRoot::DAW daw);

    std::filesystem::path fileURL(std::string_view path) const;
    std::int64_t totalBytes() const { return manifest.totalBytes(); }
};

std::string_view rawValue(BackupBuild::Skipped::Why why);
std::optional<BackupBuild::Skipped::Why> skippedWhyFromRawValue(std::string_view raw);
// What the backup page says of the files over the size limit; none without any.
std::optional<std::string> tooBigSentence(const std::vector<BackupBuild::Skipped>& skipped);

}  // namespace tavrel
