#include "QVXCore/Live/AbletonLibrary.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Live/AbletonSetReader.h"
#include "QVXCore/Live/Gzip.h"
#include "QVXCore/Live/LiveSetSearch.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include <sys/stat.h>

namespace tavrel {

std::string fileName(const AbletonSample& sample) {
    const std::string_view text = sample.path.empty() ? sample.relativePath : sample.path;
    std::string_view last;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) slash = text.size();
        if (slash > at) last = text.substr(at, slash - at);
        at = slash + 1;
    }
    return std::string(last);
}

}  // namespace tavrel

namespace tavrel::AbletonLibrary {

namespace {

// Set files are read whole, not memory-mapped: a mapped file that another
// program truncates while it is read (Live saving over it) would kill the
// process with SIGBUS. Only regular files are opened, so that a pipe named
// like a set cannot block the caller. A compressed set is smaller than its
// XML, so the set size limit caps both.
std::optional<std::string> readSetFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return Files::read(file, Gzip::setSizeLimit);
}

struct SummaryEntry {
    FileStamp stamp;
    ProjectSummary summary;
};

struct SummaryCache {
    std::mutex lock;
    std::unordered_map<std::string, SummaryEntry> summaries;
    std::atomic<std::size_t> scans{0};
};

SummaryCache& summaryCache() {
    static SummaryCache instance;
    return instance;
}

struct Pictures {
    std::mutex lock;
    PictureLookup lookup;
};

Pictures& pictures() {
    static Pictures instance;
    return instance;
}

std::optional<fs::path> pictureOf(const fs::path& set) {
    PictureLookup lookup;
    {
        std::lock_guard guard(pictures().lock);
        lookup = pictures().lookup;
    }
    return lookup ? lookup(set) : std::nullopt;
}

ProjectSummary startSummary(const fs::path& set, const FileStamp& stamp) {
    return ProjectSummary(set, set.stem().string(), stamp.modified, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, stamp.size >= 0 ? std::optional(stamp.size) : std::nullopt,
                          DAWKind::ableton);
}

std::optional<std::string> unlessEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// The name without the text after its last "."; a leading dot is part of
// the name.
std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

FileStamp stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return {platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(since)),
            static_cast<std::int64_t>(info.st_size)};
}

fs::path cacheKey(const fs::path& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec) absolute = file;
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

std::optional<AbletonSet> Cache::fresh(const fs::path& key, const FileStamp& stamp) const {
    std::shared_ptr<const AbletonSet> set;
    {
        std::lock_guard guard(lock_);
        const auto found = sets_.find(key.string());
        if (found == sets_.end() || found->second.stamp != stamp) return std::nullopt;
        set = found->second.set;
    }
    return *set;
}

void Cache::store(const fs::path& key, const FileStamp& stamp, AbletonSet set) {
    auto shared = std::make_shared<const AbletonSet>(std::move(set));
    std::lock_guard guard(lock_);
    sets_.insert_or_assign(key.string(), Entry{stamp, std::move(shared)});
}

void Cache::clear() {
    std::lock_guard guard(lock_);
    sets_.clear();
    parses_ = 0;
}

Cache& sharedCache() {
    static Cache instance;
    return instance;
}

std::optional<AbletonSet> readSet(const fs::path& set, Cache& cache) {
    // Stamped before reading: a set saved meanwhile is stored under the older
    // stamp and read again next time.
    const FileStamp stamp = stampOf(set);
    const fs::path key = cacheKey(set);
    if (auto fresh = cache.fresh(key, stamp)) return fresh;

    const auto bytes = readSetFile(set);
    if (!bytes) return std::nullopt;
    cache.parses_ += 1;
    try {
        auto read = AbletonSetReader::readData(*bytes, Gzip::setSizeLimit);
        if (!read) return std::nullopt;
        cache.store(key, stamp, *read);
        return std::move(*read);
    } catch (const std::exception&) {  // out of memory, in practice
        return std::nullopt;
    }
}

std::optional<AbletonSet> freshCachedSet(const fs::path& set, const Cache& cache) {
    return cache.fresh(cacheKey(set), stampOf(set));
}

std::optional<AbletonSet> cachedSet(const fs::path& set) { return readSet(set, sharedCache()); }

std::optional<ProjectSummary> projectSummary(const fs::path& set) {
    const FileStamp stamp = stampOf(set);
    const fs::path key = cacheKey(set);
    ProjectSummary summary = startSummary(set, stamp);

    if (const auto full = sharedCache().fresh(key, stamp)) {
        summary.trackCount = static_cast<std::int64_t>(full->tracksWithoutReturns().size());
        summary.tempo = full->tempo;
        summary.audioFileCount = static_cast<std::int64_t>(full->samples.size());
        summary.lastSavedFrom = unlessEmpty(full->creator);
        return summary;
    }

    SummaryCache& summaries = summaryCache();
    {
        std::lock_guard guard(summaries.lock);
        const auto found = summaries.summaries.find(key.string());
        if (found != summaries.summaries.end() && found->second.stamp == stamp) return found->second.summary;
    }

    const auto bytes = readSetFile(set);
    if (!bytes) return std::nullopt;
    summaries.scans += 1;
    std::optional<AbletonSetReader::Quick> quick;
    try {
        auto scanned = AbletonSetReader::quick(*bytes, Gzip::setSizeLimit);
        if (!scanned) return std::nullopt;
        quick = std::move(*scanned);
    } catch (const std::exception&) {  // out of memory, in practice
        return std::nullopt;
    }
    summary.trackCount = quick->arrangementTracks;
    summary.tempo = quick->tempo;
    summary.lastSavedFrom = unlessEmpty(quick->creator);

    std::lock_guard guard(summaries.lock);
    summaries.summaries.insert_or_assign(key.string(), SummaryEntry{stamp, summary});
    return summary;
}

