// The review rows without a DAW: typed names and chosen kinds over the
// suggestions, folders, copying, the reveal, ticks, the session part, the
// demo and carrying state past deleted tracks.

#include "StudioTest.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <gmock/gmock.h>

namespace tavrel::app {
namespace {

using ::testing::ElementsAre;

class ScanReviewTest : public test::StudioTest {
protected:
    // Tracks "T1" ... "Tn"; `folders` maps a folder's number to its members.
    static SessionScan reading(int count, const std::map<int, std::vector<int>>& folders = {},
                               std::optional<std::filesystem::path> url = std::nullopt, std::string name = "Song") {
        std::vector<LiveTrack> tracks;
        for (int n = 1; n <= count; ++n) {
            LiveTrack track(n, fmt::format("T{}", n), folders.contains(n), false, {}, {}, {}, {});
            for (const auto& [folder, members] : folders)
                if (std::ranges::find(members, n) != members.end()) track.parentFolder = folder;
            tracks.push_back(track);
        }
        SessionScan read(tracks, count, name, url, {}, std::nullopt, true, 0, {}, std::nullopt);
        for (int n = 1; n <= count; ++n) read.tracksWithRegions.insert(n);
        return read;
    }
    static void load(ScanViewModel& model, SessionScan read) {
        model.storeLogicScan(std::move(read), {}, false);
        settle();
    }
};

TEST_F(ScanReviewTest, DeletingTracksMovesEveryNumberFoldersIncluded) {
    ScanViewModel model;
    // 2 holds 4; 6 holds 7 and 9 (10 tracks).
    auto read = reading(10, {{2, {4}}, {6, {7, 9}}});
    read.collapsedFolders = {6};
    read.foldersOpened = {2, 6};
    load(model, read);
    model.update([](ScanViewModel::State& s) {
        s.edits = {{7, "Lead"}, {4, "Kick"}};
        s.included = {7, 8};
        s.selectedTrack = 5;
    });

    model.renumberTrackState({3, 5});
    const auto& s = model.state();
    std::vector<std::pair<int, std::optional<int>>> numbers;
    for (const auto& t : s.scan->tracks) numbers.emplace_back(t.trackNumber, t.parentFolder);
    EXPECT_THAT(numbers, ElementsAre(std::pair{1, std::optional<int>{}}, std::pair{2, std::optional<int>{}},
                                     std::pair{3, std::optional{2}}, std::pair{4, std::optional<int>{}},
                                     std::pair{5, std::optional{4}}, std::pair{6, std::optional<int>{}},
                                     std::pair{7, std::optional{4}}, std::pair{8, std::optional<int>{}}));
    EXPECT_EQ(s.lastScan->tracks, s.scan->tracks);
    EXPECT_THAT(s.scan->collapsedFolders, ElementsAre(4));
    EXPECT_THAT(s.scan->foldersOpened, ElementsAre(2, 4));
    EXPECT_EQ(s.scan->projectTrackCount, 8);
    EXPECT_EQ(s.edits, (std::map<int, std::string>{{5, "Lead"}, {3, "Kick"}}));
    EXPECT_EQ(s.included, (std::set{5, 6}));
    EXPECT_FALSE(s.selectedTrack);
    EXPECT_EQ(model.parentFolders(), (std::map<int, int>{{3, 2}, {5, 4}, {7, 4}}));
    // Closing the moved folder hides its moved members.
    model.toggleFolder(4);
    std::vector<int> shown;
    for (const auto& row : model.visibleRows()) shown.push_back(row.id());
    EXPECT_THAT(shown, ElementsAre(1, 2, 3, 4, 6, 8));
}

TEST_F(ScanReviewTest, TypedNamesAndChosenKindsFollowTheTracks) {
    ScanViewModel model;
    load(model, reading(8));
    model.chooseKind("Big Kick", TrackRole::kick, 3);
    const auto row = [&](int n) { return model->rows[static_cast<std::size_t>(n - 1)]; };
    EXPECT_EQ(row(3).suggestion.evidence.front(), "you chose: Kick");
    EXPECT_EQ(row(3).suggestion.confidence, 1.0);
    EXPECT_FALSE(row(3).suggestion.needsReview);
    EXPECT_EQ(model->edits.at(3), "Big Kick");
    model.update([](ScanViewModel::State& s) { s.edits[7] = "Gone soon"; });

    // Read again: the kind stays while the name does; track 7 has gone.
    load(model, reading(6));
    EXPECT_EQ(row(3).suggestion.evidence.front(), "you chose: Kick");
    EXPECT_FALSE(model->edits.contains(7));
    EXPECT_TRUE(model->edits.contains(3));

    auto renamed = reading(6);
    renamed.tracks[2].name = "Perc";
    load(model, renamed);
    EXPECT_NE(row(3).suggestion.evidence.front(), "you chose: Kick");
}

TEST_F(ScanReviewTest, FolderStateIsKeptPerSession) {
    const struct {
        std::optional<std::filesystem::path> url;
        std::string name;
        int tracks;
        std::string key;
    } cases[] = {
        {std::nullopt, "Song", 42, "Song|42"},
        {std::filesystem::path("/music/Song.logicx"), "Song", 3, "/music/Song.logicx|3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanViewModel::sessionKey(reading(c.tracks, {}, c.url, c.name)), c.key);

    ScanViewModel model;
    auto read = reading(5, {{1, {2}}});
    read.tracks[0].wasCollapsed = true;
    load(model, read);
    EXPECT_EQ(model->closedFolders, std::set{1});
    model.toggleFolder(1);
    load(model, read);  // the same session keeps what the user left
    EXPECT_TRUE(model->closedFolders.empty());
    load(model, reading(6, {{1, {2}}}));  // one more track: another session
    EXPECT_EQ(model->foldersSetFor, "Song|6");
}

TEST_F(ScanReviewTest, CopyingPutsTheTickedNewNamesInTrackOrder) {
    ScanViewModel model;
    std::optional<std::string> pasted;
    model.setPasteboard([&](const std::string& text) { pasted = text; });
    load(model, reading(12));
    model.update([](ScanViewModel::State& s) {
        s.included = {12, 3, 7};
        s.edits = {{3, "Kick"}, {7, "   "}, {12, "Vox\n"}};
    });
    model.copyNewNames();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, "Kick\n" + model->rows[6].suggestion.suggestedName + "\nVox");

    pasted.reset();
    model.update([](ScanViewModel::State& s) { s.included.clear(); });
    model.copyNewNames();
    EXPECT_FALSE(pasted);
}

TEST_F(ScanReviewTest, ARevealGoesAfterTwoSecondsUnlessReplaced) {
    ScanViewModel model;
    load(model, reading(3, {}, std::filesystem::path("/a.logicx")));
    const auto first = model->nameReveal;
    ASSERT_TRUE(first && first->suggestions && first->changed.empty());

    clock->advance(platform::Seconds(1.0));
    auto renamed = reading(3, {}, std::filesystem::path("/a.logicx"));
    renamed.tracks[1].name = "Bass";
    load(model, renamed);
    ASSERT_TRUE(model->nameReveal);
    EXPECT_FALSE(model->nameReveal->suggestions);
    EXPECT_EQ(model->nameReveal->changed, std::set{2});

    clock->advance(platform::Seconds(1.5));  // the first one's time
    settle();
    EXPECT_TRUE(model->nameReveal);
    clock->advance(platform::Seconds(0.8));
    settle();
    EXPECT_FALSE(model->nameReveal);

    // The same names again reveal nothing; a failed read neither.
    load(model, renamed);
    EXPECT_FALSE(model->nameReveal);
}

TEST_F(ScanReviewTest, DefaultTicksAreTypedOrSureRows) {
    ScanViewModel model;
    load(model, reading(4));
    std::set<int> sure;
    for (const auto& row : model->rows)
        if (!row.suggestion.needsReview) sure.insert(row.id());
    EXPECT_EQ(model->included, sure);
    const int unsure = [&] {
        for (const auto& row : model->rows)
            if (row.suggestion.needsReview) return row.id();
        return 0;
    }();
    if (unsure) {
        model.update([&](ScanViewModel::State& s) { s.edits[unsure] = "Typed"; });
        model.refreshSuggestions();
        EXPECT_TRUE(model->included.contains(unsure));
    }
    model.setIncluded(2, false);
    EXPECT_EQ(model->toggleAnchor, 2);
}

TEST_F(ScanReviewTest, TheSessionPartIsStoredAsAJSONStringOnlyWhenItChanges) {
    ScanViewModel model;
    model.setSessionPart(SessionPart::tracks);
    EXPECT_FALSE(settingValue("sessionPart"));
    model.setSessionPart(SessionPart::keyTempo);
    EXPECT_EQ(settingValue("sessionPart"), Json::Value("keyTempo"));
    ScanViewModel again;
    EXPECT_EQ(again->sessionPart, SessionPart::keyTempo);
}

TEST_F(ScanReviewTest, TheDemoFillsTheReviewAndLeavingEmptiesIt) {
    ScanViewModel model;
    model.enterDemo();
    EXPECT_TRUE(model->isDemo && model->isSample);
    ASSERT_EQ(model->rows.size(), 16u);
    EXPECT_EQ(model->audioAnalyses.size(), 13u);
    for (const auto& row : model->rows)
        EXPECT_EQ(model->included.contains(row.id()), !row.suggestion.needsReview) << row.track.name;

    model.update([](ScanViewModel::State& s) { s.edits[2] = "Snare"; });
    model.leaveDemo();
    const auto& s = model.state();
    EXPECT_FALSE(s.isDemo || s.isSample || s.scan || s.lastScan);
    EXPECT_TRUE(s.rows.empty() && s.edits.empty() && s.included.empty() && s.audioAnalyses.empty());
    EXPECT_FALSE(s.sessionSummary);
}

}  // namespace
}  // namespace tavrel::app
