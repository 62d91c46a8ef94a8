#include "QVXCore/StemExport/StemVerifier.h"

#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFileType;
using test::audioFormat;
using test::writeAudio;

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class StemMeasure : public ::testing::Test {
protected:
    void SetUp() override { StemVerifier::resetCacheForTests(); }
    void TearDown() override {
        StemVerifier::setAttributesReaderForTests({});
        StemVerifier::resetCacheForTests();
    }
    test::TempDir dir;
};

TEST_F(StemMeasure, SineSilenceAndAnEmptyFile) {
    const auto tone = dir / "Tone.wav";
    ASSERT_TRUE(writeAudio(tone, audioFormat(), 96000, test::sine(0.5, 1000, 48000)));
    const auto measured = StemVerifier::measureFile(tone, -70);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->fileName, "Tone.wav");
    EXPECT_EQ(measured->frames, 96000);
    EXPECT_DOUBLE_EQ(measured->seconds, 2.0);
    EXPECT_EQ(measured->sampleRate, 48000);
    EXPECT_EQ(measured->channels, 2);
    EXPECT_EQ(measured->bitDepth, 24);
    EXPECT_FALSE(measured->isFloat);
    EXPECT_NEAR(measured->peakDb, -6.02, 0.01);
    EXPECT_FALSE(measured->silent);
    EXPECT_EQ(measured->onlyFloorDb, std::nullopt);
    EXPECT_EQ(measured->matchedTrack, std::nullopt);
    EXPECT_FALSE(measured->isBlank());

    const auto zeros = dir / "Zeros.wav";
    ASSERT_TRUE(writeAudio(zeros, audioFormat(), 4800, test::constant(0)));
    const auto quiet = StemVerifier::measureFile(zeros, -70);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->peakDb, -200);
    EXPECT_TRUE(quiet->silent);
    EXPECT_EQ(quiet->onlyFloorDb, std::nullopt);
    EXPECT_EQ(quiet->blankNote(), "nothing on it");

    const auto empty = dir / "Empty.wav";
    ASSERT_TRUE(writeAudio(empty, audioFormat(), 0, test::constant(0)));
    const auto nothing = StemVerifier::measureFile(empty, -70);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->frames, 0);
    EXPECT_EQ(nothing->seconds, 0);
    EXPECT_EQ(nothing->peakDb, -200);
}

TEST_F(StemMeasure, NoiseFloorQuietFileAndFloatOverFullScale) {
    // Steady noise at −60 dBFS RMS: only a floor.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.001f);
    const auto hiss = dir / "Hiss.wav";
    ASSERT_TRUE(writeAudio(hiss, audioFormat(), 48000 * 3, [&](int64_t, int) { return noise(random); }));
    const auto floor = StemVerifier::measureFile(hiss, -70);
    ASSERT_TRUE(floor);
    EXPECT_FALSE(floor->silent);
    ASSERT_TRUE(floor->onlyFloorDb);
    EXPECT_NEAR(*floor->onlyFloorDb, -60, 0.3);
    EXPECT_EQ(floor->blankNote(), "only a noise floor, about \u221260 dBFS");

    // Loudest sample at −75 dBFS: silent at the −70 floor, and no floor level.
    const auto faint = dir / "Faint.wav";
    ASSERT_TRUE(writeAudio(faint, audioFormat(48000, 2, 32, AudioFileType::wav, true), 48000,
                           test::constant(static_cast<float>(std::pow(10.0, -75.0 / 20)))));
    const auto silent = StemVerifier::measureFile(faint, -70);
    ASSERT_TRUE(silent);
    EXPECT_NEAR(silent->peakDb, -75, 0.01);
    EXPECT_TRUE(silent->silent);
    EXPECT_EQ(silent->onlyFloorDb, std::nullopt);

    const auto hot = dir / "Hot.wav";
    ASSERT_TRUE(writeAudio(hot, audioFormat(48000, 1, 32, AudioFileType::wav, true), 1000, test::constant(2.0f)));
    const auto over = StemVerifier::measureFile(hot, -70);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->isFloat);
    EXPECT_NEAR(over->peakDb, 6.02, 0.01);
}

