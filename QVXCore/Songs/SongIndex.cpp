#include "QVXCore/Songs/SongIndex.h"

#include "QVXCore/Backup/BackupFileSystem.h"
#include "QVXCore/Backup/DriveFiles.h"
#include "QVXCore/Songs/SongSidecar.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <set>

namespace tavrel::SongIndex {

namespace fs = std::filesystem;

std::string normalizedTitle(std::string_view title) {
    const std::string lower = Text::lowercased(title);
    std::string out;
    std::string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!out.empty()) out.push_back(' ');
        out += piece;
        piece.clear();
    };
    for (const char c : lower) {
        if (c == ' ' || c == '_' || c == '-' || c == '\t') flush();
        else piece.push_back(c);
    }
    flush();
    return out;
}

std::string_view rawValue(Place place) {
    switch (place) {
    case Place::dropbox: return "dropbox";
    case Place::googleDrive: return "googleDrive";
    case Place::oskiva: return "oskiva";
    case Place::thisMac: break;
    }
    return "thisMac";
}

std::optional<Place> placeFromRawValue(std::string_view raw) {
    for (auto place : allPlaces)
        if (rawValue(place) == raw) return place;
    return std::nullopt;
}

std::string_view label(Place place) {
    switch (place) {
    case Place::dropbox: return "Dropbox";
    case Place::googleDrive: return "Google Drive";
    case Place::oskiva: return "Oskiva";
    case Place::thisMac: break;
    }
    return "this Mac";
}

Summary Summary::fromSidecar(const SongSidecar& sidecar, platform::WallTime modified) {
    return {sidecar.openCounts(), sidecar.hasLyrics(), modified};
}

std::string Row::placesText() const {
    std::string out;
    for (auto place : places) {
        if (!out.empty()) out += " \u00b7 ";
        out += label(place);
    }
    return out;
}

bool Row::isIn(std::optional<Place> place) const {
    return !place || std::find(places.begin(), places.end(), *place) != places.end();
}

std::optional<std::string> Row::projectKey() const {
    if (projects.empty()) return std::nullopt;
    return DriveFiles::projectKey(projects.front().url);
}

SongNotesStore Row::notesStore() const {
    std::vector<fs::path> urls;
    for (const auto& project : projects) urls.push_back(project.url);
    if (!urls.empty() && oskiva) return SongNotesStore::both(std::move(urls), oskiva->id);
    if (!urls.empty()) return SongNotesStore::sidecar(std::move(urls));
    if (oskiva) return SongNotesStore::server(oskiva->id);
    return SongNotesStore::app(web.empty() ? id : cloudKey(web.front()));
}

std::string cloudKey(const CloudProject& project) {
    return std::string(CloudFolders::rawValue(project.service)) + ":" + project.id;
}

std::optional<DAWKind> dawKind(std::string_view name) {
    struct Names {
        DAWKind kind;
        std::string_view shortWord, raw, display;
    };
    static const Names table[] = {{DAWKind::logic, "logic", "logic", "Logic"},
                                  {DAWKind::ableton, "live", "ableton", "Live"},
                                  {DAWKind::proTools, "pro tools", "proTools", "Pro Tools"}};
    const std::string lower = Text::lowercased(name);
    for (const auto& names : table)
        for (auto word : {names.shortWord, names.raw, names.display})
            if (lower == Text::lowercased(word)) return names.kind;
    return std::nullopt;
}

std::map<Place, std::int64_t> placeCounts(const std::vector<Row>& rows) {
    std::map<Place, std::int64_t> counts;
    for (const auto& row : rows)
        for (auto place : row.places) ++counts[place];
    return counts;
}

