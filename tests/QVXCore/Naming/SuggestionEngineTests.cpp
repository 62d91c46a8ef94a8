#include "QVXCore/Audio/AudioAnalysis.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Naming/SuggestionEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

TrackInput track(std::int64_t number, std::string name, std::vector<std::string> regions = {},
                 bool writtenByApp = false) {
    TrackInput input;
    input.trackNumber = number;
    input.currentName = std::move(name);
    input.regionNames = std::move(regions);
    input.writtenByApp = writtenByApp;
    return input;
}

std::vector<std::string> suggestedNames(const std::vector<Suggestion>& suggestions) {
    std::vector<std::string> names;
    for (const Suggestion& s : suggestions) names.push_back(s.suggestedName);
    return names;
}

Suggestion only(const SuggestionEngine& engine, const TrackInput& input, const SuggestionEngine::AudioTable& audio = {},
                const SuggestionEngine::DecisionTable& decided = {}) {
    auto suggestions = engine.suggest({input}, audio, decided);
    EXPECT_EQ(suggestions.size(), 1u);
    return suggestions.at(0);
}

AudioAnalysis heard(TrackRole role, double confidence, std::vector<std::string> evidence = {}) {
    AudioAnalysis analysis;
    analysis.role = role;
    analysis.confidence = confidence;
    analysis.evidence = std::move(evidence);
    return analysis;
}

Classification working(TrackRole role, double confidence, bool needsReview = false) {
    Classification c;
    c.role = role;
    c.confidence = confidence;
    c.needsReview = needsReview;
    c.evidence = {"name line"};
    c.safeEvidence = {"safe line"};
    return c;
}

// A messy session: every name but "Lead Vox" is a take or a DAW default,
// so only "Lead Vox" reads as chosen by the user.
const std::vector<TrackInput>& typicalSession() {
    static const std::vector<TrackInput> tracks{
        track(1, "kick_bd_01"), track(2, "snr_top_02"), track(3, "808_sub_03"), track(4, "hat_loop_04"),
        track(5, "hat_loop_05"), track(6, "Audio 6"),   track(7, "Lead Vox"),   track(8, "pad_atmos_08"),
    };
    return tracks;
}

TEST(SuggestionEngine, TypicalSessionUnderEachBuiltInTemplate) {
    struct Case {
        NamingTemplate namingTemplate;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {NamingTemplate::producer, {"Kick", "Snare", "808", "Hats", "Hats 2", "Audio 6", "Lead Vox", "Pad"}},
        {NamingTemplate::engineer,
         {"DRM Kick", "DRM Snare", "BASS 808", "DRM Hats", "DRM Hats 2", "Audio 6", "Lead Vox", "INST Pad"}},
        // The only template that renames a chosen name; its numbers are the
        // track numbers, so repeats are already apart.
        {NamingTemplate::delivery,
         {"01_Kick", "02_Snare", "03_808", "04_Hats", "05_Hats", "Audio_6", "07_Vox", "08_Pad"}},
        {NamingTemplate::cleanup,
         {"kick bd 01", "snr top 02", "808 sub 03", "hat 04", "hat 05", "6", "Lead Vox", "pad atmos 08"}},
    };
    for (const Case& c : cases) {
        const SuggestionEngine engine(c.namingTemplate, {});
        const auto suggestions = engine.suggestWithoutHints(typicalSession());
        EXPECT_EQ(suggestedNames(suggestions), c.expected) << c.namingTemplate.rawValue();
    }

    const SuggestionEngine producer(NamingTemplate::producer, {});
    const auto suggestions = producer.suggestWithoutHints(typicalSession());
    EXPECT_EQ(suggestions[2].role, TrackRole::bass808);
    EXPECT_TRUE(suggestions[0].suggestionIsVocabularyOnly);
    const Suggestion& unknown = suggestions[5];
    EXPECT_EQ(unknown.role, TrackRole::unknown);
    EXPECT_FALSE(unknown.changed);
    EXPECT_FALSE(unknown.suggestionIsVocabularyOnly);
    EXPECT_EQ(unknown.skippedReason, "Could not tell what this track is. Name it yourself.");
    const Suggestion& kept = suggestions[6];
    EXPECT_EQ(kept.role, TrackRole::vocalLead);
    EXPECT_FALSE(kept.changed);
    EXPECT_FALSE(kept.needsReview);
    EXPECT_EQ(kept.skippedReason, "The current name already reads as something you chose.");

    const SuggestionSummary summary = producer.summarize(suggestions);
    EXPECT_EQ(summary.total, 8);
    EXPECT_EQ(summary.changed, 6);
    EXPECT_EQ(summary.needsReview, 1);
    EXPECT_EQ(summary.confident, 7);
    EXPECT_EQ(summary.skippedAlreadyMeaningful, 1);
    EXPECT_EQ(summary.unknownRole, 1);
    EXPECT_EQ(summary.byRole, (std::map<std::string, std::int64_t>{{"kick", 1},
                                                                    {"snare", 1},
                                                                    {"bass_808", 1},
                                                                    {"hat", 2},
                                                                    {"unknown", 1},
                                                                    {"vocal_lead", 1},
                                                                    {"pad", 1}}));
    EXPECT_EQ(summary.templateName, "Producer");

    // Vocabulary-only needs the role wording alone: not under "{orig}".
    const SuggestionEngine cleanup(NamingTemplate::cleanup, {});
    EXPECT_FALSE(cleanup.suggestWithoutHints(typicalSession())[0].suggestionIsVocabularyOnly);
    const SuggestionEngine learned(NamingTemplate::producer, {{"bd", "Thump"}});
    EXPECT_EQ(learned.profile().dictionary.size(), 1u);
    const auto learnedFirst = learned.suggestWithoutHints(typicalSession())[0];
    EXPECT_EQ(learnedFirst.suggestedName, "Thump");
    EXPECT_FALSE(learnedFirst.suggestionIsVocabularyOnly);
}

