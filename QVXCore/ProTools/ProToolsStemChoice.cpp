#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/ProTools/ProToolsFileNames.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace tavrel {

namespace fs = std::filesystem;
using Env = ProToolsExportEnvironment;

namespace {

bool isMuted(const PTTrack& t) { return t.isMuted.value_or(false); }
bool isInactive(const PTTrack& t) { return t.isInactive.value_or(false); }
bool hasNoClips(const PTTrack& t) { return t.containsClips == false; }
bool isFolder(const PTTrack& t) { return t.type.find("Folder") != std::string::npos; }
bool isAux(const PTTrack& t) { return t.type.find("Aux") != std::string::npos; }

using NameTable = std::map<std::string, const PTTrack*>;

NameTable nameTable(const std::vector<PTTrack>& tracks) {
    NameTable table;
    for (const auto& track : tracks) table.emplace(track.name, &track);  // the first of a name stays
    return table;
}

// The track, then its folders outwards; a loop or a missing folder ends it.
std::vector<const PTTrack*> folderChain(const PTTrack& track, const NameTable& table) {
    std::vector<const PTTrack*> chain{&track};
    std::set<std::string> seen{track.name};
    const PTTrack* at = &track;
    while (at->parentFolder) {
        const auto found = table.find(*at->parentFolder);
        if (found == table.end() || !seen.insert(found->first).second) break;
        at = found->second;
        chain.push_back(at);
    }
    return chain;
}

std::vector<PTTrack> inIndexOrder(std::vector<PTTrack> tracks) {
    std::stable_sort(tracks.begin(), tracks.end(), [](const PTTrack& a, const PTTrack& b) { return a.index < b.index; });
    return tracks;
}

std::string quotedName(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Env::Choice Env::stemTracks(const std::vector<PTTrack>& tracks, const std::optional<std::vector<std::string>>& chosen) {
    const auto table = nameTable(tracks);
    Choice choice;
    for (const auto& track : inIndexOrder(tracks)) {
        if (isFolder(track)) continue;
        if (chosen && std::find(chosen->begin(), chosen->end(), track.name) == chosen->end()) continue;
        if (hasNoClips(track)) {
            if (chosen) choice.leftOut.push_back(track.name + ": no clips");
            continue;
        }
        if (isMuted(track)) {
            choice.leftOut.push_back(track.name + ": muted");
            continue;
        }
        if (isInactive(track)) {
            choice.leftOut.push_back(track.name + ": inactive");
            continue;
        }
        std::optional<std::string> reason;
        const auto chain = folderChain(track, table);
        for (std::size_t i = 1; i < chain.size() && !reason; ++i) {
            if (isMuted(*chain[i])) reason = track.name + ": in the muted folder " + quotedName(chain[i]->name);
            else if (isInactive(*chain[i])) reason = track.name + ": in the inactive folder " + quotedName(chain[i]->name);
        }
        if (reason) choice.leftOut.push_back(*reason);
        else choice.names.push_back(track.name);
    }
    if (chosen) {
        for (const auto& name : *chosen)
            if (!table.contains(name)) choice.leftOut.push_back(name + ": not in the session");
    }
    return choice;
}

Env::Choice Env::stemFolders(const std::vector<PTTrack>& tracks) {
    const auto table = nameTable(tracks);
    std::set<std::string> wanted;
    for (const auto& track : tracks) {
        if (isFolder(track) || hasNoClips(track)) continue;
        const auto chain = folderChain(track, table);
        if (std::any_of(chain.begin(), chain.end(), [](const PTTrack* t) { return isMuted(*t) || isInactive(*t); }))
            continue;
        wanted.insert(chain.back()->name);
    }
    Choice choice;
    for (const auto& track : inIndexOrder(tracks)) {
        if (track.parentFolder) continue;
        if (wanted.contains(track.name)) choice.names.push_back(track.name);
        else if (isMuted(track)) choice.leftOut.push_back(track.name + ": muted");
        else if (isInactive(track)) choice.leftOut.push_back(track.name + ": inactive");
    }
    return choice;
}

std::vector<PTTrack> Env::busTracks(const std::vector<PTTrack>& tracks) {
    std::vector<PTTrack> out;
    for (const auto& track : inIndexOrder(tracks))
        if (isAux(track) && !isMuted(track) && !isInactive(track) && !ProTools::isClickTrackName(track.name))
            out.push_back(track);
    return out;
}

std::vector<PTTrack> Env::routingFolderTracks(const std::vector<PTTrack>& tracks) {
    std::set<std::string> parents;
    for (const auto& track : tracks)
        if (!isFolder(track) && !hasNoClips(track) && track.parentFolder) parents.insert(*track.parentFolder);
    std::vector<PTTrack> out;
    for (const auto& track : inIndexOrder(tracks))
        if (track.type.find("RoutingFolder") != std::string::npos && !isMuted(track) && !isInactive(track) &&
            parents.contains(track.name))
            out.push_back(track);
    return out;
}

std::vector<std::string> Env::vocalTrackNames(const std::vector<PTTrack>& tracks) {
    std::vector<std::string> out;
    for (const auto& track : inIndexOrder(tracks)) {
        if (isFolder(track) || hasNoClips(track) || isMuted(track) || isInactive(track)) continue;
        if (TrackClassifier::classify(track.name).role.family() == TrackRole::Family::vocals)
            out.push_back(track.name);
    }
    return out;
}

std::optional<std::string> Env::stemsReleaseProblem(const PTSLClient& client) {
    if (client.serverVersion > 0 && client.release && *client.release > 202311) return std::nullopt;
    std::string text = "Stems from Pro Tools need Pro Tools 2023.12 or newer";
    if (client.release) text += " (this is " + PTSLClient::releaseText(*client.release) + ")";
    return text + ". The mix can still be bounced.";
}

std::vector<std::string> Env::silentLeftOutLines(const std::vector<std::string>& names, std::string_view label) {
    std::vector<std::string> out;
    for (const auto& name : names) out.push_back(fmt::format("left out \u2014 {} ({}): silent", name, label));
    return out;
}

std::vector<std::string> Env::tooOldLeftOutLines(const std::vector<PTTrack>& tracks, std::string_view label,
                                                 std::string_view releaseText) {
    std::vector<std::string> out;
    for (const auto& track : tracks)
        out.push_back(fmt::format("left out \u2014 {} ({}): needs Pro Tools {} or newer", track.name, label, releaseText));
    return out;
}

ProTools::TrackBounces Env::spannedBounces(const ProTools::TrackBounces& bounces) {
    ProTools::TrackBounces out;
    for (const auto& pair : bounces)
        if (pair.second.spanned) out.push_back(pair);
    return out;
}

std::vector<std::string> Env::namesOfFiles(const std::vector<std::string>& names, const std::vector<URL>& files) {
    std::vector<std::string> out;
    for (const auto& name : names)
        if (std::any_of(files.begin(), files.end(), [&](const URL& f) { return f.filename() == name; }))
            out.push_back(name);
    return out;
}

void Env::removeFilesNamed(std::vector<URL>& files, const std::vector<std::string>& names) {
    std::erase_if(files, [&](const URL& f) {
        return std::find(names.begin(), names.end(), f.filename().string()) != names.end();
    });
}

void Env::removeFilesNamedAmong(std::vector<URL>& files, const std::vector<URL>& among,
                                const std::vector<std::string>& names) {
    std::erase_if(files, [&](const URL& f) {
        return std::find(among.begin(), among.end(), f) != among.end() &&
               std::find(names.begin(), names.end(), f.filename().string()) != names.end();
    });
}

std::vector<std::string> Env::expectedStemNames(const std::vector<std::string>& chosen, long long total,
                                                const std::string& sessionName, const DeliverySpec& spec) {
    std::vector<std::string> out;
    for (const auto& name : chosen) {
        const auto first = std::find(chosen.begin(), chosen.end(), name) - chosen.begin();
        out.push_back(DeliverySpec::stemFileName(ProToolsFileNames::fileSafeName(name), first + 1, total,
                                                 ProToolsFileNames::fileSafeName(sessionName), spec.nameStyle));
    }
    return out;
}

std::vector<std::string> Env::moveBlankStems(const URL& folder) {
    std::vector<std::string> moved;
    for (const auto& file : StemVerifier::audioFiles(folder)) {
        const auto measured = StemVerifier::measureFile(file, -70);
        if (!measured || !measured->silent) continue;
        const auto aside = folder / blankFolder;
        std::error_code ec;
        fs::create_directories(aside, ec);
        if (Files::moveNoReplace(file, aside / file.filename())) moved.push_back(file.filename().string());
    }
    return moved;
}

std::vector<std::string> Env::blankStemLines(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& name : names)
        out.push_back(fmt::format("left out \u2014 {}: silent, kept in \"{}\"", name, blankFolder));
    return out;
}

}  // namespace tavrel
