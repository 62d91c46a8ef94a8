// What happens to a folder of written stems after the export, the dated
// folders, File › Export's item titles and when the wait counts the stems as
// written.

#include "../Master/AudioTestFiles.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

DeliverySpec waveSpec() {
    auto spec = DeliverySpec::mixEngineer();
    spec.fileType = DeliverySpec::FileType::wave;
    return spec;
}

platform::AudioFormat format(double rate = 48000, int bits = 24, bool isFloat = false) {
    platform::AudioFormat f;
    f.fileType = platform::AudioFileType::wav;
    f.sampleRate = rate;
    f.channels = 1;
    f.bitDepth = bits;
    f.isFloat = isFloat;
    return f;
}

void writeTone(const fs::path& path, double dbfs, double rate = 48000, int bits = 24, bool isFloat = false) {
    writeAudio(path, format(rate, bits, isFloat), {tone(220, dbfs, 1, rate)});
}

void writeNoise(const fs::path& path, double dbfs) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, static_cast<float>(std::pow(10.0, dbfs / 20)));
    std::vector<float> samples(48000);
    for (auto& s : samples) s = noise(random);
    writeAudio(path, format(), {samples});
}

class AfterExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        StemVerifier::resetCacheForTests();
        DriveStop::resetForTests();
    }
    void TearDown() override { DriveStop::resetForTests(); }
    TempDir dir;
    fs::path folder = dir.path();
};

TEST_F(AfterExportTest, SilentAndNoiseFloorStemsMoveAsideWithTheirNotes) {
    writeTone(folder / "kick.wav", -200);
    writeNoise(folder / "hiss.wav", -75);
    writeTone(folder / "bass.wav", -12);
    const auto moved = StemExporter::moveBlankStems(folder, waveSpec());
    EXPECT_EQ(moved, (std::vector<std::string>{"hiss.wav", "kick.wav"}));
    EXPECT_TRUE(fs::exists(folder / "_blank stems (not delivered)" / "kick.wav"));
    EXPECT_TRUE(fs::exists(folder / "bass.wav"));
    EXPECT_EQ(StemExporter::blankStemNotes({"kick.wav"}).front(),
              "left out \u2014 kick.wav: silent, kept in \"_blank stems (not delivered)\"");
}

// An earlier export into the same folder left its own files in the side
// folders: a stem of the same name stays where it is, and theirs is kept.
TEST_F(AfterExportTest, ASideFolderFileOfTheSameNameIsNeverReplaced) {
    fs::create_directories(folder / "_blank stems (not delivered)");
    fs::create_directories(folder / "_folder mixes (do not import)");
    writeTone(folder / "_blank stems (not delivered)" / "kick.wav", -6);
    writeTone(folder / "_folder mixes (do not import)" / "Drums.wav", -6);
    const auto earlierBlank = bytesOf(folder / "_blank stems (not delivered)" / "kick.wav");
    const auto earlierMix = bytesOf(folder / "_folder mixes (do not import)" / "Drums.wav");
    writeTone(folder / "kick.wav", -200);
    writeTone(folder / "Drums.wav", -20);

    EXPECT_TRUE(StemExporter::moveBlankStems(folder, waveSpec()).empty());
    EXPECT_TRUE(StemExporter::moveFolderMixes(folder, waveSpec(), {"Drums"}).empty());
    EXPECT_TRUE(fs::exists(folder / "kick.wav"));
    EXPECT_TRUE(fs::exists(folder / "Drums.wav"));
    EXPECT_EQ(bytesOf(folder / "_blank stems (not delivered)" / "kick.wav"), earlierBlank);
    EXPECT_EQ(bytesOf(folder / "_folder mixes (do not import)" / "Drums.wav"), earlierMix);
}

TEST_F(AfterExportTest, AFolderStackMatchesEveryWayLogicWritesItsName) {
    for (const auto* name : {"drums_perc_ bus.wav", "DrumsPerc Bus.wav", "drumsperc_ bus_2.wav", "Drums Perc.wav"})
        writeTone(folder / name, -12);
    const auto moved = StemExporter::moveFolderMixes(folder, waveSpec(), {"Drums/Perc: Bus"});
    EXPECT_EQ(moved, (std::vector<std::string>{"DrumsPerc Bus.wav", "drums_perc_ bus.wav", "drumsperc_ bus_2.wav"}));
    EXPECT_TRUE(fs::exists(folder / "Drums Perc.wav"));
}

TEST_F(AfterExportTest, RatesConvertedWithTheirNoteAndClippingAsAWarning) {
    writeTone(folder / "a.wav", -6, 44100);
    writeTone(folder / "b.wav", -6, 96000);
    writeTone(folder / "c.wav", -6, 48000);
    auto spec = waveSpec();
    spec.convertToRate = 48000;
    const auto outcome = StemExporter::convertRates(folder, spec);
    ASSERT_TRUE(outcome.note);
    EXPECT_EQ(*outcome.note,
              "converted 2 stem(s) from 44.1 kHz and 96 kHz to 48 kHz after exporting, with Apple's mastering "
              "sample-rate converter at its highest quality");
    ASSERT_TRUE(outcome.check);
    EXPECT_TRUE(outcome.check->passed);
    EXPECT_TRUE(outcome.check->warning);
    EXPECT_EQ(outcome.check->detail, "every converted stem stays within full scale");
    EXPECT_EQ(platform::AudioFile::open(folder / "a.wav")->sampleRate(), 48000);

    // Already at the rate: nothing to say.
    EXPECT_EQ(StemExporter::convertRates(folder, spec), StemExporter::RateOutcome{});
    spec.convertToRate.reset();
    EXPECT_EQ(StemExporter::convertRates(folder, spec), StemExporter::RateOutcome{});
}

