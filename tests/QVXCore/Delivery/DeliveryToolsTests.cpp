#include "QVXCore/Delivery/ABMatch.h"
#include "QVXCore/Delivery/AudioPadding.h"
#include "QVXCore/Delivery/BlankStem.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Delivery/FreeSpace.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFile;
using platform::AudioFileType;
using Verdict = BlankStem::Verdict;

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- blank-stem verdicts ----

TEST(BlankStem, Verdicts) {
    struct Case {
        std::vector<float> levels;
        double peak;
        Verdict expected;
    };
    const std::vector<Case> cases{
        {{}, -40, Verdict::silent()},
        {{-60, -60}, -70.01, Verdict::silent()},
        {{-120, -100}, -60, Verdict::silent()},          // nothing counted above −100
        {{-62, -62, -52}, -70, Verdict::onlyFloor(-62)},  // −70 exactly is not silent
        {{-62, -62, -52}, -45, Verdict::onlyFloor(-62)},
        {{-62.5f, -62.5f, -52}, -45, Verdict::playing()},
        {{-60, -55, -50}, -40, Verdict::playing()},
        {{-70, -66, -64, -60}, -50, Verdict::onlyFloor(-64)},  // an even count takes the upper middle
    };
    for (const auto& c : cases) {
        const auto got = BlankStem::verdict(c.levels, c.peak);
        EXPECT_EQ(got, c.expected) << "peak " << c.peak << " first level "
                                   << (c.levels.empty() ? 0.0f : c.levels.front());
    }
    EXPECT_FALSE(Verdict::onlyFloor(-62) == Verdict::onlyFloor(-61));
}

TEST(BlankStem, Reasons) {
    EXPECT_EQ(BlankStem::reason(Verdict::silent()), "nothing on it");
    EXPECT_EQ(BlankStem::reason(Verdict::playing()), std::nullopt);
    EXPECT_EQ(BlankStem::reason(Verdict::onlyFloor(-62.5)), "only a noise floor, about \u221263 dBFS");
    EXPECT_EQ(BlankStem::reason(Verdict::onlyFloor(-61.6)), "only a noise floor, about \u221262 dBFS");
    EXPECT_EQ(BlankStem::reason(Verdict::onlyFloor(-0.4)), "only a noise floor, about 0 dBFS");
}

// ---- padding ----

TEST(AudioPadding, AppendsSilenceInPlace) {
    test::TempDir dir;
    const auto path = dir / "Vox.wav";
    ASSERT_TRUE(test::writeAudio(path, test::audioFormat(), 48000, test::constant(0.25f)));
    const std::string before = contentsOf(path);

    EXPECT_FALSE(AudioPadding::pad(path, 48000));
    EXPECT_FALSE(AudioPadding::pad(path, 100));
    EXPECT_EQ(contentsOf(path), before);

    EXPECT_TRUE(AudioPadding::pad(path, 100000));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Vox.wav"});
    auto file = AudioFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->length(), 100000);
    EXPECT_EQ(file->format(), test::audioFormat());
    auto buffer = file->makeBuffer(100000);
    ASSERT_EQ(file->read(*buffer), 100000);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(buffer->channel(c)[47999], 0.25f, 1e-6);
        for (int64_t i = 48000; i < 100000; ++i) ASSERT_EQ(buffer->channel(c)[i], 0.0f) << i;
    }
}

TEST(AudioPadding, AFailureLeavesNoTemporaryFileBehind) {
    test::TempDir dir;
    // A FLAC file cut short states more frames than it holds: reading stops
    // early, after the temporary file was made.
    const auto path = dir / "Cut.flac";
    ASSERT_TRUE(test::writeAudio(path, test::audioFormat(48000, 2, 16, AudioFileType::flac), 200000,
                                 test::sine(0.5, 440, 48000)));
    const std::string whole = contentsOf(path);
    writeBytes(path, std::string_view(whole).substr(0, whole.size() / 2));
    const std::string cut = contentsOf(path);

    EXPECT_THROW(AudioPadding::pad(path, 300000), AudioPadding::Failure);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Cut.flac"});
    EXPECT_EQ(contentsOf(path), cut);

    EXPECT_THROW(AudioPadding::pad(dir / "Missing.wav", 10), AudioPadding::Failure);
}

// ---- A/B gains ----

