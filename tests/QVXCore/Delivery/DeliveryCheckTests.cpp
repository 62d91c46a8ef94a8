#include "QVXCore/Delivery/DeliveryCheck.h"
#include "QVXCore/Delivery/DeliveryTarget.h"

#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AudioFormat;
using BitDepth = DeliverySpec::BitDepth;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::vector<std::string> namesOf(const std::vector<StemCheck>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    return names;
}

const StemCheck& rowNamed(const std::vector<StemCheck>& rows, std::string_view name) {
    for (const auto& row : rows)
        if (row.name == name) return row;
    static const StemCheck none("(no such row)", false, "");
    ADD_FAILURE() << "no row " << name;
    return none;
}

float tone(int64_t frame, double hz, double rate, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / rate));
}

class DeliveryFiles : public ::testing::Test {
protected:
    // Sound between the silent ends; `sound` gives the sample.
    fs::path write(const std::string& name, const AudioFormat& format, int64_t leadIn, int64_t body, int64_t tail,
                   const std::function<float(int64_t, int)>& sound) {
        const fs::path path = dir / name;
        EXPECT_TRUE(test::writeAudio(path, format, leadIn + body + tail, [=](int64_t i, int c) {
            return i >= leadIn && i < leadIn + body ? sound(i, c) : 0.0f;
        }));
        return path;
    }

    // A square wave whose peak is `peakDb`.
    static std::function<float(int64_t, int)> square(double peakDb) {
        const auto a = static_cast<float>(std::pow(10.0, peakDb / 20));
        return [=](int64_t i, int) { return (i / 24) % 2 ? -a : a; };
    }

    // Two stereo stems at `rate` and the mix that is their sum, with a second
    // of silence at each end.
    struct Delivery {
        std::vector<fs::path> stems;
        fs::path mix;
    };
    Delivery delivery(double rate = 48000) {
        const auto s = static_cast<int64_t>(rate);
        const auto bass = [=](int64_t i, int c) { return tone(i, 55 + 10 * c, rate, 0.2); };
        const auto keys = [=](int64_t i, int c) { return tone(i, 440 + 30 * c, rate, 0.15); };
        const auto format = test::audioFormat(rate, 2, 24);
        return {{write("Bass.wav", format, s, 3 * s, s, bass), write("Keys.wav", format, s, 3 * s, s, keys)},
                write("Mix.wav", format, s, 3 * s, s, [=](int64_t i, int c) { return bass(i, c) + keys(i, c); })};
    }

    fs::path broken(const std::string& name) {
        std::ofstream(dir / name) << "not audio";
        return dir / name;
    }

    test::TempDir dir;
};

// ---- the rows each target makes ----

