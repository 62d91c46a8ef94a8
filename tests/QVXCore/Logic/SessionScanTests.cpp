#include "QVXCore/Logic/SessionScan.h"
#include "QVXCore/Logic/TrackListReader.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/FolderStackSurface.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

std::vector<LiveTrack> tracks(int count) {
    std::vector<LiveTrack> result;
    for (int n = 1; n <= count; ++n) result.emplace_back(n, "T" + std::to_string(n), false, false, false, false, false, std::nullopt);
    return result;
}

SessionScan scan(int read, std::optional<int> count, std::optional<std::string> failure = std::nullopt) {
    return SessionScan(tracks(read), count, "Song", "/p/Song.logicx", {}, std::nullopt, true, 1.5, {}, failure);
}

TEST(SessionScan, Summary) {
    const struct {
        int read;
        std::optional<int> count;
        std::optional<std::string> failure;
        std::string summary;
    } cases[] = {
        {3, 3, "Logic Pro is not running.", "Logic Pro is not running."},
        {0, std::nullopt, std::nullopt, "0 track(s) read. Total unknown \u2014 the project file was not confirmed."},
        {12, 14, std::nullopt, "12 of 14 track(s) read."},
        {14, 14, std::nullopt, "14 track(s) read."},
        {15, 14, std::nullopt, "15 track(s) read."},
        {0, 0, std::nullopt, "0 track(s) read."},
    };
    for (const auto& c : cases) EXPECT_EQ(scan(c.read, c.count, c.failure).summary(), c.summary);
}

// The reader's sentence that the scan passes on among its warnings.
TEST(SessionScan, MissingNumbersSentence) {
    platform::ScopedManualClock clock;
    test::StackListSurface surface;
    for (int n = 1; n <= 13; ++n) surface.add("T" + std::to_string(n));
    for (int n : {3, 5, 6, 7, 12}) surface.track(n).listed = false;
    const auto result = TrackListReader::read(surface, false, false);
    EXPECT_EQ(result.missingNumbers, (std::vector<int>{3, 5, 6, 7, 12}));
    EXPECT_EQ(result.problems,
              std::vector<std::string>{"5 track number(s) are not in Logic's track list — 3, 5–7, 12. Hidden "
                                       "tracks (Track › Hide) and tracks Logic does not list are not read; show "
                                       "them in Logic to include them."});
}

TEST(SessionScan, InitialiserDefaults) {
    const auto failed = scan(0, std::nullopt, "Logic Pro is not running.");
    EXPECT_TRUE(failed.complete);
    EXPECT_EQ(failed.attempts, 1);
    EXPECT_TRUE(failed.foldersOpened.empty());
    EXPECT_FALSE(failed.foldersRestored);
    EXPECT_TRUE(failed.tracksWithRegions.empty());
    EXPECT_FALSE(failed.contentFromDAW);
}

TEST(LiveTrack, EightFieldsAndEquality) {
    const LiveTrack track(7, "Kick", false, false, false, std::nullopt, true, std::nullopt);
    EXPECT_EQ(track.id(), 7);
    EXPECT_FALSE(track.hidden);
    EXPECT_FALSE(track.color);
    EXPECT_FALSE(track.parentFolder);
    EXPECT_FALSE(track.wasCollapsed);

    auto coloured = track;
    coloured.color = 0xFF0000;
    EXPECT_NE(track, coloured);
    auto unknownMute = track;
    unknownMute.muted = std::nullopt;
    EXPECT_NE(track, unknownMute);
    auto same = track;
    EXPECT_EQ(track, same);
}

}  // namespace
}  // namespace tavrel
