#include "QVXCore/ProTools/ProToolsLog.h"
#include "QVXCore/ProTools/ProToolsMusic.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using ArrangementPicture::PTBlock;

// A session folder "Song" whose files get chosen modification times.
class ProToolsSessionFolder : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }

    // Writes a file whose content was last changed `minutes` after a fixed moment.
    fs::path touch(const fs::path& path, int minutes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << path.filename().string();
        fs::last_write_time(path, base_ + std::chrono::minutes(minutes));
        return path;
    }
    fs::path backup(const std::string& name, int minutes) { return touch(folder_ / "Session File Backups" / name, minutes); }
    fs::path audio(const std::string& name, int minutes) { return touch(folder_ / "Audio Files" / name, minutes); }

    test::TempDir dir_;
    fs::path folder_ = dir_ / "Song";
    fs::path session_ = folder_ / "Song.ptx";
    fs::file_time_type base_ = fs::file_time_type::clock::now() - std::chrono::hours(24);
};

// ---- the freshest copy ----

TEST_F(ProToolsSessionFolder, FreshestCopyIsTheLatestWritten) {
    struct Case {
        const char* what;
        int session, first, second;
        const char* expected;
    };
    const Case cases[] = {
        {"session newer than every backup", 30, 10, 20, "Song.ptx"},
        {"a backup newer than the session", 10, 30, 20, "Song.bak.001.ptx"},
        {"equal dates keep the session", 30, 30, 30, "Song.ptx"},
        {"equal backups keep the first listed", 10, 30, 30, "Song.bak.001.ptx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        touch(session_, c.session);
        backup("Song.bak.001.ptx", c.first);
        backup("Song.bak.002.ptx", c.second);
        const auto freshest = ProToolsLog::newestSessionBackup(session_);
        ASSERT_TRUE(freshest);
        EXPECT_EQ(freshest->filename(), c.expected);
    }
}

TEST_F(ProToolsSessionFolder, WithoutTheSessionFileTheNewerBackupServes) {
    backup("Song.bak.001.ptx", 10);
    const auto newer = backup("Song.bak.002.ptx", 20);
    EXPECT_EQ(ProToolsLog::newestSessionBackup(session_), newer);
}

TEST_F(ProToolsSessionFolder, NoSessionFileAndNoBackupsGiveNothing) {
    EXPECT_EQ(ProToolsLog::newestSessionBackup(session_), std::nullopt);
    backup("Song.bak.001.ptf", 10);
    EXPECT_EQ(ProToolsLog::newestSessionBackup(session_), std::nullopt);
}

TEST_F(ProToolsSessionFolder, OnlyPtxBackupsOfAnyCaseAreCandidates) {
    touch(session_, 10);
    const auto capitals = backup("Song.bak.001.PTX", 20);
    backup("Song.bak.002.ptx.tmp", 40);
    backup("Song.bak.003.ptf", 50);
    EXPECT_EQ(ProToolsLog::newestSessionBackup(session_), capitals);
}

// ---- the tempo ----

// Decoded data with byte 17 zero and a little-endian double at `offset` + 61.
std::string decodedWithTempo(std::int64_t offset, double value, std::size_t size) {
    std::string data(size, '\x01');
    data[17] = 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) data[static_cast<std::size_t>(offset + 61 + i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return data;
}

TEST(ProToolsTempo, BelievedBetween20And400Inclusive) {
    struct Case {
        double value;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {120, 120},
        {20, 20},
        {400, 400},
        {19.99, std::nullopt},
        {400.5, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    const std::vector<PTBlock> blocks = {{.contentType = 0x2028, .offset = 40, .size = 80, .children = {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ProToolsMusic::tempoInBlocks(decodedWithTempo(40, c.value, 200), blocks), c.expected);
    }
}

TEST(ProToolsTempo, FirstTempoBlockDepthFirstGivesTheValue) {
    std::string data = decodedWithTempo(100, 90, 400);
    const std::string later = decodedWithTempo(200, 140, 400);
    data.replace(261, 8, later, 261, 8);
    const std::vector<PTBlock> blocks = {
        {.contentType = 0x1001, .offset = 32, .size = 200,
         .children = {{.contentType = 0x2028, .offset = 100, .size = 80, .children = {}}}},
        {.contentType = 0x2028, .offset = 200, .size = 80, .children = {}},
    };
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(data, blocks), 90.0);
    // Without the nested one, the sibling's.
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(data, {blocks[1]}), 140.0);
}

TEST(ProToolsTempo, DataThatCannotHoldTheValueGivesNone) {
    const auto block = [](std::int64_t offset) {
        return std::vector<PTBlock>{{.contentType = 0x2028, .offset = offset, .size = 80, .children = {}}};
    };
    // Exactly long enough, then one byte short.
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(decodedWithTempo(40, 120, 40 + 69), block(40)), 120.0);
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(decodedWithTempo(40, 120, 40 + 69).substr(0, 40 + 68), block(40)),
              std::nullopt);
    // Offsets from damaged data never read outside it.
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(decodedWithTempo(40, 120, 200), block(-61)), std::nullopt);
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(decodedWithTempo(40, 120, 200), block(std::numeric_limits<std::int64_t>::max())),
              std::nullopt);
    // Byte 17 must be zero, the data at least 19 bytes, and a tempo block there.
    std::string marked = decodedWithTempo(40, 120, 200);
    marked[17] = 1;
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(marked, block(40)), std::nullopt);
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(std::string(18, '\0'), {}), std::nullopt);
    EXPECT_EQ(ProToolsMusic::tempoInBlocks(decodedWithTempo(40, 120, 200),
                                           {{.contentType = 0x2029, .offset = 40, .size = 80, .children = {}}}),
              std::nullopt);
}

