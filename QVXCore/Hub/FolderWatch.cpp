#include "QVXCore/Hub/FolderWatch.h"

#include <dirent.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "QVXCore/Hub/ReadinessThread.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Hub/OskivaHub.h"
#include "QVXCore/Support/Places.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t inotifyKey = 1;
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::atomic<std::uint64_t> eventCount{0};

}  // namespace

// What the main queue's jobs and the watch's thread may reach after the
// watch is gone: nothing.
struct FolderWatch::Shared {
    std::mutex mutex;
    FolderWatch* watch = nullptr;
    ClosedHandler closed;
    LiveHandler live;
};

fs::path FolderWatch::supportFolder() { return Places::productSupport() / "watch"; }

FolderWatch::FolderWatch(std::string name, const std::vector<fs::path>& paths, fs::path folder)
    : name_(std::move(name)),
      folder_(std::move(folder)),
      shared_(std::make_shared<Shared>()),
      queue_("oskiva.folderwatch." + name_) {
    for (const auto& path : paths) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) paths_.emplace_back(resolved);
        else paths_.push_back(path.lexically_normal().string());
    }
    shared_->watch = this;
    std::weak_ptr<Shared> weak = shared_;
    const auto post = [weak](void (FolderWatch::*job)()) {
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->mutex);
            if (auto* watch = shared->watch) watch->queue_.async([watch, job] { (watch->*job)(); });
        }
    };
    readiness_ = std::make_unique<ReadinessThread>([post](std::uint64_t) { post(&FolderWatch::readEvents); },
                                                   [post] { post(&FolderWatch::flushIfDue); });
}

FolderWatch::~FolderWatch() {
    queue_.sync([this] { closeWatches(); });
    {
        std::lock_guard lock(shared_->mutex);
        shared_->watch = nullptr;
        shared_->closed = nullptr;
        shared_->live = nullptr;
    }
    // Jobs queued before this point still find the thread.
    queue_.sync([] {});
    readiness_.reset();
}

void FolderWatch::start(ClosedHandler closed, LiveHandler live) {
    queue_.sync([&] {
        closeWatches();
        {
            std::lock_guard lock(shared_->mutex);
            shared_->closed = std::move(closed);
            shared_->live = std::move(live);
        }
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ >= 0) {
            for (const auto& path : paths_) watchTree(path);
            readiness_->add(inotify_, inotifyKey);
        }
    });
    // No history to replay: the owner must rescan.
    std::weak_ptr<Shared> weak = shared_;
    MainQueue::post([weak] {
        auto shared = weak.lock();
        if (!shared) return;
        ClosedHandler handler;
        {
            std::lock_guard lock(shared->mutex);
            handler = std::exchange(shared->closed, nullptr);
        }
        if (handler) handler(Closed::unknown());
    });
}

void FolderWatch::stop() {
    queue_.sync([this] { closeWatches(); });
}

void FolderWatch::closeWatches() {
    if (inotify_ >= 0) {
        readiness_->remove(inotify_);
        ::close(inotify_);
        inotify_ = -1;
    }
    folders_.clear();
    batch_.clear();
    batchDue_.reset();
    readiness_->setTicking(false);
}

void FolderWatch::watchTree(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), watchMask);
    if (wd < 0) return;
    folders_[wd] = folder;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) watchTree(it->path().string());
    }
}

void FolderWatch::collectPending() {
    queue_.sync([this] { readEvents(); });
}

void FolderWatch::readEvents() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        eventCount.fetch_add(1);
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every watched folder may have changed.
                for (const auto& path : paths_) collect(path);
                continue;
            }
            const auto folder = folders_.find(event->wd);
            if (folder == folders_.end()) continue;
            const std::string path = folder->second;
            if (event->mask & IN_IGNORED) {
                folders_.erase(folder);
                continue;
            }
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0)
                watchTree(path + "/" + event->name);
            collect(path);
        }
    }
    if (inotify_ >= 0) readiness_->rearm(inotify_, inotifyKey);
}

bool FolderWatch::isWatched(std::string_view path) const {
    for (const auto& watched : paths_) {
        if (path == watched) return true;
        const std::string prefix = watched.ends_with('/') ? watched : watched + "/";
        if (path.starts_with(prefix)) return true;
    }
    return false;
}

void FolderWatch::collect(const std::string& path) {
    if (!isWatched(path)) return;
    // A folder is named once a batch, however often it changed.
    if (std::find(batch_.begin(), batch_.end(), path) == batch_.end()) batch_.push_back(path);
    if (batchDue_) return;
    batchDue_ = platform::clock().deadlineAfter(latency);
    readiness_->setTicking(true);
    if (auto* scheduling = platform::schedulingClock()) {
        std::weak_ptr<Shared> weak = shared_;
        scheduling->at(*batchDue_, [weak] {
            auto shared = weak.lock();
            if (!shared) return;
            std::lock_guard lock(shared->mutex);
            if (auto* watch = shared->watch) watch->queue_.async([watch] { watch->flushIfDue(); });
        });
    }
}

void FolderWatch::flushIfDue() {
    if (!batchDue_ || platform::clock().monotonicNow() < *batchDue_) return;
    batchDue_.reset();
    readiness_->setTicking(false);
    if (batch_.empty()) return;
    std::weak_ptr<Shared> weak = shared_;
    MainQueue::post([weak, paths = std::exchange(batch_, {})] {
        auto shared = weak.lock();
        if (!shared) return;
        LiveHandler handler;
        {
            std::lock_guard lock(shared->mutex);
            handler = shared->live;
        }
        if (handler) handler(paths);
    });
}

void FolderWatch::store(std::uint64_t eventID) {
    const Stored stored{paths_, eventID, currentDisks()};
    (void)Files::writeAtomically(recordFile(), encodeStored(stored));
}

void FolderWatch::forget() {
    std::error_code error;
    fs::remove(recordFile(), error);
}

fs::path FolderWatch::recordFile() const { return folder_ / (name_ + ".json"); }

std::uint64_t FolderWatch::currentEventID() { return eventCount.load(); }

bool FolderWatch::keepsHistory(const fs::path&) { return false; }

std::map<std::string, std::string> FolderWatch::currentDisks() const { return {}; }

std::string FolderWatch::encodeStored(const Stored& stored) {
    Json::Value disks = Json::Value::object();
    for (const auto& [path, disk] : stored.disks) disks[path] = disk;
    return Json::dump(Json::Value{{"paths", stored.paths}, {"eventID", stored.eventID}, {"disks", disks}});
}

std::optional<FolderWatch::Stored> FolderWatch::decodeStored(std::string_view bytes) {
    const auto object = Json::parse(bytes);
    if (!object || !object->is_object()) return std::nullopt;
    try {
        Stored stored;
        const auto& paths = object->at("paths");
        const auto& id = object->at("eventID");
        const auto& disks = object->at("disks");
        if (!paths.is_array() || !id.is_number_unsigned() || !disks.is_object()) return std::nullopt;
        for (const auto& path : paths) stored.paths.push_back(path.get<std::string>());
        stored.eventID = id.get<std::uint64_t>();
        for (const auto& [path, disk] : disks.items()) stored.disks[path] = disk.get<std::string>();
        return stored;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tavrel
