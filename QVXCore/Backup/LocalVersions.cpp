#include "QVXCore/Backup/LocalVersions.h"

#include "QVXCore/Backup/DriveFiles.h"
#include "QVXCore/Songs/SongIndex.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <set>

namespace tavrel::LocalVersions {

namespace fs = std::filesystem;

namespace {

std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isLetterOrNumber(UChar32 c) {
    const auto mask = U_GET_GC_MASK(c);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

void add(std::vector<Version>& out, const fs::path& url, Version::Source source, bool playable,
         std::optional<platform::WallTime> date, const BackupFileSystem& files) {
    const auto attributes = files.attributes(url);
    platform::WallTime made = platform::WallTime::min();
    if (date) made = *date;
    else if (attributes.modified)
        made = platform::WallTime{} +
               std::chrono::duration_cast<platform::WallTime::duration>(platform::Seconds(*attributes.modified));
    out.push_back({url, made, source, playable, attributes.size.value_or(0)});
}

bool newerFirst(const Version& a, const Version& b) {
    if (a.made != b.made) return a.made > b.made;
    return a.path() > b.path();  // UTF-8 bytes order as code points do
}

std::vector<Version> withoutRepeats(std::vector<Version> all) {
    std::set<std::string> seen;
    std::vector<Version> out;
    for (auto& version : all)
        if (seen.insert(version.path()).second) out.push_back(std::move(version));
    return out;
}

std::string_view historyWord(DAWKind daw) {
    switch (daw) {
    case DAWKind::logic: return "logic";
    case DAWKind::ableton: return "live";
    case DAWKind::proTools: break;
    }
    return "pro tools";
}

}  // namespace

std::string Version::path() const { return standardizedPath(url).string(); }

std::string Version::name() const { return standardizedPath(url).filename().string(); }

std::string Version::title() const {
    if (source == Source::bounce) return name();
    if (!playable) return name();
    fs::path folder = standardizedPath(url).parent_path();
    if (folder.filename() == "Master") folder = folder.parent_path();
    return folder.filename().string() + "/" + name();
}

std::string_view rawValue(Version::Source source) { return source == Version::Source::bounce ? "bounce" : "export"; }

std::optional<Version::Source> sourceFromRawValue(std::string_view raw) {
    if (raw == "bounce") return Version::Source::bounce;
    if (raw == "export") return Version::Source::exported;
    return std::nullopt;
}

bool matches(std::string_view fileName, std::string_view projectName) {
    std::string base(fileName);
    if (const auto dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    const std::string file = SongIndex::normalizedTitle(base);
    const std::string project = SongIndex::normalizedTitle(projectName);
    if (project.empty()) return false;
    if (file == project) return true;
    if (!file.starts_with(project)) return false;
    UChar32 next = 0;
    std::int32_t offset = static_cast<std::int32_t>(project.size());
    U8_NEXT(file.data(), offset, static_cast<std::int32_t>(file.size()), next);
    return next >= 0 && !isLetterOrNumber(next);
}

std::vector<fs::path> audioFiles(const fs::path& folder, const BackupFileSystem& files) {
    std::vector<fs::path> out;
    auto listed = files.list(folder);
    if (!listed) return out;
    for (const auto& entry : *listed)
        if (const fs::path path = folder / entry.name; DriveFiles::isAudio(path)) out.push_back(path);
    return out;
}

std::vector<Version> versions(const fs::path& projectURL, DAWKind daw, const std::vector<ExportHistory::Entry>& history,
                              const fs::path& home, const BackupFileSystem& files) {
    const fs::path project = standardizedPath(projectURL);
    const std::string projectName = project.filename().stem().string();
    const fs::path folder = project.parent_path();
    std::vector<Version> found;
    const auto bounce = [&](const fs::path& file) { add(found, file, Version::Source::bounce, true, std::nullopt, files); };

    switch (daw) {
    case DAWKind::logic: {
        int logicProjects = 0;
        if (auto listed = files.list(folder))
            for (const auto& entry : *listed)
                if (lowerASCII(entry.name).ends_with(".logicx")) ++logicProjects;
        const fs::path bounces = folder / "Bounces";
        for (const auto& file : audioFiles(bounces, files))
            if (logicProjects <= 1 || matches(file.filename().string(), projectName)) bounce(file);
        const fs::path homeBounces = home / "Music" / "Logic" / "Bounces";
        if (standardizedPath(homeBounces) != standardizedPath(bounces))
            for (const auto& file : audioFiles(homeBounces, files))
                if (matches(file.filename().string(), projectName)) bounce(file);
        break;
    }
    case DAWKind::ableton:
        for (const auto& file : audioFiles(folder, files))
            if (matches(file.filename().string(), projectName)) bounce(file);
        break;
    case DAWKind::proTools:
        for (const auto& file : audioFiles(folder / "Bounced Files", files)) bounce(file);
        break;
    }

    const std::string word(historyWord(daw));
    const std::string normalizedProject = SongIndex::normalizedTitle(projectName);
    for (const auto& entry : history) {
        if (Text::lowercased(entry.daw) != word) continue;
        for (const auto& exported : entry.projects) {
            if (!exported.exported || !exported.folder || SongIndex::normalizedTitle(exported.name) != normalizedProject)
                continue;
            const fs::path exportFolder = *exported.folder;
            if (!files.existsNoFollow(exportFolder) && !files.isDirectory(exportFolder)) continue;
            std::optional<fs::path> chosen;
            auto masters = audioFiles(exportFolder / "Master", files);
            std::stable_sort(masters.begin(), masters.end(), [](const fs::path& a, const fs::path& b) {
                return Text::compareForBrowser(a.filename().string(), b.filename().string()) < 0;
            });
            if (!masters.empty()) {
                chosen = masters.front();
                for (const auto& file : masters)
                    if (matches(file.filename().string(), projectName)) {
                        chosen = file;
                        break;
                    }
            } else {
                const auto loose = audioFiles(exportFolder, files);
                if (loose.empty()) continue;
                if (loose.size() == 1) {
                    chosen = loose.front();
                } else if (loose.size() <= 3) {
                    for (const auto& file : loose)
                        if (matches(file.filename().string(), projectName)) {
                            chosen = file;
                            break;
                        }
                }
            }
            if (chosen) add(found, *chosen, Version::Source::exported, true, entry.date, files);
            else add(found, exportFolder, Version::Source::exported, false, entry.date, files);
        }
    }

    auto out = withoutRepeats(std::move(found));
    std::stable_sort(out.begin(), out.end(), newerFirst);
    return out;
}

std::vector<Version> allVersions(const std::vector<std::pair<fs::path, DAWKind>>& projects,
                                 const std::vector<ExportHistory::Entry>& history, const fs::path& home,
                                 const BackupFileSystem& files) {
    std::vector<Version> all;
    for (const auto& [project, daw] : projects)
        for (auto& version : versions(project, daw, history, home, files)) all.push_back(std::move(version));
    auto out = withoutRepeats(std::move(all));
    std::stable_sort(out.begin(), out.end(), newerFirst);
    return out;
}

}  // namespace tavrel::LocalVersions
