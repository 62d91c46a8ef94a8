// Listing a folder's audio files, their subfolders, cleaned names and the
// proposals of both ways.

#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Projects/FolderTidy.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(Files::writeAtomically(path, "RIFF"));
}

// "subfolder|file name" of each entry, in order.
std::vector<std::string> listed(const std::vector<FolderTidy::File>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.subfolder + "|" + entry.url.filename().string());
    return out;
}

std::vector<std::string> proposals(const std::vector<FolderTidy::File>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.proposed);
    return out;
}

FolderTidy::File entry(const std::string& name, const std::string& subfolder = "") {
    return FolderTidy::File("/music/Song/" + (subfolder.empty() ? "" : subfolder + "/") + name, subfolder);
}

FileNamePattern numbered(std::int64_t width, std::string separator) {
    FileNamePattern pattern;
    pattern.numberWidth = width;
    pattern.numberSeparator = std::move(separator);
    return pattern;
}

const NamingProfile& producer() {
    static const NamingProfile profile = NamingTemplate(NamingTemplate::producer).profile();
    return profile;
}

TEST(FolderTidyFileTest, NewEntriesStartUnknownIncludedAndNamedAsTheyAre) {
    const FolderTidy::File file("/music/Song/Drums/kick_bip.WAV", "Drums");
    EXPECT_EQ(file.id(), "/music/Song/Drums/kick_bip.WAV");
    EXPECT_EQ(file.currentName(), "kick_bip");
    EXPECT_EQ(file.proposed, "kick_bip");
    EXPECT_EQ(file.role, TrackRole::unknown);
    EXPECT_FALSE(file.confident);
    EXPECT_EQ(file.because, std::nullopt);
    EXPECT_TRUE(file.include);
    EXPECT_FALSE(file.renames());

    const FolderTidy::File renamed("/music/Song/kick.wav", "", "Kick");
    EXPECT_EQ(renamed.proposed, "Kick");
    EXPECT_TRUE(renamed.renames());  // exact comparison: case counts
}

TEST(FolderTidyScanTest, ListsAudioFilesInTheBrowsersOrder) {
    TempDir dir;
    const fs::path song = dir / "Song";
    for (const char* name : {"b.wav", "A.WAV", "Drums/kick 10.wav", "Drums/kick 9.wav", "notes.txt", ".hidden.wav",
                             "Vox/take.Flac", "Vox/take.aiff", "Drums/Kit/snare.caf"}) {
        touch(song / name);
    }
    const auto entries = FolderTidy::scan(song);
    EXPECT_THAT(listed(entries), ElementsAre("|A.WAV", "|b.wav", "Drums|kick 9.wav", "Drums|kick 10.wav",
                                             "Drums/Kit|snare.caf", "Vox|take.aiff", "Vox|take.Flac"));
    for (const auto& e : entries) {
        EXPECT_EQ(e, FolderTidy::File(e.url, e.subfolder));
        EXPECT_THAT(e.url.string(), StartsWith(song.string() + "/"));
    }
}

TEST(FolderTidyScanTest, LeavesOutHousekeepingCopiesPackagesHiddenAndDeepFolders) {
    TempDir dir;
    const fs::path song = dir / "Song";
    for (const char* name :
         {"Song cleanup/x.wav", "Backup/x.wav", "Session File Backups/x.wav", "WaveCache/x.wav",
          "Ableton Project Info/x.wav", "Old.logicx/Media/x.wav", "Plug.VST3/x.wav", ".cache/x.wav",
          "a/b/c/d/e/f/x.wav", "a/b/c/d/e/x.wav", "Backups/x.wav", "cleanup/x.wav"}) {
        touch(song / name);
    }
    EXPECT_THAT(listed(FolderTidy::scan(song)), ElementsAre("a/b/c/d/e|x.wav", "Backups|x.wav", "cleanup|x.wav"));
}

TEST(FolderTidyScanTest, LinksAreListedAsFilesAndNeverFollowedIntoFolders) {
    TempDir dir;
    touch(dir / "Elsewhere" / "far.wav");
    touch(dir / "Song" / "near.wav");
    fs::create_directory_symlink(dir / "Elsewhere", dir / "Song" / "Linked");
    fs::create_symlink(dir / "Song" / "near.wav", dir / "Song" / "alias.wav");
    EXPECT_THAT(listed(FolderTidy::scan(dir / "Song")), ElementsAre("|alias.wav", "|near.wav"));
}

TEST(FolderTidyScanTest, StopsAtTheFileLimit) {
    TempDir dir;
    const fs::path song = dir / "Song";
    fs::create_directories(song);
    for (int i = 0; i < 6000; ++i) std::ofstream(song / ("take " + std::to_string(i) + ".wav"));
    const auto entries = FolderTidy::scan(song);
    ASSERT_EQ(entries.size(), FolderTidy::maxFiles);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return Text::compareForBrowser(a.url.filename().string(), b.url.filename().string()) < 0;
    }));
}

