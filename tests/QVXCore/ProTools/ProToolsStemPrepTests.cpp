#include <gtest/gtest.h>
#include <sys/stat.h>

#include "QVXCore/ProTools/ProToolsStemPrep.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
namespace Prep = ProToolsStemPrep;

TEST(ProToolsStemPrep, PairSidesAreKnownByAWordOfTheName) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"Kick L.wav", true},   {"Kick R.wav", true},     {"Gtr_left.aif", true},  {"Pad-RIGHT.wav", true},
        {"l.wav", true},        {"Room (R) 2.wav", true}, {"Lead.wav", false},     {"Real.wav", false},
        {"Kick L2.wav", false}, {"Left Hand", true},      {"Leftover.wav", false}, {"Kick.L.wav", true},
    };
    for (const auto& [name, side] : cases) EXPECT_EQ(Prep::isPairSide(fs::path("/In") / name), side) << name;
}

TEST(ProToolsStemPrep, CopiesTakeTheDataOnlyAndNeverOverwriteEachOther) {
    test::TempDir dir;
    const fs::path a = dir.path() / "A" / "Kick.wav";
    const fs::path b = dir.path() / "B" / "Kick.wav";
    const fs::path snare = dir.path() / "A" / "Snare.wav";
    ASSERT_TRUE(Files::writeAtomically(a, "first"));
    ASSERT_TRUE(Files::writeAtomically(b, "second"));
    ASSERT_TRUE(Files::writeAtomically(snare, "snare"));
    fs::permissions(a, fs::perms::owner_read);  // read-only source

    const fs::path folder = dir.path() / "Scratch" / "0";
    const auto copies = Prep::copyForImport({a, snare, b}, folder);
    ASSERT_TRUE(copies) << copies.error().description();
    EXPECT_EQ(*copies, (std::vector<fs::path>{folder / "Kick.wav", folder / "Snare.wav", folder / "Kick 2.wav"}));
    EXPECT_EQ(Files::read(folder / "Kick.wav"), "first");
    EXPECT_EQ(Files::read(folder / "Kick 2.wav"), "second");
    // The source's access rights stay behind: the copy is writable.
    EXPECT_NE(fs::status(folder / "Kick.wav").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(Files::read(a), "first");

    const auto missing = Prep::copyForImport({snare, dir.path() / "Gone.wav"}, folder);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), PTSLClient::Failure::local("Gone.wav couldn't be copied for Pro Tools (errno 2)."));
}

TEST(ProToolsStemPrep, TracksLeftCountsAudioTracksAgainstTheEdition) {
    const auto track = [](const char* type) {
        PTTrack t;
        t.type = type;
        return t;
    };
    std::vector<PTTrack> tracks(10, track("TT_Audio"));
    EXPECT_EQ(Prep::tracksLeft(ProToolsTier::intro, tracks), 0);
    EXPECT_EQ(Prep::tracksLeft(ProToolsTier::artist, tracks), 22);
    EXPECT_EQ(Prep::tracksLeft(std::nullopt, tracks), std::nullopt);

    tracks = {track("TT_Audio"), track("TT_BasicFolder"), track("TT_Midi"), track("TT_Aux"), track("TT_Audio")};
    EXPECT_EQ(Prep::tracksLeft(ProToolsTier::intro, tracks), 6);
    EXPECT_EQ(Prep::tracksLeft(ProToolsTier::ultimate, {}), 2048);
}

TEST(ProToolsStemPrep, TheLimitSentenceNamesTheEdition) {
    EXPECT_EQ(Prep::trackLimitProblem(ProToolsTier::intro, 7, 12),
              "Pro Tools Intro takes 8 audio tracks: 5 of 12 stems went in.");
    EXPECT_EQ(Prep::trackLimitProblem(ProToolsTier::studio, 1, 600),
              "Pro Tools Studio takes 512 audio tracks: 599 of 600 stems went in.");
    EXPECT_EQ(Prep::trackLimitProblem(std::nullopt, 7, 12), "Pro Tools took no more tracks: 5 of 12 stems went in.");
}

TEST(ProToolsStemPrep, FormatFitsByWidthAndFreedom) {
    struct Case {
        std::optional<std::string> format;
        int channels;
        bool taken;
        bool fits;
    };
    const std::vector<Case> cases{
        {std::nullopt, 1, false, true}, {"TF_Mono", 1, false, true},     {"TF_Mono", 2, false, false},
        {"TF_Stereo", 2, false, true},  {"TF_Stereo", 2, true, false},   {"TF_Stereo", 1, false, false},
        {"TF_5_1", 1, false, true},     {std::nullopt, 2, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prep::formatFits(c.format, c.channels, c.taken), c.fits)
            << c.format.value_or("none") << " " << c.channels << " " << c.taken;
}

}  // namespace
}  // namespace tavrel