TEST(SuggestionEngine, EmptyListAndItsSummary) {
    const SuggestionEngine engine(NamingTemplate::engineer, {});
    EXPECT_TRUE(engine.suggest({}, {{1, heard(TrackRole::kick, 0.9)}}, {}).empty());
    const SuggestionSummary summary = engine.summarize({});
    EXPECT_EQ(summary, (SuggestionSummary{0, 0, 0, 0, 0, 0, {}, "Mixing engineer"}));
}

TEST(SuggestionEngine, KeptAndUnknownTracksNeverCountTowardsNumbering) {
    const SuggestionEngine engine(NamingTemplate::producer, {});
    const auto suggestions = engine.suggestWithoutHints(
        {track(1, "Kick"), track(2, "Audio 2"), track(3, "Audio 2"), track(4, "kick_bd_01"), track(5, "bd_kik_02")});
    EXPECT_EQ(suggestedNames(suggestions),
              (std::vector<std::string>{"Kick", "Audio 2", "Audio 2", "Kick", "Kick 2"}));
    EXPECT_TRUE(suggestions[0].skippedReason.has_value());

    // A name the app wrote itself is never kept on these grounds.
    const auto rebuilt = only(engine, track(1, "Lead Vox", {}, true));
    EXPECT_EQ(rebuilt.suggestedName, "Vox");
    EXPECT_TRUE(rebuilt.changed);
    EXPECT_FALSE(rebuilt.skippedReason.has_value());
}

TEST(SuggestionEngine, RegionNamesHelpOnlyWeakNames) {
    const SuggestionEngine engine(NamingTemplate::producer, {});
    // "amp_amb_1" reads guitar and fx at 0.6 each: two families, 0.45; its
    // two underscores keep it from reading as a chosen name.
    ASSERT_DOUBLE_EQ(only(engine, track(1, "amp_amb_1")).confidence, 0.45);

    // The first region that reads better wins; later ones are not weighed.
    const auto adopted = only(engine, track(1, "amp_amb_1", {"Audio 1", "zzqx", "hats", "kick bd"}));
    EXPECT_EQ(adopted.role, TrackRole::hat);
    EXPECT_NEAR(adopted.confidence, 0.81, 1e-12);
    EXPECT_FALSE(adopted.needsReview);
    ASSERT_FALSE(adopted.evidence.empty());
    EXPECT_EQ(adopted.evidence.front(), "from a region name");
    EXPECT_EQ(adopted.safeEvidence, std::vector<std::string>{"identified from a region name"});
    EXPECT_EQ(adopted.suggestedName, "Hats");

    struct Case {
        std::string name;
        std::vector<std::string> regions;
        TrackRole role;
        double confidence;
        bool needsReview;
    };
    const std::vector<Case> cases{
        {"Audio 1", {"kick bd"}, TrackRole::kick, 0.85, false},  // 0.95 capped at 0.85
        {"Audio 1", {"riser"}, TrackRole::fx, 0.765, true},      // 0.85 * 0.9
        {"amp_amb_1", {"amb amp"}, TrackRole::fx, 0.45, true},     // equal is not better
        {"Audio 1", {"Audio 1"}, TrackRole::unknown, 0, true},   // the name itself is passed over
        {"kick_bd_01", {"snare"}, TrackRole::kick, 0.95, false}, // strong names ignore regions
        {"Audio 1", {}, TrackRole::unknown, 0, true},
    };
    for (const Case& c : cases) {
        const auto s = only(engine, track(1, c.name, c.regions));
        EXPECT_EQ(s.role, c.role) << c.name;
        EXPECT_NEAR(s.confidence, c.confidence, 1e-12) << c.name;
        EXPECT_EQ(s.needsReview, c.needsReview) << c.name;
    }
}

