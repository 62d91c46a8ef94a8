#include "QVXCore/Naming/NameCompletion.h"

#include "QVXCore/Naming/NameFormat.h"
#include "QVXCore/Naming/NameTokenizer.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace tavrel {

namespace {

constexpr std::size_t regionNamesRead = 12;
constexpr std::size_t roleOptions = 4;

constexpr std::array<std::string_view, 18> completionWords{
    "Vocals", "Lead Vocal", "Backing Vocals", "Adlibs", "Piano",     "Rhodes", "Organ",  "Choir", "Tom",
    "Ride",   "Crash",      "Overheads",      "Room",   "Shaker",    "Tambourine", "Riser", "Impact", "Sweep",
};

bool sameText(std::string_view a, std::string_view b) { return Text::canonicallyEqual(a, b); }

std::string joinedUnder(const NamingProfile& profile, const std::vector<std::string>& words) {
    const std::string_view glue =
        profile.separator == NamingProfile::Separator::none ? std::string_view(" ") : profile.separator.text();
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += glue;
        out += words[i];
    }
    return out;
}

// Checks every code point of `text` against a general-category mask.
bool allOf(std::string_view text, uint32_t mask) {
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0 || !(U_GET_GC_MASK(c) & mask)) return false;
    }
    return true;
}

bool anyOf(std::string_view text, uint32_t mask) {
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && (U_GET_GC_MASK(c) & mask)) return true;
    }
    return false;
}

bool offersName(const std::vector<NameOption>& options, std::string_view name) {
    return std::ranges::any_of(options, [&](const NameOption& option) { return sameText(option.name, name); });
}

std::string questionNote(TrackRole role) { return Text::lowercased(role.title()) + "?"; }

}  // namespace

bool operator==(const NameOption& a, const NameOption& b) {
    return sameText(a.name, b.name) && sameText(a.note, b.note) && a.role == b.role;
}

namespace NameCompletion {

std::vector<TrackRole> alternativeRoles(std::string_view name, TrackRole role) {
    using R = TrackRole;
    switch (role) {
        case R::kick: case R::snare: case R::clap: case R::hat: case R::openHat: case R::percussion: case R::drums:
            return {R::kick, R::snare, R::hat, R::percussion, R::drums};
        case R::bass: case R::bass808: case R::subBass:
            return {R::bass, R::bass808, R::subBass};
        case R::lead: case R::pad: case R::keys: case R::guitar: case R::synth: case R::pluck: case R::arp:
        case R::strings: case R::brass: case R::bell:
            return {R::keys, R::synth, R::pad, R::guitar, R::lead};
        case R::vocalLead: case R::vocalBacking: case R::vocalChop:
            return {R::vocalLead, R::vocalBacking, R::vocalChop};
        case R::fx:
            return {R::fx};
        case R::bus: case R::folder: case R::unknown: break;
    }
    // A DAW's instrument-track default name points at an instrument.
    const std::string lower = Text::nfc(Text::lowercased(name));
    for (std::string_view start : {"inst", "software instrument", "midi"})
        if (lower.starts_with(start)) return {R::keys, R::synth, R::pad, R::bass, R::lead};
    return {R::vocalLead, R::guitar, R::bass, R::drums, R::fx};
}

void addRole(TrackRole role, std::vector<TrackRole>& roles) {
    if (role == TrackRole::unknown || role == TrackRole::folder || role == TrackRole::bus) return;
    if (std::ranges::find(roles, role) != roles.end()) return;
    roles.push_back(role);
}

void addOption(std::string_view name, std::string_view note, std::optional<TrackRole> role,
               std::vector<NameOption>& options, const SuggestionEngine& engine) {
    std::string finished = engine.finishName(name);
    if (finished.empty()) return;
    // 'Kick Kick' and 'kick_KICK' read as a slip, not a name.
    std::string lower = Text::nfc(Text::lowercased(finished));
    std::replace(lower.begin(), lower.end(), '_', ' ');
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= lower.size();) {
        std::size_t end = lower.find(' ', start);
        if (end == std::string::npos) end = lower.size();
        if (end > start) {
            std::string word = lower.substr(start, end - start);
            if (std::ranges::find(words, word) != words.end()) return;
            words.push_back(std::move(word));
        }
        start = end + 1;
    }
    if (offersName(options, finished)) return;
    options.push_back(NameOption{std::move(finished), std::string(note), role});
}