namespace {

Place placeOf(CloudFolders::Service service) {
    return service == CloudFolders::Service::dropbox ? Place::dropbox : Place::googleDrive;
}

std::optional<CloudFolders::Service> syncFolderService(const ProjectSummary& project,
                                                       const std::vector<CloudFolders::Found>& folders) {
    const std::string path = standardizedPath(project.url).string();
    for (const auto& folder : folders)
        if (path.starts_with(standardizedPath(folder.url).string() + "/")) return folder.service;
    return std::nullopt;
}

std::optional<platform::WallTime> later(std::optional<platform::WallTime> a, std::optional<platform::WallTime> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

struct Built {
    Row row;
    bool local = false;
};

}  // namespace

std::vector<Row> build(const std::vector<ProjectSummary>& projects, const std::vector<CloudFolders::Found>& folders,
                       const std::vector<CloudProject>& cloud, const std::vector<OskivaDrive::Song>& songs,
                       const std::unordered_map<std::string, std::string>& songProjects,
                       const std::unordered_map<std::string, Summary>& summaries) {
    std::vector<Built> rows;
    for (const auto& project : projects) {
        Row row;
        row.id = "mac:" + standardizedPath(project.url).string();
        row.title = project.name;
        row.daw = project.daw;
        const auto inFolder = syncFolderService(project, folders);
        const auto service = inFolder ? inFolder : project.onlineIn;
        if (!service) row.places = {Place::thisMac};
        else if (!project.onlineIn) row.places = {Place::thisMac, placeOf(*service)};
        else row.places = {placeOf(*service)};
        row.projects = {project};
        row.latest = project.modified;
        row.tempo = project.tempo;
        row.key = project.key;
        rows.push_back({std::move(row), true});
    }
    for (const auto& project : cloud) {
        Row row;
        row.id = "cloud:" + cloudKey(project);
        row.title = project.name;
        row.daw = project.daw;
        row.places = {placeOf(project.service)};
        row.web = {project};
        row.latest = project.modified;
        rows.push_back({std::move(row), false});
    }

    // Copies of one song: the same DAW and title key.
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k].row.daw)
            groups[std::string(rawValue(*rows[k].row.daw)) + "|" + titleKey(rows[k].row.title)].push_back(k);

    const auto serviceOf = [&](const Row& row) -> std::optional<CloudFolders::Service> {
        if (!row.web.empty()) return row.web.front().service;
        if (!row.projects.empty()) {
            if (auto inFolder = syncFolderService(row.projects.front(), folders)) return inFolder;
            return row.projects.front().onlineIn;
        }
        return std::nullopt;
    };
    std::vector<bool> mergedAway(rows.size(), false);
    for (const auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        std::vector<std::size_t> plain, service;
        std::set<std::string> buckets;
        bool sharedBucket = false;
        for (std::size_t k : members) {
            const auto own = serviceOf(rows[k].row);
            if (!own && rows[k].local) {
                plain.push_back(k);
            } else if (own) {
                service.push_back(k);
                const std::string bucket =
                    std::string(rows[k].local ? "folder:" : "web:") + std::string(CloudFolders::rawValue(*own));
                sharedBucket = sharedBucket || !buckets.insert(bucket).second;
            }
        }
        if (plain.size() >= 2 || sharedBucket || service.empty()) continue;
        std::size_t anchor;
        if (plain.size() == 1) {
            anchor = plain.front();
        } else {
            if (service.size() != 2 || serviceOf(rows[service[0]].row) != serviceOf(rows[service[1]].row)) continue;
            anchor = service[0];
        }
        Row& into = rows[anchor].row;
        for (std::size_t k : members) {
            if (k == anchor) continue;
            const Row& from = rows[k].row;
            into.projects.insert(into.projects.end(), from.projects.begin(), from.projects.end());
            into.web.insert(into.web.end(), from.web.begin(), from.web.end());
            for (auto place : from.places)
                if (!into.isIn(place)) into.places.push_back(place);
            into.latest = later(into.latest, from.latest);
            if (!into.tempo) into.tempo = from.tempo;
            if (!into.key) into.key = from.key;
            mergedAway[k] = true;
        }
    }
    std::vector<Row> list;
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (!mergedAway[k]) list.push_back(std::move(rows[k].row));

    if (!songs.empty()) {
        std::unordered_map<std::string, std::size_t> byProjectKey;
        for (std::size_t k = 0; k < list.size(); ++k)
            for (const auto& project : list[k].projects) byProjectKey[DriveFiles::projectKey(project.url)] = k;
        for (const auto& song : songs) {
            std::optional<std::string> key = song.projectKey;
            if (!key)
                if (auto mapped = songProjects.find(song.id); mapped != songProjects.end()) key = mapped->second;
            auto found = key ? byProjectKey.find(*key) : byProjectKey.end();
            if (found != byProjectKey.end() && !list[found->second].oskiva) {
                Row& row = list[found->second];
                row.oskiva = song;
                row.id = song.id;
                if (row.title.empty()) row.title = song.title;
                if (!row.tempo) row.tempo = song.tempo;
                if (!row.key) row.key = song.key;
                continue;
            }
            Row row;
            row.id = song.id;
            row.title = song.title;
            row.daw = dawKind(song.daw);
            row.oskiva = song;
            row.tempo = song.tempo;
            row.key = song.key;
            list.push_back(std::move(row));
        }
    }

    for (auto& row : list) {
        if (row.oskiva && !row.isIn(Place::oskiva)) row.places.push_back(Place::oskiva);
        std::vector<Place> ordered;
        for (auto place : allPlaces)
            if (row.isIn(place)) ordered.push_back(place);
        row.places = std::move(ordered);

        SongNotes::Open open = row.oskiva ? row.oskiva->openNotes : SongNotes::Open{};
        bool hasLyrics = row.oskiva && row.oskiva->hasLyrics;
        std::optional<platform::WallTime> latest = row.latest;
        if (row.oskiva) {
            latest = later(latest, row.oskiva->updated);
            if (const auto* version = row.oskiva->latestVersion()) latest = later(latest, version->made);
        }
        const Summary* newest = nullptr;
        const auto consider = [&](const std::string& key) {
            auto found = summaries.find(key);
            if (found == summaries.end()) return;
            if (!newest || found->second.modified > newest->modified) newest = &found->second;
        };
        for (const auto& project : row.projects) consider(standardizedPath(project.url).string());
        for (const auto& project : row.web) consider(cloudKey(project));
        if (newest) {
            open.prod = std::max(open.prod, newest->open.prod);
            open.mix = std::max(open.mix, newest->open.mix);
            hasLyrics = hasLyrics || newest->hasLyrics;
            latest = later(latest, newest->modified);
        }
        row.openNotes = open;
        row.hasLyrics = hasLyrics;
        row.latest = latest;
    }

    std::stable_sort(list.begin(), list.end(), [](const Row& a, const Row& b) {
        const auto dateA = a.latest.value_or(platform::WallTime::min());
        const auto dateB = b.latest.value_or(platform::WallTime::min());
        if (dateA != dateB) return dateA > dateB;
        return Text::compareForBrowser(a.title, b.title) < 0;
    });
    return list;
}

}  // namespace tavrel::SongIndex
