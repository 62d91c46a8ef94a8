// The length check of Live's files, and naming them after their tracks with
// everything else moved aside; nothing is ever replaced or deleted.
#include <gtest/gtest.h>

#include <fstream>

#include "LiveExportTestSupport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Env = LiveExportEnvironment;
using Measured = Env::Measured;
using Names = std::vector<std::string>;

TEST(LiveExportLength, ToleranceIsHalfAPercentWithATenthOfASecondFloor) {
    struct Case {
        double song, file;
        bool passed;
        const char* detail;
    };
    const Case cases[] = {
        {180, 179.05, false, "8 bars, but a is 179.05 s \u2014 a time selection in Live's arrangement, or a tempo change, would do this"},
        {180, 179.1, true, "8 bars; 1 file(s) within 0.90 s"},
        {10, 10.1, true, "8 bars; 1 file(s) within 0.10 s"},
        {10, 9.85, false, "8 bars, but a is 9.85 s \u2014 a time selection in Live's arrangement, or a tempo change, would do this"},
    };
    for (const auto& c : cases) {
        const auto check = Env::lengthCheck("8 bars", {{"a", c.file}}, c.song);
        EXPECT_EQ(check.name, "Every file is the song's length");
        EXPECT_EQ(check.passed, c.passed) << c.song << " " << c.file;
        EXPECT_EQ(check.detail, c.detail);
        EXPECT_FALSE(check.warning);
    }
    const auto none = Env::lengthCheck("8 bars", {}, 60);
    EXPECT_FALSE(none.passed);
    EXPECT_EQ(none.detail, "8 bars; 0 file(s) within 0.30 s");
}

TEST(LiveExportLength, NamesTheFirstFourFilesThatAreOff) {
    std::vector<Measured> files;
    for (int i = 1; i <= 6; ++i) files.push_back({"f" + std::to_string(i), 100.0 + i});
    files.insert(files.begin() + 2, {"fine", 60});
    files[2].seconds = 60.2;
    const auto check = Env::lengthCheck("Bars 1-32 at 120 BPM, 60 s", files, 60);
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(check.detail,
              "Bars 1-32 at 120 BPM, 60 s, but f1 is 101.00 s, f2 is 102.00 s, f3 is 103.00 s, f4 is 104.00 s "
              "\u2014 a time selection in Live's arrangement, or a tempo change, would do this");
    EXPECT_EQ(Env::offLengthFiles(files, 60, 0.3).size(), 6u);
}

class LiveFileNaming : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(stems); }
    fs::path write(const fs::path& relative, const std::string& bytes = "RIFF") {
        const fs::path file = stems / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << bytes;
        return file;
    }
    std::string read(const fs::path& relative) { return Files::read(stems / relative).value_or("<none>"); }
    Names listing(const fs::path& relative = {}) {
        Names names;
        for (const auto& entry : fs::directory_iterator(stems / relative)) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    test::TempDir root;
    const fs::path stems = root / "Song stems";
    static constexpr const char* side = "_tracks not chosen (do not import)";
};

TEST_F(LiveFileNaming, NamesTheChosenFilesAndMovesTheRestAside) {
    const std::vector<fs::path> written = {write("Song Kick.wav", "kick"), write("Song Bass_Sub_1.wav", "bass"),
                                           write("Song Vox.wav", "vox"), write("Song A-Reverb.wav", "return"),
                                           write("Song Main.wav", "main")};
    const auto named = Env::matchFiles(written, stems, {"Kick", "Bass/Sub:1", "Vox", "Pad"},
                                       {"Kick", "Bass/Sub:1", "Pad"}, side);
    EXPECT_EQ(named.delivered, (std::map<std::string, fs::path>{{"Kick", stems / "Kick.wav"},
                                                                {"Bass/Sub:1", stems / "Bass_Sub_1.wav"}}));
    EXPECT_EQ(named.lines, (Names{"no file from Live for \"Pad\"",
                                  "3 other file(s) Live wrote \u2014 other tracks, returns, Main \u2014 moved to "
                                  "\"_tracks not chosen (do not import)\""}));
    EXPECT_EQ(read("Bass_Sub_1.wav"), "bass");
    EXPECT_EQ(listing(), (Names{"Bass_Sub_1.wav", "Kick.wav", side}));
    EXPECT_EQ(listing(side), (Names{"Song A-Reverb.wav", "Song Main.wav", "Song Vox.wav"}));
}

