// Real sets saved by Live 9 to 12: summarised, previewed and scanned for
// MIDI notes without failure, the quick and the full summary agreeing.

#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Live/AbletonMIDIKey.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
namespace Library = AbletonLibrary;

TEST(LiveLibraryCorpus, EverySetIsSummarisedAndPreviewed) {
    TAVREL_REQUIRE_CORPUS(corpus);
    Library::resetForTests();
    std::vector<fs::path> sets;
    for (const auto& entry : fs::directory_iterator(corpus / "live"))
        if (entry.path().extension() == ".als") sets.push_back(entry.path());
    std::ranges::sort(sets);
    ASSERT_FALSE(sets.empty());

    std::int64_t notesInCorpus = 0;
    for (const auto& file : sets) {
        SCOPED_TRACE(file.filename().string());
        const auto quick = Library::projectSummary(file);
        ASSERT_TRUE(quick);
        EXPECT_EQ(quick->name, file.stem().string());
        EXPECT_EQ(quick->audioFileCount, std::nullopt);
        EXPECT_EQ(quick->projectDataBytes, static_cast<std::int64_t>(fs::file_size(file)));
        ASSERT_TRUE(quick->lastSavedFrom);
        EXPECT_TRUE(quick->lastSavedFrom->starts_with("Ableton Live "));

        const auto full = Library::fullSummary(file);
        ASSERT_TRUE(full);
        const auto set = Library::cachedSet(file);
        ASSERT_TRUE(set);
        EXPECT_EQ(full->audioFileCount, static_cast<std::int64_t>(set->samples.size()));
        EXPECT_EQ(full->trackCount, quick->trackCount);
        EXPECT_EQ(full->tempo, quick->tempo);
        EXPECT_EQ(full->lastSavedFrom, quick->lastSavedFrom);

        const auto preview = Library::projectPreview(file);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->summary, *full);
        EXPECT_EQ(preview->audioFileNames.size(), set->samples.size());
        const auto classified = std::accumulate(preview->roleCounts.begin(), preview->roleCounts.end(),
                                                std::int64_t{0}, [](std::int64_t sum, const auto& role) {
                                                    return sum + role.count;
                                                });
        EXPECT_EQ(classified + preview->unclassifiedAudioFiles, static_cast<std::int64_t>(set->samples.size()));
        EXPECT_LE(preview->notes.size(), 3u);

        const auto notes = AbletonMIDIKey::notesOfFile(file);
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->beats.size(), 12u);
        notesInCorpus += notes->noteCount;
        if (notes->noteCount == 0) {
            EXPECT_EQ(notes->tracks, 0);
        }
    }
    // Each set was read fully once, whatever was asked of it.
    EXPECT_EQ(Library::sharedCache().parses(), sets.size());
    EXPECT_GT(notesInCorpus, 0);
    Library::resetForTests();
}

TEST(LiveLibraryCorpus, NotesOfSetsWithMIDIClips) {
    TAVREL_REQUIRE_CORPUS(corpus);
    // Counted by hand in the files: every note event there is enabled, has a
    // length, and sits on a track without a drum rack.
    const struct {
        const char* file;
        std::int64_t notes, tracks;
        bool key;
    } facts[] = {
        {"live11_3_13_alp_als2_UNCOMPRESSED.als", 8, 2, false},  // too few notes for a key
        {"live11_0_Bayze_Move_On_REMAKE.als", 3347, 8, true},
    };
    for (const auto& fact : facts) {
        SCOPED_TRACE(fact.file);
        if (!fs::exists(corpus / "live" / fact.file)) continue;
        const auto notes = AbletonMIDIKey::notesOfFile(corpus / "live" / fact.file);
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->noteCount, fact.notes);
        EXPECT_EQ(notes->tracks, fact.tracks);
        EXPECT_EQ(AbletonMIDIKey::key(*notes).has_value(), fact.key);
    }
}

}  // namespace
}  // namespace tavrel::test