TEST_F(DeliveryFiles, EveryTargetMakesItsRowsAndAGoodDeliveryPassesThemAll) {
    const auto d = delivery();
    const std::string pcmDepth = "24-bit or 32-bit float";
    const std::vector<std::pair<DeliveryTarget, std::vector<std::string>>> table{
        {DeliveryTarget::mixEngineer,
         {"Stems delivered", "Stems are " + pcmDepth, "The mix delivered", "The mix is " + pcmDepth}},
        {DeliveryTarget::mastering,
         {"Stems are " + pcmDepth, "The mix delivered", "The mix is " + pcmDepth, "The mix peaks at -3 dBFS or lower",
          "1 s of silence at each end", "Loudness"}},
        {DeliveryTarget::stemMastering,
         {"Stems delivered", "Stems are " + pcmDepth, "Stems are stereo", "Each stem peaks at -1 dBFS or lower",
          "The mix delivered", "The stems add up to the mix", "The mix is " + pcmDepth,
          "The mix peaks at -3 dBFS or lower", "1 s of silence at each end", "Loudness"}},
        {DeliveryTarget::sync,
         {"Stems delivered", "Stems are 24-bit", "Stems are 48 kHz", "Stems are stereo", "The mix delivered",
          "The stems add up to the mix", "The mix is 24-bit", "The mix is 48 kHz", "True peak at -1 dBTP or lower",
          "Loudness"}},
        {DeliveryTarget::release,
         {"Stems are 16-bit or 24-bit", "Stems are at 44.1 kHz to 192 kHz", "The mix delivered",
          "The mix is 16-bit or 24-bit", "The mix is at 44.1 kHz to 192 kHz",
          "True peak at -1 dBTP or lower (-2 when louder than -14 LUFS)",
          "No clipping once encoded to AAC (Apple's check)", "Loudness"}},
        {DeliveryTarget::trackouts,
         {"Stems delivered", "Stems are " + pcmDepth, "Stems are at 44.1 kHz to 48 kHz", "The mix delivered",
          "The mix is " + pcmDepth, "The mix is at 44.1 kHz to 48 kHz"}},
        {DeliveryTarget::collaborator,
         {"Stems delivered", "Stems are " + pcmDepth, "The mix delivered", "The mix is " + pcmDepth}},
    };
    for (const auto& [target, names] : table) {
        const auto rows = target.checkDelivery(d.stems, {d.mix, dir / "Mix.mp3"});
        EXPECT_EQ(namesOf(rows), names) << target.rawValue();
        for (const auto& row : rows) {
            EXPECT_TRUE(row.passed) << target.rawValue() << ": " << row.name << ": " << row.detail;
            EXPECT_FALSE(row.warning);
        }
    }
    const auto rows = DeliveryTarget(DeliveryTarget::sync).checkDelivery(d.stems, {d.mix});
    EXPECT_EQ(rowNamed(rows, "Stems delivered").detail, "2 file(s)");
    EXPECT_EQ(rowNamed(rows, "Stems are 48 kHz").detail, "all files");
    EXPECT_EQ(rowNamed(rows, "The mix delivered").detail, "Mix.wav");
    EXPECT_EQ(rowNamed(rows, "The mix is 24-bit").detail, "Mix.wav: 24-bit");
    EXPECT_TRUE(rowNamed(rows, "The stems add up to the mix").detail.starts_with("what is left over peaks at -1"));
}

TEST_F(DeliveryFiles, MasteringWithoutStemsChecksTheMixPeak) {
    const auto format = test::audioFormat(48000, 2, 24);
    struct Case {
        double peakDb;
        bool passed;
        std::string detail;
    };
    for (const Case& c : {Case{-2.5, false, "Mix.wav peaks at -2.5 dBFS"}, Case{-2.96, true, "Mix.wav peaks at -3.0 dBFS"}}) {
        test::TempDir folder;
        const fs::path mix = folder / "Mix.wav";
        ASSERT_TRUE(test::writeAudio(mix, format, 4 * 48000, [&](int64_t i, int c2) {
            return i >= 48000 && i < 3 * 48000 ? square(c.peakDb)(i, c2) : 0.0f;
        }));
        const auto rows = DeliveryTarget(DeliveryTarget::mastering).checkDelivery({}, {mix});
        EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"The mix delivered", "The mix is 24-bit or 32-bit float",
                                                           "The mix peaks at -3 dBFS or lower",
                                                           "1 s of silence at each end", "Loudness"}));
        const auto& peak = rowNamed(rows, "The mix peaks at -3 dBFS or lower");
        EXPECT_EQ(peak.passed, c.passed) << c.peakDb;
        EXPECT_EQ(peak.detail, c.detail);
        EXPECT_TRUE(rowNamed(rows, "Loudness").detail.starts_with("Mix.wav: "));
    }
}

TEST_F(DeliveryFiles, SilentEndsAreMetWithinFiveMilliseconds) {
    const auto format = test::audioFormat(48000, 2, 24);
    struct Case {
        int64_t silentFrames;
        bool passed;
    };
    for (const Case c : {Case{47808, true} /* 0.996 s */, Case{47520, false} /* 0.99 s */}) {
        const auto mix = write(fmt::format("Mix{}.wav", c.silentFrames), format, c.silentFrames, 48000,
                               c.silentFrames, square(-6));
        const auto rows = DeliveryTarget(DeliveryTarget::mastering).checkDelivery({}, {mix});
        const auto& ends = rowNamed(rows, "1 s of silence at each end");
        EXPECT_EQ(ends.passed, c.passed) << c.silentFrames;
        EXPECT_EQ(ends.detail, mix.filename().string() + ": 1.0 s before the first sound, 1.0 s after the last");
    }
}

