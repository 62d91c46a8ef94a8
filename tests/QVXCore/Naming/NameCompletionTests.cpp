#include "QVXCore/Naming/NameCompletion.h"
#include "QVXCore/Naming/NamingTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrel {
namespace {

TrackInput track(std::int64_t number, std::string name, std::vector<std::string> regions = {}) {
    TrackInput input;
    input.trackNumber = number;
    input.currentName = std::move(name);
    input.regionNames = std::move(regions);
    return input;
}

Suggestion suggestionFor(const TrackInput& input, TrackRole role, bool needsReview, bool changed = false,
                         std::string suggestedName = {}) {
    Suggestion s;
    s.trackNumber = input.trackNumber;
    s.currentName = input.currentName;
    s.suggestedName = changed ? suggestedName : input.currentName;
    s.role = role;
    s.needsReview = needsReview;
    s.changed = changed;
    return s;
}

std::vector<std::string> notes(const std::vector<NameOption>& options) {
    std::vector<std::string> out;
    for (const NameOption& option : options) out.push_back(option.note);
    return out;
}

const NameOption* withNote(const std::vector<NameOption>& options, std::string_view note) {
    auto it = std::ranges::find_if(options, [&](const NameOption& o) { return o.note == note; });
    return it == options.end() ? nullptr : &*it;
}

SuggestionEngine producer() { return SuggestionEngine(NamingTemplate::producer, {}); }

TEST(NameCompletion, FolderGetsNoOptionsAtAll) {
    TrackInput folder = track(1, "Drums");
    folder.isFolder = true;
    EXPECT_TRUE(NameCompletion::options(folder, suggestionFor(folder, TrackRole::drums, false), std::nullopt, 6,
                                        producer())
                    .empty());
}

TEST(NameCompletion, SettledTrackGetsItsKindTemplatesAndTidiedName) {
    const TrackInput input = track(1, "Kick");
    const auto options =
        NameCompletion::options(input, suggestionFor(input, TrackRole::kick, false), std::nullopt, 6, producer());
    const std::vector<NameOption> expected{
        {"Kick", "kind", TrackRole::kick},
        {"DRM Kick", "mixing", TrackRole::kick},
        {"01_Kick", "stems", TrackRole::kick},
        {"kick", "tidied", std::nullopt},
    };
    // "Kick" is already offered, so no "keep".
    EXPECT_EQ(options, expected);

    // Under the engineer's own profile its template adds nothing new.
    const auto engineer = NameCompletion::options(input, suggestionFor(input, TrackRole::kick, false), std::nullopt,
                                                  6, SuggestionEngine(NamingTemplate::engineer, {}));
    EXPECT_EQ(notes(engineer), (std::vector<std::string>{"kind", "stems", "tidied", "keep"}));
    EXPECT_EQ(engineer.front().name, "DRM Kick");
    EXPECT_EQ(engineer.back(), (NameOption{"Kick", "keep", std::nullopt}));
}

TEST(NameCompletion, UnsureTracksGetAlternativesInsteadOfTemplates) {
    const TrackInput inst = track(3, "Inst 3");
    const auto unknown =
        NameCompletion::options(inst, suggestionFor(inst, TrackRole::unknown, true), std::nullopt, 6, producer());
    ASSERT_GE(unknown.size(), 5u);
    const std::vector<NameOption> firstFour(unknown.begin(), unknown.begin() + 4);
    EXPECT_EQ(firstFour, (std::vector<NameOption>{{"Keys", "keys?", TrackRole::keys},
                                                  {"Synth", "synth?", TrackRole::synth},
                                                  {"Pad", "pad?", TrackRole::pad},
                                                  {"Bass", "bass?", TrackRole::bass}}));
    EXPECT_EQ(withNote(unknown, "mixing"), nullptr);
    EXPECT_EQ(withNote(unknown, "stems"), nullptr);
    EXPECT_EQ(unknown.back(), (NameOption{"Inst 3", "keep", std::nullopt}));

    const TrackInput snare = track(2, "snr_top_02");
    const auto drums =
        NameCompletion::options(snare, suggestionFor(snare, TrackRole::snare, true), std::nullopt, 6, producer());
    EXPECT_EQ(notes(drums), (std::vector<std::string>{"kind", "kick?", "hats?", "perc?", "tidied", "keep"}));
    EXPECT_EQ(drums[2].name, "Hats");
    EXPECT_EQ(drums[4].name, "snr top");
}

TEST(NameCompletion, RegionNamesAndListeningAddCandidateRoles) {
    std::vector<std::string> regions{"folder", "send", "Audio 1", "kick", "snare"};
    regions.resize(12, "snare");
    regions.push_back("bass");  // the thirteenth is never read
    const TrackInput input = track(1, "Kick", regions);
    AudioAnalysis heard;
    heard.role = TrackRole::pad;
    const auto options = NameCompletion::options(input, suggestionFor(input, TrackRole::kick, false), heard, 6,
                                                 producer());
    EXPECT_EQ(options, (std::vector<NameOption>{{"Kick", "kind", TrackRole::kick},
                                                {"Snare", "snare?", TrackRole::snare},
                                                {"Pad", "pad?", TrackRole::pad},
                                                {"DRM Kick", "mixing", TrackRole::kick},
                                                {"01_Kick", "stems", TrackRole::kick}}));
}

TEST(NameCompletion, TidiedNameLeavesOutTakeNumbers) {
    struct Case {
        std::string name;
        NamingProfile::Separator separator;
        std::optional<std::string> tidied;
    };
    const std::vector<Case> cases{
        {"Kick_01", NamingProfile::Separator::space, "kick"},
        {"01 02", NamingProfile::Separator::space, std::nullopt},
        {"Lead Vox 2", NamingProfile::Separator::underscore, "lead_vox"},
        {"Lead Vox 2", NamingProfile::Separator::none, "lead vox"},
        {"Vox 808", NamingProfile::Separator::space, "vox 808"},
        {"FX 7", NamingProfile::Separator::space, std::nullopt},  // no word of three characters
    };
    for (const Case& c : cases) {
        NamingProfile profile = NamingTemplate(NamingTemplate::producer).profile();
        profile.separator = c.separator;
        const SuggestionEngine engine(profile);
        const TrackInput input = track(1, c.name);
        const auto suggestion = engine.suggestWithoutHints({input}).front();
        const auto options = NameCompletion::options(input, suggestion, std::nullopt, 10, engine);
        const NameOption* tidied = withNote(options, "tidied");
        EXPECT_EQ(tidied ? std::optional(tidied->name) : std::nullopt, c.tidied) << c.name;
        if (tidied) {
            EXPECT_EQ(tidied->role, std::nullopt);
        }
    }
}

TEST(NameCompletion, AddOptionRefusesRepeatsAndRepeatedWords) {
    const SuggestionEngine engine = producer();
    std::vector<NameOption> options;
    NameCompletion::addOption("Kick Kick", "a", std::nullopt, options, engine);
    NameCompletion::addOption("kick_KICK", "b", std::nullopt, options, engine);
    NameCompletion::addOption("Kick-Kick", "c", std::nullopt, options, engine);
    NameCompletion::addOption(" Kick/Top ", "d", TrackRole::kick, options, engine);
    NameCompletion::addOption("Kick Top", "e", TrackRole::snare, options, engine);  // same finished name
    EXPECT_EQ(options, (std::vector<NameOption>{{"Kick-Kick", "c", std::nullopt}, {"Kick Top", "d", TrackRole::kick}}));

    std::vector<TrackRole> roles;
    for (TrackRole role : {TrackRole::unknown, TrackRole::kick, TrackRole::folder, TrackRole::bus, TrackRole::kick,
                           TrackRole::fx})
        NameCompletion::addRole(role, roles);
    EXPECT_EQ(roles, (std::vector<TrackRole>{TrackRole::kick, TrackRole::fx}));
}

TEST(NameCompletion, LimitKeepsThePresentNameLast) {
    const TrackInput input = track(5, "Audio 5");
    const Suggestion unsure = suggestionFor(input, TrackRole::unknown, true);
    struct Case {
        std::int64_t limit;
        std::size_t size;
    };
    for (const Case& c : std::vector<Case>{{6, 5}, {3, 3}, {2, 2}, {1, 2}, {0, 2}, {-4, 2}}) {
        const auto options = NameCompletion::options(input, unsure, std::nullopt, c.limit, producer());
        EXPECT_EQ(options.size(), c.size) << c.limit;
        EXPECT_EQ(options.back(), (NameOption{"Audio 5", "keep", std::nullopt})) << c.limit;
    }

    // A suggested name that finishes to the present name needs no "keep".
    const TrackInput named = track(2, "Snare Top");
    const auto options = NameCompletion::options(
        named, suggestionFor(named, TrackRole::snare, false, true, "Snare/Top"), std::nullopt, 6, producer());
    EXPECT_EQ(options.front(), (NameOption{"Snare Top", "suggested", TrackRole::snare}));
    EXPECT_EQ(withNote(options, "keep"), nullptr);
    EXPECT_LE(options.size(), 5u);

    // An unknown suggestion is offered with no role.
    const auto renamed = NameCompletion::options(
        input, suggestionFor(input, TrackRole::unknown, true, true, "Audio_5"), std::nullopt, 6, producer());
    EXPECT_EQ(renamed.front(), (NameOption{"Audio_5", "suggested", std::nullopt}));
}

TEST(NameCompletion, AlternativeRolesByFamilyAndDefaultName) {
    using R = TrackRole;
    struct Case {
        std::string name;
        TrackRole role;
        std::vector<TrackRole> expected;
    };
    const std::vector<Case> cases{
        {"x", R::clap, {R::kick, R::snare, R::hat, R::percussion, R::drums}},
        {"x", R::subBass, {R::bass, R::bass808, R::subBass}},
        {"x", R::bell, {R::keys, R::synth, R::pad, R::guitar, R::lead}},
        {"x", R::vocalChop, {R::vocalLead, R::vocalBacking, R::vocalChop}},
        {"x", R::fx, {R::fx}},
        {"Inst 3", R::unknown, {R::keys, R::synth, R::pad, R::bass, R::lead}},
        {"Software Instrument 2", R::bus, {R::keys, R::synth, R::pad, R::bass, R::lead}},
        {"MIDI 1", R::folder, {R::keys, R::synth, R::pad, R::bass, R::lead}},
        {"Audio 3", R::unknown, {R::vocalLead, R::guitar, R::bass, R::drums, R::fx}},
        {" inst", R::unknown, {R::vocalLead, R::guitar, R::bass, R::drums, R::fx}},
    };
    for (const Case& c : cases) EXPECT_EQ(NameCompletion::alternativeRoles(c.name, c.role), c.expected) << c.name;
}

TEST(NameCompletion, CompletesTypedPrefixes) {
    struct Case {
        std::string typed;
        std::vector<std::string> candidates;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"Sn", {"Snare", "Synth"}, "Snare"},
        {"sy", {"Snare", "Synth"}, "Synth"},
        {"snare", {"Snare"}, std::nullopt},
        {"SNA", {"Sn", "snare top", "Snare"}, "snare top"},
        {"", {"Snare"}, std::nullopt},
        {"zz", {"Snare"}, std::nullopt},
        {"Cafe\u0301", {"Café Bar"}, "Café Bar"},  // canonically the same letters
        {"e", {"e\u0301cho", "echo"}, "echo"},       // an accented e is another character
    };
    for (const Case& c : cases) EXPECT_EQ(NameCompletion::complete(c.typed, c.candidates), c.expected) << c.typed;
}

