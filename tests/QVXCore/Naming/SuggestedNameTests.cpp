#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/Support/Text.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrel {
namespace {

using Casing = NamingProfile::Casing;
using Separator = NamingProfile::Separator;
using Numbering = NamingProfile::Numbering;

NamingProfile profileWith(std::string format, Casing casing = Casing::asIs, Separator separator = Separator::space,
                          Numbering numbering = Numbering::suffix, std::int64_t maxLength = 40) {
    NamingProfile profile = NamingTemplate(NamingTemplate::producer).profile();
    profile.format = std::move(format);
    profile.casing = casing;
    profile.separator = separator;
    profile.numbering = numbering;
    profile.maxLength = maxLength;
    profile.preserveMeaningfulNames = false;
    return profile;
}

// Builds the names of several tracks within one call, as suggest() does.
std::vector<std::string> buildAll(const SuggestionEngine& engine, TrackRole role,
                                  const std::vector<std::string>& currentNames) {
    SuggestionEngine::SeenNames seen;
    std::vector<std::string> names;
    std::int64_t index = 0;
    for (const std::string& name : currentNames) {
        ++index;
        names.push_back(engine.buildName(role, std::nullopt, index, index, name, seen));
    }
    return names;
}

TEST(SuggestedName, StyleAppliesCasingThenSeparator) {
    struct Case {
        Casing casing;
        Separator separator;
        std::string text, expected;
    };
    const std::vector<Case> cases{
        {Casing::title, Separator::space, "sub bass", "Sub Bass"},
        {Casing::title, Separator::space, "808 BGV FX", "808 BGV FX"},
        {Casing::title, Separator::space, "eDrum  kick", "EDrum Kick"},
        {Casing::title, Separator::space, "élan vital", "Élan Vital"},
        {Casing::asIs, Separator::space, " \t kick  bus \t", "kick  bus"},
        {Casing::asIs, Separator::space, "\nkick", "\nkick"},  // line breaks are left to finishing
        {Casing::upper, Separator::underscore, "open  hat", "OPEN_HAT"},
        {Casing::lower, Separator::hyphen, "Open Hat", "open-hat"},
        {Casing::asIs, Separator::none, " Open  Hat ", "OpenHat"},
    };
    for (const Case& c : cases) {
        const SuggestionEngine engine(profileWith("{name}", c.casing, c.separator));
        EXPECT_EQ(engine.styleName(c.text), c.expected) << c.text;
    }
}

TEST(SuggestedName, FinishCleansCutsAndFallsBack) {
    struct Case {
        Separator separator;
        std::int64_t maxLength;
        std::string text, expected;
    };
    const std::vector<Case> cases{
        {Separator::underscore, 40, "_Kick__Bus_", "Kick_Bus"},
        {Separator::hyphen, 40, "--Kick---Bus-", "Kick-Bus"},
        {Separator::space, 40, "Kick/Bus:1\tA\r\nB", "Kick Bus 1 A B"},
        {Separator::space, 40, " / : / ", "Untitled"},
        {Separator::space, 40, "", "Untitled"},
        {Separator::space, 0, "Kick", "Untitled"},
        {Separator::space, -3, "Kick", "Untitled"},
        {Separator::space, 5, "Kick Drum", "Kick"},  // the cut leaves no trailing space
        {Separator::hyphen, 5, "Kick-Drum", "Kick"},
        {Separator::underscore, 5, "Kick Drum", "Kick"},
        // Lengths count user-perceived characters: a decomposed é and a
        // family emoji are one character each.
        {Separator::space, 4, "Cafe\u0301 Bar", "Cafe\u0301"},
        {Separator::space, 2, "\U0001F468\u200D\U0001F469\u200D\U0001F467ab", "\U0001F468\u200D\U0001F469\u200D\U0001F467a"},
        {Separator::space, 3, "日本語の歌", "日本語"},
    };
    for (const Case& c : cases) {
        const SuggestionEngine engine(profileWith("{name}", Casing::asIs, c.separator, Numbering::suffix, c.maxLength));
        EXPECT_EQ(engine.finishName(c.text), c.expected) << c.text;
    }
}

TEST(SuggestedName, BuiltInTemplatesRenderTheirTypicalNames) {
    struct Case {
        NamingTemplate namingTemplate;
        TrackRole role;
        std::int64_t trackNumber;
        std::string expected;
    };
    const std::vector<Case> cases{
        {NamingTemplate::producer, TrackRole::kick, 1, "Kick"},
        {NamingTemplate::producer, TrackRole::bass808, 2, "808"},
        {NamingTemplate::engineer, TrackRole::bass808, 1, "BASS 808"},
        {NamingTemplate::engineer, TrackRole::kick, 1, "DRM Kick"},
        {NamingTemplate::engineer, TrackRole::bass, 1, "BASS"},
        {NamingTemplate::engineer, TrackRole::vocalLead, 1, "VOX Lead"},
        {NamingTemplate::engineer, TrackRole::folder, 1, "BUS Folder"},
        {NamingTemplate::delivery, TrackRole::kick, 1, "01_Kick"},
        {NamingTemplate::delivery, TrackRole::openHat, 3, "03_Open_Hat"},
        {NamingTemplate::delivery, TrackRole::vocalChop, 112, "112_Vox_Chop"},
    };
    for (const Case& c : cases) {
        const SuggestionEngine engine(c.namingTemplate.profile());
        SuggestionEngine::SeenNames seen;
        EXPECT_EQ(engine.buildName(c.role, std::nullopt, c.trackNumber, 1, "Audio 1", seen), c.expected)
            << c.namingTemplate.rawValue() << " " << c.role.rawValue();
    }

    const SuggestionEngine cleanup(NamingTemplate(NamingTemplate::cleanup).profile());
    SuggestionEngine::SeenNames seen;
    EXPECT_EQ(cleanup.buildName(TrackRole::vocalLead, std::nullopt, 4, 4, "Lead Vox 128 F#m (Final) copy", seen),
              "lead vox");

    const SuggestionEngine titled(profileWith("{name} {sub}", Casing::title));
    EXPECT_EQ(titled.buildName(TrackRole::hat, "closed", 1, 1, "chat", seen), "Hats Closed");
}

TEST(SuggestedName, RepeatsAreNumberedCaselesslyAfterTheirOwnLetters) {
    struct Case {
        Separator separator;
        Numbering numbering;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {Separator::space, Numbering::suffix, {"Kick", "kick 2", "KICK 3"}},
        {Separator::underscore, Numbering::suffixPadded, {"Kick", "kick_02", "KICK_03"}},
        {Separator::none, Numbering::suffixPadded, {"Kick", "kick02", "KICK03"}},
        {Separator::hyphen, Numbering::suffix, {"Kick", "kick-2", "KICK-3"}},
        {Separator::space, Numbering::none, {"Kick", "kick", "KICK"}},
    };
    for (const Case& c : cases) {
        const SuggestionEngine engine(profileWith("{raw}", Casing::asIs, c.separator, c.numbering));
        EXPECT_EQ(buildAll(engine, TrackRole::kick, {"Kick", "kick", "KICK"}), c.expected)
            << c.separator.rawValue() << " " << c.numbering.rawValue();
    }

    // Padding keeps every digit past two.
    const SuggestionEngine padded(profileWith("{name}", Casing::asIs, Separator::underscore, Numbering::suffixPadded));
    const auto many = buildAll(padded, TrackRole::kick, std::vector<std::string>(100, "bd"));
    EXPECT_EQ(many[1], "Kick_02");
    EXPECT_EQ(many[9], "Kick_10");
    EXPECT_EQ(many[99], "Kick_100");
}

// Numbering before the cut gave "Kick", "Kick 2" -> "Kick": names that leave
// one call must stay distinct and within maxLength.
TEST(SuggestedName, NumbersSurviveTheLengthCut) {
    struct Case {
        Separator separator;
        Numbering numbering;
        std::int64_t maxLength;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {Separator::space, Numbering::suffix, 4, {"Kick", "Ki 2", "Ki 3"}},
        {Separator::underscore, Numbering::suffixPadded, 4, {"Kick", "K_02", "K_03"}},
        {Separator::none, Numbering::suffix, 4, {"Kick", "Kic2", "Kic3"}},
        {Separator::space, Numbering::suffix, 6, {"Kick", "Kick 2", "Kick 3"}},
    };
    for (const Case& c : cases) {
        const SuggestionEngine engine(profileWith("{name}", Casing::asIs, c.separator, c.numbering, c.maxLength));
        EXPECT_EQ(buildAll(engine, TrackRole::kick, {"bd", "bd", "bd"}), c.expected) << c.maxLength;
    }

    // Twelve repeats under a tight limit: all distinct, none too long, the
    // number never cut.
    const SuggestionEngine tight(profileWith("{name}", Casing::asIs, Separator::space, Numbering::suffix, 4));
    const auto names = buildAll(tight, TrackRole::hat, std::vector<std::string>(12, "hh"));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names) EXPECT_LE(Text::characterCount(name), 4u) << name;
    EXPECT_EQ(names[9], "H 10");

