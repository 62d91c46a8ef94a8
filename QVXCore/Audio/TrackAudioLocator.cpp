#include "QVXCore/Audio/TrackAudioLocator.h"

#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <unordered_map>

namespace tavrel {

namespace fs = std::filesystem;

std::string_view rawValue(TrackAudio::Source source) {
    return source == TrackAudio::Source::regionName ? "regionName" : "recordingFileNumber";
}

std::optional<TrackAudio::Source> trackAudioSourceFromRawValue(std::string_view raw) {
    if (raw == "regionName") return TrackAudio::Source::regionName;
    if (raw == "recordingFileNumber") return TrackAudio::Source::recordingFileNumber;
    return std::nullopt;
}

namespace TrackAudioLocator {

namespace {

constexpr std::array<std::string_view, 6> audioExtensions{"wav", "aif", "aiff", "caf", "m4a", "mp3"};

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

// "lead vox.12" and "lead vox" name the same take: one trailing run of a
// full stop and digits goes.
std::string regionKey(const std::string& lowered) {
    std::size_t end = lowered.size();
    while (end > 0 && lowered[end - 1] >= '0' && lowered[end - 1] <= '9') --end;
    if (end < lowered.size() && end > 0 && lowered[end - 1] == '.') return lowered.substr(0, end - 1);
    return lowered;
}

const Text::Regex& recordingNumber() {
    static const Text::Regex pattern("_([0-9]+)#");
    return pattern;
}

}  // namespace

std::map<int, std::set<std::string>> regionsByTrack(int32_t pid) {
    std::map<int, std::set<std::string>> byTrack;
    for (auto& region : LogicRegions::read(pid)) byTrack[static_cast<int>(region.trackNumber)].insert(region.name);
    return byTrack;
}

std::map<int, TrackAudio> locate(std::optional<int32_t> pid, const fs::path& project, const std::vector<int>& wantedTracks,
                                 const std::optional<std::map<int, std::set<std::string>>>& regionNames) {
    std::vector<fs::path> candidates;
    std::error_code error;
    for (fs::directory_iterator it(project / "Media" / "Audio Files", error), end; !error && it != end;
         it.increment(error)) {
        if (std::ranges::find(audioExtensions, lowerExtension(it->path())) != audioExtensions.end())
            candidates.push_back(it->path());
    }
    std::map<int, TrackAudio> found;
    if (candidates.empty()) return found;

    // By name without extension, caseless; the later of two equal names wins.
    std::unordered_map<std::string, fs::path> byName;
    for (const auto& file : candidates) byName.insert_or_assign(Text::lowercased(file.stem().string()), file);
    const auto wanted = [&](long long number) { return std::ranges::find(wantedTracks, number) != wantedTracks.end(); };

    std::optional<std::map<int, std::set<std::string>>> names = regionNames;
    if (!names && pid) names = regionsByTrack(*pid);
    if (names) {
        for (const auto& [track, regions] : *names) {
            if (!wanted(track)) continue;
            for (const auto& name : regions) {
                const std::string lowered = Text::lowercased(name);
                auto hit = byName.find(regionKey(lowered));
                if (hit == byName.end()) hit = byName.find(lowered);
                if (hit == byName.end()) continue;
                found.insert_or_assign(track, TrackAudio{track, hit->second, TrackAudio::Source::regionName});
                break;
            }
        }
    }

    fs::path named = project;
    if (!named.has_filename() && named.has_parent_path()) named = named.parent_path();
    const std::string prefix = Text::prefixCharacters(Text::lowercased(named.stem().string()), 4);
    for (const auto& file : candidates) {
        const std::string stem = file.stem().string();
        const auto match = recordingNumber().search(stem);
        if (!match || !match->groups.at(1)) continue;
        const std::string& digits = *match->groups[1];
        long long number = 0;
        const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (problem != std::errc() || end != digits.data() + digits.size()) continue;
        if (!wanted(number) || found.contains(static_cast<int>(number))) continue;
        if (!Text::lowercased(stem).starts_with(prefix)) continue;
        const int track = static_cast<int>(number);
        found.emplace(track, TrackAudio{track, file, TrackAudio::Source::recordingFileNumber});
    }
    return found;
}

}  // namespace TrackAudioLocator
}  // namespace tavrel