TEST(SuggestionEngine, MergingWhatListeningHeard) {
    struct Case {
        const char* what;
        Classification before;
        AudioAnalysis analysis;
        TrackRole role;
        double confidence;
        bool needsReview;
        std::string lastEvidence, lastSafe;
    };
    const std::vector<Case> cases{
        {"agreement is capped", working(TrackRole::kick, 0.7, true), heard(TrackRole::kick, 0.93), TrackRole::kick,
         0.97, false, "audio: kick 0.93 — agrees with the name", "audio agrees with the name"},
        {"agreement still weak", working(TrackRole::kick, 0.5, true), heard(TrackRole::kick, 0.6), TrackRole::kick,
         0.68, true, "audio: kick 0.60 — agrees with the name", "audio agrees with the name"},
        {"same family", working(TrackRole::kick, 0.6, true), heard(TrackRole::snare, 0.9), TrackRole::kick, 0.63,
         true, "audio: snare 0.90 — same family as the name", "audio agrees on the family"},
        {"same family capped", working(TrackRole::kick, 0.89), heard(TrackRole::snare, 0.9), TrackRole::kick, 0.9,
         false, "audio: snare 0.90 — same family as the name", "audio agrees on the family"},
        {"other family", working(TrackRole::kick, 0.7), heard(TrackRole::bass, 0.9), TrackRole::kick, 0.6, true,
         "audio: bass 0.90 — DISAGREES with the name, which reads kick", "audio disagreed with the name"},
        {"weak name", working(TrackRole::kick, 0.35), heard(TrackRole::bass, 0.7), TrackRole::bass, 0.7, true,
         "audio: bass 0.70 — the name said nothing", "identified by listening: bass"},
        {"nothing heard", working(TrackRole::kick, 0.7), heard(TrackRole::unknown, 0.9), TrackRole::kick, 0.7, false,
         "audio: nothing identifiable", "audio: nothing identifiable"},
    };
    for (const Case& c : cases) {
        const Classification after = SuggestionEngine::mergeAudio(c.before, c.analysis);
        EXPECT_EQ(after.role, c.role) << c.what;
        EXPECT_NEAR(after.confidence, c.confidence, 1e-12) << c.what;
        EXPECT_EQ(after.needsReview, c.needsReview) << c.what;
        EXPECT_EQ(after.evidence.back(), c.lastEvidence) << c.what;
        EXPECT_EQ(after.safeEvidence.back(), c.lastSafe) << c.what;
    }

    // An unknown name takes the heard role; the analysis's own sentences follow.
    Classification unknown = working(TrackRole::unknown, 0, true);
    unknown.subrole = "mic";
    const auto taken = SuggestionEngine::mergeAudio(unknown, heard(TrackRole::bass, 0.85, {"low and steady"}));
    EXPECT_EQ(taken.role, TrackRole::bass);
    EXPECT_EQ(taken.subrole, "mic");
    EXPECT_EQ(taken.evidence,
              (std::vector<std::string>{"audio: bass 0.85 — the name said nothing", "low and steady"}));
    EXPECT_EQ(taken.safeEvidence, std::vector<std::string>{"identified by listening: bass"});
    EXPECT_FALSE(taken.needsReview);
}

TEST(SuggestionEngine, AudioIsFoundByTrackNumber) {
    const SuggestionEngine engine(NamingTemplate::producer, {});
    const SuggestionEngine::AudioTable audio{{7, heard(TrackRole::bass, 0.9)}, {99, heard(TrackRole::kick, 0.9)}};
    const auto s = engine.suggestWithoutDecisions({track(7, "Audio 1"), track(8, "Audio 2")}, audio);
    EXPECT_EQ(s[0].role, TrackRole::bass);
    EXPECT_EQ(s[0].suggestedName, "Bass");
    EXPECT_EQ(s[1].role, TrackRole::unknown);

    // A confidence that is no number within 0...1 is not taken up.
    for (double bad : {std::nan(""), 1.5, -0.2, std::numeric_limits<double>::infinity()}) {
        const auto ignored = only(engine, track(1, "Audio 1"), {{1, heard(TrackRole::bass, bad)}});
        EXPECT_EQ(ignored.role, TrackRole::unknown) << bad;
    }
}

