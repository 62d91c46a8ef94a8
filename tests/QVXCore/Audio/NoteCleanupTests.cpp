#include "QVXCore/Audio/AudioToMIDI.h"
#include "QVXCore/Audio/MusicalKey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using AudioToMIDI::MelodicPlan;
using AudioToMIDI::Note;
using ::testing::ElementsAre;

Note note(double onset, double offset, int pitch, int velocity = 100) { return {onset, offset, pitch, velocity, false}; }

TEST(NoteCleanupTest, TheShortestNoteFollowsTheTempoBetweenThreeAndElevenFrames) {
    const std::vector<std::pair<double, int>> cases = {{60, 11}, {92, 8}, {120, 6}, {240, 3}, {400, 3}, {30, 11}};
    for (auto [bpm, frames] : cases) {
        const MelodicPlan plan = AudioToMIDI::planForRole(TrackRole::pad, bpm);
        EXPECT_EQ(plan.minNoteFrames, frames) << bpm;
        EXPECT_EQ(plan.frameThreshold, 0.3) << bpm;
    }
}

TEST(NoteCleanupTest, PlansFollowTheRole) {
    struct Case {
        TrackRole role;
        std::optional<double> bpm;
        MelodicPlan plan;
    };
    const std::vector<Case> cases = {
        {TrackRole::bass808, 120, {std::nullopt, std::nullopt, 0.7, true, true, false}},
        {TrackRole::subBass, std::nullopt, {std::nullopt, std::nullopt, 0.7, true, true, false}},
        {TrackRole::vocalLead, 120, {std::nullopt, std::nullopt, 0.7, false, false, false}},
        {TrackRole::pad, 120, {0.3, 6, 0.7, false, false, true}},
        {TrackRole::lead, 120, {0.3, 6, 0.7, false, true, false}},
        {TrackRole::arp, 0, {std::nullopt, std::nullopt, 0.7, false, true, false}},
        {TrackRole::keys, std::nullopt, {std::nullopt, std::nullopt, 0.7, false, false, false}},
        {TrackRole::kick, 90, {0.3, 9, 0.7, false, false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioToMIDI::planForRole(c.role, c.bpm), c.plan) << TrackRole(c.role).rawValue();
}

TEST(NoteCleanupTest, OvertoneGhostsGoWhenQuieterThanTheRatioAllows) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::size_t kept;
    };
    const std::vector<Case> cases = {
        {"octave at 70 under 100", {note(0, 1, 48, 100), note(0, 1, 60, 70)}, 1},
        {"octave at 71 stays", {note(0, 1, 48, 100), note(0, 1, 60, 71)}, 2},
        {"a major third is no ghost", {note(0, 1, 48, 100), note(0, 1, 52, 10)}, 2},
        {"twelfth (19) is a ghost", {note(0, 1, 48, 100), note(0, 1, 67, 50)}, 1},
        {"overlapping less than half stays", {note(0, 0.4, 48, 100), note(0.2, 1.2, 60, 10)}, 2},
        {"overlapping exactly half goes", {note(0, 0.5, 48, 100), note(0, 1, 60, 10)}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(AudioToMIDI::dropGhosts(c.notes, 0.7).size(), c.kept) << c.what;
}

TEST(NoteCleanupTest, OneVoiceKeepsTheLouderAndCutsWhatStartsWellBefore) {
    // Equal velocity: the first in onset-and-pitch order wins.
    EXPECT_THAT(AudioToMIDI::makeMonophonic({note(0, 1, 64), note(0, 1, 60)}), ElementsAre(note(0, 1, 60)));
    struct Case {
        double quietStart;
        std::vector<Note> kept;
    };
    const std::vector<Case> cases = {
        {0.9, {note(0.9, 1.0, 55, 50), note(1.0, 2.0, 60, 100)}},  // cut to 100 ms and kept
        {0.96, {note(1.0, 2.0, 60, 100)}},                          // cut to 40 ms: too short
        {0.98, {note(1.0, 2.0, 60, 100)}},                          // dropped at once
    };
    for (const auto& c : cases) {
        const auto kept = AudioToMIDI::makeMonophonic({note(c.quietStart, 1.5, 55, 50), note(1.0, 2.0, 60, 100)});
        ASSERT_EQ(kept.size(), c.kept.size()) << c.quietStart;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_NEAR(kept[i].onset, c.kept[i].onset, 1e-12);
            EXPECT_NEAR(kept[i].offset, c.kept[i].offset, 1e-12);
            EXPECT_EQ(kept[i].pitch, c.kept[i].pitch);
        }
    }
}

TEST(NoteCleanupTest, LateChordNotesJoinTheChordWhenTwoOthersSoundWithIt) {
    const auto aligned = AudioToMIDI::alignChordOnsets(
        {note(0.05, 1, 67), note(0, 1, 60), note(0, 1, 64)}, 2, 120, 0.3, 0.03);
    EXPECT_THAT(aligned, ElementsAre(note(0, 1, 60), note(0, 1, 64), note(0, 1, 67)));
    // One other note sounding is not a chord.
    const auto lone = AudioToMIDI::alignChordOnsets({note(0, 1, 60), note(0, 0.04, 64), note(0.05, 1, 67)}, 2, 120,
                                                    0.3, 0.03);
    EXPECT_EQ(lone.back(), note(0.05, 1, 67));
    // 0.2 s apart at 120 bpm is beyond the 0.15 s window: another cluster.
    const auto apart = AudioToMIDI::alignChordOnsets({note(0, 1, 60), note(0, 1, 64), note(0.2, 1, 67)}, 2, 120,
                                                     0.3, 0.03);
    EXPECT_EQ(apart.back().onset, 0.2);
    EXPECT_EQ(AudioToMIDI::alignChordOnsets({note(0.05, 1, 67), note(0, 1, 60)}, 2, 0, 0.3, 0.03).front().onset, 0.05);
}

TEST(NoteCleanupTest, SnappingRoundsHalvesToEvenAndKeepsAStep) {
    const auto snapped = AudioToMIDI::snapToGrid({note(0.06, 0.07, 60), note(0.0625, 0.3, 62)}, 120, 4, 1.0);
    EXPECT_EQ(snapped[0].onset, 0.0);
    EXPECT_EQ(snapped[0].offset, 0.125);
    EXPECT_EQ(snapped[1].onset, 0.0);
    EXPECT_EQ(snapped[1].offset, 0.25);
    // Half strength goes half way.
    EXPECT_DOUBLE_EQ(AudioToMIDI::snapToGrid({note(0.1, 0.3, 60)}, 120, 4, 0.5)[0].onset, 0.1125);
    EXPECT_EQ(AudioToMIDI::snapToGrid({note(0.06, 0.07, 60)}, 0, 4, 1.0)[0].onset, 0.06);
}

TEST(NoteCleanupTest, NotesKeepAllFiveKeysInJSON) {
    const Note glided{0.5, 1.25, 64, 90, true};
    Json::Value json = glided;
    EXPECT_EQ(Json::dump(json), R"({"glide":true,"offset":1.25,"onset":0.5,"pitch":64,"velocity":90})");
    EXPECT_EQ(json.get<Note>(), glided);
    json.erase("glide");
    EXPECT_THROW((void)json.get<Note>(), nlohmann::json::exception);
    EXPECT_EQ(Json::Value(AudioToMIDI::Mode::drums), "drums");
    EXPECT_THROW((void)Json::Value("piano").get<AudioToMIDI::Mode>(), nlohmann::json::exception);
}

TEST(MusicalKeyTest, ParsesKeyTexts) {
    struct Case {
        const char* text;
        std::optional<MusicalKey> key;
    };
    const std::vector<Case> cases = {
        {"  f#m  ", MusicalKey(6, true)},  {"Gb", MusicalKey(6, false)},   {"F#", MusicalKey(6, false)},
        {"eflat minor", MusicalKey(3, true)}, {"e flat minor", std::nullopt}, {"cb", MusicalKey(11, false)},
        {"b#", MusicalKey(0, false)},      {"Cm", MusicalKey(0, true)},    {"CM", MusicalKey(0, false)},
        {"C", MusicalKey(0, false)},       {"AMIN", MusicalKey(9, true)},  {"A min", MusicalKey(9, true)},
        {"Bb", MusicalKey(10, false)},     {"Csharp maj", MusicalKey(1, false)}, {"D\u266D", MusicalKey(1, false)},
        {"", std::nullopt},                {"X", std::nullopt},            {"C#m7", std::nullopt},
        {"A minor key", std::nullopt},     {"H", std::nullopt},           
    };
    for (const auto& c : cases) EXPECT_EQ(MusicalKey::parse(c.text), c.key) << "\"" << c.text << "\"";
    EXPECT_EQ(MusicalKey::parse("  f#m  ")->name(), "F# minor");
    EXPECT_EQ(MusicalKey::parse("Gb")->name(), "F# major");
    EXPECT_EQ(MusicalKey(-1, false).pitchClass, 11);
    EXPECT_EQ(MusicalKey(14, false).pitchClass, 2);
}

TEST(MusicalKeyTest, RelativesAndTempoMatches) {
    const MusicalKey aMinor(9, true), cMajor(0, false), aMajor(9, false);
    EXPECT_TRUE(aMinor.isSameOrRelative(cMajor));
    EXPECT_TRUE(cMajor.isSameOrRelative(aMinor));
    EXPECT_FALSE(aMinor.isSameOrRelative(aMajor));
    EXPECT_TRUE(aMinor.isSameOrRelative(aMinor));

    for (double tempo : {122.0, 60.0, 240.0}) EXPECT_TRUE(TempoMatch::matches(tempo, 120, 0.03)) << tempo;
    for (double tempo : {90.0, 130.0, 0.0, -120.0}) EXPECT_FALSE(TempoMatch::matches(tempo, 120, 0.03)) << tempo;
    EXPECT_FALSE(TempoMatch::matches(120, 0, 0.03));

    Json::Value json = aMinor;
    EXPECT_EQ(Json::dump(json), R"({"minor":true,"pitchClass":9})");
    EXPECT_EQ(json.get<MusicalKey>(), aMinor);
    const Json::Value withoutPitch = Json::parse(R"({"minor":true})").value();
    EXPECT_THROW((void)withoutPitch.get<MusicalKey>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace tavrel
