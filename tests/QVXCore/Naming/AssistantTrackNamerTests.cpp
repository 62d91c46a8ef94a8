#include "QVXCore/Naming/AssistantTrackNamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

using Json::Value;
using OrviNamer::Heard;
using OrviNamer::Track;

Track track(int64_t number, std::string name, std::vector<std::string> regions = {},
            std::optional<Heard> heard = std::nullopt) {
    return Track{number, std::move(name), std::move(regions), heard};
}

TEST(AssistantTrackNamerTest, DAWDefaultNamesAreNotMeaningful) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Audio 7", false},
        {"inst 1.2", false},
        {"Track12", false},
        {"Software Instrument 3", false},
        {"Bus 1-2", false},
        {"AUDIO 3", false},
        {"Audio 3#01", false},
        {"MIDI 4_2", false},
        {"Instrument 1.2.3", false},
        {"\tAudio 7 ", false},
        {"\u00A0Audio 7\u2003", false},  // space separators are trimmed too
        {"Audio 7\n", false},            // a final line break still ends the pattern
        {"", false},
        {"   ", false},
        {"Aux", true},  // the pattern needs digits
        {"Audio", true},
        {"Audio 7 Vox", true},
        {"Audio 7.", true},
        {"  KICK IN  ", true},
        {"Kick", true},
        {"\n", true},  // line breaks are not trimmed
    };
    for (const auto& [name, meaningful] : cases) EXPECT_EQ(OrviNamer::isMeaningfulName(name), meaningful) << name;
}

TEST(AssistantTrackNamerTest, TrackObjectCarriesRegionsAndListeningAsWorded) {
    const std::vector<std::string> twelve = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12"};
    const std::string weak = " \u2014 weak: the listener was only ";
    const std::string hint = "% sure, so this is a hint, not an answer";
    const std::vector<std::pair<Track, Value>> cases = {
        {track(3, "Audio 3"), {{"position", 3}, {"current_name", "Audio 3"}}},
        {track(4, "Audio 4", {}, Heard{TrackRole::unknown, 0.9}), {{"position", 4}, {"current_name", "Audio 4"}}},
        {track(5, "Audio 5", {}, Heard{TrackRole::kick, 0.585}),
         {{"position", 5}, {"current_name", "Audio 5"}, {"listening_heard", "maybe kick" + weak + "59" + hint}}},
        {track(6, "Audio 6", {}, Heard{TrackRole::kick, 0.595}),
         {{"position", 6}, {"current_name", "Audio 6"}, {"listening_heard", "maybe kick" + weak + "60" + hint}}},
        {track(7, "Audio 7", {}, Heard{TrackRole::kick, 0.6}),
         {{"position", 7}, {"current_name", "Audio 7"}, {"listening_heard", "kick (60% sure)"}}},
        {track(8, "Audio 8", {}, Heard{TrackRole::bass808, 1.0}),
         {{"position", 8}, {"current_name", "Audio 8"}, {"listening_heard", "bass_808 (100% sure)"}}},
        {track(9, "Audio 9", {}, Heard{TrackRole::pad, std::numeric_limits<double>::quiet_NaN()}),
         {{"position", 9}, {"current_name", "Audio 9"}}},
        {track(10, "Loop", twelve),
         {{"position", 10},
          {"current_name", "Loop"},
          {"region_names", {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}}}},
        {track(11, "Loop", {"one", "two"}), {{"position", 11}, {"current_name", "Loop"}, {"region_names", {"one", "two"}}}},
    };
    for (const auto& [t, expected] : cases) EXPECT_EQ(OrviNamer::trackObject(t), expected) << t.number;
}

TEST(AssistantTrackNamerTest, AskPutsOneChoicePerTrackWithEveryRoleButFolder) {
    auto asked = OrviNamer::ask({track(2, "Audio 2"), track(7, "Vox", {"Vox take 1"})}, {"Kick", "Audio 2", "Vox"});
    EXPECT_EQ(asked.state,
              (Value{{"about", "A music producer's session in Logic Pro or Ableton Live. Track names, in order:"},
                     {"tracks", {"Kick", "Audio 2", "Vox"}}}));
    ASSERT_EQ(asked.questions.size(), 2u);
    ASSERT_TRUE(asked.questions.contains("track_2"));
    ASSERT_TRUE(asked.questions.contains("track_7"));

    const auto& choice = std::get<Kestrix::Question::Choice>(asked.questions.at("track_7").value);
    EXPECT_EQ(choice.instructions,
              (Value{{"track", {{"position", 7}, {"current_name", "Vox"}, {"region_names", {"Vox take 1"}}}},
                     {"question",
                      "What kind of part is `track` in this session? Use its name, its regions' names, what "
                      "listening heard, and the tracks around it."}}));
    ASSERT_EQ(choice.options.size(), TrackRole::count - 1);
    EXPECT_EQ(choice.options.front(), (std::pair<std::string, std::optional<std::string>>{"kick", "kick drum"}));
    EXPECT_EQ(choice.options[7].first, "bass");
    EXPECT_EQ(choice.options[7].second, "bass (not 808)");
    EXPECT_EQ(choice.options.back(),
              (std::pair<std::string, std::optional<std::string>>{"unknown", "cannot tell from what is known"}));
    for (const auto& [name, description] : choice.options) {
        EXPECT_NE(name, "folder");
        EXPECT_TRUE(TrackRole::fromRawValue(name)) << name;
        EXPECT_TRUE(description && !description->empty()) << name;
    }
}