    // Two wordings that the cut makes equal count as one name.
    NamingProfile learned = profileWith("{name}", Casing::asIs, Separator::space, Numbering::suffix, 5);
    learned.dictionary = {{"bd", "Kicks Low"}, {"kik", "Kicks High"}};
    const SuggestionEngine cut(learned);
    EXPECT_EQ(buildAll(cut, TrackRole::kick, {"bd", "kik"}), (std::vector<std::string>{"Kicks", "Kic 2"}));
}

TEST(SuggestedName, NumberedNamesNeverMeetANameAlreadyGiven) {
    // "{orig}" lets a track's own name read like a numbered repeat.
    const SuggestionEngine engine(profileWith("{orig}"));
    const auto later = buildAll(engine, TrackRole::kick, {"Kick 2", "Kick", "Kick"});
    EXPECT_EQ(later, (std::vector<std::string>{"kick 2", "kick", "kick 3"}));
    const auto earlier = buildAll(engine, TrackRole::kick, {"Kick", "Kick", "Kick 2"});
    EXPECT_EQ(std::set<std::string>(earlier.begin(), earlier.end()).size(), 3u);
    EXPECT_EQ(earlier[1], "kick 2");
}

TEST(SuggestedName, WordingComesFromRoleNamesAndTheDictionary) {
    NamingProfile profile = profileWith("{name}");
    profile.dictionary = {{"vox", "Lead Vox"}};
    const SuggestionEngine engine(profile);
    SuggestionEngine::SeenNames seen;
    // A learned word wins whatever role was settled on.
    EXPECT_EQ(engine.buildName(TrackRole::kick, std::nullopt, 1, 1, "Kick VOX", seen), "Lead Vox");
    EXPECT_EQ(engine.buildName(TrackRole::vocalBacking, std::nullopt, 2, 2, "bgv vox", seen), "Lead Vox 2");

    // Without a learned token the wording itself is looked up.
    profile.dictionary = {{"808", "Eight"}, {"snare", "Snr"}};
    profile.roleNames = {{"bass_808", "808"}, {"kick", "Thump"}};
    const SuggestionEngine named(profile);
    EXPECT_EQ(named.buildName(TrackRole::bass808, std::nullopt, 1, 1, "Audio 1", seen), "Eight");
    EXPECT_EQ(named.buildName(TrackRole::kick, std::nullopt, 2, 2, "Audio 2", seen), "Thump");
    EXPECT_EQ(named.buildName(TrackRole::snare, std::nullopt, 3, 3, "sd top", seen), "Snr");
}

TEST(SuggestedName, UnknownRoleKeepsTheCurrentNameApartFromStyling) {
    const SuggestionEngine engine(profileWith("{name}", Casing::title, Separator::hyphen));
    SuggestionEngine::SeenNames seen;
    EXPECT_EQ(engine.buildName(TrackRole::unknown, std::nullopt, 1, 1, "my  track/1", seen), "My-Track 1");
    // Unknown names are never numbered and leave no count behind.
    EXPECT_EQ(engine.buildName(TrackRole::unknown, std::nullopt, 2, 2, "my  track/1", seen), "My-Track 1");
    EXPECT_TRUE(seen.counts.empty());
    // Under "{orig}" an unknown track is rendered like any other.
    const SuggestionEngine original(profileWith("{orig}"));
    EXPECT_EQ(original.buildName(TrackRole::unknown, std::nullopt, 1, 1, "zorp_JD_128", seen), "zorp");
}

}  // namespace
}  // namespace tavrel
