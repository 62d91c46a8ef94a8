// Vocal stems of an exported folder cleaned in place, recordings kept beside.

#include "QVXCore/Cleanup/VocalPrep.h"
#include "QVXCore/Support/Files.h"

#include "CleanupFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

void writeVocal(const fs::path& path) {
    writeAudio(path, wavFormat(1), 2 * 48000, [](int64_t f, int) {
        return f < 48000 ? sine(f, 300, 48000, dbToAmplitude(-18)) : (f > 60000 ? sine(f, 300, 48000, dbToAmplitude(-26)) : 0.0f);
    });
}

TEST(VocalPrepTest, NoVocalStemChangesNothing) {
    TempDir dir;
    writeAudio(dir / "Bass.wav", wavFormat(1), 4800, [](int64_t f, int) { return sine(f, 60, 48000, 0.3); });
    const auto result = VocalPrep::run(dir.path(), VocalPrep::options());
    EXPECT_EQ(result, VocalPrep::Result{});
    EXPECT_EQ(VocalPrep::summary(result.prepared, result.leftAlone),
              "No vocal stem among them (named vocal, vox, lead…): nothing prepared.");
    EXPECT_FALSE(fs::exists(dir / "Vocals as recorded"));
}

TEST(VocalPrepTest, PreparesVocalsSendsSilentOnesBackAndLeavesPreparedOnesAlone) {
    TempDir dir;
    writeVocal(dir / "Lead Vox.wav");
    writeAudio(dir / "Vox Double.wav", wavFormat(1), 48000, [](int64_t, int) { return 0.0f; });
    const auto recording = Files::read(dir / "Lead Vox.wav");
    const auto silent = Files::read(dir / "Vox Double.wav");

    const auto result = VocalPrep::run(dir.path(), VocalPrep::options());
    EXPECT_EQ(result.prepared, std::vector<std::string>{"Lead Vox.wav"});
    EXPECT_EQ(result.leftAlone, std::vector<std::string>{"Vox Double.wav: Nothing on it — not written."});
    ASSERT_EQ(result.changes.size(), 1u);
    EXPECT_TRUE(result.changes[0].starts_with("Lead Vox.wav: 1 space silenced")) << result.changes[0];
    EXPECT_EQ(VocalPrep::summary(result.prepared, result.leftAlone),
              "Vocals prepared: 1 — originals in “Vocals as recorded”; 1 left as recorded.");
    EXPECT_EQ(Files::read(dir / "Vocals as recorded" / "Lead Vox.wav"), recording);
    EXPECT_NE(Files::read(dir / "Lead Vox.wav"), recording);
    EXPECT_EQ(Files::read(dir / "Vox Double.wav"), silent);
    EXPECT_TRUE(fs::exists(dir / "Vocals as recorded" / "_CLEANUP-REPORT.md"));

    const auto prepared = Files::read(dir / "Lead Vox.wav");
    const auto again = VocalPrep::run(dir.path(), VocalPrep::options());
    EXPECT_TRUE(again.prepared.empty());
    ASSERT_EQ(again.leftAlone.size(), 2u);
    EXPECT_EQ(again.leftAlone[0], "Lead Vox.wav: “Vocals as recorded” already holds a file of that name");
    EXPECT_EQ(Files::read(dir / "Lead Vox.wav"), prepared);
    EXPECT_EQ(Files::read(dir / "Vocals as recorded" / "Lead Vox.wav"), recording);
}

TEST(VocalPrepTest, NothingPreparedRemovesTheEmptyFolder) {
    TempDir dir;
    writeAudio(dir / "Vox.wav", wavFormat(1), 48000, [](int64_t, int) { return 0.0f; });
    const auto result = VocalPrep::run(dir.path(), VocalPrep::options());
    EXPECT_EQ(result.leftAlone.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "Vocals as recorded"));
    EXPECT_TRUE(fs::exists(dir / "Vox.wav"));
}

TEST(VocalPrepTest, AStemThatCannotBeWrittenGoesBackWhole) {
    TempDir dir;
    writeAudio(dir / "Vox.wav", wavFormat(2), 3 * 48000, [](int64_t f, int) { return sine(f, 300, 48000, 0.2); });
    const auto recording = Files::read(dir / "Vox.wav");
    VocalPrep::Result result;
    {
        FileSizeLimit limit(64 * 1024);
        result = VocalPrep::run(dir.path(), VocalPrep::options());
    }
    ASSERT_EQ(result.leftAlone.size(), 1u);
    EXPECT_TRUE(result.leftAlone[0].starts_with("Vox.wav: Could not be written: ")) << result.leftAlone[0];
    EXPECT_EQ(Files::read(dir / "Vox.wav"), recording);
    EXPECT_FALSE(fs::exists(dir / "Vocals as recorded"));
}

}  // namespace
}  // namespace tavrel::test