TEST_F(DeliveryFiles, ReleaseOfASilentMix) {
    const auto mix = write("Mix.wav", test::audioFormat(44100, 2, 24), 44100, 0, 0, [](int64_t, int) { return 0.0f; });
    const auto rows = DeliveryTarget(DeliveryTarget::release).checkDelivery({}, {mix});
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& row : rows) EXPECT_TRUE(row.passed) << row.name << ": " << row.detail;
    EXPECT_EQ(rowNamed(rows, "Loudness").detail, "Mix.wav: silent");
    EXPECT_EQ(rowNamed(rows, "The mix is at 44.1 kHz to 192 kHz").detail, "all files");
    EXPECT_TRUE(rowNamed(rows, "No clipping once encoded to AAC (Apple's check)")
                    .detail.starts_with("Mix.wav as 256 kbps AAC: true peak "));
}

TEST_F(DeliveryFiles, SyncAtTheWrongRateAndAnUnreadableStem) {
    const auto d = delivery(44100);
    const auto s = 48000;
    const auto format = test::audioFormat(48000, 2, 24);
    const std::vector<fs::path> stems{write("Drums.wav", format, s, s, s, square(-12)), broken("Broken.wav"),
                                      write("Vox.wav", format, s, s, s, square(-12))};
    const auto rows = DeliveryTarget(DeliveryTarget::sync).checkDelivery(stems, {d.mix});
    EXPECT_EQ(rowNamed(rows, "Stems delivered").detail, "2 file(s)");
    const auto& stemRate = rowNamed(rows, "Stems are 48 kHz");
    EXPECT_TRUE(stemRate.passed);
    EXPECT_EQ(stemRate.detail, "all files");
    const auto& mixRate = rowNamed(rows, "The mix is 48 kHz");
    EXPECT_FALSE(mixRate.passed);
    EXPECT_EQ(mixRate.detail, "Mix.wav is 44.1 kHz");
    const auto& sum = rowNamed(rows, "The stems add up to the mix");
    EXPECT_FALSE(sum.passed);
    EXPECT_EQ(sum.detail, "not checked: Drums.wav is at another sample rate than the mix");
}

TEST_F(DeliveryFiles, StemRowsNameTheOffendingStems) {
    const auto d = delivery();
    const auto s = 48000;
    const std::vector<fs::path> stems{
        d.stems[0], write("Pad.wav", test::audioFormat(48000, 1, 24), s, s, s, square(-12)),
        write("Loud.wav", test::audioFormat(48000, 2, 16), s, s, s, square(-0.5))};
    for (const DeliveryTarget target : {DeliveryTarget::stemMastering, DeliveryTarget::sync}) {
        const auto rows = target.checkDelivery(stems, {d.mix});
        const auto& stereo = rowNamed(rows, "Stems are stereo");
        EXPECT_FALSE(stereo.passed);
        EXPECT_EQ(stereo.detail, "Pad.wav");
        EXPECT_EQ(rowNamed(rows, "The stems add up to the mix").detail,
                  "not checked: Pad.wav is mono \u2014 a mono stem's place in the stereo mix depends on its pan, so "
                  "the sum can't be checked");
    }
    const auto rows = DeliveryTarget(DeliveryTarget::stemMastering).checkDelivery(stems, {d.mix});
    EXPECT_EQ(rowNamed(rows, "Each stem peaks at -1 dBFS or lower").detail, "Loud.wav peaks at -0.5 dBFS");
    EXPECT_EQ(rowNamed(rows, "Stems are 24-bit or 32-bit float").detail, "Loud.wav is 16-bit");
    // Other targets have no stereo row.
    EXPECT_EQ(namesOf(DeliveryTarget(DeliveryTarget::mixEngineer).checkDelivery(stems, {d.mix})),
              (std::vector<std::string>{"Stems delivered", "Stems are 24-bit or 32-bit float", "The mix delivered",
                                        "The mix is 24-bit or 32-bit float"}));
}

TEST_F(DeliveryFiles, MixesThatCannotBeChecked) {
    // Compressed masters alone.
    auto rows = DeliveryTarget(DeliveryTarget::mastering).checkDelivery({}, {dir / "Mix.mp3", dir / "Mix.M4A"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], StemCheck("The mix delivered", false, "no WAV or AIFF of the mix"));

    // An unreadable mix gives one row for that file.
    rows = DeliveryTarget(DeliveryTarget::release).checkDelivery({}, {broken("Mix.WAV")});
    EXPECT_EQ(rows.back(), StemCheck("The mix could be measured", false, "Mix.WAV could not be read"));
    EXPECT_EQ(rows.size(), 2u);

    // No stems where stems are asked for.
    rows = DeliveryTarget(DeliveryTarget::stemMastering).checkDelivery({broken("Broken.wav")}, {});
    EXPECT_EQ(rows, (std::vector<StemCheck>{StemCheck("Stems delivered", false, "no stems in the delivery"),
                                            StemCheck("The mix delivered", false, "no WAV or AIFF of the mix")}));
}

