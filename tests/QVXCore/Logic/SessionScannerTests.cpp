// The session scanner's steps after the read, on hand-made reader results:
// the tracks, content, warnings in order, the track-header test and
// completeness; and repeated scans on the manual clock.

#include "QVXCore/Logic/SessionScanner.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using Result = TrackListReader::Result;
using SessionScanner::Content;
using SessionScanner::Project;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string notConfirmed =
    "Could not confirm which project Logic has open, so the total track count is unknown and coverage cannot be "
    "stated.";

ListRow row(int number, std::string name, bool isFolder = false, std::optional<bool> open = std::nullopt) {
    return ListRow(number, std::move(name), isFolder, open, true, false, false, false, false, false);
}

// Tracks 1...count with names and Mute states, read to the end and put back.
Result plainReading(int count) {
    Result r;
    for (int n = 1; n <= count; ++n) r.rows.push_back(row(n, fmt::format("T{}", n)));
    r.reachedEnd = true;
    r.scrollRestored = true;
    return r;
}

Project confirmed(std::optional<int> count) {
    return Project{std::filesystem::path("/Users/me/Music/Song.logicx"), "Song", count, true};
}

Content answered(std::optional<std::set<int>> unused, std::set<int> fallback = {}) {
    Content content;
    content.unusedAnswer = std::move(unused);
    content.regionsFallback = std::move(fallback);
    return content;
}

SessionScan record(const Result& r, const Project& project = {}, bool openFolders = true, const Content& content = {},
                   const std::optional<std::string>& key = std::nullopt) {
    std::vector<std::string> start;
    if (!project.confirmed) start.push_back(notConfirmed);
    return SessionScanner::fromReading(r, project, start, openFolders, content, key, 1.5);
}

TEST(SessionScannerRecordTest, WarningsComeInTheirOrderWithExactSentences) {
    Result r = plainReading(6);
    r.collapsedFolders = {5};
    r.hiddenTrackCount = 3;
    r.reachedEnd = false;
    r.problems = {"Stopped: out of time."};
    r.hiddenNumbers = {2, 2, 4};
    r.scrollRestored = false;
    r.foldersRestored = false;
    const auto scan = record(r, {}, true);
    EXPECT_THAT(scan.warnings,
                ElementsAre(notConfirmed, "1 folder(s) could not be opened and were not read.",
                            "Only part of the track list could be read.",
                            "2 hidden track(s) were read: hidden tracks were shown for the scan and may still be "
                            "showing.",
                            "Stopped: out of time.",
                            "The track list's scroll position could not be put back. Scroll it yourself; nothing "
                            "else changed.",
                            "Some folders opened for the scan could not be closed again. Close them in Logic; nothing "
                            "else was changed."));
    EXPECT_FALSE(scan.complete);
    EXPECT_EQ(scan.anchorStrategy, "AXGroup description == \"Tracks header\"");
    EXPECT_EQ(scan.elapsedSeconds, 1.5);
}

TEST(SessionScannerRecordTest, CollapsedFoldersWithoutOpeningAreExplained) {
    const std::string tail =
        " track(s). Tracks inside a collapsed folder are not part of Logic's accessibility tree at all, so they "
        "cannot be read. Turn on \"Open folders while scanning\", or open them in Logic.";
    Result r = plainReading(10);
    r.collapsedFolders = {3, 8};
    // A list that would not move already says so; no second sentence.
    r.reachedEnd = false;
    r.problems = {"Logic would not move the track list, so only the rows it holds around the screen were read."};
    auto scan = record(r, confirmed(std::nullopt), false);
    EXPECT_THAT(scan.warnings, ElementsAre("2 folder(s) are collapsed, hiding their" + tail, r.problems[0]));

    r.hiddenTrackCount = 4;
    r.reachedEnd = true;
    r.problems.clear();
    scan = record(r, confirmed(30), false);
    // No "not read" count while folders hide tracks.
    EXPECT_THAT(scan.warnings, ElementsAre("2 folder(s) are collapsed, hiding at least 4" + tail));
}

