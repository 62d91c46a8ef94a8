#include "QVXCore/Live/LiveSetSearch.h"

#include "Platform/System/ServiceSlot.h"
#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Support/Places.h"

#include <algorithm>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

fs::path normalised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    absolute = absolute.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

// Whether `path` is `folder` or lies inside it, component by component.
bool within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

bool isSetName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::ranges::transform(tail, tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".als";
}

bool isSkippedFolder(const std::string& name) {
    return std::ranges::find(AbletonLibrary::skippedFolders, name) != AbletonLibrary::skippedFolders.end();
}

class Walk {
public:
    explicit Walk(const WalkingLiveSetSearch::Limits& limits)
        : limits_(limits), deadline_(platform::clock().deadlineAfter(limits.time)) {}

    void folder(const fs::path& dir, std::size_t level, std::vector<fs::path>& found) {
        std::vector<fs::directory_entry> entries;
        std::error_code ec;
        for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (!spend()) break;
            entries.push_back(*it);
        }
        // The system lists a folder in no fixed order; sort for a stable answer.
        std::ranges::sort(entries, {}, [](const fs::directory_entry& e) { return e.path().filename(); });
        for (const auto& entry : entries) {
            if (over_) return;
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".")) continue;
            std::error_code statusError;
            const auto status = entry.symlink_status(statusError);
            if (statusError) continue;
            if (fs::is_directory(status)) {
                // Sets under these are never listed, and Live's packs are large.
                if (level < limits_.depth && !isSkippedFolder(name)) folder(entry.path(), level + 1, found);
            } else if (fs::is_regular_file(status) && isSetName(name)) {
                found.push_back(entry.path());
            }
        }
    }

    bool over() const { return over_; }

private:
    // Counts one entry; false once the search has used its budget.
    bool spend() {
        if (over_) return false;
        if (++visited_ > limits_.entries || platform::clock().monotonicNow() >= deadline_) over_ = true;
        return !over_;
    }

    const WalkingLiveSetSearch::Limits& limits_;
    platform::MonoTime deadline_;
    std::size_t visited_ = 0;
    bool over_ = false;
};

}  // namespace

WalkingLiveSetSearch::WalkingLiveSetSearch() = default;

WalkingLiveSetSearch::WalkingLiveSetSearch(std::vector<fs::path> indexed, Limits limits)
    : indexed_(std::move(indexed)), limits_(limits) {}

std::vector<fs::path> WalkingLiveSetSearch::usualFolders() {
    return {Places::music(), Places::documents(), Places::desktop(), Places::downloads(),
            Places::inHome("Music/Ableton")};
}

std::vector<fs::path> WalkingLiveSetSearch::search(const std::vector<fs::path>& folders) {
    // The index's folders, without those inside another (walked once).
    std::vector<fs::path> indexed;
    for (const auto& folder : indexed_.empty() ? usualFolders() : indexed_) indexed.push_back(normalised(folder));
    std::vector<fs::path> roots;
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < indexed.size() && !inside; ++j)
            inside = j != i && within(indexed[i], indexed[j]) && (indexed[i] != indexed[j] || j < i);
        if (!inside) roots.push_back(indexed[i]);
    }

    std::vector<fs::path> found;
    Walk walk(limits_);
    for (const auto& asked : folders) {
        const fs::path folder = normalised(asked);
        std::vector<fs::path> targets;
        if (std::ranges::any_of(roots, [&](const fs::path& root) { return within(folder, root); }))
            targets.push_back(folder);
        else
            for (const auto& root : roots)
                if (within(root, folder)) targets.push_back(root);
        for (const auto& target : targets) {
            if (walk.over()) return found;
            walk.folder(target, 0, found);
        }
    }
    return found;
}

void MemoryLiveSetSearch::add(fs::path file) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(file));
}

std::vector<std::vector<fs::path>> MemoryLiveSetSearch::searches() const {
    std::lock_guard lock(mutex_);
    return searches_;
}

std::vector<fs::path> MemoryLiveSetSearch::search(const std::vector<fs::path>& folders) {
    std::lock_guard lock(mutex_);
    searches_.push_back(folders);
    std::vector<fs::path> found;
    for (const auto& folder : folders) {
        const fs::path normalFolder = normalised(folder);
        for (const auto& file : files_)
            if (within(normalised(file), normalFolder)) found.push_back(file);
    }
    return found;
}

namespace {

platform::ServiceSlot<LiveSetSearch>& slot() {
    static platform::ServiceSlot<LiveSetSearch> instance([] { return std::make_shared<WalkingLiveSetSearch>(); });
    return instance;
}

}  // namespace

LiveSetSearch& liveSetSearch() { return slot().get(); }
void setLiveSetSearch(std::shared_ptr<LiveSetSearch> replacement) { slot().set(std::move(replacement)); }
void resetLiveSetSearch() { slot().reset(); }

}  // namespace tavrel
