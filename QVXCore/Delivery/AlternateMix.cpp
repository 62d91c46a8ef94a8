#include "QVXCore/Delivery/AlternateMix.h"

#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/Support/EnumCases.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tavrel {
namespace {

constexpr std::array<std::string_view, AlternateMix::count> rawValues{"instrumental", "a_cappella", "tv_mix",
                                                                      "no_drums"};
constexpr std::array<std::string_view, AlternateMix::count> labels{"Instrumental", "A Cappella", "TV Mix",
                                                                   "No Drums"};
constexpr std::array<std::string_view, AlternateMix::count> lowerLabels{"instrumental", "a cappella", "tv mix",
                                                                        "no drums"};

bool isVocal(TrackRole role) { return role == TrackRole::vocalLead || role == TrackRole::vocalBacking; }

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
    return out;
}

}  // namespace

const std::array<AlternateMix, AlternateMix::count>& AlternateMix::allCases() { return EnumCases::all<AlternateMix>(); }

std::string_view AlternateMix::rawValue() const { return rawValues[case_]; }

std::optional<AlternateMix> AlternateMix::fromRawValue(std::string_view raw) {
    return EnumCases::fromRaw<AlternateMix>(rawValues, raw);
}

std::string_view AlternateMix::label() const { return labels[case_]; }
std::string_view AlternateMix::lowerLabel() const { return lowerLabels[case_]; }
std::string AlternateMix::fileSuffix() const { return " - " + std::string(label()); }

AlternateMix::Plan AlternateMix::plan(const std::vector<Track>& tracks) const {
    // Folders, empty and muted tracks, buses and folder-role tracks are never
    // muted by a plan and never counted.
    std::vector<const Track*> candidates;
    for (const auto& track : tracks)
        if (!track.isFolder && track.hasContent && !track.muted &&
            track.role.family() != TrackRole::Family::routing)
            candidates.push_back(&track);

    Plan plan{*this, {}, {}, std::nullopt};
    for (const Track* track : candidates)
        if (track->role == TrackRole::unknown) plan.unsure.push_back(track->name);

    auto namesWhere = [&](auto&& keep) {
        std::vector<std::string> names;
        for (const Track* track : candidates)
            if (keep(*track)) names.push_back(track->name);
        return names;
    };
    const bool anyVocal = std::any_of(candidates.begin(), candidates.end(), [](const Track* t) { return isVocal(t->role); });

    std::vector<std::string> mute;
    switch (case_) {
    case instrumental:
        if (!anyVocal) plan.skipped = "no vocals found";
        mute = namesWhere([](const Track& t) { return isVocal(t.role); });
        break;
    case aCappella:
        if (!anyVocal) plan.skipped = "no vocals found";
        mute = namesWhere([](const Track& t) { return !isVocal(t.role); });
        break;
    case tvMix:
        mute = namesWhere([](const Track& t) { return t.role == TrackRole::vocalLead; });
        if (mute.empty()) plan.skipped = "no lead vocal found";
        break;
    case noDrums:
        mute = namesWhere([](const Track& t) { return t.role.family() == TrackRole::Family::drums; });
        if (mute.empty()) plan.skipped = "no drums found";
        break;
    }
    if (plan.skipped) return plan;

    // Muting goes by name: a name shared by a track to mute and one that
    // keeps playing cannot be honoured.
    std::set<std::string> conflicts;
    for (const auto& name : std::set<std::string>(mute.begin(), mute.end())) {
        const auto muted = std::count(mute.begin(), mute.end(), name);
        const auto carried =
            std::count_if(candidates.begin(), candidates.end(), [&](const Track* t) { return t->name == name; });
        if (muted < carried) conflicts.insert(name);
    }
    if (!conflicts.empty()) {
        plan.skipped = joined(std::vector<std::string>(conflicts.begin(), conflicts.end())) +
                       " names a track to mute and one to keep \u2014 rename one";
        return plan;
    }

    std::set<std::string> seen;
    for (auto& name : mute)
        if (seen.insert(name).second) plan.mute.push_back(std::move(name));
    return plan;
}

std::string AlternateMix::Plan::summary() const {
    if (skipped) return *skipped;
    if (mute.size() >= 4) return fmt::format("mutes {} tracks", mute.size());
    return "mutes " + joined(mute);
}

std::optional<std::string> AlternateMix::Plan::unsureNote() const {
    if (skipped || unsure.empty()) return std::nullopt;
    return fmt::format("{}: not sure what {} {} \u2014 {}", mix.label(), joined(unsure),
                       unsure.size() == 1 ? "is" : "are", mix == aCappella ? "muted" : "left playing");
}

std::map<std::int64_t, TrackRole> AlternateMix::roles(const std::vector<TrackInput>& tracks) {
    const SuggestionEngine engine(NamingTemplate(NamingTemplate::producer).profile());
    std::map<std::int64_t, TrackRole> table;
    for (const auto& suggestion : engine.suggest(tracks, {}, {}))
        table.insert_or_assign(suggestion.trackNumber, suggestion.role);
    return table;
}

}  // namespace tavrel

void nlohmann::adl_serializer<tavrel::AlternateMix>::to_json(json& j, tavrel::AlternateMix mix) {
    j = std::string(mix.rawValue());
}

tavrel::AlternateMix nlohmann::adl_serializer<tavrel::AlternateMix>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    const auto decoded = text ? tavrel::AlternateMix::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not an alternate mix: " + tavrel::Json::dump(j), &j);
    return *decoded;
}