TEST_F(AfterExportTest, AnIntegerStemRisingOverFullScaleIsNamedAndAFloatOneIsNot) {
    // A square wave near full scale rings over it once resampled.
    std::vector<float> square(44100);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 0.98f : -0.98f;
    writeAudio(folder / "loud.wav", format(44100, 24), {square});
    writeAudio(folder / "loud float.wav", format(44100, 32, true), {square});
    auto spec = waveSpec();
    spec.convertToRate = 48000;
    const auto outcome = StemExporter::convertRates(folder, spec);
    ASSERT_TRUE(outcome.check);
    EXPECT_FALSE(outcome.check->passed);
    EXPECT_TRUE(outcome.check->detail.starts_with("loud.wav went ")) << outcome.check->detail;
    EXPECT_TRUE(outcome.check->detail.contains(" dB over full scale in the conversion (-0.18 dBFS as exported), and was "
                                               "clipped"))
        << outcome.check->detail;
    EXPECT_FALSE(outcome.check->detail.contains("loud float.wav"));
}

TEST_F(AfterExportTest, EscStopsTheConversionBeforeTheNextFile) {
    writeTone(folder / "a.wav", -6, 44100);
    auto spec = waveSpec();
    spec.convertToRate = 48000;
    DriveStop::press();
    const auto outcome = StemExporter::convertRates(folder, spec);
    EXPECT_EQ(outcome.problems, (std::vector<std::string>{"stopped before a.wav"}));
    EXPECT_FALSE(outcome.note);
}

TEST(StemDestination, NamedAfterTheProjectAndTheLocalTimeAndNeverReused) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2025-05-03 21:07:00 UTC.
    platform::setClock(std::make_shared<platform::ManualClock>(platform::WallTime(std::chrono::seconds(1746306420))));
    struct Back {
        ~Back() { platform::resetClock(); }
    } back;
    TempDir dir;
    const auto made = StemExporter::makeDestination(dir.path(), "A/B: mix", "stems");
    EXPECT_EQ(made.filename(), "A-B- mix stems 20250503-210700");
    EXPECT_TRUE(fs::is_directory(made));
    try {
        (void)StemExporter::makeDestination(dir.path(), "A/B: mix", "stems");
        ADD_FAILURE() << "made twice";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Destination already exists.");
    }
}

TEST(ExportMenuTitles, TheNumberOfTracksInAnItemTitle) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"12 Tracks as Audio Files\u2026", 12}, {"1 Track as Audio File...", 1}, {"  3 tracks as audio file ", 3},
        {"3 TRACKS AS AUDIO FILES", 3},       {"All Tracks as Audio Files\u2026", std::nullopt},
        {"3 Tracks as MIDI Files\u2026", std::nullopt}, {"99999999999 Tracks as Audio Files", std::nullopt},
    };
    for (const auto& [title, count] : cases) EXPECT_EQ(StemExporter::trackCountInItemTitle(title), count) << title;
}

TEST(StemWaitRule, WhenTheStillFolderCountsAsWritten) {
    using Still = StemExporter::StillFolder;
    const std::vector<std::string> three{"Kick.wav", "Snare.wav", "Bass.wav"};
    struct Case {
        const char* label;
        Still still;
        std::vector<std::string> expected;
        bool finished;
    };
    const std::vector<Case> cases{
        {"no expectations, 3.5 s is not yet", {three, true, LogicAnswer::answers, false, false, 3.5}, {}, false},
        {"no expectations, past 3.5 s", {three, true, LogicAnswer::answers, false, false, 3.6}, {}, true},
        {"progress gone, past 1 s", {three, true, LogicAnswer::answers, true, false, 1.1}, {"Kick"}, true},
        {"an unplayable file", {three, false, LogicAnswer::answers, true, false, 100}, {}, false},
        {"busy 29.9 s", {three, true, LogicAnswer::busy, false, false, 29.9}, {}, false},
        {"busy 30 s", {three, true, LogicAnswer::busy, false, false, 30}, {}, true},
        {"unreadable, progress up", {three, true, LogicAnswer::unreadable, false, true, 500}, {}, false},
        {"unreadable 10 s", {three, true, LogicAnswer::unreadable, false, false, 10}, {}, true},
        {"a track without a file, 45 s", {three, true, LogicAnswer::answers, false, false, 45}, {"Pad"}, false},
        {"a track without a file, 45.5 s", {three, true, LogicAnswer::answers, false, false, 45.5}, {"Pad"}, true},
        {"nothing written", {{}, true, LogicAnswer::answers, false, false, 500}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(StemExporter::stemsFinished(c.still, c.expected), c.finished) << c.label;
}

}  // namespace
}  // namespace tavrel::test
