#include "QVXCore/Organise/SessionBoard.h"

#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/StackMembers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using Family = TrackRole::Family;
using Board = SessionBoard;

LiveTrack live(int number, std::string name, bool folder = false, std::optional<int> colour = {},
               std::optional<int> parent = {}) {
    LiveTrack track(number, std::move(name), folder, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    track.color = colour;
    track.parentFolder = parent;
    return track;
}

Board::Track track(int number, std::string name, TrackRole role, std::optional<int> colour = {},
                   std::optional<std::string> newName = {}, bool folder = false, std::optional<int> parent = {}) {
    return {live(number, std::move(name), folder, colour, parent), role, std::move(newName)};
}

std::set<int> numbers(const std::vector<Board::Track>& tracks) {
    std::set<int> out;
    for (const auto& t : tracks) out.insert(t.track.trackNumber);
    return out;
}

Board build(const std::vector<Board::Track>& tracks, Board::Parts parts, const std::set<int>& chosen,
            const KindColours& colours = {}, DAWKind daw = DAWKind::logic, const std::set<int>& bounceable = {},
            const std::map<Family, std::string>& names = {}, const std::set<Family>& leftOut = {}) {
    return Board::build(tracks, chosen, parts, colours, daw, std::nullopt, bounceable, names, leftOut);
}

const Board::Parts allParts{true, true, true, true};

int logicDefault(ColourKind kind) { return TrackColors::defaultColour(kind, DAWKind::logic); }

TEST(SessionBoardTest, AllPartsOffChangesNothing) {
    const std::vector<Board::Track> tracks{track(1, "Kick", TrackRole::kick, {}, "Kick In"),
                                           track(2, "Snare", TrackRole::snare)};
    const auto board = build(tracks, {}, numbers(tracks), {}, DAWKind::logic, {1, 2});
    EXPECT_TRUE(board.isEmpty());
    EXPECT_TRUE(board.groups.empty());
    EXPECT_EQ(board.problem, std::nullopt);
    for (const auto& [number, row] : board.rows) {
        Board::Row fresh;
        fresh.number = number;
        EXPECT_EQ(row, fresh);
    }
}

TEST(SessionBoardTest, NothingChosenTouchesButChangesNothing) {
    const std::vector<Board::Track> tracks{track(1, "Kick", TrackRole::kick, {}, "Kick In"),
                                           track(2, "Snare", TrackRole::snare), track(3, "Keys", TrackRole::keys)};
    const auto board = build(tracks, allParts, {}, {}, DAWKind::logic, {3});
    EXPECT_TRUE(board.isEmpty());
    EXPECT_TRUE(board.rows.at(1).touchable);
    EXPECT_TRUE(board.rows.at(2).touchable);  // colour and group
    EXPECT_TRUE(board.rows.at(3).touchable);  // colour and bounce
    EXPECT_TRUE(board.groups.empty());
    EXPECT_TRUE(board.keptApart.empty());
}

TEST(SessionBoardTest, ColourDecision) {
    const int drums = logicDefault(ColourKind::drums);
    const int nearDrums = drums ^ 0x000001;  // the same palette entry
    ASSERT_EQ(TrackColors::nearestLogicSlot(nearDrums), TrackColors::nearestLogicSlot(drums));
    const int offPalette = 0x123457;
    ASSERT_FALSE(TrackColors::inPalette(offPalette, DAWKind::logic));

    KindColours colours;
    colours.chosen[KindColours::key(ColourKind::vocals, DAWKind::logic)] = KindColours::keep;
    colours.chosen[KindColours::key(ColourKind::bass, DAWKind::logic)] = offPalette;

    struct Row {
        Board::Track track;
        std::optional<int> colour;
        bool touchable;
    };
    const std::vector<Row> rows{
        {track(1, "Lead Vox", TrackRole::vocalLead, 0x000000), std::nullopt, false},
        {track(2, "Bass", TrackRole::bass), logicDefault(ColourKind::bass), true},
        {track(3, "Kick", TrackRole::kick, nearDrums), std::nullopt, false},
        {track(4, "Snare", TrackRole::snare, 0xFFFFFF), drums, true},
        {track(5, "Bus", TrackRole::bus), std::nullopt, false},
        {track(6, "Mystery", TrackRole::unknown), std::nullopt, false},
        {track(7, "Stack", TrackRole::drums, {}, {}, true), std::nullopt, false},
        {track(8, "Bell", TrackRole::bell), logicDefault(ColourKind::keys), true},
    };
    std::vector<Board::Track> tracks;
    for (const auto& row : rows) tracks.push_back(row.track);
    const auto board = build(tracks, {false, true, false, false}, numbers(tracks), colours);
    for (const auto& row : rows) {
        const auto& got = board.rows.at(row.track.track.trackNumber);
        EXPECT_EQ(got.colour, row.colour) << row.track.track.name;
        EXPECT_EQ(got.touchable, row.touchable) << row.track.track.name;
    }
    // Not chosen: touchable, no colour.
    const auto unchosen = build(tracks, {false, true, false, false}, {});
    EXPECT_TRUE(unchosen.rows.at(2).touchable);
    EXPECT_EQ(unchosen.rows.at(2).colour, std::nullopt);
}

TEST(SessionBoardTest, AStackTakesItsMembersColourWithoutBecomingTouchable) {
    const std::vector<Board::Track> tracks{track(1, "Kit", TrackRole::folder, 0x000000, {}, true),
                                           track(2, "Kick", TrackRole::kick, {}, {}, false, 1),
                                           track(3, "Snare", TrackRole::snare, {}, {}, false, 1)};
    const auto board = build(tracks, {false, true, false, false}, {2, 3});
    EXPECT_EQ(board.rows.at(1).colour, logicDefault(ColourKind::drums));
    EXPECT_FALSE(board.rows.at(1).touchable);
    EXPECT_EQ(board.colourCount(), 3);
}

TEST(SessionBoardTest, FoldersAreRenamedButNeverBounced) {
    const std::vector<Board::Track> tracks{track(1, "Stack", TrackRole::folder, {}, "Drums", true),
                                           track(2, "Inst 1", TrackRole::keys)};
    const auto board = build(tracks, {true, false, false, true}, {1, 2}, {}, DAWKind::logic, {1, 2});
    EXPECT_TRUE(board.rows.at(1).renames);
    EXPECT_FALSE(board.rows.at(1).bounce);
    EXPECT_TRUE(board.rows.at(2).bounce);
    EXPECT_EQ(board.renameCount(), 1);
    EXPECT_EQ(board.bounceCount(), 1);
}

TEST(SessionBoardTest, KeptFamiliesByNameThenMajorityFirstHolderWins) {
    // "drums" claims drums by name and bass by majority; the later "Low End"
    // would hold bass too but the first holder keeps it; "Mixed" holds
    // nothing (two bass, two keys).
    const std::vector<Board::Track> tracks{
        track(1, "drums", TrackRole::folder, {}, {}, true),
        track(2, "B1", TrackRole::bass, {}, {}, false, 1),
        track(3, "B2", TrackRole::subBass, {}, {}, false, 1),
        track(4, "K1", TrackRole::kick, {}, {}, false, 1),
        track(5, "Low End", TrackRole::folder, {}, {}, true),
        track(6, "B3", TrackRole::bass, {}, {}, false, 5),
        track(7, "Mixed", TrackRole::folder, {}, {}, true),
        track(8, "B4", TrackRole::bass, {}, {}, false, 7),
        track(9, "B5", TrackRole::bass, {}, {}, false, 7),
        track(10, "Keys 1", TrackRole::keys, {}, {}, false, 7),
        track(11, "Keys 2", TrackRole::keys, {}, {}, false, 7),
    };
    const auto members = StackMembers::fromTracks([&] {
        std::vector<LiveTrack> live;
        for (const auto& t : tracks) live.push_back(t.track);
        return live;
    }());
    EXPECT_EQ(Board::keptFamilies(tracks, members),
              (std::map<Family, std::string>{{Family::drums, "drums"}, {Family::bass, "drums"}}));
}

TEST(SessionBoardTest, GroupsKeptApartAndDropped) {
    const std::vector<Board::Track> tracks{
        track(1, "Drums", TrackRole::folder, {}, {}, true),
        track(2, "Kick", TrackRole::kick, {}, {}, false, 1),
        track(3, "Snare", TrackRole::snare),
        track(4, "Hat", TrackRole::hat),
        track(5, "Bass", TrackRole::bass),
        track(6, "Sub", TrackRole::subBass),
        track(7, "Vox", TrackRole::vocalLead),
        track(8, "Vox", TrackRole::vocalBacking),
        track(9, "Pad", TrackRole::pad),
        track(10, "Keys", TrackRole::keys),
    };
    const auto board = build(tracks, {false, false, true, false}, numbers(tracks), {}, DAWKind::logic, {},
                             {{Family::bass, "  Low End\t"}}, {Family::instrument});
    ASSERT_EQ(board.groups.size(), 1u);
    EXPECT_EQ(board.groups[0], (SessionPrep::PlannedFolder{"Low End", Family::bass, {5, 6}}));
    EXPECT_EQ(board.rows.at(5).group, "Low End");
    EXPECT_EQ(board.keptApart, (std::vector<Board::KeptApart>{{Family::drums, "Drums", {3, 4}}}));
    EXPECT_FALSE(board.rows.at(9).touchable);  // left out by the user
    EXPECT_FALSE(board.rows.at(7).touchable);  // two tracks named alike
    EXPECT_EQ(board.problem, std::nullopt);
}

TEST(SessionBoardTest, GroupNameSentences) {
    const std::set<std::string> trackNames{"Kick", "Drums"};
    struct Row {
        std::vector<std::string> names;
        std::optional<std::string> problem;
    };
    const std::vector<Row> rows{
        {{}, std::nullopt},
        {{"Bass", ""}, "Every group needs a name."},
        {{"Bass", "BASS", "Kick"}, "Two groups have the same name."},
        {{"Bass", "Drums"}, "\"Drums\" is already the name of a track or folder."},
        {{"drums", "Music"}, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(Board::checkGroupNames(row.names, trackNames), row.problem);

    // A typed name of spaces only is empty once trimmed.
    const std::vector<Board::Track> tracks{track(1, "Kick", TrackRole::kick), track(2, "Snare", TrackRole::snare)};
    const auto board = build(tracks, {false, false, true, false}, {1, 2}, {}, DAWKind::logic, {},
                             {{Family::drums, "   "}});
    EXPECT_EQ(board.problem, "Every group needs a name.");
}

TEST(SessionBoardTest, PlanTakesOnlyWhatTheRowsChange) {
    const std::vector<Board::Track> tracks{track(1, "Inst 2", TrackRole::keys, 0x101010, "Keys"),
                                           track(2, "Inst 1", TrackRole::pad, {}, "Pad"),
                                           track(3, "Inst 1", TrackRole::lead)};
    const auto board = build(tracks, {true, false, false, true}, {1, 3}, {}, DAWKind::logic, {3, 1});
    std::vector<LiveTrack> live;
    for (const auto& t : tracks) live.push_back(t.track);
    const auto plan = board.plan(live, {{1, TrackRole::keys}, {2, TrackRole::pad}, {3, TrackRole::lead}}, {1, 3},
                                 {{1, "Inst 2", "Keys"}, {2, "Inst 1", "Pad"}}, true, BounceSpec{}, {},
                                 StackOrganizer::StackKind::bus, "/tmp/out", std::nullopt);
    EXPECT_EQ(plan.renames, (std::vector<RenameRequest>{{1, "Inst 2", "Keys"}}));
    EXPECT_EQ(plan.bounce, (std::vector<int>{1, 3}));
    EXPECT_EQ(plan.colouring, std::nullopt);
    EXPECT_EQ(plan.ownColours, (std::map<std::string, int>{{"Inst 2", 0x101010}}));
    EXPECT_EQ(plan.stackKind, StackOrganizer::StackKind::bus);
    EXPECT_FALSE(plan.exportSpec);
    EXPECT_EQ(plan.names.size(), 3u);
}

TEST(SessionBoardTest, TidiedListPutsTheNewFolderWhereItsFirstMemberWas) {
    Board board;
    for (int n = 1; n <= 6; ++n) board.rows[n].number = n;
    board.rows[2].renames = true;
    board.rows[3].group = "Keys";
    board.rows[5].group = "Keys";
    board.rows[5].colour = 0x00FF00;
    board.groups = {{"Keys", Family::instrument, {5, 3}}};
    SessionScan scan({live(1, "Drums", true), live(2, "Kick", false, {}, 1), live(3, "Rhodes", false, 0xFF0000),
                      live(4, "Vox"), live(5, "Organ"), live(6, "FX", false, {}, 9)},
                     9, std::string("Song"), std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
    const auto tidied = board.tidied(scan, {{2, "Kick In"}, {4, "Lead Vox"}});
    std::vector<std::tuple<int, std::string, bool, std::optional<int>, std::optional<int>>> got;
    for (const auto& t : tidied.tracks) got.emplace_back(t.trackNumber, t.name, t.isFolder, t.color, t.parentFolder);
    using T = std::tuple<int, std::string, bool, std::optional<int>, std::optional<int>>;
    EXPECT_EQ(got, (std::vector<T>{T{1, "Drums", true, {}, {}}, T{2, "Kick In", false, {}, 1},
                                   T{3, "Keys", true, 0x00FF00, {}}, T{4, "Organ", false, 0x00FF00, 3},
                                   T{5, "Rhodes", false, 0xFF0000, 3}, T{6, "Vox", false, {}, {}},
                                   T{7, "FX", false, {}, {}}}));
    EXPECT_EQ(tidied.projectTrackCount, 7);
    EXPECT_EQ(tidied.projectName, "Song");
}

TEST(SessionBoardTest, StepReports) {
    BounceStep lost("Keys");
    lost.nameKept = false;
    lost.note = "Logic named it Keys_1.";
    BounceStep fine("Pad");
    fine.note = "kept Logic's name";
    const auto bounce = SessionPrep::bounceReport({fine, lost}, false, "Bounced 2.", {"Bounces/Keys.wav"}, {"asked: OK"});
    EXPECT_FALSE(bounce.ok);
    EXPECT_EQ(bounce.summary, "\"Keys\" was bounced but did not get its name back.");
    EXPECT_EQ(bounce.details,
              (std::vector<std::string>{"asked: OK", "Pad: kept Logic's name", "Keys: Logic named it Keys_1."}));
    EXPECT_EQ(bounce.filesWritten, (std::vector<std::string>{"Bounces/Keys.wav"}));
    EXPECT_EQ(bounce.namesNow, std::nullopt);

    const auto halted = SessionPrep::bounceReport({lost}, true, "Stopped: you pressed Esc.", {}, {});
    EXPECT_FALSE(halted.ok);
    EXPECT_EQ(halted.summary, "Stopped: you pressed Esc.");
    EXPECT_TRUE(SessionPrep::bounceReport({fine}, false, "Bounced 1.", {}, {}).ok);

    const auto organised = SessionPrep::organizeReport(
        {{"Drums", true, true, true, std::nullopt}, {"Bass", true, true, false, "Created and verified, but not renamed."}},
        false, "Created 2 folder(s).");
    EXPECT_FALSE(organised.ok);
    EXPECT_EQ(organised.summary, "The folder for \"Bass\" was made but not named.");
    EXPECT_EQ(organised.details, (std::vector<std::string>{"Bass: Created and verified, but not renamed."}));
    EXPECT_TRUE(SessionPrep::organizeReport({{"Drums", true, true, true, std::nullopt}}, false, "Created 1 folder(s).").ok);
}

TEST(StackOrganizerPlanTest, FamiliesOfTwoUniqueTopLevelTracksWithFreeNames) {
    const std::vector<LiveTrack> tracks{live(1, "Drums", true), live(2, "Kick"), live(3, "Snare"), live(4, "Bass"),
                                        live(5, "Vox"),         live(6, "Vox"),  live(7, "Drums 2", true)};
    const std::map<int, TrackRole> roles{{2, TrackRole::kick}, {3, TrackRole::snare}, {4, TrackRole::bass},
                                         {5, TrackRole::vocalLead}, {6, TrackRole::vocalBacking}};
    EXPECT_EQ(StackOrganizer::planGroups(tracks, roles, {2, 3, 4, 5, 6}, {"Drums", "Drums 2"}),
              (std::vector<FolderGroup>{{"Drums 3", Family::drums, {"Kick", "Snare"}}}));
}

}  // namespace
}  // namespace tavrel