TEST(SuggestionEngine, AssistantDecisionsSettleOnlyWeakTracks) {
    const SuggestionEngine engine(NamingTemplate::producer, {});
    struct Case {
        double probability;
        std::string percent;
        bool needsReview;
    };
    for (const Case& c : std::vector<Case>{{0.805, "81", false}, {0.795, "80", true}, {0.125, "13", true}}) {
        const auto s = only(engine, track(3, "Audio 3"), {}, {{3, {TrackRole::kick, c.probability, 0.5}}});
        EXPECT_EQ(s.role, TrackRole::kick);
        EXPECT_DOUBLE_EQ(s.confidence, c.probability);
        EXPECT_EQ(s.needsReview, c.needsReview) << c.probability;
        ASSERT_FALSE(s.evidence.empty());
        EXPECT_EQ(s.evidence.front(), "ORVI: kick, " + c.percent + "% sure");
        EXPECT_EQ(s.safeEvidence, std::vector<std::string>{"decided by ORVI (" + c.percent + "% sure)"});
        EXPECT_EQ(s.suggestedName, "Kick");
        EXPECT_FALSE(s.skippedReason.has_value());
    }

    // Capped at 0.95 when it differs.
    EXPECT_DOUBLE_EQ(only(engine, track(3, "Audio 3"), {}, {{3, {TrackRole::kick, 1.0, 1.0}}}).confidence, 0.95);

    // Agreement raises a weak name without replacing its reasons.
    const auto agreed = only(engine, track(1, "amp_amb_1"), {}, {{1, {TrackRole::fx, 0.7, 0.7}}});
    EXPECT_EQ(agreed.role, TrackRole::fx);
    EXPECT_DOUBLE_EQ(agreed.confidence, 0.7);
    EXPECT_TRUE(agreed.needsReview);
    EXPECT_EQ(agreed.evidence.back(), "ORVI agrees: fx, 70% sure");
    EXPECT_EQ(agreed.safeEvidence.back(), "ORVI agrees (70%)");
    EXPECT_EQ(agreed.evidence.front().rfind("token ", 0), 0u);

    // A clear name keeps its role and the decision leaves no trace.
    const auto clear = only(engine, track(1, "kick_bd_01"), {}, {{1, {TrackRole::snare, 0.99, 0.99}}});
    EXPECT_EQ(clear.role, TrackRole::kick);
    for (const std::string& line : clear.evidence) EXPECT_EQ(line.find("ORVI"), std::string::npos) << line;

    // A kept name stays kept whatever the assistant says.
    const auto kept = only(engine, track(1, "Lead Vox"), {}, {{1, {TrackRole::kick, 0.99, 0.99}}});
    EXPECT_EQ(kept.suggestedName, "Lead Vox");
    EXPECT_EQ(kept.role, TrackRole::vocalLead);

    // A decision for another track is ignored.
    EXPECT_EQ(only(engine, track(1, "Audio 3"), {}, {{2, {TrackRole::kick, 0.9, 0.9}}}).role, TrackRole::unknown);
}

// The assistant's answer is outside input: nothing out of range or not
// offered is trusted.
TEST(SuggestionEngine, RefusesDecisionsOutsideWhatWasAsked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<DecidedRole> refused{
        {TrackRole::folder, 0.9, 0.9},  {TrackRole::unknown, 0.9, 0.9}, {TrackRole::kick, nan, 0.9},
        {TrackRole::kick, inf, 0.9},    {TrackRole::kick, 1.5, 0.9},    {TrackRole::kick, -0.1, 0.9},
        {TrackRole::kick, 0.9, nan},    {TrackRole::kick, 0.9, -inf},   {TrackRole::kick, 0.9, 2.0},
    };
    const SuggestionEngine engine(NamingTemplate::producer, {});
    for (const DecidedRole& decision : refused) {
        const auto s = only(engine, track(3, "Audio 3"), {}, {{3, decision}});
        EXPECT_EQ(s.role, TrackRole::unknown) << decision.role.rawValue() << " " << decision.probability;
        EXPECT_EQ(s.suggestedName, "Audio 3");
        for (const std::string& line : s.evidence) EXPECT_EQ(line.find("ORVI"), std::string::npos);
    }
    EXPECT_TRUE(SuggestionEngine::isUsableDecision({TrackRole::bus, 0, 1}));
    EXPECT_TRUE(SuggestionEngine::isUsableDecision({TrackRole::kick, 1, 0}));
}

