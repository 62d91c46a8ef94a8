#include "QVXCore/LiveExport/LiveExport.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "QVXCore/LiveExport/LiveVersion.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::LiveExport {

using Track = AbletonBridge::Track;

namespace {

std::vector<const Track*> inIndexOrder(const Tracks& tracks) {
    std::vector<const Track*> sorted;
    sorted.reserve(tracks.size());
    for (const auto& track : tracks) sorted.push_back(&track);
    std::ranges::stable_sort(sorted, {}, [](const Track* t) { return t->index; });
    return sorted;
}

std::string inQuotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Lower case, with the characters a file name cannot carry as Live writes them.
std::string fileKey(std::string_view text) {
    std::string key = Text::lowercased(text);
    std::ranges::replace(key, '/', '_');
    std::ranges::replace(key, ':', '_');
    return key;
}

bool endsWithWord(std::string_view file, std::string_view key) {
    if (key.empty()) return file.empty();
    if (file == key) return true;
    if (file.size() <= key.size() || !file.ends_with(key)) return false;
    const char before = file[file.size() - key.size() - 1];
    return before == ' ' || before == '-' || before == '_';
}

}  // namespace

NameIndex nameIndex(const Tracks& tracks) {
    NameIndex index;
    for (const auto& track : tracks) index.emplace(track.name, &track);
    return index;
}

std::vector<const Track*> groupChain(const Track& track, const NameIndex& index) {
    std::vector<const Track*> chain{&track};
    std::unordered_set<std::string> met{track.name};
    while (const auto& group = chain.back()->group) {
        const auto found = index.find(*group);
        if (found == index.end() || met.contains(*group)) break;
        met.insert(*group);
        chain.push_back(found->second);
    }
    return chain;
}

Choice chooseTracks(const Tracks& tracks, const std::optional<std::vector<std::string>>& chosen) {
    const NameIndex index = nameIndex(tracks);
    Choice choice;
    for (const Track* track : inIndexOrder(tracks)) {
        if (track->folder) continue;
        if (chosen && std::ranges::find(*chosen, track->name) == chosen->end()) continue;
        const bool hasClips = track->clipCount && *track->clipCount != 0;
        if (!hasClips) {
            if (chosen) choice.leftOut.push_back(track->name + std::string(noClips));
            continue;
        }
        if (track->arrangementClipCount == 0) {
            choice.leftOut.push_back(track->name + std::string(onlyInSession));
            continue;
        }
        if (track->muted == true) {
            choice.leftOut.push_back(track->name + std::string(muted));
            continue;
        }
        const auto chain = groupChain(*track, index);
        const auto mutedGroup = std::ranges::find_if(chain.begin() + 1, chain.end(),
                                                     [](const Track* group) { return group->muted == true; });
        if (mutedGroup != chain.end()) {
            choice.leftOut.push_back(track->name + std::string(inMutedGroup) + inQuotes((*mutedGroup)->name));
            continue;
        }
        choice.exported.push_back(track->name);
    }
    if (chosen)
        for (const auto& name : *chosen)
            if (!index.contains(name)) choice.leftOut.push_back(name + std::string(notInSet));
    return choice;
}

Choice chooseGroupStems(const Tracks& tracks) {
    const NameIndex index = nameIndex(tracks);
    std::unordered_set<std::string> audible;
    for (const auto& track : tracks) {
        if (track.folder) continue;
        const auto clips = track.arrangementClipCount ? track.arrangementClipCount : track.clipCount;
        if (!clips || *clips < 1) continue;
        const auto chain = groupChain(track, index);
        if (std::ranges::any_of(chain, [](const Track* t) { return t->muted == true; })) continue;
        audible.insert(chain.back()->name);
    }
    Choice choice;
    for (const Track* track : inIndexOrder(tracks)) {
        if (track->group) continue;
        if (audible.contains(track->name)) choice.exported.push_back(track->name);
        else if (track->muted == true) choice.leftOut.push_back(track->name + std::string(muted));
    }
    return choice;
}

std::vector<std::string> trackNames(const Tracks& tracks) {
    std::vector<std::string> names;
    names.reserve(tracks.size());
    for (const auto& track : tracks) names.push_back(track.name);
    return names;
}

std::map<std::string, std::string> matchFileNames(const std::vector<std::string>& files,
                                                  const std::vector<std::string>& tracks) {
    // Longest names first, so that "Sub Kick" takes "song sub kick" before "Kick" can.
    std::vector<std::pair<std::size_t, const std::string*>> order;
    for (const auto& track : tracks) order.emplace_back(Text::characterCount(track), &track);
    std::ranges::stable_sort(order, std::greater<>(), [](const auto& entry) { return entry.first; });

    std::vector<std::string> fileKeys;
    for (const auto& file : files) fileKeys.push_back(fileKey(file));
    std::vector<bool> taken(files.size(), false);
    std::map<std::string, std::string> pairs;
    for (const auto& [length, track] : order) {
        const std::string first = fileKey(*track);
        std::string second = first;
        std::ranges::replace(second, '_', '-');
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (taken[i]) continue;
            if (endsWithWord(fileKeys[i], first) || endsWithWord(fileKeys[i], second)) {
                taken[i] = true;
                pairs.emplace(*track, files[i]);
                break;
            }
        }
    }
    return pairs;
}

std::optional<RenderRange> renderLength(const AbletonBridge::Song& song) {
    std::optional<double> end;
    for (const auto& candidate : {song.lastEventTime, song.songLength})
        if (candidate && *candidate > 0) {
            end = *candidate;
            break;
        }
    if (!end) return std::nullopt;
    double beatsPerBar = 4;
    if (song.signatureNumerator && song.signatureDenominator && *song.signatureNumerator > 0 &&
        *song.signatureDenominator > 0)
        beatsPerBar = static_cast<double>(*song.signatureNumerator) * 4 / static_cast<double>(*song.signatureDenominator);
    const double bars = std::ceil(*end / beatsPerBar) + 1;
    return RenderRange{song.loop && song.loop->on, 0, bars * beatsPerBar};
}

std::vector<Button> dialogButtons(const std::vector<CollectedControl>& controls) {
    std::vector<Button> buttons;
    for (const auto& [element, control] : controls) {
        if (control.role != "AXButton") continue;
        std::string label = control.title ? *control.title : control.desc.value_or("");
        if (label.empty()) continue;
        buttons.push_back({std::move(label), element});
    }
    return buttons;
}

std::optional<std::string> versionProblem(std::int32_t pid) {
    return LiveVersion::exportProblem(LiveVersion::ofProcess(pid));
}

std::optional<std::string> runningVersion() {
    for (const auto& application : platform::workspace().runningApplications()) {
        if (application.bundleIdentifier != LiveVersion::bundleIdentifier) continue;
        const auto version = LiveVersion::shortVersion(application);
        return version ? LiveVersion::firstWord(*version) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tavrel::LiveExport
