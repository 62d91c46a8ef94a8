#include "QVXCore/ProTools/ProToolsTrackRows.h"

#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <iterator>

namespace tavrel {
namespace {

bool isAux(const PTTrack& track) { return track.type.find("Aux") != std::string::npos; }

bool isChosen(const std::string& name, const std::vector<std::string>& chosen) {
    return std::find(chosen.begin(), chosen.end(), name) != chosen.end();
}

}  // namespace

bool ProToolsTrackRows::isClickTrackName(std::string_view name) {
    static const Text::Regex wholeName(R"(^(click|clk|metronome|met|cue click)( ?\d+)?$)");
    static const Text::Regex word(R"(\bclick\b|\bmetronome\b)");
    const std::string folded = Text::trimmed(Text::lowercased(name), Text::Trim::spacesAndTabs);
    return wholeName.search(folded).has_value() || word.search(folded).has_value();
}

std::vector<PTTrack> ProToolsTrackRows::clickTracksToMute(const std::vector<PTTrack>& tracks,
                                                          const std::vector<std::string>& chosen) {
    std::vector<PTTrack> out;
    for (const auto& track : tracks)
        if (isAux(track) && isClickTrackName(track.name) && track.isMuted != true && !isChosen(track.name, chosen))
            out.push_back(track);
    return out;
}

std::vector<std::string> ProToolsTrackRows::auxTracksToKeep(const std::vector<PTTrack>& tracks,
                                                            const std::vector<std::string>& chosen) {
    std::vector<std::string> out;
    for (const auto& track : tracks)
        if (isAux(track) && !isClickTrackName(track.name) && track.isSoloSafe != true && !isChosen(track.name, chosen))
            out.push_back(track.name);
    return out;
}

std::vector<PTTrack> ProToolsTrackRows::tracksOfKnownKind(const std::vector<PTTrack>& tracks) {
    std::vector<PTTrack> out;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(out), [](const PTTrack& t) { return t.kind(); });
    return out;
}

std::vector<LiveTrack> ProToolsTrackRows::liveTrackRows(const std::vector<PTTrack>& tracks,
                                                        const std::map<std::string, int>& indexByName) {
    std::vector<LiveTrack> rows;
    rows.reserve(tracks.size());
    for (const auto& track : tracks) {
        LiveTrack row(track.index, track.name, track.isFolder(), false, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt);
        row.hidden = track.isHidden == true;
        row.color = track.rgb();
        if (track.parentFolder)
            if (const auto it = indexByName.find(*track.parentFolder); it != indexByName.end())
                row.parentFolder = it->second;
        row.wasCollapsed = false;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LiveTrack> ProToolsTrackRows::trackRows(const std::vector<PTTrack>& tracks) {
    // Folders may be of kinds the rows leave out, so every track is looked at.
    std::map<std::string, int> indexByName;
    for (const auto& track : tracks) indexByName.emplace(track.name, track.index);
    auto listed = tracksOfKnownKind(tracks);
    ProTools::sortTracks(listed);
    return liveTrackRows(listed, indexByName);
}

// MARK: ProTools

bool ProTools::isClickTrackName(std::string_view name) { return ProToolsTrackRows::isClickTrackName(name); }

std::vector<PTTrack> ProTools::clickTracksToMute(const std::vector<PTTrack>& tracks,
                                                 const std::vector<std::string>& chosen) {
    return ProToolsTrackRows::clickTracksToMute(tracks, chosen);
}

std::vector<std::string> ProTools::auxTracksToKeep(const std::vector<PTTrack>& tracks,
                                                   const std::vector<std::string>& chosen) {
    return ProToolsTrackRows::auxTracksToKeep(tracks, chosen);
}

std::vector<PTTrack> ProTools::tracksOfKnownKind(const std::vector<PTTrack>& tracks) {
    return ProToolsTrackRows::tracksOfKnownKind(tracks);
}

std::vector<LiveTrack> ProTools::liveTrackRows(const std::vector<PTTrack>& tracks,
                                               const std::map<std::string, int>& indexByName) {
    return ProToolsTrackRows::liveTrackRows(tracks, indexByName);
}

std::vector<LiveTrack> ProTools::trackRows(const std::vector<PTTrack>& tracks) {
    return ProToolsTrackRows::trackRows(tracks);
}

}  // namespace tavrel
