#include "QVXCore/Master/MasterBouncer.h"
#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Master/MasterVerifier.h"

#include "QVXCore/StemExport/StemVerifier.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Format = MasterSpec::Format;
using SampleRate = MasterSpec::SampleRate;
using Dither = MasterSpec::Dither;
using Mode = MasterSpec::Mode;
using FileType = DeliverySpec::FileType;
using BitDepth = DeliverySpec::BitDepth;
using Normalize = DeliverySpec::Normalize;
using platform::AudioFileType;

// ---- summaries ----

TEST(MasterSummary, SpecLines) {
    EXPECT_EQ(MasterSpec::standard().summary(), "wav 24-bit, project rate \u00B7 offline \u00B7 normalise off");

    MasterSpec split({Format::pcm}, FileType::wave, BitDepth::b24, SampleRate::r48000, Dither::powr2, true, 320, 256,
                     Mode::offline, true, Normalize::off);
    EXPECT_EQ(split.summary(), "wav 24-bit, 48 kHz, POW-r #2, split \u00B7 offline \u00B7 normalise off");

    MasterSpec compressed({Format::mp3, Format::aac}, FileType::wave, BitDepth::b24, SampleRate::project, Dither::none,
                          false, 320, 256, Mode::realtime, true, Normalize::on);
    EXPECT_EQ(compressed.summary(), "MP3 320 kbps \u00B7 AAC 256 kbps \u00B7 real time \u00B7 normalise on");

    MasterSpec none({}, FileType::wave, BitDepth::b24, SampleRate::project, Dither::none, false, 320, 256,
                    Mode::offline, true, Normalize::off);
    EXPECT_EQ(none.summary(), "offline \u00B7 normalise off");

    // Float files take no dither; 44.1 and 88.2 keep their fraction.
    MasterSpec floating({Format::pcm}, FileType::aiff, BitDepth::b32float, SampleRate::r88200, Dither::powr1, false,
                        320, 256, Mode::offline, true, Normalize::overloadProtectionOnly);
    EXPECT_EQ(floating.summary(), "aiff 32-bit float, 88.2 kHz \u00B7 offline \u00B7 normalise overload protection only");
    floating.bitDepth = BitDepth::b16;
    floating.sampleRate = SampleRate::r44100;
    floating.fileType = FileType::caf;
    EXPECT_EQ(floating.summary(),
              "caf 16-bit, 44.1 kHz, POW-r #1 \u00B7 offline \u00B7 normalise overload protection only");
}

TEST(MasterSummary, ResultLines) {
    MasterBounceResult result;
    result.files.resize(1);
    EXPECT_FALSE(result.passed());  // no checks
    EXPECT_EQ(result.summary(), "Master bounced (1 file) and every check passed.");

    result.checks = {{"Not silent", true, "every file has signal"}, {"No clipping", false, "x", true}};
    result.files.resize(2);
    EXPECT_TRUE(result.passed());
    EXPECT_EQ(result.summary(), "Master bounced (2 files), 1 warning.");

    result.checks.push_back({"MP3 at 320 kbps", false, "low"});
    EXPECT_FALSE(result.passed());
    EXPECT_EQ(result.summary(), "Master bounced \u2014 1 check(s) did not pass.");

    result.failure = "Stopped: you pressed Esc.";
    EXPECT_EQ(result.summary(), "Stopped: you pressed Esc.");

    MasterBouncer bouncer(MasterSpec::standard(), 600);
    EXPECT_TRUE(bouncer.answered.empty());
    EXPECT_EQ(bouncer.stoppedBy, std::nullopt);
    EXPECT_EQ(MasterBouncer::audioExtensions(), (std::set<std::string>{"wav", "aif", "aiff", "caf", "mp3", "m4a"}));
}

// ---- reading master files ----