std::string nameForRole(TrackRole role, std::int64_t trackNumber, std::string_view presentName,
                        const SuggestionEngine& engine) {
    const NamingProfile& profile = engine.profile();
    const std::vector<std::string> tokens = NameTokenizer::standard().tokenize(presentName).tokens;
    const std::string cleaned = tokens.empty() ? std::string(presentName) : joinedUnder(profile, tokens);

    std::string wording = profile.wording(role);
    const std::string key = Text::lowercased(wording);
    if (auto it = profile.dictionary.find(key); it != profile.dictionary.end()) {
        wording = it->second;
    } else {
        for (const auto& [entryKey, value] : profile.dictionary)
            if (sameText(entryKey, key)) {
                wording = value;
                break;
            }
    }

    const NameFormat::Context context{wording,        role, trackNumber, trackNumber, cleaned,
                                      std::string(presentName), std::nullopt};
    return engine.finishName(engine.styleName(NameFormat::render(profile.format, context)));
}

std::vector<NameOption> options(const TrackInput& track, const Suggestion& suggestion,
                                const std::optional<AudioAnalysis>& heard, std::int64_t limit,
                                const SuggestionEngine& engine) {
    std::vector<NameOption> result;
    if (track.isFolder) return result;

    if (suggestion.changed) {
        std::optional<TrackRole> role;
        if (suggestion.role != TrackRole::unknown) role = suggestion.role;
        addOption(suggestion.suggestedName, "suggested", role, result, engine);
    }

    std::vector<TrackRole> candidates;
    addRole(suggestion.role, candidates);
    const std::size_t regions = std::min(track.regionNames.size(), regionNamesRead);
    for (std::size_t i = 0; i < regions; ++i)
        addRole(TrackClassifier::classify(track.regionNames[i], NameTokenizer::standard()).role, candidates);
    if (heard) addRole(heard->role, candidates);

    bool alternativesAdded = false;
    if (suggestion.needsReview || suggestion.role == TrackRole::unknown) {
        for (TrackRole role : alternativeRoles(track.currentName, suggestion.role)) addRole(role, candidates);
        alternativesAdded = true;
    }

    for (std::size_t i = 0; i < std::min(candidates.size(), roleOptions); ++i) {
        const TrackRole role = candidates[i];
        addOption(nameForRole(role, track.trackNumber, track.currentName, engine),
                  role == suggestion.role ? std::string("kind") : questionNote(role), role, result, engine);
    }

    if (!candidates.empty() && !alternativesAdded) {
        for (auto [namingTemplate, note] : {std::pair{NamingTemplate(NamingTemplate::engineer), "mixing"},
                                            std::pair{NamingTemplate(NamingTemplate::delivery), "stems"}}) {
            const SuggestionEngine templateEngine(namingTemplate.profile());
            if (sameText(templateEngine.profile().format, engine.profile().format)) continue;
            addOption(nameForRole(candidates.front(), track.trackNumber, track.currentName, templateEngine), note,
                      candidates.front(), result, engine);
        }
    }

    std::vector<std::string> kept;
    for (std::string& token : NameTokenizer::standard().tokenize(track.currentName).tokens) {
        const bool takeNumber = Text::characterCount(token) <= 2 && allOf(token, U_GC_N_MASK);
        if (!takeNumber) kept.push_back(std::move(token));
    }
    if (std::ranges::any_of(kept, [](const std::string& token) {
            return Text::characterCount(token) >= 3 && anyOf(token, U_GC_L_MASK);
        }))
        addOption(joinedUnder(engine.profile(), kept), "tidied", std::nullopt, result, engine);

    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limit - 1, 1));
    if (result.size() > keep) result.resize(keep);

    if (!offersName(result, track.currentName))
        result.push_back(NameOption{track.currentName, "keep", std::nullopt});
    return result;
}

std::vector<std::string> vocabulary(const NamingProfile& profile, const std::vector<NameOption>& options,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> words;
    auto add = [&](std::string_view word) {
        if (word.empty()) return;
        if (std::ranges::any_of(words, [&](const std::string& held) { return sameText(held, word); })) return;
        words.emplace_back(word);
    };
    for (TrackRole role : TrackRole::allCases()) {
        if (role == TrackRole::unknown || role == TrackRole::folder || role == TrackRole::bus) continue;
        add(profile.wording(role));
    }
    for (std::string_view word : completionWords) add(word);
    for (const NameOption& option : options)
        if (option.note != "keep") add(option.name);
    for (const std::string& name : names) add(name);
    return words;
}

std::optional<std::string> complete(std::string_view typed, const std::vector<std::string>& candidates) {
    if (typed.empty()) return std::nullopt;
    const std::string start = Text::nfc(Text::lowercased(typed));
    const std::size_t typedLength = Text::characterCount(start);
    for (const std::string& candidate : candidates) {
        const std::string lower = Text::nfc(Text::lowercased(candidate));
        if (Text::characterCount(lower) <= typedLength) continue;
        // Compared by whole characters so 'e' does not complete to an 'e' that
        // carries an accent.
        if (Text::prefixCharacters(lower, typedLength) == start) return candidate;
    }
    return std::nullopt;
}

}  // namespace NameCompletion

}  // namespace tavrel
