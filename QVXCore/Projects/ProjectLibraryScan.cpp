#include "QVXCore/Projects/ProjectLibrary.h"

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Projects/FolderTidy.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

namespace tavrel::ProjectLibrary {

namespace {

struct Lister {
    std::mutex lock;
    FolderLister lister;
};

Lister& lister() {
    static Lister instance;
    return instance;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::ranges::find(list, name) != list.end();
}

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

// The absolute, lexically standardised path: how a project is known once
// however many roots reach it.
std::string standardPath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    return ProtectedPlaces::standardised(absolute.string());
}

// The bundle without a trailing separator, so that its name is its last
// component.
fs::path trimmed(const fs::path& path) {
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) return path.parent_path();
    return path;
}

platform::WallTime modifiedDate(const fs::path& path) { return AbletonLibrary::stampOf(path).modified; }

ProjectSummary bareSummary(const fs::path& url, DAWKind daw) {
    const fs::path named = trimmed(url);
    return ProjectSummary(url, named.stem().string(), modifiedDate(url), std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, daw);
}

// The privacy system's refusal and a plain lack of permission; other errors
// (a folder gone meanwhile) are not remembered.
bool isRefusal(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

class Scan {
public:
    Scan(int maxDepth, int limit) : maxDepth_(maxDepth), limit_(limit) {}

    std::vector<ProjectSummary> results;
    std::vector<CloudFolders::Found> clouds;

    // A path is taken before its summary is made, so that a project without
    // one is not tried again by a later root or by the search.
    bool take(const fs::path& path) { return taken_.insert(standardPath(path)).second; }

    void append(std::optional<ProjectSummary> summary) {
        if (summary) results.push_back(std::move(*summary));
    }

    void walk(const fs::path& folder, int depth) {
        if (static_cast<long long>(results.size()) >= 2LL * limit_) return;
        auto entries = list(folder);
        if (!entries) {
            if (isRefusal(entries.error())) noteRefused(folder);
            return;
        }
        if (depth == 0 || !blockedFolders().empty()) noteReadable(folder);
        for (const auto& entry : *entries) {
            const std::string extension = entry.path.extension().string();
            const std::string lower = Text::lowercased(extension);
            if (extension == ".logicx") {
                if (!take(entry.path)) continue;
                auto online = onlineSummary(entry.path, clouds);
                append(online ? std::move(online) : logicSummary(entry.path));
            } else if (lower == ".als") {
                if (!take(entry.path)) continue;
                auto online = onlineSummary(entry.path, clouds);
                append(online ? std::move(online) : AbletonLibrary::projectSummary(entry.path));
            } else if (lower == ".ptx") {
                if (!take(entry.path)) continue;
                append(proToolsSummary(entry.path));
            } else if (depth < maxDepth_) {
                const std::string name = entry.path.filename().string();
                if (contains(AbletonLibrary::skippedFolders, name) || contains(proToolsSkippedFolders, name)) continue;
                if (entry.isDirectory.value_or(false) && !entry.isPackage) walk(entry.path, depth + 1);
            }
        }
    }

private:
    int maxDepth_;
    int limit_;
    std::set<std::string> taken_;
};

}  // namespace