TEST(SuggestionEngine, FolderFlagDoesNotChangeTheSuggestion) {
    const SuggestionEngine engine(NamingTemplate::producer, {});
    TrackInput input = track(2, "snr_top_02", {"snare"});
    const auto asTrack = only(engine, input);
    input.isFolder = true;
    EXPECT_EQ(only(engine, input), asTrack);
}

TEST(SuggestionEngine, SuggestionJsonRoundTripAndStrictReading) {
    const SuggestionEngine engine(NamingTemplate::producer, {});
    const Suggestion plain = only(engine, track(4, "hat_loop_04"));
    ASSERT_FALSE(plain.subrole.has_value());
    ASSERT_FALSE(plain.skippedReason.has_value());
    const Json::Value json = plain;
    EXPECT_FALSE(json.contains("subrole"));
    EXPECT_FALSE(json.contains("skippedReason"));
    EXPECT_EQ(json.at("role"), "hat");
    EXPECT_EQ(Json::parse(Json::dump(json))->get<Suggestion>(), plain);

    Suggestion full = plain;
    full.subrole = "closed";
    full.skippedReason = "why";
    EXPECT_EQ(Json::Value(full).get<Suggestion>(), full);

    auto broken = [&](auto change) {
        Json::Value copy = json;
        change(copy);
        return copy;
    };
    const std::vector<Json::Value> bad{
        broken([](Json::Value& j) { j.erase("changed"); }),
        broken([](Json::Value& j) { j.erase("safeEvidence"); }),
        broken([](Json::Value& j) { j["trackNumber"] = "4"; }),
        broken([](Json::Value& j) { j["trackNumber"] = 4.5; }),
        broken([](Json::Value& j) { j["confidence"] = true; }),
        broken([](Json::Value& j) { j["needsReview"] = 1; }),
        broken([](Json::Value& j) { j["role"] = "hats"; }),
        broken([](Json::Value& j) { j["evidence"] = Json::Value::array({1}); }),
        broken([](Json::Value& j) { j["subrole"] = 3; }),
        Json::Value::array(),
    };
    for (const Json::Value& j : bad) EXPECT_THROW(j.get<Suggestion>(), nlohmann::json::exception) << j.dump();
    // A null optional reads as absent.
    EXPECT_EQ(broken([](Json::Value& j) { j["subrole"] = nullptr; }).get<Suggestion>(), plain);
}

TEST(SuggestionEngine, SummaryJsonRoundTripAndStrictReading) {
    const SuggestionSummary summary{3, 2, 1, 1, 0, 1, {{"kick", 2}, {"unknown", 1}}, "Stem delivery"};
    const Json::Value json = summary;
    EXPECT_EQ(json.at("template"), "Stem delivery");
    EXPECT_EQ(json.get<SuggestionSummary>(), summary);
    for (const char* key : {"total", "byRole", "template", "unknownRole"}) {
        Json::Value missing = json;
        missing.erase(key);
        EXPECT_THROW(missing.get<SuggestionSummary>(), nlohmann::json::exception) << key;
    }
    Json::Value badRole = json;
    badRole["byRole"]["kicks"] = 1;
    EXPECT_THROW(badRole.get<SuggestionSummary>(), nlohmann::json::exception);
    Json::Value badCount = json;
    badCount["byRole"]["kick"] = "2";
    EXPECT_THROW(badCount.get<SuggestionSummary>(), nlohmann::json::exception);
}

TEST(AudioAnalysis, JsonLeavesOutAbsentOptionals) {
    AudioAnalysis analysis = heard(TrackRole::bass808, 0.8, {"long decay"});
    analysis.labels = {{"808", 0.8}, {"kick", 0.15}};
    analysis.peakDb = -3.5;
    const Json::Value json = analysis;
    EXPECT_EQ(json.at("role"), "bass_808");
    EXPECT_FALSE(json.contains("labels"));
    EXPECT_EQ(json.at("peakDb"), -3.5);
    for (const char* absent : {"spectralCentroidHz", "zeroCrossingRate", "durationSeconds", "error"})
        EXPECT_FALSE(json.contains(absent)) << absent;
    EXPECT_EQ(Json::parse(Json::dump(json))->get<AudioAnalysis>(), analysis);

    analysis.error = "could not open the file";
    analysis.durationSeconds = 12;
    EXPECT_EQ(Json::Value(analysis).get<AudioAnalysis>(), analysis);

    Json::Value missing = json;
    missing.erase("evidence");
    EXPECT_THROW(missing.get<AudioAnalysis>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace tavrel
