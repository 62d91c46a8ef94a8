#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "Platform/System/Clock.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsStemPrep.h"

namespace tavrel::ProToolsStemPrep {
namespace {

std::vector<std::string> namesOf(const std::vector<PTTrack>& tracks) {
    std::vector<std::string> out;
    out.reserve(tracks.size());
    for (const auto& t : tracks) out.push_back(t.name);
    return out;
}

void addOnce(std::vector<std::string>& sentences, std::string sentence) {
    if (std::ranges::find(sentences, sentence) == sentences.end()) sentences.push_back(std::move(sentence));
}

}  // namespace

std::vector<PTTrack> sessionTracks(ProTools& proTools, double timeLimit) {
    auto& clock = platform::clock();
    const auto start = clock.monotonicNow();
    const auto passed = [&] { return platform::Seconds(clock.monotonicNow() - start).count(); };
    if (!(timeLimit > passed())) return {};

    std::vector<PTTrack> latest;
    std::optional<std::vector<std::string>> previous;
    while (true) {
        std::optional<std::vector<std::string>> names;
        if (auto listed = proTools.tracks()) {
            latest = std::move(*listed);
            names = namesOf(latest);
            if (previous && *previous == *names) return latest;
        }
        clock.sleep(platform::Seconds(1));
        if (!(passed() < timeLimit)) return latest;
        previous = std::move(names);
    }
}

RenameOutcome renameTracks(const std::vector<ProToolsRenameOrder::Request>& requests, ProTools& proTools) {
    auto listed = proTools.tracks();
    if (!listed) return {0, "Pro Tools could not be reached: " + listed.error().description()};
    std::set<std::string> names;
    for (const auto& t : *listed) names.insert(t.name);
    const auto plan = ProToolsRenameOrder::plan(requests, names);

    RenameOutcome out;
    std::vector<std::string> problems;
    // Temporary name → the name its track had: `parked` while a track
    // stands on it, `unmoved` when the move there did not take.
    std::map<std::string, std::string> parked, unmoved;
    const auto own = [&](const std::string& name) {
        if (const auto it = unmoved.find(name); it != unmoved.end()) return it->second;
        return name;
    };

    for (const auto& step : plan.steps) {
        Json::Value body = Json::Value::object();
        body["current_name"] = step.from;
        body["new_name"] = step.to;
        bool took = false;
        if (proTools.client()->call(PTSLCommand::renameTargetTrack, body)) {
            if (auto read = proTools.tracks()) {
                names.clear();
                for (const auto& t : *read) names.insert(t.name);
                took = names.contains(step.to) && !names.contains(step.from);
            }
        }
        if (!took) {
            if (!step.finishes) unmoved.emplace(step.to, own(step.from));
            // A parked track is told about below, once it is clear where it stays.
            if (!parked.contains(step.from)) addOnce(problems, own(step.from) + " kept its name.");
            continue;
        }
        if (!step.finishes) {
            parked.emplace(step.to, step.from);
            continue;
        }
        ++out.done;
        parked.erase(step.from);
    }

    // A track still parked on its temporary name goes back to its own name
    // when that is free; otherwise the user is told where it is.
    for (const auto& [temporary, original] : parked) {
        if (!names.contains(temporary)) continue;
        if (!names.contains(original)) {
            if (auto back = proTools.renameTrack(temporary, original); back && *back) {
                names.erase(temporary);
                names.insert(original);
                addOnce(problems, original + " kept its name.");
                continue;
            }
        }
        addOnce(problems, fmt::format("{} is called \"{}\" in Pro Tools now.", original, temporary));
    }

    if (!plan.refused.empty()) {
        problems.push_back(fmt::format("{} couldn't go back.", plan.refused.size()));
        for (const auto& [position, sentence] : plan.refused) problems.push_back(sentence);
    }
    if (!problems.empty()) out.problem = fmt::format("{}", fmt::join(problems, " "));
    return out;
}

std::optional<int> tracksLeft(std::optional<ProToolsTier> tier, const std::vector<PTTrack>& tracks) {
    if (!tier) return std::nullopt;
    const auto audio = std::ranges::count_if(tracks, [](const PTTrack& t) { return t.type == "TT_Audio"; });
    return std::max(0, tier->audioTrackLimit() - static_cast<int>(audio));
}

std::string trackLimitProblem(std::optional<ProToolsTier> tier, int leftOut, int wanted) {
    const std::string count = fmt::format("{} of {} stems went in", wanted - leftOut, wanted);
    if (!tier) return fmt::format("Pro Tools took no more tracks: {}.", count);
    return fmt::format("Pro Tools {} takes {} audio tracks: {}.", tier->rawValue(), tier->audioTrackLimit(), count);
}

bool formatFits(const std::optional<std::string>& format, int channels, bool taken) {
    const int width = format == "TF_Stereo" ? 2 : 1;
    return channels == width && !taken;
}

}  // namespace tavrel::ProToolsStemPrep
