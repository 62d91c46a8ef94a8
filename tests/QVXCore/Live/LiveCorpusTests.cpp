// Real sets saved by Live 9 to 12: every one reads whole, agrees with the
// quick scan, and keeps the model's invariants; a few carry known facts.

#include "QVXCore/Live/AbletonSetReader.h"

#include "LiveFixtures.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
namespace Reader = AbletonSetReader;
using Kind = AbletonTrack::Kind;

std::vector<fs::path> liveSets(const fs::path& corpus) {
    std::vector<fs::path> sets;
    for (const auto& entry : fs::directory_iterator(corpus / "live"))
        if (entry.path().extension() == ".als") sets.push_back(entry.path());
    std::ranges::sort(sets);
    return sets;
}

TEST(LiveCorpus, EverySetReadsWholeAndAgreesWithTheQuickScan) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto sets = liveSets(corpus);
    ASSERT_FALSE(sets.empty());
    for (const auto& file : sets) {
        SCOPED_TRACE(file.filename().string());
        const auto set = Reader::read(file);
        ASSERT_TRUE(set.has_value()) << ::testing::PrintToString(set.error());
        EXPECT_THAT(set->creator, ::testing::StartsWith("Ableton Live "));
        EXPECT_FALSE(set->minorVersion.empty());
        EXPECT_FALSE(set->tracks.empty());
        ASSERT_TRUE(set->tempo.has_value());

        const auto bytes = Files::read(file);
        ASSERT_TRUE(bytes.has_value());
        // Parsed as it inflates, the same as parsed from the whole text.
        if (Gzip::hasMagic(*bytes)) {
            EXPECT_EQ(Reader::parse(*Gzip::gunzip(*bytes, Gzip::setSizeLimit)), set);
        }
        const auto quick = Reader::quick(*bytes);
        ASSERT_TRUE(quick.has_value());
        EXPECT_EQ(quick->tracks, static_cast<std::int64_t>(set->tracks.size()));
        EXPECT_EQ(quick->arrangementTracks, static_cast<std::int64_t>(set->tracksWithoutReturns().size()));
        EXPECT_EQ(quick->tempo, set->tempo);
        EXPECT_EQ(quick->creator, set->creator);

        // Invariants: distinct set-wide lists that cover every track's.
        const std::unordered_set<AbletonSample> samples(set->samples.begin(), set->samples.end());
        EXPECT_EQ(samples.size(), set->samples.size());
        std::unordered_set<std::string> plugins;
        for (const auto& plugin : set->plugins) {
            EXPECT_FALSE(plugin.name.empty());
            EXPECT_TRUE(plugins.insert(plugin.name).second) << plugin.name;
        }
        std::unordered_set<std::int64_t> groups;
        for (const auto& track : set->tracks)
            if (track.kind == Kind::group) groups.insert(track.id);
        for (const auto& track : set->tracks) {
            for (const auto& sample : track.samples) EXPECT_TRUE(samples.contains(sample)) << sample.path;
            for (const auto& plugin : track.plugins) EXPECT_TRUE(plugins.contains(plugin.name)) << plugin.name;
            if (track.groupId) {
                EXPECT_TRUE(groups.contains(*track.groupId)) << track.name;
            }
            EXPECT_GE(track.id, 0);
        }
    }
}

TEST(LiveCorpus, KnownFactsOfSomeSets) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const struct {
        const char* file;
        const char* creator;
        std::size_t tracks;
        std::size_t arrangementTracks;
        double tempo;
        std::int64_t firstId;
        const char* firstName;
    } facts[] = {
        {"live9_7_7_AbletonTracklist_test.als", "Ableton Live 9.7.7", 7, 6, 120, 21, "mix1a"},
        {"live10_0_6_abletoolz_skeleton.als", "Ableton Live 10.0.6", 7, 5, 172, 29, "1-Group"},
        {"live11_0_Bayze_Move_On_REMAKE.als", "Ableton Live 11.0", 45, 43, 128, 31, "1-MIDI"},
        {"live11_3_13_alp_als2_UNCOMPRESSED.als", "Ableton Live 11.3.13", 3, 3, 120, 29, "1-Operator"},
        {"live12_0_25_alsparse_clips.als", "Ableton Live 12.0.25", 3, 1, 101.138092, 8, "1-808 Oracle 2"},
        {"live12_0_25_alsparse_group.als", "Ableton Live 12.0.25", 7, 5, 130, 10, "1-808 Core Kit"},
        {"live12_2_6_abletoolz_skeleton.als", "Ableton Live 12.2.6", 6, 4, 120, 12, "1-MIDI"},
    };
    for (const auto& fact : facts) {
        SCOPED_TRACE(fact.file);
        if (!fs::exists(corpus / "live" / fact.file)) continue;
        const auto set = Reader::read(corpus / "live" / fact.file);
        ASSERT_TRUE(set.has_value());
        EXPECT_EQ(set->creator, fact.creator);
        EXPECT_EQ(set->tracks.size(), fact.tracks);
        EXPECT_EQ(set->tracksWithoutReturns().size(), fact.arrangementTracks);
        EXPECT_EQ(set->tempo, fact.tempo);
        EXPECT_EQ(set->tracks.front().id, fact.firstId);
        EXPECT_EQ(set->tracks.front().name, fact.firstName);
    }
}

TEST(LiveCorpus, GroupsAndScalesOfALive12Set) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const fs::path file = corpus / "live" / "live12_0_25_alsparse_group.als";
    if (!fs::exists(file)) GTEST_SKIP() << "set not in the corpus";
    const auto set = Reader::read(file);
    ASSERT_TRUE(set.has_value());
    std::map<std::string, std::optional<std::int64_t>> groupOf;
    for (const auto& track : set->tracks) groupOf[track.name] = track.groupId;
    EXPECT_EQ(groupOf["3-Group"], std::nullopt);
    EXPECT_EQ(groupOf["4-808 Oracle 2"], 15);
    EXPECT_EQ(groupOf["5-808 Oracle 8"], 15);
    EXPECT_EQ(set->scaleRoot, 0);
    EXPECT_EQ(set->scaleName, "Major");
    EXPECT_FALSE(set->samples.empty());

    const auto numbered = Reader::read(corpus / "live" / "live12_2_6_abletoolz_skeleton.als");
    ASSERT_TRUE(numbered.has_value());
    EXPECT_EQ(numbered->scaleIndex, 0);
}

}  // namespace
}  // namespace tavrel::test
