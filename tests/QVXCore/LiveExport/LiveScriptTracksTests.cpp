// The scan rows, clip set, key and pitch figures made of the script's replies.
#include <gtest/gtest.h>

#include "LiveExportTestSupport.h"
#include "QVXCore/LiveExport/LiveScriptTracks.h"

namespace tavrel {
namespace {

using test::TrackFixture;
using T = TrackFixture;

TEST(LiveScriptTracks, RowsAreNumberedInIndexOrder) {
    const std::vector<AbletonBridge::Track> tracks = {T(5, "Five"), T(2, "Two").muted(), T(9, "Nine"),
                                                      T(5, "Five again")};
    const auto rows = LiveScriptTracks::rows(tracks);
    std::vector<std::pair<int, std::string>> seen;
    for (const auto& row : rows) {
        seen.emplace_back(row.trackNumber, row.name);
        EXPECT_FALSE(row.folderCollapsed);
        EXPECT_FALSE(row.hidden);
        EXPECT_FALSE(row.wasCollapsed);
        EXPECT_EQ(row.recordEnabled, std::nullopt);
        EXPECT_EQ(row.hasFocus, std::nullopt);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{1, "Two"}, {2, "Five"}, {3, "Five again"}, {4, "Nine"}}));
    EXPECT_EQ(rows[0].muted, true);
    EXPECT_EQ(rows[1].muted, std::nullopt);
    EXPECT_TRUE(LiveScriptTracks::rows({}).empty());
}

TEST(LiveScriptTracks, ColourFromTheTrackElseThePalette) {
    const std::vector<AbletonBridge::Track> tracks = {T(0, "Own").colour(4, 0x123456), T(1, "Palette").colour(4),
                                                      T(2, "Past").colour(70), T(3, "Below").colour(-1),
                                                      T(4, "None")};
    const auto rows = LiveScriptTracks::rows(tracks);
    EXPECT_EQ(rows[0].color, 0x123456);
    EXPECT_EQ(rows[1].color, 0xBFFB00);
    EXPECT_EQ(rows[2].color, std::nullopt);
    EXPECT_EQ(rows[3].color, std::nullopt);
    EXPECT_EQ(rows[4].color, std::nullopt);
}

TEST(LiveScriptTracks, TheParentIsTheNearestEarlierFolderOfTheGroupsName) {
    const std::vector<AbletonBridge::Track> tracks = {
        T(0, "Drums").folder(),       T(1, "Kick").in("Drums"),
        T(2, "Drums").folder(),       T(3, "Snare").in("Drums"),
        T(4, "Pads"),                 T(5, "Pad").in("Pads"),
        T(6, "Vox").in("Vocals"),     T(7, "Vocals").folder(),
        T(8, "Caf\u00e9").folder(),   T(9, "Bar").in("Cafe\u0301"),
        T(10, "Lower").in("drums"),
    };
    std::vector<std::optional<int>> parents;
    for (const auto& row : LiveScriptTracks::rows(tracks)) parents.push_back(row.parentFolder);
    EXPECT_EQ(parents, (std::vector<std::optional<int>>{std::nullopt, 1, std::nullopt, 3, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt, std::nullopt, 9, std::nullopt}));
}

TEST(LiveScriptTracks, TheClipSetTakesTheArrangementCountWhenReported) {
    const std::vector<AbletonBridge::Track> tracks = {
        T(7, "Session only").clips(3).arrangement(0), T(3, "Clips").clips(3), T(5, "Group").folder().clips(2),
        T(1, "Neither"),                              T(9, "Arranged").clips(0).arrangement(1)};
    EXPECT_EQ(LiveScriptTracks::tracksWithClips(tracks), (std::set<int>{2, 5}));
    EXPECT_TRUE(LiveScriptTracks::tracksWithClips({}).empty());
}

AbletonBridge::TrackMusic music(std::int64_t index, bool drums, std::int64_t notes, double beat,
                                std::vector<std::string> files = {}) {
    AbletonBridge::TrackMusic entry;
    entry.index = index;
    entry.drums = drums;
    entry.noteCount = notes;
    entry.beats.fill(beat);
    entry.files = std::move(files);
    return entry;
}

TEST(LiveScriptTracks, PitchTotalsLeaveOutDrumsAndSilence) {
    EXPECT_EQ(LiveScriptTracks::pitchClassTotals({music(0, true, 10, 1), music(1, false, 0, 5)}), std::nullopt);
    EXPECT_EQ(LiveScriptTracks::pitchClassTotals({}), std::nullopt);
    const auto totals =
        LiveScriptTracks::pitchClassTotals({music(0, true, 10, 1), music(1, false, 4, 0.5), music(2, false, 2, 1)});
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->totals[0], 1.5);
    EXPECT_EQ(totals->totals[11], 1.5);
    EXPECT_EQ(totals->notes, 6);
    EXPECT_EQ(totals->tracks, 2);
}

TEST(LiveScriptTracks, FirstFilesAreTheFirstThatExistByTrackNumber) {
    std::vector<std::string> asked;
    auto exists = [&](const std::string& path) {
        asked.push_back(path);
        return path.starts_with("/here");
    };
    const auto files = LiveScriptTracks::firstFiles(
        {music(8, false, 1, 0, {"/gone/a.wav", "/here/b.wav", "/here/c.wav"}), music(2, false, 1, 0, {"/gone/x.wav"}),
         music(5, false, 1, 0, {})},
        exists);
    EXPECT_EQ(files, (std::map<int, std::filesystem::path>{{3, "/here/b.wav"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"/gone/x.wav", "/gone/a.wav", "/here/b.wav"}));
}

TEST(LiveScriptTracks, KeyNamesOnlyForMajorAndMinorInScaleMode) {
    struct Case {
        std::optional<bool> mode;
        std::optional<std::int64_t> root;
        std::optional<std::string> scale;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {false, 2, "Minor", std::nullopt},
        {std::nullopt, 2, "Minor", std::nullopt},
        {true, std::nullopt, "Minor", std::nullopt},
        {true, 2, std::nullopt, std::nullopt},
        {true, 0, "MAJOR", std::nullopt},
        {true, 0, "Minor", "C minor"},
        {true, 6, "Natural Minor", "F# minor"},
        {true, 1, "Ionian", "Db major"},
        {true, -1, "major", "B major"},
        {true, 12, "Aeolian", "C minor"},
        {true, 2, "Dorian", std::nullopt},
        {true, 2, "Harmonic Minor", std::nullopt},
        {true, 2, " major", std::nullopt},
    };
    for (const auto& c : cases) {
        AbletonBridge::Song song;
        song.scaleMode = c.mode;
        song.rootNote = c.root;
        song.scaleName = c.scale;
        EXPECT_EQ(LiveScriptTracks::keyName(song), c.name) << c.scale.value_or("-") << " " << c.root.value_or(99);
    }
}

}  // namespace
}  // namespace tavrel
