#include "QVXCore/Naming/TrackClassifier.h"

#include "QVXCore/Naming/NameReadability.h"
#include "QVXCore/Naming/WordLists.h"
#include "QVXCore/Support/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavrel {
namespace {

using Strings = std::vector<std::string>;
const char* const noUsableTokens = "no usable tokens after removing library codes, tempo, key and random letters";

struct ClassifyCase {
    std::string name;
    TrackRole role;
    std::optional<std::string> subrole;
    double confidence;
    bool needsReview;
    Strings evidence;
    Strings safeEvidence;
};

void expectCases(const std::vector<ClassifyCase>& cases, const NameTokenizer& tokenizer = NameTokenizer::standard()) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Classification got = TrackClassifier::classify(c.name, tokenizer);
        EXPECT_EQ(got.role.rawValue(), c.role.rawValue());
        EXPECT_EQ(got.subrole, c.subrole);
        // Scores are computed in a fixed order, so they compare exactly.
        EXPECT_EQ(got.confidence, c.confidence);
        EXPECT_EQ(got.needsReview, c.needsReview);
        EXPECT_EQ(got.evidence, c.evidence);
        EXPECT_EQ(got.safeEvidence, c.safeEvidence);
    }
}

TEST(TrackClassifierTests, RulesModifiersAndTieBreaks) {
    using R = TrackRole;
    expectCases({
        {"Kick Bass", R::bass, {}, 0.92 - 0.15, true,
         {R"(token "kick" -> kick)", R"(token "bass" -> bass)", "ambiguous: matched 2 different families"},
         {R"(token "kick" -> kick)", R"(token "bass" -> bass)", "ambiguous: matched 2 different families"}},
        {"Hat Open", R::openHat, {}, 0.9, false,
         {R"(token "hat" -> hat)", R"(modifier "open" -> open_hat)"},
         {R"(token "hat" -> hat)", R"(modifier "open" -> open_hat)"}},
        {"Closed Hat", R::hat, "closed", 0.9, false,
         {R"(token "hat" -> hat)", R"(modifier "closed" -> closed hat)"},
         {R"(token "hat" -> hat)", R"(modifier "closed" -> closed hat)"}},
        {"Bass 808", R::bass808, {}, 0.95, false,
         {R"(token "bass" -> bass)", R"(token "808" -> bass_808)"},
         {R"(token "bass" -> bass)", R"(token "808" -> bass_808)"}},
        {"Lead Vox", R::vocalLead, {}, 0.92, false,
         {R"(token "lead" -> lead)", R"(token "vox" -> vocal_lead)",
          R"(modifier "lead" beside a vocal word -> vocal_lead)"},
         {R"(token "lead" -> lead)", R"(token "vox" -> vocal_lead)",
          R"(modifier "lead" beside a vocal word -> vocal_lead)"}},
        {"Vocal Reverb", R::fx, "return", 0.88, false,
         {R"(token "vocal" -> vocal_lead)", R"(token "reverb" -> fx)", "an effect word beside a vocal word -> fx"},
         {R"(token "vocal" -> vocal_lead)", R"(token "reverb" -> fx)"}},
        {"Drums Kick", R::kick, {}, 0.92, false,
         {R"(token "drums" -> drums)", R"(token "kick" -> kick)"},
         {R"(token "drums" -> drums)", R"(token "kick" -> kick)"}},
        // The subrole comes from the first rule that has one, not the winner's.
        {"Room Kick", R::kick, "mic", 0.92, false,
         {R"(token "room" -> drums)", R"(token "kick" -> kick)"},
         {R"(token "room" -> drums)", R"(token "kick" -> kick)"}},
        {"Guitar Riff", R::guitar, {}, 0.92 + 0.03, false,
         {R"(token "guitar" -> guitar)", R"(token "riff" -> guitar)"},
         {R"(token "guitar" -> guitar)", R"(token "riff" -> guitar)"}},
        {"808 808 808", R::bass808, {}, 0.97, false,
         Strings(3, R"(token "808" -> bass_808)"), Strings(3, R"(token "808" -> bass_808)")},
        {"Stack", R::vocalBacking, {}, 0.92 - 0.15, true,
         {R"(token "stack" -> vocal_backing)", R"(token "stack" -> folder)", "ambiguous: matched 2 different families"},
         {R"(token "stack" -> vocal_backing)", R"(token "stack" -> folder)", "ambiguous: matched 2 different families"}},
        {"Synth", R::synth, {}, 0.8, false, {R"(token "synth" -> synth)"}, {R"(token "synth" -> synth)"}},
        {"Chug", R::guitar, {}, 0.78, true, {R"(token "chug" -> guitar)"}, {R"(token "chug" -> guitar)"}},
        // 0.95 - 0.15 falls just below 0.8.
        {"808 Vox", R::bass808, {}, 0.95 - 0.15, true,
         {R"(token "808" -> bass_808)", R"(token "vox" -> vocal_lead)", "ambiguous: matched 2 different families"},
         {R"(token "808" -> bass_808)", R"(token "vox" -> vocal_lead)", "ambiguous: matched 2 different families"}},
        // An open hat made by the modifier has no token of its own, so it
        // loses a tie to any role that matched one.
        {"Reese Open Hat", R::bass, "reese", 0.90 - 0.15, true,
         {R"(token "reese" -> bass)", R"(token "hat" -> hat)", R"(modifier "open" -> open_hat)",
          "ambiguous: matched 2 different families"},
         {R"(token "reese" -> bass)", R"(token "hat" -> hat)", R"(modifier "open" -> open_hat)",
          "ambiguous: matched 2 different families"}},
    });
}