std::expected<std::vector<ListedEntry>, std::error_code> listFolder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator items(folder, error);
    if (error) return std::unexpected(error);
    std::vector<ListedEntry> entries;
    for (const fs::directory_iterator end; items != end; items.increment(error)) {
        if (error) break;
        const fs::directory_entry& item = *items;
        if (item.path().filename().string().starts_with('.')) continue;
        ListedEntry entry{item.path(), std::nullopt, false};
        std::error_code statusError;
        const fs::file_status own = item.symlink_status(statusError);
        if (!statusError) {
            // A link is judged by itself: a link to a folder is never walked,
            // so links cannot make the walk go round.
            entry.isDirectory = fs::is_directory(own);
            entry.isPackage = *entry.isDirectory && contains(FolderTidy::packageExtensions, lowerExtension(item.path()));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::expected<std::vector<ListedEntry>, std::error_code> list(const fs::path& folder) {
    FolderLister custom;
    {
        std::lock_guard guard(lister().lock);
        custom = lister().lister;
    }
    return custom ? custom(folder) : listFolder(folder);
}

void setFolderLister(FolderLister replacement) {
    std::lock_guard guard(lister().lock);
    lister().lister = std::move(replacement);
}

std::vector<fs::path> defaultRoots() {
    const fs::path home = Places::home();
    return {home / "Music" / "Logic", home / "Music", home / "Documents", home / "Desktop"};
}

std::vector<ProjectSummary> scan(const std::vector<fs::path>& roots, int maxDepth, int limit) {
    const auto quiet = quietRoots(roots);
    Scan state(maxDepth, limit);
    state.clouds = CloudFolders::find(Places::home());
    for (const auto& root : quiet) state.walk(root, 0);

    std::vector<fs::path> existing;
    for (const auto& root : quiet) {
        std::error_code error;
        if (fs::exists(root, error)) existing.push_back(root);
    }
    for (const auto& set : AbletonLibrary::spotlightSets(existing)) {
        if (!state.take(set)) continue;
        auto online = onlineSummary(set, state.clouds);
        state.append(online ? std::move(online) : AbletonLibrary::projectSummary(set));
    }

    sortNewestFirst(state.results);
    if (limit < 0) limit = 0;
    if (state.results.size() > static_cast<std::size_t>(limit)) state.results.resize(static_cast<std::size_t>(limit));
    return std::move(state.results);
}

std::optional<ProjectSummary> logicSummary(const fs::path& bundle) {
    std::error_code error;
    if (!fs::is_directory(bundle, error)) return std::nullopt;
    ProjectSummary summary = bareSummary(bundle, DAWKind::logic);

    const auto alternatives = ProjectBundleReader::alternativeNames(bundle);
    if (!alternatives.empty()) {
        const fs::path first = bundle / "Alternatives" / alternatives.front();
        if (const auto meta = ProjectBundleReader::readMetaData(first)) {
            summary.trackCount = meta->numberOfTracks;
            summary.tempo = meta->beatsPerMinute;
            if (meta->songKey)
                summary.key = meta->songGender ? *meta->songKey + " " + *meta->songGender : *meta->songKey;
            if (meta->audioFiles) summary.audioFileCount = static_cast<int64_t>(meta->audioFiles->size());
        }
        const auto bytes = AbletonLibrary::stampOf(first / "ProjectData").size;
        if (bytes >= 0) summary.projectDataBytes = bytes;
    }
    if (const auto information = ProjectBundleReader::readProjectInformation(bundle))
        summary.lastSavedFrom = information->lastSavedFrom;
    return summary;
}

std::optional<ProjectSummary> proToolsSummary(const fs::path& file) {
    if (lowerExtension(file) != "ptx") return std::nullopt;
    for (const auto& component : file)
        if (contains(proToolsSkippedFolders, component.string())) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return bareSummary(file, DAWKind::proTools);
}

std::optional<ProjectSummary> onlineSummary(const fs::path& project, const std::vector<CloudFolders::Found>& clouds) {
    if (clouds.empty()) return std::nullopt;
    const bool bundle = trimmed(project).extension() == ".logicx";
    const fs::path tested = bundle ? project / "Alternatives" / "000" / "MetaData.plist" : project;
    if (!CloudFolders::isOnlineOnly(tested)) return std::nullopt;

    const std::string lower = lowerExtension(trimmed(project));
    const DAWKind daw = lower == "als" ? DAWKind::ableton : lower == "ptx" ? DAWKind::proTools : DAWKind::logic;
    ProjectSummary summary = bareSummary(project, daw);
    const std::string path = standardPath(project);
    summary.onlineIn = clouds.front().service;
    for (const auto& cloud : clouds) {
        std::string folder = standardPath(cloud.url);
        if (!folder.ends_with('/')) folder += '/';
        if (path.starts_with(folder)) {
            summary.onlineIn = cloud.service;
            break;
        }
    }
    return summary;
}

void sortNewestFirst(std::vector<ProjectSummary>& summaries) {
    std::ranges::stable_sort(summaries, std::ranges::greater{}, &ProjectSummary::modified);
}

bool isInside(const fs::path& folder, const fs::path& url) {
    const std::string base = standardPath(folder);
    const std::string path = standardPath(url);
    if (path == base) return true;
    return path.starts_with(base.ends_with('/') ? base : base + "/");
}

}  // namespace tavrel::ProjectLibrary
