#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Live/AbletonSample.h"
#include "QVXCore/Live/AbletonSet.h"
#include "QVXCore/Projects/ProjectLibrary.h"
#include "QVXCore/Projects/ProjectPreview.h"
#include "QVXCore/Projects/ProjectSummary.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

// The file name of a sample: the last non-empty "/" piece of its path, or of
// its relative path when the path is empty; "" when there is none.
std::string fileName(const AbletonSample& sample);

}  // namespace tavrel

// Live sets on disk for the project library, the scan and the clean-up:
// fully read sets and one-line summaries, each kept in a process-wide cache
// keyed by the set's standardised path and revalidated by the file's
// modification date and size. Nothing is written to disk. Every operation
// may be called from any thread and gives none on any failure.
namespace tavrel::AbletonLibrary {

namespace fs = std::filesystem;

// What tells one saved version of a file from another.
struct FileStamp {
    platform::WallTime modified = platform::WallTime::min();  // the distant past when unknown
    std::int64_t size = -1;                                    // -1 when unknown

    bool operator==(const FileStamp&) const = default;
};

// Taken fresh on every call; (distant past, -1) when the file cannot be
// looked at.
FileStamp stampOf(const fs::path& file);

// The absolute path with "." and ".." resolved; symbolic links are kept.
fs::path cacheKey(const fs::path& file);

// Fully read sets by cache key. Its lock is held only around a lookup or a
// store, never while a file is read or parsed; two threads asking for the
// same set at once may both read it, and the later store wins.
class Cache {
public:
    // The stored set when its stamp equals `stamp`.
    std::optional<AbletonSet> fresh(const fs::path& key, const FileStamp& stamp) const;
    void store(const fs::path& key, const FileStamp& stamp, AbletonSet set);
    // Files read and parsed through this cache, failures included.
    std::size_t parses() const { return parses_.load(); }
    // Tests only: forgets every entry and the parse count.
    void clear();

private:
    friend std::optional<AbletonSet> readSet(const fs::path& set, Cache& cache);

    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const AbletonSet> set;  // copied out after the lock is released
    };
    mutable std::mutex lock_;
    std::unordered_map<std::string, Entry> sets_;
    std::atomic<std::size_t> parses_{0};
};

// The process's cache, made on first use, kept until the process ends.
Cache& sharedCache();

// The set, from `cache` when fresh there, else read (inflated when it starts
// with the gzip signature, within the set size limit), parsed and stored.
std::optional<AbletonSet> readSet(const fs::path& set, Cache& cache);
// The cached set when fresh, without reading the file.
std::optional<AbletonSet> freshCachedSet(const fs::path& set, const Cache& cache);
// readSet with the shared cache.
std::optional<AbletonSet> cachedSet(const fs::path& set);

// A one-line summary: from the shared cache's set when fresh (with the
// audio-file count), else from the quick scan (without it; kept in the
// summary cache).
std::optional<ProjectSummary> projectSummary(const fs::path& set);
// cachedSet, then projectSummary: carries the audio-file count whenever the
// set can be read.
std::optional<ProjectSummary> fullSummary(const fs::path& set);
// Quick scans run for summaries, failures included.
std::size_t summaryScans();

// A set under a folder of one of these names is not part of the library.
inline constexpr std::array<std::string_view, 4> skippedFolders{"Backup", "User Library", "Factory Packs",
                                                                 "Core Library"};

// Every set under the folders, through liveSetSearch(), in its order
// (duplicates kept); none outside skippedFolders' reach or without the
// extension "als" (any case). An empty list searches nothing.
std::vector<fs::path> spotlightSets(const std::vector<fs::path>& folders);

// The sample's file: its path when a file is there, else its relative path
// under the set's folder when a file is there, else none.
std::optional<fs::path> sampleURL(const AbletonSample& sample, const fs::path& set);

// The library's preview of a set: its summary, the file names of its samples
// and the roles they suggest, and notes on what is missing here.
std::optional<ProjectPreview> projectPreview(const fs::path& set);

// Where the preview takes the picture of a set's arrangement from; without
// one (the default) previews carry no picture.
using PictureLookup = std::function<std::optional<fs::path>(const fs::path& set)>;
void setPictureLookup(PictureLookup lookup);

// Opens the set in Live through the workspace, bringing Live forward, and
// waits for the answer.
ProjectLibrary::OpenResult open(const fs::path& set);

// Tests only: empties both caches, zeroes the counts and drops the picture
// lookup.
void resetForTests();

}  // namespace tavrel::AbletonLibrary