std::optional<ProjectSummary> fullSummary(const fs::path& set) {
    (void)cachedSet(set);
    return projectSummary(set);
}

std::size_t summaryScans() { return summaryCache().scans.load(); }

std::vector<fs::path> spotlightSets(const std::vector<fs::path>& folders) {
    if (folders.empty()) return {};
    std::vector<fs::path> sets;
    for (auto& path : liveSetSearch().search(folders)) {
        const bool skipped = std::ranges::any_of(path, [](const fs::path& component) {
            return std::ranges::find(skippedFolders, component.string()) != skippedFolders.end();
        });
        if (skipped) continue;
        if (Text::lowercased(path.extension().string()) != ".als") continue;
        sets.push_back(std::move(path));
    }
    return sets;
}

std::optional<fs::path> sampleURL(const AbletonSample& sample, const fs::path& set) {
    if (!sample.path.empty() && fileExists(sample.path)) return fs::path(sample.path);
    if (sample.relativePath.empty()) return std::nullopt;
    // Joined as a path component: a leading "/" does not make it absolute.
    std::string_view relative = sample.relativePath;
    while (relative.starts_with('/')) relative.remove_prefix(1);
    const fs::path beside = set.parent_path() / fs::path(relative);
    if (fileExists(beside)) return beside;
    return std::nullopt;
}

std::optional<ProjectPreview> projectPreview(const fs::path& set) {
    const auto read = cachedSet(set);
    if (!read) return std::nullopt;
    auto summary = projectSummary(set);
    if (!summary) return std::nullopt;

    ProjectPreview preview;
    preview.summary = std::move(*summary);
    preview.windowImageURL = pictureOf(set);
    preview.alternativeCount = 1;

    std::array<std::int64_t, TrackRole::count> byRole{};
    for (const auto& sample : read->samples) {
        std::string name = fileName(sample);
        const TrackRole role = TrackClassifier::classify(withoutExtension(name)).role;
        if (role == TrackRole::unknown)
            preview.unclassifiedAudioFiles += 1;
        else
            byRole[role.index()] += 1;
        preview.audioFileNames.push_back(std::move(name));
    }
    for (const TrackRole role : TrackRole::allCases())
        if (byRole[role.index()] > 0) preview.roleCounts.push_back({role, byRole[role.index()]});
    std::ranges::stable_sort(preview.roleCounts, std::ranges::greater{}, &ProjectPreview::RoleCount::count);

    std::vector<std::string> missing;
    for (const auto& plugin : read->plugins)
        if (plugin.missing) missing.push_back(plugin.name);
    if (!missing.empty()) preview.notes.push_back(fmt::format("Missing on this Mac: {}.", fmt::join(missing, ", ")));

    const std::size_t total = read->samples.size();
    const auto lost = std::ranges::count_if(read->samples, [&](const AbletonSample& sample) {
        return !sampleURL(sample, set).has_value();
    });
    if (lost > 0)
        preview.notes.push_back(fmt::format("{} of {} sample{} are not where the set expects them.", lost, total,
                                            total == 1 ? "" : "s"));
    if (total == 0) preview.notes.push_back("No samples \u2014 this set is MIDI and instruments.");
    return preview;
}

void setPictureLookup(PictureLookup lookup) {
    std::lock_guard guard(pictures().lock);
    pictures().lookup = std::move(lookup);
}

ProjectLibrary::OpenResult open(const fs::path& set) {
    if (!fileExists(set))
        return ProjectLibrary::OpenResult::failed(fmt::format("That set is no longer at {}.", set.filename().string()));
    auto& workspace = platform::workspace();
    if (auto opened = workspace.openFile(set.string(), std::string(bundleIdentifier(DAWKind::ableton))); !opened) {
        if (opened.error().noApplication || opened.error().description.empty())
            return ProjectLibrary::OpenResult::failed("Ableton Live was not found on this Mac.");
        return ProjectLibrary::OpenResult::failed(std::move(opened.error().description));
    }
    for (const auto& application : workspace.runningApplications()) {
        if (application.bundleIdentifier && dawKindFromBundleID(*application.bundleIdentifier) == DAWKind::ableton) {
            workspace.activate(application.pid);
            break;
        }
    }
    return ProjectLibrary::OpenResult::opened();
}

void resetForTests() {
    sharedCache().clear();
    {
        std::lock_guard guard(summaryCache().lock);
        summaryCache().summaries.clear();
        summaryCache().scans = 0;
    }
    setPictureLookup(nullptr);
}

}  // namespace tavrel::AbletonLibrary