// ---- rows from values ----

TEST(DeliveryCheckRows, TruePeakLimitFollowsLoudness) {
    const auto& release = DeliveryTarget(DeliveryTarget::release).asks();
    const auto& sync = DeliveryTarget(DeliveryTarget::sync).asks();
    struct Case {
        const DeliveryTarget::Asks* asks;
        std::optional<double> integrated;
        double truePeak;
        bool passed;
        std::string detail;
    };
    const std::vector<Case> cases{
        {&release, -12, -1.5, false, "Mix.wav: -1.5 dBTP at -12.0 LUFS"},
        {&release, -15, -1.5, true, "Mix.wav: -1.5 dBTP at -15.0 LUFS"},
        {&release, -14, -1.5, true, "Mix.wav: -1.5 dBTP at -14.0 LUFS"},  // not louder than -14
        {&release, -12, -1.96, true, "Mix.wav: -2.0 dBTP at -12.0 LUFS"},
        {&release, std::nullopt, -1.5, true, "Mix.wav: -1.5 dBTP"},  // silent: the -1 limit
        {&release, std::nullopt, -0.9, false, "Mix.wav: -0.9 dBTP"},
        {&sync, -9, -1.0, true, "Mix.wav: -1.0 dBTP at -9.0 LUFS"},
    };
    for (const auto& c : cases) {
        const auto row = DeliveryCheck::truePeakRow(*c.asks, "Mix.wav", {c.integrated, c.truePeak, -3, 10});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->passed, c.passed) << c.detail;
        EXPECT_EQ(row->detail, c.detail);
    }
    EXPECT_EQ(DeliveryCheck::truePeakRow(release, "Mix.wav", {})->name,
              "True peak at -1 dBTP or lower (-2 when louder than -14 LUFS)");
    EXPECT_EQ(DeliveryCheck::truePeakRow(sync, "Mix.wav", {})->name, "True peak at -1 dBTP or lower");
    EXPECT_FALSE(DeliveryCheck::truePeakRow(DeliveryTarget(DeliveryTarget::mastering).asks(), "Mix.wav", {}));
}

TEST(DeliveryCheckRows, AACRow) {
    const std::string name = "No clipping once encoded to AAC (Apple's check)";
    EXPECT_EQ(DeliveryCheck::aacRow("Mix.wav", DeliveryAudit::AACResult{0, 0.04}),
              StemCheck(name, true, "Mix.wav as 256 kbps AAC: true peak 0.0 dBTP"));
    EXPECT_EQ(DeliveryCheck::aacRow("Mix.wav", DeliveryAudit::AACResult{0, 0.06}).passed, false);
    EXPECT_EQ(DeliveryCheck::aacRow("Mix.wav", DeliveryAudit::AACResult{2, -0.3}),
              StemCheck(name, false, "Mix.wav as 256 kbps AAC: true peak -0.3 dBTP, 2 sample(s) over full scale"));
    EXPECT_EQ(DeliveryCheck::aacRow("Mix.wav", std::nullopt),
              StemCheck(name, false, "Mix.wav: afconvert could not encode it"));
}