TEST(SessionScannerRecordTest, TracksMissingFromTheProjectFileAreCounted) {
    Result r = plainReading(12);
    r.hiddenNumbers = {12};
    r.hiddenViewRestored = true;
    const auto scan = record(r, confirmed(14));
    EXPECT_THAT(scan.warnings,
                ElementsAre("1 hidden track(s) were read: hidden tracks were shown for the scan and hidden again.",
                            "2 track(s) in this project were not read. The project file on disk may be older or "
                            "newer than what is on screen."));
    EXPECT_FALSE(scan.complete);
    EXPECT_EQ(scan.summary(), "12 of 14 track(s) read.");
    EXPECT_EQ(scan.projectName, "Song");
    // More tracks than the file records is no shortfall.
    EXPECT_TRUE(record(plainReading(12), confirmed(10)).complete);
}

TEST(SessionScannerRecordTest, Completeness) {
    const struct {
        const char* what;
        bool openFolders;
        std::vector<int> collapsed;
        bool reachedEnd;
        std::vector<int> missing;
        std::optional<int> count;
        bool complete;
    } cases[] = {
        {"everything read", true, {}, true, {}, 6, true},
        {"count unknown", true, {}, true, {}, std::nullopt, true},
        {"fewer than the file", true, {}, true, {}, 7, false},
        {"end not reached", true, {}, false, {}, std::nullopt, false},
        {"numbers missing", true, {}, true, {4}, std::nullopt, false},
        {"a folder left shut while opening", true, {2}, true, {}, std::nullopt, false},
        {"a folder left shut without opening", false, {2}, true, {}, std::nullopt, false},
        {"a folder left shut without opening, count known", false, {2}, true, {}, 9, false},
        {"nothing shut without opening", false, {}, true, {}, 6, true},
    };
    for (const auto& c : cases) {
        Result r = plainReading(6);
        if (!c.collapsed.empty()) r.rows[1] = row(2, "Stack", true, false);
        r.collapsedFolders = c.collapsed;
        r.reachedEnd = c.reachedEnd;
        r.missingNumbers = c.missing;
        const auto scan = record(r, confirmed(c.count), c.openFolders);
        EXPECT_EQ(scan.complete, c.complete) << c.what;
        EXPECT_FALSE(scan.failure) << c.what;
    }
}

TEST(SessionScannerRecordTest, RowsMustLookLikeTrackHeaders) {
    // 8 of 10 with a name and a known Mute or Solo pass; 7 fail.
    for (int readable : {8, 7}) {
        Result r = plainReading(10);
        for (int i = readable; i < 10; ++i) {
            if (i % 2) r.rows[i].name.clear();
            else r.rows[i].muted = r.rows[i].soloed = std::nullopt;
        }
        r.rows[0].muted.reset();  // Solo alone is enough
        const auto scan = record(r, confirmed(std::nullopt));
        EXPECT_EQ(scan.fingerprintPassed, readable == 8);
        EXPECT_EQ(scan.complete, readable == 8);
        EXPECT_EQ(scan.tracks.size(), 10u);
        if (readable == 7)
            EXPECT_EQ(scan.failure, "The rows found do not look like track headers. Refusing to present them as "
                                    "tracks.");
        else
            EXPECT_FALSE(scan.failure);
    }
    const auto empty = record(plainReading(0), confirmed(std::nullopt));
    EXPECT_EQ(empty.failure, "The track list was found but contains no readable rows.");
    EXPECT_FALSE(empty.fingerprintPassed);
    EXPECT_FALSE(empty.complete);
}