TEST(NameCompletion, VocabularyOrderAndRepeats) {
    NamingProfile profile = NamingTemplate(NamingTemplate::producer).profile();
    profile.roleNames = {{"kick", "Kik"}, {"snare", ""}, {"clap", "Piano"}};
    const std::vector<NameOption> options{
        {"DRM Kick", "mixing", TrackRole::kick}, {"Kik", "kind", TrackRole::kick}, {"Old Name", "keep", std::nullopt}};
    const auto words = NameCompletion::vocabulary(profile, options, {"Guitar", "guitar", "Old Name", ""});

    std::vector<std::string> expected{"Kik", "Piano", "Hats", "Open Hat", "Perc", "Drums", "Bass", "808", "Sub",
                                      "Lead", "Pad", "Keys", "Guitar", "Synth", "Pluck", "Arp", "Strings", "Brass",
                                      "Bell", "Vox", "BGV", "Vox Chop", "FX"};
    for (const char* word : {"Vocals", "Lead Vocal", "Backing Vocals", "Adlibs", "Rhodes", "Organ", "Choir", "Tom",
                             "Ride", "Crash", "Overheads", "Room", "Shaker", "Tambourine", "Riser", "Impact", "Sweep"})
        expected.push_back(word);  // "Piano" is already in
    expected.push_back("DRM Kick");
    expected.push_back("guitar");
    expected.push_back("Old Name");  // a given name, though its option was "keep"
    EXPECT_EQ(words, expected);
}

}  // namespace
}  // namespace tavrel