TEST(TrackClassifierTests, NothingMatched) {
    using R = TrackRole;
    expectCases({
        {"Audio 3", R::unknown, {}, 0, true, {"no rule matched: 3"}, {"no rule matched among 1 token(s)"}},
        {"   \n", R::unknown, {}, 0, true, {noUsableTokens}, {noUsableTokens}},
        {"Final copy 120", R::unknown, {}, 0, true, {noUsableTokens}, {noUsableTokens}},
    });
    // A tokenizer that keeps every word, so 'zzz' arrives as a token.
    const NameTokenizer keepsAll{TrackClassifier::vocabulary(), false};
    expectCases({{"zzz", R::unknown, {}, 0, true, {"no rule matched: zzz"}, {"no rule matched among 1 token(s)"}},
                 {"Foo Bar", R::unknown, {}, 0, true, {"no rule matched: foo, bar"},
                  {"no rule matched among 2 token(s)"}}},
                keepsAll);
}

TEST(TrackClassifierTests, TempoKeyAndDroppedWordsStayOutOfSafeEvidence) {
    using R = TrackRole;
    expectCases({
        {"Lead Vox 128 F#m", R::vocalLead, {}, 0.92, false,
         {R"(token "lead" -> lead)", R"(token "vox" -> vocal_lead)",
          R"(modifier "lead" beside a vocal word -> vocal_lead)", "tempo 128 ignored", "key F#m ignored",
          "dropped as library/format noise: 128, F#m"},
         {R"(token "lead" -> lead)", R"(token "vox" -> vocal_lead)",
          R"(modifier "lead" beside a vocal word -> vocal_lead)", "tempo 128 ignored", "key ignored",
          "dropped 2 token(s) as library/format noise"}},
        {"Pad Am", R::pad, {}, 0.92, false,
         {R"(token "pad" -> pad)", "key Am ignored", "dropped as library/format noise: Am"},
         {R"(token "pad" -> pad)", "key ignored", "dropped 1 token(s) as library/format noise"}},
    });
}

TEST(TrackClassifierTests, DefaultNamesAreNeverMeaningful) {
    for (const char* name : {"Audio 3", "inst 12", "Software Instrument 2", "Bus 4", "  MIDI  "}) {
        EXPECT_FALSE(TrackClassifier::classify(name).currentNameIsMeaningful) << name;
    }
    EXPECT_EQ(TrackClassifier::classify("Bus 4").role.rawValue(), "bus");
    EXPECT_TRUE(TrackClassifier::classify("  Lead Vox \n").currentNameIsMeaningful);
}

TEST(TrackClassifierTests, MeaningfulNames) {
    struct Case {
        std::string name;
        bool meaningful;
    };
    const std::vector<Case> cases{
        {"Lead Vox", true},
        {"Backing_Vocals", true},          // one underscore, 14 characters
        {"Background_Vocals", false},      // one underscore, 17 characters
        {"Kick_In_Room", false},           // two underscores
        {"Vox#02", false},                 // take numbers
        {"Lead_2#01", false},
        {"GTR DI", false},                 // two capital codes
        {"KICK IN", false},
        {"GTR Lead", true},                // one code is fine
        {"Audio 1", false},
        {"", false},
        {"Lead Vox Doubled Harmony X", false},  // 26 characters
        {"Élan Élan Élan Élan Élan", false},     // 24 characters, but the accents make every word unreadable
        {"2 3", false},                    // no readable word
        {"Vox 2", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackClassifier::isMeaningfulName(c.name), c.meaningful) << c.name;
    }
}