TEST(MasterFiles, ReadBackFromWhatTheAudioLayerWrote) {
    test::TempDir dir;
    StemVerifier::resetCacheForTests();
    const auto wav = dir / "Song.wav";
    ASSERT_TRUE(test::writeAudio(wav, test::audioFormat(), 48000, test::sine(0.5, 440, 48000)));
    const auto pcm = MasterFile::read(wav, Format::pcm);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->url, wav);
    EXPECT_EQ(pcm->bitDepth, 24);
    EXPECT_EQ(pcm->bitRate, std::nullopt);
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_DOUBLE_EQ(pcm->seconds, 1.0);
    EXPECT_NEAR(pcm->peakDb, -6.02, 0.01);

    auto mp3Format = test::audioFormat(44100, 2, 0, AudioFileType::mp3);
    mp3Format.bitRate = 128000;
    const auto mp3Path = dir / "Song.mp3";
    ASSERT_TRUE(test::writeAudio(mp3Path, mp3Format, 44100 * 2, test::sine(0.5, 440, 44100)));
    const auto mp3 = MasterFile::read(mp3Path, Format::mp3);
    ASSERT_TRUE(mp3);
    EXPECT_EQ(mp3->bitDepth, std::nullopt);
    EXPECT_EQ(mp3->bitRate, 128);

    auto aacFormat = test::audioFormat(44100, 2, 0, AudioFileType::m4a);
    aacFormat.bitRate = 256000;
    const auto aacPath = dir / "Song.m4a";
    ASSERT_TRUE(test::writeAudio(aacPath, aacFormat, 44100 * 2, test::sine(0.5, 440, 44100)));
    const auto aac = MasterFile::readBitRate(aacPath);
    // What the encoder spent on a plain tone, stated by the file.
    ASSERT_TRUE(aac);
    EXPECT_GT(*aac, 32);
    EXPECT_LE(*aac, 270);

    EXPECT_EQ(MasterFile::readBitRate(wav), std::nullopt);
    EXPECT_EQ(MasterFile::readBitRate(dir / "missing.mp3"), std::nullopt);
    EXPECT_EQ(MasterFile::read(dir / "missing.wav", Format::pcm), std::nullopt);
    EXPECT_EQ(MasterFile::kilobits(127'500), 128);
    EXPECT_EQ(MasterFile::kilobits(127'499), 127);
    EXPECT_EQ(MasterFile::kilobits(320'000), 320);
    EXPECT_EQ(MasterFile::kilobits(0), std::nullopt);
}

// ---- the verifier ----

MasterFile songFile(std::string name = "Song.wav", Format format = Format::pcm) {
    MasterFile file;
    file.url = fs::path("/masters") / name;
    file.format = format;
    file.seconds = 180;
    file.sampleRate = 48000;
    file.channels = 2;
    if (format == Format::pcm) file.bitDepth = 24;
    file.peakDb = -0.5;
    return file;
}

TEST(MasterVerify, OneWaveMasterGivesSevenChecks) {
    const auto checks = MasterVerifier::check({songFile()}, MasterSpec::standard(), 48000);
    const std::vector<StemCheck> expected{
        {"Every format asked for was written", true, "Song.wav"},
        {"File format is WAVE", true, "all PCM files"},
        {"Bit depth is 24-bit", true, "all PCM files"},
        {"Sample rate is 48000 Hz", true, "all PCM files"},
        {"One interleaved file", true, "1 PCM file(s), 2 ch"},
        {"No clipping", true, "peaks at -0.5 dBFS", true},
        {"Not silent", true, "every file has signal"},
    };
    EXPECT_EQ(checks, expected);

    // Without a project rate the rate check is left out.
    EXPECT_EQ(MasterVerifier::check({songFile()}, MasterSpec::standard(), std::nullopt).size(), 6u);
}

TEST(MasterVerify, WrongFilesAndAClippingWarning) {
    auto file = songFile("Song.wave");
    file.peakDb = 0.0;
    file.bitDepth = 16;
    file.sampleRate = 44100;
    auto checks = MasterVerifier::check({file}, MasterSpec::standard(), 48000);
    ASSERT_EQ(checks.size(), 7u);
    EXPECT_EQ(checks[1], StemCheck("File format is WAVE", false, "Song.wave"));
    EXPECT_EQ(checks[2], StemCheck("Bit depth is 24-bit", false, "Song.wave: 16"));
    EXPECT_EQ(checks[3], StemCheck("Sample rate is 48000 Hz", false, "Song.wave: 44100 Hz"));
    EXPECT_EQ(checks[5], StemCheck("No clipping", false, "Song.wave peaks at 0.00 dBFS", true));

    // A clipping warning alone still passes.
    MasterBounceResult result;
    auto clipping = songFile();
    clipping.peakDb = 0.0;
    result.files = {clipping};
    result.checks = MasterVerifier::check(result.files, MasterSpec::standard(), 48000);
    EXPECT_TRUE(result.passed());
    EXPECT_EQ(result.summary(), "Master bounced (1 file), 1 warning.");

    // Float files never clip, but their peak sets the detail.
    auto floating = MasterSpec::standard();
    floating.bitDepth = BitDepth::b32float;
    auto hot = songFile("Song.aiff");
    hot.isFloat = true;
    hot.bitDepth = 32;
    hot.peakDb = 3;
    floating.fileType = FileType::aiff;
    checks = MasterVerifier::check({hot}, floating, 48000);
    EXPECT_EQ(checks[1], StemCheck("File format is AIFF", true, "all PCM files"));
    EXPECT_EQ(checks[2], StemCheck("Bit depth is 32-bit float", true, "all PCM files"));
    EXPECT_EQ(checks[5], StemCheck("No clipping", true, "peaks at 3.0 dBFS", true));
    EXPECT_FALSE(MasterVerifier::check({hot}, MasterSpec::standard(), 48000)[2].passed);
}

TEST(MasterVerify, MP3RateSilenceAndLengths) {
    MasterSpec spec({Format::pcm, Format::mp3, Format::aac}, FileType::wave, BitDepth::b24, SampleRate::project,
                    Dither::none, false, 320, 256, Mode::offline, true, Normalize::off);
    auto mp3 = songFile("Song.mp3", Format::mp3);
    mp3.bitRate = 312;
    auto checks = MasterVerifier::check({songFile(), mp3}, spec, std::nullopt);
    EXPECT_EQ(checks[0], StemCheck("Every format asked for was written", false, "missing: M4A: AAC"));
    EXPECT_EQ(checks[5], StemCheck("MP3 at 320 kbps", true, "Song.mp3: 312 kbps"));

    mp3.bitRate = 311;
    auto unknown = songFile("Alt.mp3", Format::mp3);
    checks = MasterVerifier::check({songFile(), mp3, unknown}, spec, std::nullopt);
    EXPECT_EQ(checks[5], StemCheck("MP3 at 320 kbps", false,
                                   "Song.mp3 was made at 311 kbps, Alt.mp3 was made at an unknown rate \u2014 set 320 "
                                   "kbps for MP3 in Logic's Bounce window; Tavrel can't set it there yet"));

    auto longer = songFile("Song.mp3", Format::mp3);
    longer.bitRate = 320;
    longer.seconds = 180.24;
    checks = MasterVerifier::check({songFile(), longer}, spec, std::nullopt);
    EXPECT_EQ(checks.back(), StemCheck("Every file is the same length", true, "180.00\u2013180.24 s"));
    longer.seconds = 180.25;
    EXPECT_FALSE(MasterVerifier::check({songFile(), longer}, spec, std::nullopt).back().passed);

    auto quiet = songFile();
    quiet.peakDb = -71;
    checks = MasterVerifier::check({quiet}, MasterSpec::standard(), std::nullopt);
    EXPECT_EQ(checks.back(), StemCheck("Not silent", false, "Song.wav"));

    // Nothing written at all.
    checks = MasterVerifier::check({}, spec, 48000);
    const std::vector<StemCheck> nothing{
        {"Every format asked for was written", false, "missing: M4A: AAC, MP3, PCM"},
        {"Not silent", false, "every file has signal"},
    };
    EXPECT_EQ(checks, nothing);
}

TEST(MasterVerify, SplitMastersWithVersionsNeedSixMonoFiles) {
    auto spec = MasterSpec::standard();
    spec.splitChannels = true;
    spec.alsoVersions = true;
    std::vector<MasterFile> files;
    for (const char* name : {"Song.L.wav", "Song.R.wav", "Inst.L.wav", "Inst.R.wav", "Acap.L.wav", "Acap.R.wav"}) {
        files.push_back(songFile(name));
        files.back().channels = 1;
    }
    auto channelCheck = [&](const std::vector<MasterFile>& these) {
        return MasterVerifier::check(these, spec, 48000)[4];
    };
    EXPECT_EQ(channelCheck(files),
              StemCheck("Split into one file per channel", true, "6 PCM file(s), 1 ch, 1 ch, 1 ch, 1 ch, 1 ch, 1 ch"));
    EXPECT_FALSE(channelCheck({files.begin(), files.end() - 1}).passed);
    files[2].channels = 2;
    EXPECT_FALSE(channelCheck(files).passed);
}

}  // namespace
}  // namespace tavrel