TEST(SessionScannerRecordTest, RowsBecomeLiveTracksInNumberOrder) {
    Result r;
    r.rows = {row(1, "Drums", true, true), row(2, "Kick"), row(3, "Toms", true, true), row(4, "Tom 1"),
              row(6, "Bass"), row(5, "Keys", true, false), row(7, "Strings", true, true), row(8, "Violin")};
    r.rows[1].color = 0x112233;
    r.folderContents = {{1, {2, 3, 4}}, {3, {4}}, {7, {8}}};
    r.opened = {1};
    r.recalled = {7};
    r.collapsedFolders = {5};
    r.hiddenNumbers = {4};
    const auto tracks = SessionScanner::liveTracks(r);
    ASSERT_EQ(tracks.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tracks[i].trackNumber, i + 1);
    EXPECT_EQ(tracks[1].color, 0x112233);
    EXPECT_EQ(tracks[1].parentFolder, 1);
    EXPECT_EQ(tracks[3].parentFolder, 3);  // the innermost stack
    EXPECT_TRUE(tracks[3].hidden);
    EXPECT_FALSE(tracks[0].parentFolder);
    EXPECT_TRUE(tracks[0].wasCollapsed);   // opened for the scan
    EXPECT_FALSE(tracks[2].wasCollapsed);  // open all along
    EXPECT_TRUE(tracks[4].wasCollapsed && tracks[4].folderCollapsed);
    EXPECT_TRUE(tracks[6].wasCollapsed);  // recalled
    EXPECT_FALSE(tracks[6].folderCollapsed);
    EXPECT_EQ(tracks[7].parentFolder, 7);
    EXPECT_EQ(tracks[2].muted, false);
}

TEST(SessionScannerRecordTest, ContentRestsOnLogicsAnswerOrTheRegionsInView) {
    Result r = plainReading(5);
    r.rows[0] = row(1, "Stack", true, true);
    // Logic's answer: every track read but the unused ones and the stacks.
    auto scan = record(r, confirmed(std::nullopt), true, answered(std::set<int>{3}, {9}));
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{2, 4, 5}));
    EXPECT_TRUE(scan.contentFromDAW);
    // A greyed Unused command: nothing is unused.
    scan = record(r, confirmed(std::nullopt), true, answered(std::set<int>{}, {}));
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{2, 3, 4, 5}));
    EXPECT_TRUE(scan.contentFromDAW);
    // No answer: the regions in view, and not from Logic.
    scan = record(r, confirmed(std::nullopt), true, answered(std::nullopt, {2, 4}));
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{2, 4}));
    EXPECT_FALSE(scan.contentFromDAW);
    // Not asked.
    scan = record(r, confirmed(std::nullopt), true, Content{});
    EXPECT_THAT(scan.tracksWithRegions, IsEmpty());
    EXPECT_FALSE(scan.contentFromDAW);
}

TEST(SessionScannerRecordTest, RecalledMembersTakeTheirContentFromTheFolderMemory) {
    FolderMemory::forgetAll();
    const std::string key = "/Users/me/Music/Song.logicx";
    FolderMemory::store(key, "Undo Close/Disclose Track Stack", {{"1|Stack|2-5", {row(2, "T2"), row(3, "T3"), row(4, "T4")}}});
    FolderMemory::setContentSet(key, {3});

    Result r = plainReading(6);
    r.rows[0] = row(1, "Stack", true, false);
    r.recalled = {1};
    r.folderContents = {{1, {2, 3, 4}}};
    // Logic's question saw none of the recalled members: 2 and 4 read as used
    // there, but the memory knows only 3 holds regions.
    auto scan = record(r, confirmed(std::nullopt), true, answered(std::set<int>{6}, {}), key);
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{3, 5}));
    EXPECT_EQ(FolderMemory::contentSet(key), (std::set<int>{3, 5}));

    // A set not from Logic is never remembered.
    scan = record(r, confirmed(std::nullopt), true, answered(std::nullopt, {2, 5, 6}), key);
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{3, 5, 6}));
    EXPECT_EQ(FolderMemory::contentSet(key), (std::set<int>{3, 5}));

    // Without a book nothing is written.
    FolderMemory::forgetAll();
    scan = record(r, confirmed(std::nullopt), true, answered(std::set<int>{}, {}), key);
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{5, 6}));
    EXPECT_FALSE(FolderMemory::peekBook(key));
}

// --- Repeated scans --------------------------------------------------------------

class ScanUntilCompleteTest : public ::testing::Test {
protected:
    void SetUp() override { DriveStop::resetForTests(); }
    void TearDown() override { DriveStop::resetForTests(); }