TEST(TrackClassifierTests, GibberishMakesANameMeaningless) {
    if (!std::filesystem::exists(WordLists::defaultMainList)) GTEST_SKIP() << "system word list not installed";
    NameReadability::resetForTests();
    EXPECT_FALSE(TrackClassifier::isMeaningfulName("Vox Xqzt"));
    EXPECT_TRUE(TrackClassifier::isMeaningfulName("Chorus Vox"));
    EXPECT_TRUE(TrackClassifier::isMeaningfulName("Vox Kick2"));  // words with digits are never gibberish
}

TEST(TrackClassifierTests, PatternsAndCharacterTest) {
    struct Case {
        const char* text;
        bool expected;
    };
    for (const auto& c : std::vector<Case>{{"Audio 3", true}, {"inst 12", true}, {"Software Instrument 2", true},
                                           {"MIDI", true}, {"Bus 4", true}, {"Audio Kick", false},
                                           {"Audio 3 copy", false}}) {
        EXPECT_EQ(TrackClassifier::isDefaultName(c.text), c.expected) << c.text;
    }
    for (const auto& c : std::vector<Case>{{"Gtr#4", true}, {"Vox_2#03", true}, {"Gtr 4", false}, {"#4 Gtr", false}}) {
        EXPECT_EQ(TrackClassifier::hasTakeNumber(c.text), c.expected) << c.text;
    }
    for (const auto& c : std::vector<Case>{
             {"kick", false}, {"", false}, {"kick2", true}, {"lead vox", true}, {"café", true}, {"cafe\u0301", true}}) {
        EXPECT_EQ(TrackClassifier::hasNonLetter(c.text), c.expected) << c.text;
    }
}

TEST(TrackClassifierTests, RuleTableAndVocabulary) {
    const auto& rules = TrackClassifier::rules();
    ASSERT_EQ(rules.size(), 37u);
    EXPECT_EQ(rules.front().role.rawValue(), "kick");
    EXPECT_EQ(rules.back().role.rawValue(), "folder");
    const auto holdsStack = std::count_if(rules.begin(), rules.end(),
                                          [](const auto& rule) { return rule.keywords.contains("stack"); });
    EXPECT_EQ(holdsStack, 2);

    const auto& vocabulary = TrackClassifier::vocabulary();
    for (const char* word : {"stack", "open", "closed", "808", "hihats", "key", "electricguitar"}) {
        EXPECT_TRUE(vocabulary.contains(word)) << word;
    }
    std::size_t keywords = 0;
    for (const auto& rule : rules) {
        for (const auto& word : rule.keywords) {
            EXPECT_TRUE(vocabulary.contains(word)) << word;
            EXPECT_EQ(word, Text::lowercased(word));
            ++keywords;
        }
    }
    EXPECT_LT(vocabulary.size(), keywords + 2);  // shared keywords appear once
}

TEST(TrackClassifierTests, JsonRoundTrip) {
    const Classification withSubrole = TrackClassifier::classify("Room Kick");
    const Json::Value json = withSubrole;
    EXPECT_EQ(json.at("role"), "kick");
    EXPECT_EQ(json.at("subrole"), "mic");
    EXPECT_EQ(json.get<Classification>(), withSubrole);

    const Classification without = TrackClassifier::classify("Kick Bass");
    Json::Value encoded = without;
    EXPECT_FALSE(encoded.contains("subrole"));
    EXPECT_EQ(encoded.get<Classification>(), without);
    encoded["subrole"] = nullptr;
    EXPECT_EQ(encoded.get<Classification>(), without);

    for (const char* key : {"role", "confidence", "evidence", "safeEvidence", "needsReview", "currentNameIsMeaningful"}) {
        Json::Value missing = without;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<Classification>(), nlohmann::json::exception) << key;
    }
    Json::Value badRole = without;
    badRole["role"] = "kazoo";
    EXPECT_THROW((void)badRole.get<Classification>(), nlohmann::json::exception);
}

TEST(TrackClassifierTests, ClassifiesAlikeOnManyThreads) {
    const std::vector<std::string> names{"Kick Bass", "Lead Vox 128 F#m", "leadvox", "Room Kick", "Audio 3", "kickk"};
    std::vector<Classification> serial;
    for (const auto& name : names) serial.push_back(TrackClassifier::classify(name));

    std::vector<std::vector<Classification>> perThread(6);
    std::vector<std::thread> threads;
    for (auto& out : perThread) {
        threads.emplace_back([&names, &out] {
            for (const auto& name : names) out.push_back(TrackClassifier::classify(name));
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& out : perThread) EXPECT_EQ(out, serial);
}

}  // namespace
}  // namespace tavrel