TEST(FolderTidyScanTest, AFolderThatCannotBeReadGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(FolderTidy::scan(dir / "missing").empty());
    touch(dir / "plain.wav");
    EXPECT_TRUE(FolderTidy::scan(dir / "plain.wav").empty());
}

TEST(FolderTidyFilesTest, SubfoldersAreFoundByWholeComponentsAfterResolving) {
    TempDir dir;
    touch(dir / "Song" / "Drums" / "kick.wav");
    touch(dir / "Song 2" / "vox.wav");
    fs::create_directory_symlink(dir / "Song", dir / "Link");

    const std::vector<fs::path> urls{
        dir / "Song" / "top.wav",                  // need not exist
        dir / "Song" / "Drums" / "kick.wav",
        dir / "Song" / "Drums" / ".." / "Bass" / "sub.wav",
        dir / "Link" / "Drums" / "kick.wav",       // the same file through a link
        dir / "Song 2" / "vox.wav",                // a sibling that shares the name's start
        "/elsewhere/x.wav",
    };
    const auto entries = FolderTidy::files(urls, dir / "Song");
    ASSERT_EQ(entries.size(), urls.size());
    EXPECT_THAT(listed(entries), ElementsAre("|top.wav", "Drums|kick.wav", "Bass|sub.wav", "Drums|kick.wav",
                                             "|vox.wav", "|x.wav"));
    for (std::size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(entries[i].url, urls[i]);  // as given

    EXPECT_EQ(FolderTidy::subfolderOf(dir / "Song" / "Drums" / "kick.wav", dir / "Link/"), "Drums");
}

TEST(FolderTidyCleanNameTest, RemovesTakeAndExportEndings) {
    const struct {
        const char* name;
        const char* cleaned;
    } cases[] = {
        {"Kick_bip", "Kick"},       {"Snare.12", "Snare"},      {"Pad_1234", "Pad_1234"},
        {"Bass_BIP.3", "Bass"},     {"Vox_bip.2_3", "Vox"},     {"Gtr #4", "Gtr"},
        {"_12", "_12"},             {"  Keys_01 \t", "Keys"},   {"Lead Vox", "Lead Vox"},
        {"Take_bip.", "Take_bip."}, {"x#12_bip", "x"},          {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderTidy::cleanName(c.name), c.cleaned) << c.name;
}

TEST(FolderTidyNumberDuplicatesTest, RepeatsAreNumberedCaselessKeepingTheFirst) {
    std::vector<FolderTidy::File> entries{entry("a"), entry("b"), entry("c"), entry("d"), entry("e")};
    const char* names[] = {"Kick", "kick", "Snare", "KICK", "Snare"};
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].proposed = names[i];
    EXPECT_THAT(proposals(FolderTidy::numberDuplicates(entries)),
                ElementsAre("Kick", "kick 2", "Snare", "KICK 3", "Snare 2"));
}

TEST(FolderTidyProposeTest, RolesAndNamesComeFromTheSuggestionsPerSubfolder) {
    std::vector<FolderTidy::File> entries{entry("snare_bip.wav"), entry("kick_01.wav", "Drums"),
                                          entry("take 3.wav"), entry("kick.wav")};
    entries[1].include = false;
    const auto proposed = FolderTidy::propose(entries, producer(), std::nullopt, std::nullopt, {});
    ASSERT_EQ(proposed.size(), entries.size());

    EXPECT_EQ(proposed[0].role, TrackRole::snare);
    EXPECT_EQ(proposed[1].role, TrackRole::kick);
    EXPECT_EQ(proposed[3].role, TrackRole::kick);
    EXPECT_EQ(proposed[0].because, "name");
    EXPECT_EQ(proposed[2].role, TrackRole::unknown);
    EXPECT_EQ(proposed[2].because, std::nullopt);
    EXPECT_FALSE(proposed[2].confident);
    EXPECT_EQ(proposed[2].proposed, "take 3");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(proposed[i].url, entries[i].url);
        EXPECT_EQ(proposed[i].subfolder, entries[i].subfolder);
        EXPECT_EQ(proposed[i].include, entries[i].include);
    }
}