TEST(DeliveryCheckRows, SumRow) {
    using DeliveryAudit::Sum;
    using P = DeliveryAudit::SumProblem;
    using Outcome = std::expected<Sum, P>;
    struct Case {
        Outcome sum;
        bool passed;
        std::string detail;
    };
    const std::vector<Case> cases{
        {Sum{-61, 40, 10}, true, "what is left over peaks at -61 dBFS"},
        {Sum{-60, 40, 10}, true, "what is left over peaks at -60 dBFS"},
        {Sum{-kInfinity, 300, 10}, true, "what is left over peaks at -inf dBFS"},
        {Sum{-45, 20, 10}, false,
         "almost: what is left over peaks at -45 dBFS \u2014 usually compression or limiting on the master bus, "
         "which the stems do not go through"},
        {Sum{-20, 3, 10}, false,
         "they do not: what is left over peaks at -20 dBFS \u2014 something in the mix is not in the stems (an "
         "effect return, a track left out), or the master bus changes it a lot"},
        {Sum{std::nan(""), 0, 10}, false,
         "they do not: what is left over peaks at nan dBFS \u2014 something in the mix is not in the stems (an "
         "effect return, a track left out), or the master bus changes it a lot"},
        // Comparing nothing proves nothing.
        {Sum{-kInfinity, 0, 0}, false, "not checked: nothing was compared"},
        {std::unexpected(P::noStems()), false, "not checked: there are no stems"},
        {std::unexpected(P::unreadable("Mix.wav")), false, "not checked: Mix.wav could not be read"},
    };
    for (const auto& c : cases) {
        const StemCheck row = DeliveryTarget::sumCheck(c.sum);
        EXPECT_EQ(row.name, "The stems add up to the mix");
        EXPECT_EQ(row.passed, c.passed) << c.detail;
        EXPECT_EQ(row.detail, c.detail);
        EXPECT_FALSE(row.warning);
    }
}

TEST(DeliveryCheckRows, LoudnessLine) {
    EXPECT_EQ(DeliveryTarget::loudnessLine(-9.2, "Mix.wav", -0.8),
              "Mix.wav: -9.2 LUFS integrated, true peak -0.8 dBTP. At Spotify's -14 LUFS it plays 4.8 dB quieter");
    EXPECT_EQ(DeliveryTarget::loudnessLine(-14.3, "Mix.wav", -3), "Mix.wav: -14.3 LUFS integrated, true peak -3.0 dBTP");
    EXPECT_EQ(DeliveryTarget::loudnessLine(-14.5, "Mix.wav", -3),
              "Mix.wav: -14.5 LUFS integrated, true peak -3.0 dBTP. At Spotify's -14 LUFS it plays 0.5 dB louder");
    EXPECT_EQ(DeliveryTarget::loudnessLine(std::nullopt, "Mix.wav", -kInfinity), "Mix.wav: silent");
    EXPECT_EQ(DeliveryTarget::loudnessLine(LoudnessReading{-20, -6, -6.5, 3}, "Mix.wav"),
              "Mix.wav: -20.0 LUFS integrated, true peak -6.0 dBTP. At Spotify's -14 LUFS it plays 6.0 dB louder");
}

TEST(DeliveryCheckRows, DepthClassesAndRates) {
    struct Case {
        std::optional<int> bits;
        bool isFloat;
        BitDepth depth;
        std::string text;
    };
    const std::vector<Case> cases{
        {32, false, BitDepth::b32float, "32-bit float"}, {32, true, BitDepth::b32float, "32-bit float"},
        {64, true, BitDepth::b32float, "32-bit float"},  {24, false, BitDepth::b24, "24-bit"},
        {20, false, BitDepth::b16, "16-bit"},            {16, false, BitDepth::b16, "16-bit"},
        {std::nullopt, false, BitDepth::b16, "16-bit"},
    };
    for (const auto& c : cases) {
        StemFile file;
        file.bitDepth = c.bits;
        file.isFloat = c.isFloat;
        EXPECT_EQ(DeliveryCheck::depthClass(file), c.depth) << c.text;
        EXPECT_EQ(DeliveryCheck::depthText(file), c.text);
    }

    const std::vector<std::pair<std::string, double>> files{{"A.wav", 44100}, {"B.wav", 48000.9}, {"C.wav", 96000}};
    EXPECT_EQ(DeliveryTarget(DeliveryTarget::sync).rateCheck(files, "Stems"),
              StemCheck("Stems are 48 kHz", false, "A.wav is 44.1 kHz, C.wav is 96 kHz"));
    EXPECT_EQ(DeliveryTarget(DeliveryTarget::trackouts).rateCheck(files, "The mix"),
              StemCheck("The mix is at 44.1 kHz to 48 kHz", false, "C.wav is 96 kHz"));
    EXPECT_EQ(DeliveryTarget(DeliveryTarget::release).rateCheck(files, "Stems"),
              StemCheck("Stems are at 44.1 kHz to 192 kHz", true, "all files"));
    EXPECT_FALSE(DeliveryTarget(DeliveryTarget::mastering).rateCheck(files, "Stems"));
}

}  // namespace
}  // namespace tavrel
