#pragma once

#include "Platform/System/Clock.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel {

// Finds files whose name ends in ".als" (any case) under some folders: the
// answer of the system's file index, raw. Each folder is searched in turn,
// so a file under two of them is listed twice. AbletonLibrary::spotlightSets
// filters the answer.
class LiveSetSearch {
public:
    virtual ~LiveSetSearch() = default;
    virtual std::vector<std::filesystem::path> search(const std::vector<std::filesystem::path>& folders) = 0;
};

// This system has no file index: it walks the folders an index would cover
// (the usual folders of the home: Music, Documents, Desktop, Downloads and
// Live's project folder) where they meet the folders asked for. Hidden
// entries and symbolic links are not followed, folders whose sets the
// library never lists are not entered, and the walk is bounded in depth,
// entries visited and time (on the injected clock), so a huge or looping
// tree cannot hold the caller. Regular files only.
class WalkingLiveSetSearch final : public LiveSetSearch {
public:
    struct Limits {
        std::size_t depth = 12;          // folder levels below a walked root
        std::size_t entries = 200'000;   // entries looked at in one search
        platform::Seconds time{10};      // for one search
    };

    // The index's folders: the usual ones, read from Places each search.
    WalkingLiveSetSearch();
    WalkingLiveSetSearch(std::vector<std::filesystem::path> indexed, Limits limits);

    std::vector<std::filesystem::path> search(const std::vector<std::filesystem::path>& folders) override;

    // Music, Documents, Desktop, Downloads and "Music/Ableton" of the home.
    static std::vector<std::filesystem::path> usualFolders();

private:
    std::vector<std::filesystem::path> indexed_;  // empty: usualFolders()
    Limits limits_;
};

// Files a test lists; a search gives those under each folder in turn, in
// the order added, without filtering their names. Records every search.
class MemoryLiveSetSearch final : public LiveSetSearch {
public:
    void add(std::filesystem::path file);
    std::vector<std::vector<std::filesystem::path>> searches() const;

    std::vector<std::filesystem::path> search(const std::vector<std::filesystem::path>& folders) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> files_;
    std::vector<std::vector<std::filesystem::path>> searches_;
};

// The process-wide search; a WalkingLiveSetSearch until replaced.
LiveSetSearch& liveSetSearch();
void setLiveSetSearch(std::shared_ptr<LiveSetSearch> replacement);
void resetLiveSetSearch();

}  // namespace tavrel