TEST_F(ProToolsSessionFolder, SessionsThatCannotBeReadGiveNoTempo) {
    EXPECT_EQ(ProToolsMusic::tempo(session_), std::nullopt);
    std::string undecodable(64, '\0');
    undecodable[18] = 7;  // not a format the reader knows
    EXPECT_EQ(ProToolsMusic::tempoInData(undecodable), std::nullopt);
    EXPECT_EQ(ProToolsMusic::tempoInData("short"), std::nullopt);
}

// ---- the audio files ----

TEST_F(ProToolsSessionFolder, AudioFilesOfKnownKindsNewestFirst) {
    audio("Kick.WAV", 10);
    audio("Snare.Aif", 40);
    audio("Hat.AIFF", 20);
    audio("Room.bwf", 30);
    audio("Vox.mp3", 50);
    audio("Pad.caf", 50);
    audio("Bass.wav", 20);  // as old as Hat: name order between them
    fs::create_symlink(dir_ / "gone.wav", folder_ / "Audio Files" / "Ghost.wav");  // its date cannot be read

    std::vector<std::string> names;
    for (const auto& file : ProToolsMusic::audioFiles(session_)) names.push_back(file.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Snare.Aif", "Room.bwf", "Bass.wav", "Hat.AIFF", "Kick.WAV", "Ghost.wav"}));
}

TEST_F(ProToolsSessionFolder, NoAudioFilesFolderGivesNoFiles) {
    touch(session_, 0);
    EXPECT_TRUE(ProToolsMusic::audioFiles(session_).empty());
}

// ---- clip names and the matching ----

TEST(ProToolsClipNames, LanesOfOneNameShareAnEntry) {
    const auto names = ProToolsMusic::clipNamesOfLanes({
        {"Kick", {"Kick 1", "Kick 2"}},
        {"Pad", {}},
        {"Kick", {"Kick 3"}},
    });
    EXPECT_EQ(names, (ProToolsMusic::ClipNames{{"Kick", {"Kick 1", "Kick 2", "Kick 3"}}, {"Pad", {}}}));
}

TEST_F(ProToolsSessionFolder, SessionsThatCannotBeReadGiveNoClipNames) {
    EXPECT_TRUE(ProToolsMusic::clipNamesByTrack(session_).empty());
    touch(session_, 0);
    EXPECT_TRUE(ProToolsMusic::clipNamesByTrack(session_).empty());
}

TEST_F(ProToolsSessionFolder, TrackTakesTheNewestFileOfItsName) {
    audio("Kick.wav", 10);
    audio("Kick_03.wav", 20);
    audio("Kickback.wav", 30);  // begins with the name, but not with "Kick_"
    const auto files = ProToolsMusic::audioFiles(session_);
    const auto matches = ProToolsMusic::filesByTrack({{1, "Kick"}}, {}, files);
    ASSERT_TRUE(matches.contains(1));
    EXPECT_EQ(matches.at(1).filename(), "Kick_03.wav");
}

TEST(ProToolsFileMatching, ClipNamesLeadToFilesTheNameDoesNot) {
    const std::vector<fs::path> files = {"/s/Audio Files/Kick 2.wav"};
    struct Case {
        std::vector<std::string> clips;
        bool matches;
    };
    const Case cases[] = {
        {{}, false},
        {{"Kick 2"}, true},
        {{"Kick 2-01"}, true},  // the clip name begins with the file's
        {{"Kick "}, true},      // the file's name begins with the clip name
        {{"Snare", "Kick 2"}, true},
        {{"Snare"}, false},
        {{""}, false},  // an empty clip name says nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.clips));
        const auto matches = ProToolsMusic::filesByTrack({{7, "Kick"}}, {{"Kick", c.clips}}, files);
        EXPECT_EQ(matches.contains(7), c.matches);
    }
    // Another track's clips are not this track's.
    EXPECT_TRUE(ProToolsMusic::filesByTrack({{7, "Kick"}}, {{"Snare", {"Kick 2"}}}, files).empty());
}

TEST(ProToolsFileMatching, SameNamesShareFilesAndEmptyNamesGetNone) {
    const std::vector<fs::path> files = {"/s/Audio Files/Bass_01.wav", "/s/Audio Files/.wav.wav"};
    const auto matches = ProToolsMusic::filesByTrack({{1, "Bass"}, {2, ""}, {3, "Bass"}, {4, "Lead"}}, {}, files);
    EXPECT_EQ(matches, (std::map<std::int64_t, fs::path>{{1, files[0]}, {3, files[0]}}));
}

TEST(ProToolsFileMatching, NamesCompareAsTheSameCharacters) {
    // A name typed composed and a file name stored decomposed.
    const std::vector<fs::path> files = {"/s/Audio Files/Cafe\u0301_1.wav"};
    EXPECT_EQ(ProToolsMusic::filesByTrack({{1, "Caf\u00e9"}}, {}, files).size(), 1u);
    // A mark on the last letter makes it another character: "Kick" does not begin "Kíck 2".
    EXPECT_TRUE(ProToolsMusic::filesByTrack({{1, "Snare"}}, {{"Snare", {"Kick"}}}, {"/s/Audio Files/Kick\u0301 2.wav"})
                    .empty());
    EXPECT_EQ(ProToolsMusic::filesByTrack({{1, "Snare"}}, {{"Snare", {"Kick"}}}, {"/s/Audio Files/Kick 2.wav"}).size(), 1u);
    EXPECT_TRUE(ProToolsMusic::filesByTrack({{1, "Cafe"}}, {}, files).empty());
}

}  // namespace
}  // namespace tavrel
