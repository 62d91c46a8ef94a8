#include "QVXCore/Naming/AssistantTrackNamer.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>

namespace tavrel::OrviNamer {

namespace {

constexpr const char* aboutText = "A music producer's session in Logic Pro or Ableton Live. Track names, in order:";
constexpr const char* questionText =
    "What kind of part is `track` in this session? Use its name, its regions' names, what listening heard, "
    "and the tracks around it.";

// White space other than line breaks (space separators and tabs) off both
// ends, then lower-cased.
std::string comparable(std::string_view name) {
    static const Text::Regex edges("^[\\p{Zs}\\t]+|[\\p{Zs}\\t]+$");
    return Text::lowercased(edges.replaceAll(name, ""));
}

bool isProbability(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

bool isOffered(TrackRole role) {
    const auto& offered = roles();
    return std::any_of(offered.begin(), offered.end(), [role](const RoleOption& o) { return o.role == role; });
}

bool heardIsUsable(const std::optional<Heard>& heard) {
    return heard && heard->role != TrackRole::unknown && std::isfinite(heard->confidence);
}

}  // namespace

const std::vector<RoleOption>& roles() {
    static const std::vector<RoleOption> table = {
        {TrackRole::kick, "kick drum"},
        {TrackRole::snare, "snare drum"},
        {TrackRole::clap, "clap"},
        {TrackRole::hat, "closed hi-hats, shakers"},
        {TrackRole::openHat, "open hi-hat, cymbals, ride, crash"},
        {TrackRole::percussion, "other percussion: toms, congas, rims, tambourine"},
        {TrackRole::drums, "a whole drum kit or drum loop"},
        {TrackRole::bass, "bass (not 808)"},
        {TrackRole::bass808, "808 bass"},
        {TrackRole::subBass, "sub bass"},
        {TrackRole::lead, "lead synth or lead melody"},
        {TrackRole::pad, "pad, atmosphere"},
        {TrackRole::keys, "piano, electric piano, organ, keys"},
        {TrackRole::guitar, "guitar"},
        {TrackRole::synth, "synth, not clearly lead, pad or pluck"},
        {TrackRole::pluck, "pluck, short synth notes"},
        {TrackRole::arp, "arpeggio"},
        {TrackRole::strings, "strings, orchestral"},
        {TrackRole::brass, "brass, horns"},
        {TrackRole::bell, "bells, mallets, chimes"},
        {TrackRole::vocalLead, "the main lead vocal"},
        {TrackRole::vocalBacking, "backing vocals, doubles, harmonies, ad-libs"},
        {TrackRole::vocalChop, "vocal chops, sampled vocal fragments"},
        {TrackRole::fx, "effects: risers, impacts, sweeps, noise"},
        {TrackRole::bus, "a bus or aux return"},
        {TrackRole::unknown, "cannot tell from what is known"},
    };
    return table;
}

bool isDAWDefaultName(std::string_view name) {
    static const Text::Regex pattern(
        "^(audio|inst|track|midi|software instrument|instrument|bus|aux)\\s*\\d+([#._ -]\\d+)*$");
    return pattern.search(comparable(name)).has_value();
}

bool isMeaningfulName(std::string_view name) {
    const std::string text = comparable(name);
    return !text.empty() && !isDAWDefaultName(text);
}

long long percentage(double confidence) { return std::llround(confidence * 100); }

Json::Value trackObject(const Track& track) {
    Json::Value object = {{"position", track.number}, {"current_name", track.name}};
    if (!track.regionNames.empty()) {
        const auto count = std::min(track.regionNames.size(), regionNamesSent);
        object["region_names"] = std::vector<std::string>(track.regionNames.begin(), track.regionNames.begin() + count);
    }
    if (heardIsUsable(track.heard)) {
        const std::string raw(track.heard->role.rawValue());
        const std::string percent = std::to_string(percentage(track.heard->confidence));
        object["listening_heard"] =
            track.heard->confidence < heardFloor
                ? "maybe " + raw + " \u2014 weak: the listener was only " + percent +
                      "% sure, so this is a hint, not an answer"
                : raw + " (" + percent + "% sure)";
    }
    return object;
}

Asked ask(const std::vector<Track>& tracks, const std::vector<std::string>& names) {
    Asked asked;
    asked.state = {{"about", aboutText}, {"tracks", names}};
    std::vector<std::pair<std::string, std::optional<std::string>>> options;
    for (const auto& option : roles())
        options.emplace_back(std::string(option.role.rawValue()), std::string(option.description));
    for (const auto& track : tracks) {
        Json::Value instructions = {{"track", trackObject(track)}, {"question", questionText}};
        asked.questions.insert_or_assign("track_" + std::to_string(track.number),
                                         Kestrix::Question::choice(std::move(instructions), options));
    }
    return asked;
}

std::map<int64_t, DecidedRole> readAnswers(const Kestrix::Reply& reply, const std::vector<Track>& tracks) {
    std::map<int64_t, DecidedRole> decided;
    for (const auto& track : tracks) {
        auto found = reply.answers.find("track_" + std::to_string(track.number));
        if (found == reply.answers.end()) continue;
        const auto* answer = found->second.choiceValue();
        if (!answer) continue;

        // Only a role that was offered counts: the service's word is outside
        // input, and "folder" (a valid raw value) was never a choice.
        auto role = TrackRole::fromRawValue(answer->choice);
        if (!role || *role == TrackRole::unknown || !isOffered(*role)) continue;

        auto p = answer->probabilities.find(answer->choice);
        if (p == answer->probabilities.end()) continue;
        double probability = p->second;
        if (!isProbability(probability) || !isProbability(answer->confidence)) continue;
        if (probability < acceptFloor) continue;

        const bool backed =
            isMeaningfulName(track.name) ||
            std::any_of(track.regionNames.begin(), track.regionNames.end(),
                        [](const std::string& region) { return isMeaningfulName(region); }) ||
            (heardIsUsable(track.heard) && track.heard->confidence >= heardFloor);
        if (!backed) probability = std::min(probability, unbackedCap);

        decided.insert_or_assign(track.number, DecidedRole{*role, probability, answer->confidence});
    }
    return decided;
}

}  // namespace tavrel::OrviNamer
