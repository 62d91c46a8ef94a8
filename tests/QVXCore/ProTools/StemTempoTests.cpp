#include "QVXCore/ProTools/StemTempo.h"

#include "QVXCore/ProTools/StemTestAudio.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;
using namespace test::stem;

TEST(StemTempoNames, StemNamesThenUpToFourFolders) {
    const Paths stems{"/x/Kick 128bpm.wav", "/x/Bass.final.aif"};
    EXPECT_EQ(StemTempo::searchNames(stems, fs::path("/Volumes/Audio/Songs/Album/Track 1")),
              (std::vector<std::string>{"Kick 128bpm", "Bass.final", "Track 1", "Album", "Songs", "Audio"}));
    EXPECT_EQ(StemTempo::searchNames(stems, fs::path("/Songs/Album/")),
              (std::vector<std::string>{"Kick 128bpm", "Bass.final", "Album", "Songs"}));
    EXPECT_EQ(StemTempo::searchNames({}, fs::path("/Stems")), (std::vector<std::string>{"Stems"}));
    EXPECT_EQ(StemTempo::searchNames({}, fs::path("/")), std::vector<std::string>{});
    EXPECT_EQ(StemTempo::searchNames(stems, std::nullopt), (std::vector<std::string>{"Kick 128bpm", "Bass.final"}));
}

TEST(StemTempoFold, BringsTempoIntoRange) {
    struct Case {
        double bpm;
        double folded;
    };
    for (const Case& c : {Case{60, 120}, Case{35, 70}, Case{180, 90}, Case{200, 100}, Case{179.9, 179.9},
                          Case{62, 124}, Case{190, 95}, Case{70, 70}, Case{721, 90.125}})
        EXPECT_EQ(StemTempo::fold(c.bpm), c.folded) << c.bpm;
}

TEST(StemTempoFold, NoTempoForWhatCannotBeFolded) {
    for (double bpm : {0.0, -0.0, -120.0, std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(StemTempo::fold(bpm), std::nullopt) << bpm;
    // The smallest positive number still folds.
    EXPECT_TRUE(StemTempo::fold(std::numeric_limits<double>::denorm_min()));
}

TEST(StemTempoRounding, ToATenthHalvesAwayFromZero) {
    EXPECT_EQ(StemTempo::roundedToTenth(120.05), 120.1);
    EXPECT_EQ(StemTempo::roundedToTenth(99.94), 99.9);
    EXPECT_EQ(StemTempo::roundedToTenth(89.99), 90.0);
}

class StemTempoFiles : public ::testing::Test {
protected:
    // Only the length matters for choosing: a tiny rate keeps files small.
    fs::path stem(const char* name, double seconds) {
        const fs::path file = dir / name;
        writeConstant(file, pcmWav(100, 1), static_cast<int64_t>(seconds * 100));
        return file;
    }
    test::TempDir dir;
};

TEST_F(StemTempoFiles, CandidatesAreLongRhythmStemsLongestFirst) {
    const fs::path kick = stem("Kick.wav", 25), snare = stem("Snare.wav", 30), bass = stem("Bass.wav", 200);
    EXPECT_EQ(StemTempo::candidates({kick, snare, bass}, 6), (Paths{snare, kick}));
    EXPECT_EQ(StemTempo::candidates({kick, snare, bass}, 1), (Paths{snare}));
    EXPECT_TRUE(StemTempo::candidates({kick, snare, bass}, 0).empty());
    EXPECT_TRUE(StemTempo::candidates({kick, snare, bass}, -1).empty());
}

TEST_F(StemTempoFiles, CandidatesFallBackToAnyLongStem) {
    const fs::path kick = stem("Kick.wav", 10), keys = stem("Keys.wav", 40), pad = stem("Pad.wav", 20);
    EXPECT_EQ(StemTempo::candidates({kick, pad, keys}, 6), (Paths{keys, pad}));  // exactly 20 s counts
    EXPECT_TRUE(StemTempo::candidates({kick, stem("Vox.wav", 19.99)}, 6).empty());
}

TEST_F(StemTempoFiles, RhythmWordsAnywhereInTheNameAndSixAtMost) {
    Paths files;
    const char* names[] = {"HiHats.wav", "PercLoop.wav", "808 Sub.wav", "DRM bus.wav", "Breakbeat.wav",
                           "Clap.wav",   "drums.wav"};
    for (int i = 0; i < 7; ++i) files.push_back(stem(names[i], 21 + i));
    std::ofstream(dir / "Kick broken.wav") << "not audio";
    files.push_back(dir / "Kick broken.wav");
    files.push_back(stem("Strings.wav", 100));
    EXPECT_EQ(StemTempo::candidates(files, 6), (Paths{files[6], files[5], files[4], files[3], files[2], files[1]}));
}

// A click track at `bpm` for `seconds`, at the analysis rate to keep it quick.
fs::path clickTrack(const fs::path& file, double bpm, double seconds) {
    const double rate = 11025;
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate), 0.0f);
    const double period = 60.0 / bpm * rate;
    for (double start = 0; start < static_cast<double>(samples.size()); start += period) {
        const auto first = static_cast<std::size_t>(std::lround(start));
        for (std::size_t i = 0; i < 110 && first + i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            samples[first + i] = static_cast<float>(0.8 * std::exp(-t * 400) * std::sin(2 * std::numbers::pi * 1000 * t));
        }
    }
    writeAudio(file, pcmWav(rate, 1), {samples});
    return file;
}

TEST_F(StemTempoFiles, EstimateHearsTheBeatOfTheRhythmStems) {
    const fs::path kick = clickTrack(dir / "Kick.wav", 100, 20);
    const fs::path hats = clickTrack(dir / "Hats.wav", 100, 21);
    const fs::path keys = clickTrack(dir / "Keys.wav", 150, 30);  // not listened to
    auto heard = StemTempo::estimate({keys, kick, hats});
    ASSERT_TRUE(heard);
    EXPECT_NEAR(*heard, 100, 1.0);
    EXPECT_EQ(*heard, std::round(*heard * 10) / 10);
}

TEST_F(StemTempoFiles, EstimateFoldsSlowBeats) {
    auto heard = StemTempo::estimate({clickTrack(dir / "Loop.wav", 62, 20)});
    ASSERT_TRUE(heard);
    EXPECT_NEAR(*heard, 124, 2.0);
}

TEST_F(StemTempoFiles, NothingHeardGivesNoTempo) {
    EXPECT_EQ(StemTempo::estimate({clickTrack(dir / "Kick.wav", 120, 15)}), std::nullopt);  // too short to choose
    writeConstant(dir / "Drums.wav", pcmWav(11025, 1), 11025 * 20);
    EXPECT_EQ(StemTempo::estimate({dir / "Drums.wav"}), std::nullopt);  // silent
    EXPECT_EQ(StemTempo::estimate({}), std::nullopt);
}

}  // namespace
}  // namespace tavrel