TEST_F(StemMeasure, WhatIsNotAudioMeasuresAsNothingAndIsNotKept) {
    writeBytes(dir / "Notes.wav", "not audio at all");
    ASSERT_EQ(::mkfifo((dir / "Pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(StemVerifier::measureFile(dir / "Notes.wav", -70), std::nullopt);
    EXPECT_EQ(StemVerifier::measureFile(dir / "Missing.wav", -70), std::nullopt);
    // A pipe under an audio name never holds the reader.
    EXPECT_EQ(StemVerifier::measureFile(dir / "Pipe.wav", -70), std::nullopt);
    EXPECT_EQ(StemVerifier::cachedRecordsForTests(), 0u);
}

TEST_F(StemMeasure, TheCacheReadsAnUnchangedFileOnce) {
    const auto path = dir / "Kick.wav";
    ASSERT_TRUE(writeAudio(path, audioFormat(), 4800, test::sine(0.5, 100, 48000)));
    StemVerifier::setAttributesReaderForTests(
        [](const fs::path&) { return StemVerifier::FileAttributes{1000, 1234.5}; });

    const auto before = StemVerifier::measurementsForTests();
    const auto first = StemVerifier::measureFile(path, -70);
    EXPECT_EQ(StemVerifier::measurementsForTests(), before + 1);
    // The file changes under the same size and time: the record stands.
    ASSERT_TRUE(writeAudio(path, audioFormat(), 4800, test::constant(0)));
    EXPECT_EQ(StemVerifier::measureFile(path, -70), first);
    EXPECT_EQ(StemVerifier::measurementsForTests(), before + 1);
    // Another floor is another key.
    const auto other = StemVerifier::measureFile(path, -80);
    EXPECT_EQ(StemVerifier::measurementsForTests(), before + 2);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->peakDb, -200);

    // Without a modification date nothing is kept.
    StemVerifier::setAttributesReaderForTests(
        [](const fs::path&) { return StemVerifier::FileAttributes{1000, std::nullopt}; });
    StemVerifier::resetCacheForTests();
    (void)StemVerifier::measureFile(path, -70);
    (void)StemVerifier::measureFile(path, -70);
    EXPECT_EQ(StemVerifier::measurementsForTests(), before + 4);
    EXPECT_EQ(StemVerifier::cachedRecordsForTests(), 0u);
}

TEST_F(StemMeasure, TheCacheEmptiesPastTwoThousandRecords) {
    const auto path = dir / "Short.wav";
    ASSERT_TRUE(writeAudio(path, audioFormat(48000, 1, 16), 16, test::constant(0.1f)));
    for (int i = 0; i < 2001; ++i) (void)StemVerifier::measureFile(path, -70 - i);
    EXPECT_EQ(StemVerifier::cachedRecordsForTests(), 2001u);
    (void)StemVerifier::measureFile(path, 0);
    EXPECT_EQ(StemVerifier::cachedRecordsForTests(), 1u);
}

TEST(StemListing, ExtensionsHiddenNamesAndCodePointOrder) {
    test::TempDir dir;
    for (const char* name : {"b.WAV", "a.wav", ".hidden.wav", "c.aif", "B.wav", "x10.wav", "x2.wav", "notes.txt",
                             "d.AIFF", "e.caf"})
        writeBytes(dir / name, "x");
    fs::create_directory(dir / "folder.wav.d");

    auto names = [](const std::vector<fs::path>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(p.filename().string());
        return out;
    };
    EXPECT_EQ(names(StemVerifier::audioFiles(dir.path())),
              (std::vector<std::string>{"B.wav", "a.wav", "b.WAV", "c.aif", "d.AIFF", "e.caf", "x10.wav", "x2.wav"}));
    EXPECT_EQ(names(StemVerifier::deliveryFiles(dir.path(), DeliverySpec::mixEngineer())),
              (std::vector<std::string>{".hidden.wav", "B.wav", "a.wav", "b.WAV", "x10.wav", "x2.wav"}));
    auto aiff = DeliverySpec::mixEngineer();
    aiff.fileType = DeliverySpec::FileType::aiff;
    EXPECT_EQ(names(StemVerifier::deliveryFiles(dir.path(), aiff)), (std::vector<std::string>{"c.aif", "d.AIFF"}));
    EXPECT_TRUE(StemVerifier::audioFiles(dir / "missing").empty());

    // With "Tracks" inside, only its files count.
    EXPECT_EQ(StemVerifier::stemFiles(dir.path()).size(), 8u);
    fs::create_directory(dir / "Tracks");
    writeBytes(dir / "Tracks/Kick.wav", "x");
    EXPECT_EQ(names(StemVerifier::stemFiles(dir.path())), (std::vector<std::string>{"Kick.wav"}));
}

TEST(StemChecks, LinesVerdictMarksAndStoredForm) {
    const std::vector<StemCheck> checks{
        {"Files exported", true, "3 file(s)"},
        {"No clipping", false, "Kick.wav peaks at 0.00 dBFS", true},
        {"No blank files", false, "Pad.wav (nothing on it)"},
    };
    EXPECT_EQ(StemVerifier::failures(checks), std::vector<std::string>{"No blank files: Pad.wav (nothing on it)"});
    EXPECT_EQ(StemVerifier::warnings(checks),
              std::vector<std::string>{"Warning \u2014 No clipping: Kick.wav peaks at 0.00 dBFS"});
    EXPECT_FALSE(StemVerifier::allPass(checks));
    EXPECT_TRUE(StemVerifier::allPass({checks[0], checks[1]}));
    EXPECT_TRUE(StemVerifier::allPass({}));
    EXPECT_EQ(checks[0].mark(), "\u2705");
    EXPECT_EQ(checks[1].mark(), "\u26A0\uFE0F");
    EXPECT_EQ(checks[2].mark(), "\u274C");

    EXPECT_EQ(StemCheck::fromJson(checks[1].toJson()), checks[1]);
    const auto old = StemCheck::fromJson(Json::Value{{"name", "n"}, {"passed", false}, {"detail", "d"}});
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->isFailure());
    EXPECT_EQ(StemCheck::fromJson(Json::Value{{"name", "n"}, {"passed", false}}), std::nullopt);

    StemFile file;
    file.fileName = "Bass.wav";
    file.sampleRate = 48000;
    file.channels = 2;
    file.frames = 10;
    file.onlyFloorDb = -61.6;
    const auto json = file.toJson();
    EXPECT_FALSE(json.contains("bitDepth"));
    EXPECT_FALSE(json.contains("matchedTrack"));
    EXPECT_EQ(StemFile::fromJson(json), file);
    auto missing = json;
    missing.erase("silent");
    EXPECT_EQ(StemFile::fromJson(missing), std::nullopt);
    EXPECT_EQ(file.blankNote(), "only a noise floor, about \u221262 dBFS");
}

TEST(StemNames, FormsKeysAndTracksWithoutFile) {
    EXPECT_EQ(StemVerifier::nameVariants("Gtr/Vox"), (std::set<std::string>{"gtr_vox", "gtrvox"}));
    EXPECT_EQ(StemVerifier::nameVariants("Lead: Dbl"), (std::set<std::string>{"lead_ dbl", "lead dbl"}));
    EXPECT_EQ(StemVerifier::matchKey("A/B:C"), "a_b_c");

    const std::vector<std::string> tracks{"Gtr/Vox", "Lead: Dbl", "Kick", "Snare"};
    for (const char* file : {"gtr_vox.wav", "gtrvox.wav", "Gtr_Vox_2.wav"})
        EXPECT_EQ(StemVerifier::tracksWithoutFile({"Gtr/Vox"}, {file}), std::vector<std::string>{}) << file;
    for (const char* file : {"lead_ dbl.wav", "lead dbl.wav"})
        EXPECT_EQ(StemVerifier::tracksWithoutFile({"Lead: Dbl"}, {file}), std::vector<std::string>{}) << file;
    EXPECT_EQ(StemVerifier::tracksWithoutFile(tracks, {"gtrvox.wav", "Kick_12.wav", "Snare_.wav"}),
              (std::vector<std::string>{"Lead: Dbl", "Snare"}));
}

// ---- the verifier ----

class StemVerify : public ::testing::Test {
protected:
    void SetUp() override { StemVerifier::resetCacheForTests(); }
    void TearDown() override { StemVerifier::resetCacheForTests(); }

    void tone(const std::string& name, double rate = 48000, int depth = 24, int64_t frames = 4800,
              double amplitude = 0.25) {
        ASSERT_TRUE(writeAudio(dir / name, audioFormat(rate, 2, depth), frames, test::sine(amplitude, 440, rate)));
    }
    StemVerifier::Inputs inputs(std::vector<std::string> tracks) const {
        return {dir.path(), DeliverySpec::mixEngineer(), 48000.0, std::move(tracks), {}, {}, {}};
    }
    static const StemCheck* find(const std::vector<StemCheck>& checks, std::string_view prefix) {
        for (const auto& c : checks)
            if (c.name.starts_with(prefix)) return &c;
        return nullptr;
    }

    test::TempDir dir;
};

TEST_F(StemVerify, ReadsTheFolderBackAndMatchesFilesToTracks) {
    for (const char* name : {"Kick.wav", "gtr_vox.wav", "Bass_2.wav", "Pad.wav"}) tone(name);
    tone("Other.aif");  // another type: not listed
    const auto result = StemVerifier::verify(inputs({"Kick", "Gtr/Vox", "Bass"}));

    ASSERT_EQ(result.files.size(), 4u);
    EXPECT_EQ(result.files[0].fileName, "Bass_2.wav");
    EXPECT_EQ(result.files[0].matchedTrack, "Bass");
    EXPECT_EQ(result.files[2].fileName, "Pad.wav");
    EXPECT_EQ(result.files[2].matchedTrack, std::nullopt);
    EXPECT_EQ(result.files[3].matchedTrack, "Gtr/Vox");

    const std::vector<StemCheck> expected{
        {"Files exported", true, "4 file(s)"},
        {"Sample rate matches the project (48000 Hz)", true, "all files"},
        {"Bit depth is 24-bit", true, "all files"},
        {"All files the same length (aligned)", true, "0.10s each"},
        {"No clipping", true, "every file peaks below 0 dBFS", true},
        {"No blank files", true, "every file has something on it"},
        {"Every file is named after a track", false, "no matching track for: Pad.wav"},
    };
    EXPECT_EQ(result.checks, expected);
    EXPECT_EQ(StemVerifier::failures(result.checks),
              std::vector<std::string>{"Every file is named after a track: no matching track for: Pad.wav"});
    EXPECT_FALSE(StemVerifier::allPass(result.checks));
}

TEST_F(StemVerify, UnreadableFilesRatesDepthsAndLengths) {
    for (int i = 1; i <= 11; ++i) tone(fmt::format("T{}.wav", i), 44100, 16, 4410 + i);
    writeBytes(dir / "T12.wav", "RIFF but not really");

    auto in = inputs({});
    in.projectSampleRate = 44100;
    in.spec.convertToRate = 48000;
    EXPECT_EQ(StemVerifier::verify(in).checks[0],
              StemCheck("Files exported", false, "12 file(s), of which 1 could not be read"));
    // A pipe under a stem's name is one more file that cannot be read, and
    // never holds the verifier.
    ASSERT_EQ(::mkfifo((dir / "T13.wav").c_str(), 0600), 0);
    const auto result = StemVerifier::verify(in);
    EXPECT_EQ(result.files.size(), 11u);
    EXPECT_EQ(result.checks[0], StemCheck("Files exported", false, "13 file(s), of which 2 could not be read"));
    EXPECT_EQ(result.checks[1].name, "Sample rate is 48000 Hz, as asked (the project runs at 44100 Hz)");
    EXPECT_FALSE(result.checks[1].passed);
    EXPECT_TRUE(result.checks[1].detail.starts_with("T1.wav, T10.wav, T11.wav, T2.wav"));
    EXPECT_EQ(result.checks[2].name, "Bit depth is 24-bit");
    EXPECT_TRUE(result.checks[2].detail.starts_with("T1.wav is 16-bit, T10.wav is 16-bit"));
    EXPECT_EQ(result.checks[3].name, "All files the same length (aligned)");
    EXPECT_EQ(result.checks[3].detail.substr(0, 22), "10 file(s) differ: T1.");

    // Converting to the project's own rate is the project check; with no
    // rate known and none asked there is no rate check; unaligned exports
    // get no length check.
    in.spec.convertToRate = 44100;
    EXPECT_EQ(StemVerifier::verify(in).checks[1], StemCheck("Sample rate matches the project (44100 Hz)", true, "all files"));
    in.spec.convertToRate.reset();
    in.projectSampleRate.reset();
    in.spec.alignToProjectLength = false;
    const auto bare = StemVerifier::verify(in);
    EXPECT_EQ(find(bare.checks, "Sample rate"), nullptr);
    EXPECT_EQ(find(bare.checks, "All files"), nullptr);
}

TEST_F(StemVerify, ClippingIsAWarningAndFloatFilesNeverClip) {
    tone("Kick.wav", 48000, 24, 4800, 1.0);
    ASSERT_TRUE(writeAudio(dir / "Hot.wav", audioFormat(48000, 2, 32, AudioFileType::wav, true), 4800,
                           test::constant(1.5f)));
    auto in = inputs({"Kick", "Hot"});
    auto result = StemVerifier::verify(in);
    const auto* clipping = find(result.checks, "No clipping");
    ASSERT_NE(clipping, nullptr);
    EXPECT_TRUE(clipping->isWarning());
    EXPECT_EQ(clipping->detail, "Kick.wav peaks at 0.00 dBFS");
    const auto* depth = find(result.checks, "Bit depth");
    EXPECT_EQ(depth->detail, "Hot.wav is float");

    in.spec.bitDepth = DeliverySpec::BitDepth::b32float;
    fs::remove(dir / "Kick.wav");
    result = StemVerifier::verify(in);
    EXPECT_EQ(*find(result.checks, "Bit depth"), StemCheck("Bit depth is 32-bit float", true, "all files"));
    EXPECT_TRUE(find(result.checks, "No clipping")->passed);
    EXPECT_TRUE(StemVerifier::allPass(result.checks));
}

TEST_F(StemVerify, BlankFilesFolderMixesSetAsideAndCoverage) {
    tone("Kick.wav");
    tone("Drums.wav");
    ASSERT_TRUE(writeAudio(dir / "Pad.wav", audioFormat(), 4800, test::constant(0)));
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.001f);
    ASSERT_TRUE(writeAudio(dir / "Hum.wav", audioFormat(), 4800, [&](int64_t, int) { return noise(random); }));

    auto in = inputs({"Kick", "Drums", "Pad", "Hum"});
    in.tracksWithRegions = {"Kick", "Snare", "Vox"};
    in.folderStacks = {"Drums"};
    in.setAsideBlanks = {"Vox_1.wav"};
    const auto result = StemVerifier::verify(in);

    const auto* blank = find(result.checks, "No blank files");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->detail,
              "Hum.wav (only a noise floor, about \u221260 dBFS), Pad.wav (nothing on it) \u2014 an empty track "
              "exports as silence, or as a bare noise floor; worth checking before sending");
    EXPECT_EQ(*find(result.checks, "No folder mix"),
              StemCheck("No folder mix duplicates its own tracks", false,
                        "Drums.wav \u2014 a folder stack's mix of tracks that are also exported on their own. Leave "
                        "it out of the delivery, or tell the engineer not to import both."));
    EXPECT_EQ(*find(result.checks, "Blank stems"),
              StemCheck("Blank stems left out", true, "1 with nothing on them, set aside, not delivered: Vox_1.wav"));
    // The set-aside blank covers Vox; Snare has no file.
    EXPECT_EQ(result.checks.back(), StemCheck("Every track with regions has a file", false, "missing: Snare"));

    in.tracksWithRegions = {"Kick", "Vox"};
    EXPECT_EQ(StemVerifier::verify(in).checks.back(),
              StemCheck("Every track with regions has a file", true, "2 track(s) with regions, all exported"));
}

TEST_F(StemVerify, AnEmptyOrMissingFolder) {
    auto in = inputs({"Kick"});
    in.folder = dir / "gone";
    in.tracksWithRegions = {"Kick"};
    const auto result = StemVerifier::verify(in);
    EXPECT_EQ(result.checks[0], StemCheck("Files exported", false, "0 file(s)"));
    EXPECT_EQ(find(result.checks, "All files"), nullptr);
    EXPECT_TRUE(find(result.checks, "Every file is named")->passed);
    EXPECT_EQ(result.checks.back().detail, "missing: Kick");
}

}  // namespace
}  // namespace tavrel
