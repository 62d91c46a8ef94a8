#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/ProfileLearning.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Entries = std::map<std::string, std::string>;

struct LearnCase {
    const char* what;
    std::string original, typed, suggested;
    TrackRole role;
    bool changed;
    Entries roleNames = {};
    Entries dictionary = {};
};

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ProfileLearning, CorrectionsTable) {
    using R = TrackRole;
    const std::string e = "e\u0301";  // one character, two code points
    const std::vector<LearnCase> cases{
        {"a new word for the role", "Kick_01", "Thump", "Kick", R::kick, true, {{"kick", "Thump"}}},
        {"trimmed first", "Kick_01", "  Thump\n", "Kick", R::kick, true, {{"kick", "Thump"}}},
        {"three words still a wording", "Audio 3", "Big Low Boom", "808", R::bass808, true,
         {{"bass_808", "Big Low Boom"}}},
        {"shares a word: dictionary", "GTR_Strat_Clean", "Strat Clean", "Guitar", R::guitar, true, {},
         {{"strat", "Strat Clean"}}},
        {"shared word matched inside", "Kick_01", "Kicker", "Kick", R::kick, true, {}, {{"kick", "Kicker"}}},
        {"unknown role: dictionary", "Shaker Loop", "Shake", "Unknown", R::unknown, true, {},
         {{"shaker", "Shake"}}},
        {"four words: dictionary", "Kick_01", "A B C D", "Kick", R::kick, true, {}, {{"kick", "A B C D"}}},
        {"25 characters: dictionary", "Kick_01", repeated("x", 25), "Kick", R::kick, true, {},
         {{"kick", repeated("x", 25)}}},
        {"24 characters counted as seen", "Kick_01", repeated(e, 24), "Kick", R::kick, true,
         {{"kick", repeated(e, 24)}}},
        {"25 characters counted as seen", "Kick_01", repeated(e, 25), "Kick", R::kick, true, {},
         {{"kick", repeated(e, 25)}}},
        {"32 characters is the dictionary's limit", "Kick_01", repeated(e, 32), "Kick", R::kick, true, {},
         {{"kick", repeated(e, 32)}}},
        {"33 characters is too long", "Kick_01", repeated("y", 33), "Kick", R::kick, false},
        {"empty after trimming", "Kick_01", " \t\n", "Kick", R::kick, false},
        {"the suggestion itself", "Kick_01", " Kick 2 ", "Kick 2", R::kick, false},
        {"the current wording in other case", "Audio 3", "kick", "Snare", R::kick, false},
        {"no tokens to learn from", "Audio 120bpm", "Whatever", "Unknown", R::unknown, false},
        {"only short tokens", "Audio 7", "A B C D", "Kick", R::kick, false},
    };
    for (const auto& c : cases) {
        auto profile = NamingTemplate(NamingTemplate::producer).profile();
        const auto before = profile;
        const bool changed =
            ProfileLearning::learn(c.original, c.typed, c.suggested, c.role, profile, NameTokenizer::standard());
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(profile.roleNames, c.roleNames) << c.what;
        EXPECT_EQ(profile.dictionary, c.dictionary) << c.what;
        if (!changed) {
            EXPECT_EQ(profile, before) << c.what;
        }
    }
}

TEST(ProfileLearning, LaterCorrectionsBuildOnEarlierOnes) {
    auto profile = NamingTemplate(NamingTemplate::engineer).profile();
    const auto& tokenizer = NameTokenizer::standard();

    ASSERT_TRUE(ProfileLearning::learn("Kick_01", "Thump", "DRM Kick", TrackRole::kick, profile, tokenizer));
    EXPECT_EQ(profile.wording(TrackRole::kick), "Thump");
    // The same word again, in other case, is nothing new.
    EXPECT_FALSE(ProfileLearning::learn("Kick_02", "THUMP", "DRM Thump 2", TrackRole::kick, profile, tokenizer));
    EXPECT_TRUE(ProfileLearning::learn("Kick_03", "Boom", "DRM Thump", TrackRole::kick, profile, tokenizer));
    EXPECT_EQ(profile.wording(TrackRole::kick), "Boom");

    ASSERT_TRUE(
        ProfileLearning::learn("GTR_Strat_Clean", "Strat Clean", "INST Guitar", TrackRole::guitar, profile, tokenizer));
    ASSERT_TRUE(
        ProfileLearning::learn("Strat_Dirty", "Strat Crunch", "INST Guitar", TrackRole::guitar, profile, tokenizer));
    EXPECT_EQ(profile.dictionary, (Entries{{"strat", "Strat Crunch"}}));
    EXPECT_EQ(profile.wording(TrackRole::guitar), "Guitar");
}

}  // namespace
}  // namespace tavrel
