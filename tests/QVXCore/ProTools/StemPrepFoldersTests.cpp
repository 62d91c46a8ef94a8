#include "QVXCore/ProTools/StemPrepFolders.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::vector<std::string> relative(const std::vector<fs::path>& files, const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.lexically_relative(root).string());
    return names;
}

TEST(StemPrepFolders, KeepsAudioByExtensionAndLeavesOutSideFiles) {
    test::TempDir dir;
    for (const char* name : {"Kick.WAV", "Snare.wav", "notes.txt", "._Kick.WAV", ".DS_Store", "Pad.Aiff", "Bwf.bwf",
                             "noextension"})
        touch(dir / name);
    EXPECT_EQ(relative(StemPrep::audioFiles(dir.path()), dir.path()),
              (std::vector<std::string>{"Bwf.bwf", "Kick.WAV", "Pad.Aiff", "Snare.wav"}));
}

TEST(StemPrepFolders, SortsDigitRunsByValueAndCaselessly) {
    test::TempDir dir;
    for (const char* name : {"Track 10.wav", "track 2.wav", "Track 1.wav"}) touch(dir / name);
    EXPECT_EQ(relative(StemPrep::audioFiles(dir.path()), dir.path()),
              (std::vector<std::string>{"Track 1.wav", "track 2.wav", "Track 10.wav"}));
}

TEST(StemPrepFolders, SkipsSessionFoldersUnderscoreCleanupAndPackages) {
    test::TempDir dir;
    for (const char* folder : {"AUDIO FILES", "Session File Backups", "bounced files", "Clip Groups", "Video Files",
                               "_old", "Vocals cleanup", "My.bundle", "Plugin.VST3"})
        touch(dir / folder / "Hidden.wav");
    touch(dir / "Vocals Cleanup Notes" / "Kept.wav");  // not the " cleanup" ending
    touch(dir / "Stems" / "Kick.wav");
    EXPECT_EQ(relative(StemPrep::audioFiles(dir.path()), dir.path()),
              (std::vector<std::string>{"Stems/Kick.wav", "Vocals Cleanup Notes/Kept.wav"}));
}

TEST(StemPrepFolders, BusesAndFoldersBesideTracksAreSideFolders) {
    test::TempDir dir;
    for (const char* folder : {"Tracks", "Buses", "Folders", "Other"}) touch(dir / "With" / folder / "a.wav");
    for (const char* folder : {"Buses", "Folders"}) touch(dir / "Without" / folder / "a.wav");
    EXPECT_EQ(relative(StemPrep::audioFiles(dir / "With"), dir / "With"),
              (std::vector<std::string>{"Other/a.wav", "Tracks/a.wav"}));
    EXPECT_EQ(relative(StemPrep::audioFiles(dir / "Without"), dir / "Without"),
              (std::vector<std::string>{"Buses/a.wav", "Folders/a.wav"}));
}

TEST(StemPrepFolders, DepthLimitAndUnreadableFolders) {
    test::TempDir dir;
    touch(dir / "1/2/3/4/four.wav");
    touch(dir / "1/2/3/4/5/five.wav");
    EXPECT_EQ(relative(StemPrep::audioFiles(dir.path()), dir.path()), (std::vector<std::string>{"1/2/3/4/four.wav"}));
    EXPECT_TRUE(StemPrep::audioFiles(dir / "missing").empty());
    EXPECT_TRUE(StemPrep::audioFiles(dir / "1/2/3/4/four.wav").empty());
}

TEST(StemPrepFolders, LinkedFoldersAreNotWalked) {
    test::TempDir dir;
    touch(dir / "Stems/Kick.wav");
    fs::create_directory_symlink(dir / "Stems", dir / "Stems" / "Loop");
    fs::create_symlink(dir / "Stems/Kick.wav", dir / "Stems" / "Linked.wav");
    EXPECT_EQ(relative(StemPrep::audioFiles(dir.path()), dir.path()),
              (std::vector<std::string>{"Stems/Kick.wav", "Stems/Linked.wav"}));
}

struct TempoCase {
    std::vector<std::string> names;
    std::optional<int> tempo;
};

TEST(StemPrepFolders, TempoFromNames) {
    const std::vector<TempoCase> cases{
        {{"Song 120bpm", "Kick_120"}, 120},
        {{"Beat 90 BPM", "Bass_95", "Keys_95"}, 95},
        {{"A 100bpm", "B 120bpm"}, 100},
        {{"Mix 1120bpm", "Take_2", "Master 300bpm"}, std::nullopt},
        {{"Loop 300bpm_95"}, 95},
        {{"Vox 45bpm"}, std::nullopt},
        {{"128BPM"}, 128},
        {{"Song 220bpm", "Song 221bpm", "Song 50bpm"}, 50},
        {{}, std::nullopt},
        // A lone trailing number is a take or mic number, not a tempo.
        {{"Vox_57"}, std::nullopt},
        {{"Take_100"}, std::nullopt},
        {{"Song 140bpm", "Vox_57", "Take_100"}, 140},
        {{"Kick_124", "Snare-124", "Vox_57"}, 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        EXPECT_EQ(StemPrep::tempoFromNames(c.names), c.tempo);
    }
}

}  // namespace
}  // namespace tavrel