    static SessionScan made(int tracks, bool complete, std::optional<std::string> failure = std::nullopt) {
        std::vector<LiveTrack> list;
        for (int n = 1; n <= tracks; ++n) list.emplace_back(n, "T", false, false, false, false, false, false);
        SessionScan scan(std::move(list), std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, true, 0,
                         {"read"}, std::move(failure));
        scan.complete = complete;
        return scan;
    }

    // Runs the given results in turn, noting when each run began.
    SessionScanner::ScanFunction script(std::vector<SessionScan> results) {
        return [this, results = std::move(results)](bool openFolders, bool findUnused) {
            starts.push_back(clock->elapsed().count());
            switches.emplace_back(openFolders, findUnused);
            const auto i = std::min(starts.size(), results.size()) - 1;
            if (pressDuringRun == static_cast<int>(starts.size())) DriveStop::press();
            return results[i];
        };
    }

    platform::ScopedManualClock clock;
    std::vector<double> starts;
    std::vector<std::pair<bool, bool>> switches;
    int pressDuringRun = 0;
};

TEST_F(ScanUntilCompleteTest, FiveAttemptsFourTenthsOfASecondApart) {
    const auto result = SessionScanner::scanUntilComplete(5, true, false, script({made(3, false)}));
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_NEAR(starts[k], 0.4 * static_cast<double>(k), 1e-9);
    EXPECT_NEAR(clock->slept().count(), 1.6, 1e-9);
    EXPECT_EQ(result.attempts, 5);
    EXPECT_THAT(result.warnings, ElementsAre("read"));
    EXPECT_EQ(switches.front(), std::make_pair(true, false));
}

TEST_F(ScanUntilCompleteTest, TheFirstCompleteRunEndsItWithoutLookingAtEsc) {
    pressDuringRun = 1;
    const auto result = SessionScanner::scanUntilComplete(5, false, true, script({made(2, true)}));
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_THAT(result.warnings, ElementsAre("read"));
    EXPECT_EQ(clock->slept().count(), 0.0);
}

TEST_F(ScanUntilCompleteTest, NoAttemptsStillScansOnceAndNeverPauses) {
    const auto result = SessionScanner::scanUntilComplete(0, true, true, script({made(1, false)}));
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(clock->slept().count(), 0.0);
}

TEST_F(ScanUntilCompleteTest, TheBestRunIsKept) {
    // Two failures, then a usable run: the usable one, counted 3.
    auto result = SessionScanner::scanUntilComplete(
        3, true, true, script({made(0, true, "first"), made(0, true, "second"), made(3, false)}));
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.tracks.size(), 3u);
    EXPECT_EQ(result.attempts, 3);

    // Of two failures the earlier stays; of equal counts the earlier stays;
    // more tracks win.
    starts.clear();
    result = SessionScanner::scanUntilComplete(2, true, true, script({made(0, true, "first"), made(0, true, "second")}));
    EXPECT_EQ(result.failure, "first");
    EXPECT_EQ(result.attempts, 2);
    starts.clear();
    auto earlier = made(4, false);
    earlier.warnings = {"earlier"};
    result = SessionScanner::scanUntilComplete(3, true, true, script({earlier, made(4, false), made(2, false)}));
    EXPECT_THAT(result.warnings, ElementsAre("earlier"));
    starts.clear();
    result = SessionScanner::scanUntilComplete(2, true, true, script({made(4, false), made(5, false)}));
    EXPECT_EQ(result.tracks.size(), 5u);
}

TEST_F(ScanUntilCompleteTest, EscStopsTheRepeatsWithOneSentence) {
    pressDuringRun = 2;
    const auto result = SessionScanner::scanUntilComplete(5, true, true, script({made(5, false), made(2, false)}));
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(result.attempts, 2);
    EXPECT_EQ(result.tracks.size(), 5u);
    EXPECT_THAT(result.warnings, ElementsAre("read", "Stopped: you pressed Esc. The track list may not be complete."));
    EXPECT_NEAR(clock->slept().count(), 0.4, 1e-9);
}

}  // namespace
}  // namespace tavrel::test