TEST(ABMatch, GainsAndDifference) {
    const auto [a, b] = ABMatch::gains(-14, -20);
    EXPECT_NEAR(a, 0.501f, 0.001f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(ABMatch::gains(-9, -9), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(ABMatch::gains(std::nullopt, -9), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(ABMatch::difference(-14, -20), -6);
    EXPECT_EQ(ABMatch::difference(-14, std::nullopt), std::nullopt);
}

// ---- free space and clearing a place ----

class FreeSpaceTest : public ::testing::Test {
protected:
    void TearDown() override { FreeSpace::setVolumeQueryForTests({}); }
};

TEST_F(FreeSpaceTest, TheLargerCapacityOrTheOneKnown) {
    struct Case {
        FreeSpace::Capacities reported;
        std::optional<int64_t> expected;
    };
    const std::vector<Case> cases{
        {{std::nullopt, 5'000}, 5'000},
        {{7'000, std::nullopt}, 7'000},
        {{9'000'000'000, 2'000'000'000}, 9'000'000'000},
        {{1'000, 3'000}, 3'000},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        FreeSpace::setVolumeQueryForTests([&](const fs::path&) { return c.reported; });
        EXPECT_EQ(FreeSpace::available("/anywhere"), c.expected);
    }
    FreeSpace::setVolumeQueryForTests({});
    test::TempDir dir;
    EXPECT_GT(FreeSpace::available(dir.path()).value_or(-1), 0);
    EXPECT_EQ(FreeSpace::available(dir / "missing"), std::nullopt);
}

TEST(Clearing, TrashesFirstAndNeverDeletesWhatHoldsSomething) {
    test::TempDir dir;
    EXPECT_TRUE(moveToTrash(dir / "nothing here"));

    // A file that could simply be removed still goes to the Trash, intact.
    const auto take = dir / "Take 3.wav";
    writeBytes(take, "the only copy");
    EXPECT_TRUE(moveToTrash(take));
    EXPECT_FALSE(fs::exists(take));
    EXPECT_EQ(contentsOf(Places::dataHome() / "Trash/files/Take 3.wav"), "the only copy");

    // With no usable Trash, a folder with files stays; an empty one goes.
    const fs::path trash = Places::dataHome() / "Trash";
    const fs::path keptTrash = Places::dataHome() / "Trash.kept";
    fs::rename(trash, keptTrash);
    writeBytes(trash, "a file where the Trash should be");
    fs::create_directories(dir / "Stems/Tracks");
    writeBytes(dir / "Stems/Tracks/Kick.wav", "kick");
    fs::create_directory(dir / "Empty");
    const bool kept = moveToTrash(dir / "Stems");
    const bool emptied = moveToTrash(dir / "Empty");
    fs::remove(trash);
    fs::rename(keptTrash, trash);

    EXPECT_FALSE(kept);
    EXPECT_EQ(contentsOf(dir / "Stems/Tracks/Kick.wav"), "kick");
    EXPECT_TRUE(emptied);
    EXPECT_FALSE(fs::exists(dir / "Empty"));
}

// ---- the delivery notes store ----

class DeliveryNotesTest : public ::testing::Test {
protected:
    void SetUp() override { DeliveryNotes::setFolder(store / "Delivery Reports"); }
    test::TempDir store;
    test::TempDir work;
};

TEST_F(DeliveryNotesTest, OneFolderPerDeliveredFolder) {
    fs::create_directories(work / "a/Song stems");
    fs::create_directories(work / "b/Song stems");
    const auto first = DeliveryNotes::notesFolder(work / "a/Song stems");
    const auto second = DeliveryNotes::notesFolder(work / "b/Song stems");
    EXPECT_EQ(first.parent_path(), store / "Delivery Reports");
    EXPECT_NE(first, second);
    for (const auto& folder : {first, second}) {
        const std::string name = folder.filename().string();
        ASSERT_EQ(name.size(), std::string("Song stems ").size() + 8) << name;
        EXPECT_TRUE(name.starts_with("Song stems "));
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 11), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(first));  // naming makes nothing

    EXPECT_EQ(DeliveryNotes::notesFolder(work / "a/Song stems/."), first);
    EXPECT_EQ(DeliveryNotes::notesFolder(work / "a/Song stems/"), first);
    EXPECT_EQ(DeliveryNotes::notesFolder(work / "a/Song stems/Tracks/.."), first);
    EXPECT_EQ(DeliveryNotes::notesFolder(work / "b/../a/Song stems"), first);

    // The name alone decides: a folder that is gone maps the same way.
    EXPECT_EQ(DeliveryNotes::notesFolder(work / "gone/Song stems").filename().string().substr(0, 11), "Song stems ");
}

TEST_F(DeliveryNotesTest, WritingAndFindingReports) {
    const auto delivered = work / "Song stems";
    fs::create_directories(delivered);
    EXPECT_EQ(DeliveryNotes::reportsFolder(DeliveryNotes::reportName, delivered), std::nullopt);

    // A report left inside the delivered folder is found there...
    writeBytes(delivered / "_DELIVERY-REPORT.md", "inside");
    EXPECT_EQ(DeliveryNotes::reportsFolder(DeliveryNotes::reportName, delivered), delivered / "_DELIVERY-REPORT.md");

    // ...until the store holds its own copy.
    const auto stored = DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, delivered);
    EXPECT_EQ(stored, DeliveryNotes::notesFolder(delivered) / "_DELIVERY-REPORT.md");
    EXPECT_TRUE(fs::is_directory(stored.parent_path()));
    writeBytes(stored, "stored");
    EXPECT_EQ(DeliveryNotes::reportsFolder(DeliveryNotes::reportName, delivered), stored);
    EXPECT_EQ(DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, delivered), stored);
    EXPECT_EQ(contentsOf(stored), "stored");
    EXPECT_EQ(DeliveryNotes::reportsFolder(DeliveryNotes::manifestName, delivered), std::nullopt);

    EXPECT_EQ(DeliveryNotes::htmlReportName, "_DELIVERY-REPORT.html");
    EXPECT_EQ(DeliveryNotes::manifestName, "_manifest.json");
}

}  // namespace
}  // namespace tavrel