struct ReadCase {
    std::string name;
    Track track;
    std::optional<Kestrix::Answer> answer;
    std::optional<DecidedRole> expected;
};

Kestrix::Answer chose(const std::string& role, double p, double confidence = 0.5) {
    return Kestrix::Answer::choice(role, {{role, p}, {"pad", 0.01}}, confidence);
}

TEST(AssistantTrackNamerTest, ReadAnswersCapsUnbackedAnswersAndRefusesWhatWasNotOffered) {
    std::vector<std::string> twelveDefaults(8, "Audio 3#01");
    twelveDefaults.push_back("Snare Top");  // only the ninth reads as a name
    twelveDefaults.insert(twelveDefaults.end(), 3, "Audio 3#02");
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const std::vector<ReadCase> cases = {
        {"default name, default regions: capped", track(1, "Audio 3", {"Audio 3#01"}), chose("kick", 0.95, 0.7),
         DecidedRole{TrackRole::kick, 0.79, 0.7}},
        {"meaningful name: kept", track(1, "  KICK IN  "), chose("kick", 0.95, 0.7), DecidedRole{TrackRole::kick, 0.95, 0.7}},
        {"meaningful ninth region backs it", track(1, "Audio 3", twelveDefaults), chose("snare", 0.95),
         DecidedRole{TrackRole::snare, 0.95, 0.5}},
        {"strong listening backs it", track(1, "Audio 3", {}, Heard{TrackRole::bass, 0.6}), chose("kick", 0.9),
         DecidedRole{TrackRole::kick, 0.9, 0.5}},
        {"weak listening does not", track(1, "Audio 3", {}, Heard{TrackRole::kick, 0.59}), chose("kick", 0.9),
         DecidedRole{TrackRole::kick, 0.79, 0.5}},
        {"unknown listening does not", track(1, "Audio 3", {}, Heard{TrackRole::unknown, 1.0}), chose("kick", 0.9),
         DecidedRole{TrackRole::kick, 0.79, 0.5}},
        {"below the cap stays", track(1, "Audio 3"), chose("pad", 0.5), DecidedRole{TrackRole::pad, 0.5, 0.5}},
        {"exactly the floor", track(1, "Kick"), chose("kick", 0.45), DecidedRole{TrackRole::kick, 0.45, 0.5}},
        {"just under the floor", track(1, "Kick"), chose("kick", 0.449), std::nullopt},
        {"unknown chosen", track(1, "Kick"), chose("unknown", 0.9), std::nullopt},
        {"no such role", track(1, "Kick"), chose("cowbell", 0.9), std::nullopt},
        {"folder was never offered", track(1, "Kick"), chose("folder", 0.99), std::nullopt},
        {"chosen option without probability", track(1, "Kick"),
         Kestrix::Answer::choice("kick", {{"snare", 0.9}}, 0.5), std::nullopt},
        {"probability above one", track(1, "Kick"), chose("kick", 1.2), std::nullopt},
        {"probability not a number", track(1, "Kick"), chose("kick", nan), std::nullopt},
        {"confidence out of range", track(1, "Kick"), chose("kick", 0.9, -0.5), std::nullopt},
        {"a yes/no answer", track(1, "Kick"), Kestrix::Answer::noul(0.9), std::nullopt},
        {"no answer", track(1, "Kick"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Kestrix::Reply reply;
        if (c.answer) reply.answers.emplace("track_1", *c.answer);
        reply.answers.emplace("track_2", chose("snare", 0.99));  // a track not passed back is ignored
        auto read = OrviNamer::readAnswers(reply, {c.track});
        if (c.expected) {
            ASSERT_EQ(read.size(), 1u) << c.name;
            const auto& got = read.at(1);
            EXPECT_EQ(got.role, c.expected->role) << c.name;
            EXPECT_DOUBLE_EQ(got.probability, c.expected->probability) << c.name;
            EXPECT_DOUBLE_EQ(got.confidence, c.expected->confidence) << c.name;
        } else {
            EXPECT_TRUE(read.empty()) << c.name;
        }
    }
}

// What the namer asks is what the client checks answers against: a decoded
// reply keeps an offered role and drops "folder".
TEST(AssistantTrackNamerTest, RoundTripThroughTheClientsRequestAndReply) {
    const std::vector<Track> tracks = {track(1, "Audio 1"), track(2, "Audio 2")};
    auto asked = OrviNamer::ask(tracks, {"Audio 1", "Audio 2"});
    auto request = Kestrix::request(Kestrix::Access::ownKey("k"), asked.state, asked.questions);
    auto body = Json::parse(request.body);
    ASSERT_TRUE(body);
    auto reply = Kestrix::decodeReply(
        R"({"answers":{"track_1":{"type":"choice","choice":"vocal_lead","probabilities":{"vocal_lead":0.6},"confidence":0.8},
                       "track_2":{"type":"choice","choice":"folder","probabilities":{"folder":0.9}}}})",
        &(*body)["questions"]);
    ASSERT_TRUE(reply);
    auto read = OrviNamer::readAnswers(*reply, tracks);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.at(1), (DecidedRole{TrackRole::vocalLead, 0.6, 0.8}));
}

}  // namespace
}  // namespace tavrel