TEST(FolderTidyProposeTest, PatternNumbersEachSubfolderInRoleOrder) {
    const std::vector<FolderTidy::File> flat{entry("snare.wav"), entry("kick.wav"), entry("bass.wav")};
    const auto proposed = FolderTidy::propose(flat, producer(), numbered(2, " "), std::nullopt, {});
    ASSERT_EQ(proposed.size(), 3u);
    EXPECT_THAT(proposed[0].proposed, StartsWith("02 "));
    EXPECT_THAT(proposed[1].proposed, StartsWith("01 "));
    EXPECT_THAT(proposed[2].proposed, StartsWith("03 "));

    const std::vector<FolderTidy::File> split{entry("snare.wav", "A"), entry("kick.wav", "B"),
                                              entry("bass.wav", "A")};
    EXPECT_THAT(proposals(FolderTidy::propose(split, producer(), numbered(2, " "), std::nullopt, {})),
                ElementsAre(StartsWith("01 "), StartsWith("01 "), StartsWith("02 ")));
}

TEST(FolderTidyProposeTest, RepeatedNamesAreNumberedWithinOneSubfolderOnly) {
    const std::vector<FolderTidy::File> entries{entry("take_1.wav", "A"), entry("take_2.wav", "A"),
                                                entry("take_3.wav", "B")};
    EXPECT_THAT(proposals(FolderTidy::propose(entries, producer(), std::nullopt, std::nullopt, {})),
                ElementsAre("take", "take 2", "take"));
}

TEST(FolderTidyProposeTest, ListeningThatAgreesIsGivenAsTheReason) {
    const std::vector<FolderTidy::File> entries{entry("kick.wav"), entry("snare.wav")};
    AudioAnalysis heard;
    heard.role = TrackRole::kick;
    heard.confidence = 0.95;
    const FolderTidy::Listening listening{{entries[0].id(), heard}, {entries[1].id(), heard}};
    const auto proposed = FolderTidy::propose(entries, producer(), std::nullopt, std::nullopt, listening);
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0].role, TrackRole::kick);
    EXPECT_EQ(proposed[0].because, "listening");
}

TEST(FolderTidyStemsTest, PatternNumbersByPositionAndTypedNamesStay) {
    const std::vector<FolderTidy::File> entries{entry("a.wav"), entry("b.wav"), entry("c.wav")};
    std::vector<FolderTidy::ClassifiedStem> stems{
        {entries[2].url, "Lead Vox", TrackRole::vocalLead},
        {entries[0].url, "My Kick", TrackRole::kick},
        {"/music/Song/gone.wav", "Gone", TrackRole::pad},
        {entries[1].url, "Texture", TrackRole::unknown},
    };
    const std::map<fs::path, std::string> typed{{entries[0].url, "My Kick"}};
    AudioAnalysis heard;
    heard.role = TrackRole::vocalLead;
    const FolderTidy::Listening listening{{entries[2].id(), heard}};

    const auto proposed =
        FolderTidy::proposeFromStems(entries, stems, numbered(1, "_"), std::nullopt, listening, typed);
    EXPECT_THAT(listed(proposed), ElementsAre("|c.wav", "|a.wav", "|b.wav"));
    EXPECT_THAT(proposals(proposed), ElementsAre("1_Lead Vox", "My Kick", "4_Texture"));
    EXPECT_EQ(proposed[0].because, "listening");
    EXPECT_EQ(proposed[1].because, "name");
    EXPECT_EQ(proposed[2].because, std::nullopt);
    EXPECT_TRUE(proposed[0].confident);
    EXPECT_FALSE(proposed[2].confident);

    // Without a pattern the classifier's names are taken as they are, repeats included.
    stems[3].name = "Lead Vox";
    EXPECT_THAT(proposals(FolderTidy::proposeFromStems(entries, stems, std::nullopt, std::nullopt, {}, {})),
                ElementsAre("Lead Vox", "My Kick", "Lead Vox"));
}

TEST(FolderTidyStemsTest, TheClassifiersOrderAndRolesAreProposed) {
    TempDir dir;
    const std::vector<std::string> names{"lead vocal.wav", "kick.wav"};
    for (const auto& name : names) touch(dir.path() / "Song" / name);
    auto entries = FolderTidy::files({dir.path() / "Song" / "lead vocal.wav", dir.path() / "Song" / "kick.wav"},
                                     dir.path() / "Song");

    const auto proposed = FolderTidy::proposeStems(entries, producer(), StemPrep::Options{}, numbered(1, "_"),
                                                   std::nullopt, {}, {}, std::nullopt, {}, {});
    EXPECT_THAT(listed(proposed), ElementsAre("|kick.wav", "|lead vocal.wav"));
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0].role, TrackRole::kick);
    EXPECT_EQ(proposed[1].role, TrackRole::vocalLead);
    EXPECT_THAT(proposed[0].proposed, StartsWith("1_"));
    EXPECT_THAT(proposed[1].proposed, StartsWith("2_"));
}

}  // namespace
}  // namespace tavrel::test