TEST_F(LiveFileNaming, AFileNamedLikeItsTrackStaysAndNoSideFolderIsMadeForNothing) {
    const std::vector<fs::path> written = {write("Kick.wav", "kick")};
    write("Empty/.DS_Store");
    write("Notes/read me.txt");
    const auto named = Env::matchFiles(written, stems, {"Kick"}, {"Kick"}, side);
    EXPECT_EQ(named.delivered, (std::map<std::string, fs::path>{{"Kick", stems / "Kick.wav"}}));
    EXPECT_TRUE(named.lines.empty());
    EXPECT_EQ(listing(), (Names{"Kick.wav", "Notes"})) << "the folder with only a hidden file is gone";
}

TEST_F(LiveFileNaming, AFileAlreadyThereIsKeptAndLivesFileGoesAside) {
    const std::vector<fs::path> written = {write("Song Kick.wav", "live"), write("Song Snare.wav", "snare")};
    write("Kick.wav", "earlier");
    fs::create_directories(stems / side);  // an empty side folder stays
    const auto named = Env::matchFiles(written, stems, {"Kick", "Snare"}, {"Kick", "Snare"}, side);
    EXPECT_EQ(named.delivered, (std::map<std::string, fs::path>{{"Snare", stems / "Snare.wav"}}));
    EXPECT_EQ(named.lines, (Names{"\"Kick\": a file named like it was already there",
                                  "1 other file(s) Live wrote \u2014 other tracks, returns, Main \u2014 moved to "
                                  "\"_tracks not chosen (do not import)\""}));
    EXPECT_EQ(read("Kick.wav"), "earlier");
    EXPECT_EQ(read(fs::path(side) / "Song Kick.wav"), "live");
}

TEST_F(LiveFileNaming, NeverReplacesWhatTookANameMeanwhile) {
    // A link that leads nowhere is still a name taken: a check that follows
    // it sees nothing there, and a plain rename would replace it.
    const std::vector<fs::path> written = {write("Song Kick.wav", "live"), write("Song Main.wav", "main")};
    fs::create_symlink(root / "elsewhere.wav", stems / "Kick.wav");
    // An earlier export's file of the same name in the side folder.
    write(fs::path(side) / "Song Main.wav", "earlier main");

    const auto named = Env::matchFiles(written, stems, {"Kick"}, {"Kick"}, side);
    EXPECT_TRUE(named.delivered.empty());
    EXPECT_EQ(named.lines, (Names{"\"Kick\": a file named like it was already there",
                                  "1 other file(s) Live wrote \u2014 other tracks, returns, Main \u2014 moved to "
                                  "\"_tracks not chosen (do not import)\""}));
    EXPECT_TRUE(fs::is_symlink(stems / "Kick.wav"));
    EXPECT_EQ(read(fs::path(side) / "Song Main.wav"), "earlier main");
    EXPECT_EQ(read("Song Main.wav"), "main") << "a file that cannot go aside stays where Live put it";
    EXPECT_EQ(read(fs::path(side) / "Song Kick.wav"), "live");
}

TEST(LiveExportFiles, KeepsAudioFilesByExtension) {
    const std::vector<fs::path> files = {"/a/Kick.WAV", "/a/Bass.aiff", "/a/read me.txt", "/a/Pad.Flac", "/a/noext",
                                         "/a/Lead.mp3", "/a/x.aif"};
    EXPECT_EQ(Env::audioFiles(files, Env::audioExtensions()),
              (std::vector<fs::path>{"/a/Kick.WAV", "/a/Bass.aiff", "/a/Pad.Flac", "/a/Lead.mp3", "/a/x.aif"}));
}

TEST(LiveExportFiles, LivesVersionIsTheTextBeforeTheFirstSpace) {
    test::ScopedWorkspace workspace;
    EXPECT_EQ(Env::liveVersion(), std::nullopt);
    workspace->add({1, "com.apple.logic10", std::nullopt, "11.0", "Logic Pro", false, false});
    workspace->add({2, "com.ableton.live", std::nullopt, "12.1.5 (build 2024-11-05)", "Live", false, false});
    EXPECT_EQ(Env::liveVersion(), "12.1.5");
}

}  // namespace
}  // namespace tavrel
