#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Clock.h"
#include "QVXCore/Support/SerialQueue.h"

namespace tavrel {

class ReadinessThread;

// Tells its owner which of a set of folders changed. Linux keeps no history
// of file-system events, so what happened while the application was closed
// is always `unknown` (the owner rescans); live changes come from inotify
// watches on every folder below the watched ones, gathered over one second
// of the injected clock into one batch. An overflow of the kernel's queue
// reports every watched folder.
//
// Owners: make the watch, start it, rescan when the closed report is not
// `unchanged` and on every live batch; take currentEventID() before a scan
// and store it after. Both handlers run on the main queue. Keep the watch
// alive while reports are wanted.
class FolderWatch {
public:
    struct Closed {
        enum class Case { changed, unchanged, unknown };
        Case kind = Case::unknown;
        std::vector<std::string> paths;  // changed only
        static Closed unknown() { return {Case::unknown, {}}; }
        bool operator==(const Closed&) const = default;
    };

    struct Stored {
        std::vector<std::string> paths;
        std::uint64_t eventID = 0;
        std::map<std::string, std::string> disks;
        bool operator==(const Stored&) const = default;
    };

    using ClosedHandler = std::function<void(Closed)>;
    using LiveHandler = std::function<void(std::vector<std::string>)>;

    static constexpr platform::Seconds latency{1};

    // productSupport()/"watch"; nothing is made.
    static std::filesystem::path supportFolder();

    FolderWatch(std::string name, const std::vector<std::filesystem::path>& paths, std::filesystem::path folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    const std::string& name() const { return name_; }
    // Resolved through realpath where they exist.
    const std::vector<std::string>& paths() const { return paths_; }

    void start(ClosedHandler closed, LiveHandler live);
    void stop();
    void store(std::uint64_t eventID);
    void forget();
    std::filesystem::path recordFile() const;

    // A count of the events this process has seen; never goes back.
    static std::uint64_t currentEventID();
    // No file system here keeps an event history.
    static bool keepsHistory(const std::filesystem::path& path);
    // Event stores by path: none on Linux.
    std::map<std::string, std::string> currentDisks() const;

    static std::optional<Stored> decodeStored(std::string_view bytes);
    static std::string encodeStored(const Stored& stored);

    // Reads every event the kernel holds now. The watch's own thread does
    // this as events arrive; tests call it to be in step.
    void collectPending();

private:
    struct Shared;

    void closeWatches();
    void watchTree(const std::string& folder);
    void readEvents();
    void collect(const std::string& path);
    void flushIfDue();
    bool isWatched(std::string_view path) const;

    std::string name_;
    std::vector<std::string> paths_;
    std::filesystem::path folder_;
    int inotify_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor to folder
    std::vector<std::string> batch_;
    std::optional<platform::MonoTime> batchDue_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<ReadinessThread> readiness_;
    SerialQueue queue_;
};

}  // namespace tavrel
